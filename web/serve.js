// A static file server for the web build, on the loopback address only.
//   node web/serve.js DIR [PORT [PAGE]]   (PORT 0 or absent: the first free one from 8080)
// A file with a pre-compressed copy beside it (NAME.br, NAME.gz, written by the
// build) is sent compressed to a browser that takes it; every answer carries
// validators (ETag, Last-Modified), so a browser asks again for only a 304.
// Prints "serving DIR at http://127.0.0.1:PORT/PAGE" once it listens. Used by the
// browser test too (require('./serve').serve).
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.svg': 'image/svg+xml',
  '.css': 'text/css; charset=utf-8', '.txt': 'text/plain; charset=utf-8',
};

function send(res, status, body) {
  res.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', 'Cache-Control': 'no-cache' });
  res.end(body);
}

function handler(root) {
  return (req, res) => {
    if (req.method !== 'GET' && req.method !== 'HEAD') return send(res, 405, 'only GET and HEAD\n');
    let rel;
    try {
      rel = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    } catch {
      return send(res, 400, 'bad address\n');
    }
    if (rel.endsWith('/')) rel += 'index.html';
    // Only files below the root: a path that climbs out of it is refused.
    const file = path.resolve(root, '.' + path.posix.normalize(rel));
    if (!file.startsWith(root + path.sep)) return send(res, 403, 'outside the served folder\n');
    if (/\.(br|gz)$/.test(file)) return send(res, 404, 'not found\n');  // only through Accept-Encoding
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) return send(res, 404, 'not found\n');
      const accepts = String(req.headers['accept-encoding'] || '');
      const encoding = pickEncoding(file, st, accepts);
      const body = encoding ? `${file}.${encoding === 'br' ? 'br' : 'gz'}` : file;
      const tag = `"${st.size.toString(36)}-${Math.floor(st.mtimeMs).toString(36)}${encoding ? '-' + encoding : ''}"`;
      const headers = {
        'Content-Type': types[path.extname(file)] || 'application/octet-stream',
        // Revalidated on every load (a 304 costs a few hundred bytes); the
        // service worker keeps the offline copy.
        'Cache-Control': 'no-cache',
        'ETag': tag,
        'Last-Modified': new Date(Math.floor(st.mtimeMs / 1000) * 1000).toUTCString(),
        'Vary': 'Accept-Encoding',
      };
      // (set one by one, so that what was sent can be read back: res.getHeader)
      const answer = (status) => {
        for (const [name, value] of Object.entries(headers)) res.setHeader(name, value);
        res.writeHead(status);
      };
      if (notModified(req, tag, st)) {
        answer(304);
        return res.end();
      }
      fs.stat(body, (err2, bst) => {
        if (err2) return send(res, 404, 'not found\n');
        if (encoding) headers['Content-Encoding'] = encoding;
        headers['Content-Length'] = bst.size;
        answer(200);
        if (req.method === 'HEAD') return res.end();
        fs.createReadStream(body).pipe(res);
      });
    });
  };
}

// brotli, else gzip, when the browser takes it and the build wrote a copy no
// older than the file itself.
function pickEncoding(file, st, accepts) {
  const taken = new Set();
  for (const part of accepts.split(',')) {
    const [name, ...opts] = part.trim().toLowerCase().split(';');
    const q = opts.map((o) => o.trim()).find((o) => o.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) === 0)) taken.add(name);
  }
  for (const [name, ext] of [['br', 'br'], ['gzip', 'gz']]) {
    if (!taken.has(name)) continue;
    try {
      if (fs.statSync(`${file}.${ext}`).mtimeMs >= st.mtimeMs) return name;
    } catch { /* no copy */ }
  }
  return '';
}

function notModified(req, tag, st) {
  const none = req.headers['if-none-match'];
  if (none) return none.split(',').some((t) => t.trim().replace(/^W\//, '') === tag);
  const since = Date.parse(req.headers['if-modified-since'] || '');
  return Number.isFinite(since) && Math.floor(st.mtimeMs / 1000) * 1000 <= since;
}

// Resolves with the server and its address once it listens.
function serve(dir, wanted = 0) {
  const root = path.resolve(dir);
  const server = http.createServer(handler(root));
  return new Promise((resolve, reject) => {
    const listen = (port, tries) => {
      server.once('error', (e) => {
        if (e.code === 'EADDRINUSE' && !wanted && tries > 0) return listen(port + 1, tries - 1);
        reject(new Error(`cannot listen on 127.0.0.1:${port}: ${e.message}`));
      });
      server.listen(port, '127.0.0.1', () =>
        resolve({ server, root, url: `http://127.0.0.1:${server.address().port}/` }));
    };
    listen(wanted || 8080, 50);
  });
}

module.exports = { serve };

if (require.main === module) {
  serve(process.argv[2] || '.', Number(process.argv[3] || 0)).then(
    ({ root, url }) => console.log(`serving ${root} at ${url}${process.argv[4] || ''}`),
    (e) => {
      console.error(`serve: ${e.message}`);
      process.exit(1);
    });
}
