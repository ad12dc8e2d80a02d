// The static server of build-web/: the files of one folder on 127.0.0.1, gzip-compressed when the
// browser accepts it (as a web host of an archive would send them). serve-static (with send)
// answers the requests: a malformed or NUL-bearing path gets 400, a folder without its slash a
// redirect on this host. Before it, the target is resolved as serve-static will resolve it: a path
// whose real location (links followed; the index file of a folder too) is outside the folder gets
// 404, and a target that is neither a path nor an absolute-form address of this server 400. Run as a program (make web-run) it serves FOLDER on a free port, or PORT, and
// prints the address to open. Its modules come from build-web/node-serve (NODE_PATH), where the
// Makefile installs tools/web/package-lock.json.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');
const compression = require('compression');
const serveStatic = require('serve-static');
// The URL parser serve-static itself loads (its own dependency, found from where it is).
const parseUrl = require(require.resolve('parseurl', { paths: [path.dirname(require.resolve('serve-static'))] }));

// send's own test for a path that climbs out of its root (it answers those 403; here they are
// 404, like every other path out of the folder).
const UP_PATH = /(?:^|[\\/])\.\.(?:[\\/]|$)/;
const INDEX = 'index.html';

// The absolute-form target `parsed` names this server: http, no user, 127.0.0.1 or localhost, and
// the port the request came in on (80 when it gives none).
function namesThisServer(parsed, localPort) {
  if (parsed.protocol !== 'http:' || parsed.auth) return false;
  if (parsed.hostname !== '127.0.0.1' && parsed.hostname !== 'localhost') return false;
  if (!parsed.port) return localPort === 80;
  return /^[0-9]{1,5}$/.test(parsed.port) && Number(parsed.port) === localPort;
}

// What the request's target leads serve-static to, found as it finds it: the target parsed by the
// same parser (parseurl, which keeps its result on the request, so serve-static reads this very
// parse), its path decoded, made relative, normalised and joined to the root as send does, and for
// a path ending in a slash the index file in that folder. One of
//   { status }  the answer to give at once: 400 for a target that is neither a path nor an
//               absolute-form address of this server, 404 for a path that climbs out of the root;
//   { files }   the files send may open (none where it answers the path itself: undecodable or
//               holding a NUL, 400).
function resolveTarget(root, req) {
  const parsed = parseUrl(req);
  if (!req.url.startsWith('/')) {
    if (!/^[A-Za-z][A-Za-z0-9+.-]*:/.test(req.url) || !namesThisServer(parsed, req.socket.localPort)) return { status: 400 };
  } else if (parsed.protocol || parsed.host) {
    return { status: 400 };
  }
  let pathname = parsed.pathname || '';
  try {
    pathname = decodeURIComponent(pathname);
  } catch (err) {
    return { files: [] };
  }
  if (pathname.includes('\0')) return { files: [] };
  if (pathname) pathname = path.normalize('.' + path.sep + pathname);
  if (UP_PATH.test(pathname)) return { status: 404 };
  const file = path.normalize(path.join(root, pathname));
  const trailingSlash = (parsed.pathname || '').endsWith('/');
  return { files: trailingSlash ? [file, path.join(file, INDEX)] : [file] };
}

// True when `file`, links followed, is the folder `realRoot` or inside it; also when `file` does
// not exist (serve-static then answers 404 itself).
function inside(realRoot, file) {
  return new Promise((resolve) => {
    fs.realpath(file, (err, real) => {
      if (err) resolve(err.code === 'ENOENT' || err.code === 'ENOTDIR');
      else resolve(real === realRoot || real.startsWith(realRoot + path.sep));
    });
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
    index: [INDEX],
    setHeaders(res) {
      res.setHeader('Cache-Control', 'no-cache');
      res.setHeader('X-Content-Type-Options', 'nosniff');
    },
  });
  const server = http.createServer((req, res) => {
    const failed = (err) => answer(res, err && err.statusCode >= 400 && err.statusCode < 600 ? err.statusCode : 500);
    compress(req, res, (err) => {
      if (err) return failed(err);
      const target = resolveTarget(realRoot, req);
      if (target.status) return answer(res, target.status);
      Promise.all(target.files.map((file) => inside(realRoot, file))).then((ok) => {
        if (ok.includes(false)) return answer(res, 404);
        files(req, res, (e) => failed(e || { statusCode: 404 }));
      });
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
