// Writes the app's icons (PNG, drawn here): a dusk sky over a dark field, a low
// sun and a house's outline. node web/make_icons.js OUT_DIR
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

function crc32(buf) {
  let c, crc = 0xffffffff;
  for (let n = 0; n < buf.length; n++) {
    c = (crc ^ buf[n]) & 0xff;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    crc = (crc >>> 8) ^ c;
  }
  return (crc ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const len = Buffer.alloc(4), crc = Buffer.alloc(4), body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  len.writeUInt32BE(data.length);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([len, body, crc]);
}
function png(size, pixel) {
  const raw = Buffer.alloc((size * 3 + 1) * size);
  for (let y = 0; y < size; y++) {
    raw[y * (size * 3 + 1)] = 0;
    for (let x = 0; x < size; x++) {
      const [r, g, b] = pixel(x / size, y / size);
      raw.set([r, g, b], y * (size * 3 + 1) + 1 + x * 3);
    }
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(size, 0);
  ihdr.writeUInt32BE(size, 4);
  ihdr.set([8, 2, 0, 0, 0], 8);
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', ihdr),
                        chunk('IDAT', zlib.deflateSync(raw, { level: 9 })), chunk('IEND', Buffer.alloc(0))]);
}
const mix = (a, b, t) => a.map((v, i) => Math.round(v + (b[i] - v) * Math.min(1, Math.max(0, t))));

// Coordinates from 0 to 1, y down; the middle 80% is the maskable safe zone.
function icon(x, y) {
  const horizon = 0.64;
  if (y > horizon) return mix([28, 24, 30], [12, 11, 14], (y - horizon) / (1 - horizon));  // field
  // A house on the horizon: a wall and a roof.
  const hx = 0.5, wall = x > hx - 0.17 && x < hx + 0.17 && y > horizon - 0.2;
  const roof = y > horizon - 0.36 && y <= horizon - 0.2 && Math.abs(x - hx) < (y - (horizon - 0.36)) * 1.3;
  if (wall || roof) {
    const door = x > hx - 0.04 && x < hx + 0.04 && y > horizon - 0.1;
    return door ? [240, 170, 70] : [18, 16, 22];
  }
  const d = Math.hypot(x - 0.5, y - horizon);
  if (d < 0.3) return mix([255, 196, 96], [238, 120, 60], d / 0.3);  // the low sun behind it
  return mix([40, 34, 78], [214, 96, 72], y / horizon);  // dusk sky
}

const out = process.argv[2];
if (!out) { console.error('usage: make_icons.js OUT_DIR'); process.exit(2); }
fs.mkdirSync(out, { recursive: true });
for (const size of [192, 512]) fs.writeFileSync(path.join(out, `icon-${size}.png`), png(size, icon));
