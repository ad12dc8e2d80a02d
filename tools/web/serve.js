// The static server of build-web/: the files of one folder on 127.0.0.1, gzip-compressed when the
// browser accepts it (as a web host of an archive would send them). serve-static (with send)
// answers the requests: a malformed or NUL-bearing path gets 400, a folder without its slash a
// redirect on this host. Before it, a path whose real location (links followed) is outside the
// folder gets 404. Run as a program (make web-run) it serves FOLDER on a free port, or PORT, and
// prints the address to open. Its modules come from build-web/node-serve (NODE_PATH), where the
// Makefile installs tools/web/package-lock.json.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');
const compression = require('compression');
const serveStatic = require('serve-static');

// The file a request's path names, or null where the path is not one (undecodable, or holding a
// NUL: serve-static answers those with 400 itself).
function requestedFile(root, url) {
  const query = url.indexOf('?');
  let pathname = query < 0 ? url : url.slice(0, query);
  try {
    pathname = decodeURIComponent(pathname);
  } catch (err) {
    return null;
  }
  if (pathname.includes('\0')) return null;
  return path.join(root, pathname);
}

// True when `file`, links followed, is the folder `realRoot` or inside it; also when `file` does
// not exist (serve-static then answers 404 itself).
function inside(realRoot, file, done) {
  fs.realpath(file, (err, real) => {
    if (err) {
      done(err.code === 'ENOENT' || err.code === 'ENOTDIR');
      return;
    }
    done(real === realRoot || real.startsWith(realRoot + path.sep));
  });
}

function answer(res, code) {
  res.statusCode = code;
  res.setHeader('Content-Type', 'text/plain; charset=utf-8');
  res.end(http.STATUS_CODES[code] + '\n');
}

// Resolves with the listening server and its address.
function serve(root, port = 0) {
  root = path.resolve(root);
  const realRoot = fs.realpathSync(root);
  const compress = compression({ level: 9, filter: (req, res) => !/^image\//.test(res.getHeader('Content-Type') || '') });
  const files = serveStatic(realRoot, {
    fallthrough: false,
    setHeaders(res) {
      res.setHeader('Cache-Control', 'no-cache');
      res.setHeader('X-Content-Type-Options', 'nosniff');
    },
  });
  const server = http.createServer((req, res) => {
    const failed = (err) => answer(res, err && err.statusCode >= 400 && err.statusCode < 600 ? err.statusCode : 500);
    compress(req, res, (err) => {
      if (err) return failed(err);
      const file = requestedFile(realRoot, req.url);
      const go = () => files(req, res, (e) => failed(e || { statusCode: 404 }));
      if (file === null) return go();
      if (file !== realRoot && !file.startsWith(realRoot + path.sep)) return answer(res, 404);
      inside(realRoot, file, (ok) => (ok ? go() : answer(res, 404)));
    });
  });
  // A request the HTTP parser refuses gets 400 and the connection closes; the server goes on.
  server.on('clientError', (err, socket) => {
    if (socket.writable && !socket.destroyed) socket.end('HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n');
    else socket.destroy();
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
