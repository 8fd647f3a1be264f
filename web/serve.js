// A static file server for the web build, on the loopback address only.
//   node web/serve.js DIR [PORT [PAGE]]   (PORT 0 or absent: the first free one from 8080)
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
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) return send(res, 404, 'not found\n');
      // Revalidated on every load: the service worker keeps the offline copy.
      res.writeHead(200, {
        'Content-Type': types[path.extname(file)] || 'application/octet-stream',
        'Content-Length': st.size,
        'Cache-Control': 'no-cache',
      });
      if (req.method === 'HEAD') return res.end();
      fs.createReadStream(file).pipe(res);
    });
  };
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
