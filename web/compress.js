// Writes NAME.br and NAME.gz beside each file of the served folder worth
// compressing, for web/serve.js (or any web server set up to send them).
//   node web/compress.js SITE_DIR
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const dir = process.argv[2];
if (!dir) { console.error('usage: compress.js SITE_DIR'); process.exit(2); }
for (const name of fs.readdirSync(dir)) {
  if (!/\.(html|js|wasm|data|webmanifest|json|svg|css|txt)$/.test(name)) continue;
  const file = path.join(dir, name);
  const raw = fs.readFileSync(file);
  const br = zlib.brotliCompressSync(raw, { params: {
    [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: raw.length } });
  const gz = zlib.gzipSync(raw, { level: 9 });
  // A copy no smaller than the file is of no use.
  if (br.length < raw.length) fs.writeFileSync(`${file}.br`, br);
  if (gz.length < raw.length) fs.writeFileSync(`${file}.gz`, gz);
}
