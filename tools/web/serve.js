// A small static server for build-web/: files of one folder on 127.0.0.1, compressed with gzip
// when the browser accepts it (as a web host of an archive would send them). Run as a program
// (make web-run) it serves FOLDER on a free port, or PORT, and prints the address to open.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
};
const compressible = new Set(['.html', '.js', '.wasm', '.AVD', '.mod', '.cfg']);

// Resolves with the listening server and its address.
function serve(root, port = 0) {
  root = path.resolve(root);
  const gzipped = new Map();  // file -> { mtime, data }
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    let file = path.join(root, decodeURIComponent(url.pathname));
    if (!file.startsWith(root + path.sep) && file !== root) {
      res.writeHead(403).end();
      return;
    }
    fs.stat(file, (err, st) => {
      if (!err && st.isDirectory()) {
        if (!url.pathname.endsWith('/')) {
          res.writeHead(301, { Location: url.pathname + '/' + url.search }).end();
          return;
        }
        file = path.join(file, 'index.html');
        try {
          st = fs.statSync(file);
        } catch (e) {
          err = e;
        }
      }
      if (err || !st.isFile()) {
        res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
        return;
      }
      const ext = path.extname(file);
      const headers = { 'Content-Type': types[ext] || 'application/octet-stream', 'Cache-Control': 'no-cache' };
      let data = fs.readFileSync(file);
      if (compressible.has(ext) && /\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
        let cached = gzipped.get(file);
        if (!cached || cached.mtime !== st.mtimeMs) {
          cached = { mtime: st.mtimeMs, data: zlib.gzipSync(data, { level: 9 }) };
          gzipped.set(file, cached);
        }
        data = cached.data;
        headers['Content-Encoding'] = 'gzip';
      }
      headers['Content-Length'] = data.length;
      res.writeHead(200, headers);
      res.end(req.method === 'HEAD' ? undefined : data);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      resolve({ server, address: `http://127.0.0.1:${server.address().port}/` });
    });
  });
}

module.exports = { serve };

if (require.main === module) {
  const root = process.argv[2] || 'build-web';
  const port = Number(process.argv[3] || 0);
  serve(root, port).then(({ address }) => {
    console.log(`The reader is at ${address} (serving ${root}; Ctrl+C ends)`);
  });
}
