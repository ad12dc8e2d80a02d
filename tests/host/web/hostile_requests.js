// Requests a browser would not send, for any static server of a folder on 127.0.0.1 (the web
// build's, tools/web/serve.js; the kit's live preview, vorxkit serve): a served folder with
// links out of it and files beside it that must never be served, raw-socket requests, and the
// checks each server must pass. Malformed paths get 400 and the server answers the next
// request; no redirect leaves the host; a path whose real place (links followed) is outside the
// folder gets 404 however the request line spells it (a raw `#`, backslashes, encodings, the
// absolute form); an absolute-form target naming another server gets 400.
'use strict';
const assert = require('node:assert');
const fs = require('fs');
const net = require('net');
const path = require('path');

// A served folder in `work` (work/site) and, beside it, files that must never be served. It
// holds the files a web build of the reader must hold (the page, its scripts, the wasm, the
// shelf's search) and a sample magazine folder.
function makeSite(work) {
  const root = path.join(work, 'site');
  const outside = path.join(work, 'private');
  fs.mkdirSync(path.join(root, 'sample'), { recursive: true });
  fs.mkdirSync(path.join(root, 'search'));
  fs.mkdirSync(outside);
  fs.writeFileSync(path.join(root, 'index.html'), '<!doctype html><title>page</title>\n');
  fs.writeFileSync(path.join(root, 'vorx.wasm'), Buffer.concat([Buffer.from('\0asm\x01\0\0\0'), Buffer.alloc(4096)]));
  for (const name of ['reader.js', 'vorx.js', 'search/minisearch.js', 'search/shelf.js'])
    fs.writeFileSync(path.join(root, name), '// script\n');
  fs.writeFileSync(path.join(root, 'sample', 'vorx.AVD'), 'magazine\n');
  fs.writeFileSync(path.join(outside, 'secret'), 'secret\n');
  fs.symlinkSync(path.join(outside, 'secret'), path.join(root, 'secret'));
  fs.symlinkSync(outside, path.join(root, 'elsewhere'));
  fs.symlinkSync('/etc/passwd', path.join(root, 'passwd'));
  fs.symlinkSync(path.join(root, 'sample', 'vorx.AVD'), path.join(root, 'alias.AVD'));
  fs.symlinkSync('sample', path.join(root, 'samples'));
  // A folder of the site whose index page is a link out of it.
  fs.mkdirSync(path.join(root, 'linked-index'));
  fs.symlinkSync(path.join(outside, 'secret'), path.join(root, 'linked-index', 'index.html'));
  return { root, outside };
}

// Sends `request` as it stands (raw bytes, no normalisation) and resolves with the status, the
// headers (lower-case names) and the body of the answer.
function send(port, request) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1');
    const chunks = [];
    socket.on('data', (c) => chunks.push(c));
    socket.on('error', reject);
    socket.on('end', () => {
      const raw = Buffer.concat(chunks);
      const split = raw.indexOf('\r\n\r\n');
      const head = raw.subarray(0, split < 0 ? raw.length : split).toString('latin1').split('\r\n');
      const status = Number((head[0].match(/^HTTP\/1\.1 (\d{3})/) || [])[1]);
      const headers = {};
      for (const line of head.slice(1)) {
        const colon = line.indexOf(':');
        headers[line.slice(0, colon).toLowerCase()] = line.slice(colon + 1).trim();
      }
      resolve({ status, headers, body: split < 0 ? Buffer.alloc(0) : raw.subarray(split + 4) });
    });
    socket.write(request);
  });
}

const get = (port, target, extra = '') =>
  send(port, `GET ${target} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nConnection: close\r\n${extra}\r\n`);

// Paths that decode to nothing or to a NUL get 400, and the server answers on.
async function checkMalformed(port) {
  for (const target of ['/%00', '/%', '/%ff', '/sample/%00vorx.AVD', '/%E0%A4%A', '/sample/%c0%af', '/%zz']) {
    const r = await get(port, target);
    assert.strictEqual(r.status, 400, `GET ${target}`);
    assert.strictEqual((await get(port, '/sample/vorx.AVD')).status, 200, `the server answers after GET ${target}`);
  }
  // A request line the HTTP parser refuses: 400 as well, and on.
  const broken = await send(port, 'GET /\x01 HTTP/1.1\r\n\r\n');
  assert.strictEqual(broken.status, 400);
  assert.strictEqual((await get(port, '/')).status, 200);
}

// A folder asked without its slash is redirected on this host.
async function checkRedirects(port, address) {
  for (const [target, pathname] of [['/sample', '/sample/'], ['/.//sample', null], ['//sample', '/sample/'],
                                    ['///sample', '/sample/'], ['/samples', '/samples/'], ['/sample?x=1', '/sample/']]) {
    const r = await get(port, target);
    assert.strictEqual(r.status, 301, `GET ${target}`);
    const to = new URL(r.headers.location, address);
    assert.strictEqual(to.origin, new URL(address).origin, `GET ${target} is sent to ${r.headers.location}`);
    if (pathname) assert.strictEqual(to.pathname, pathname, `GET ${target}`);
  }
}

// A path whose real place is outside the folder gets 404; links inside it are followed.
async function checkOutside(port) {
  const cases = [
    ['/secret', 404], ['/elsewhere/secret', 404], ['/elsewhere/', 404], ['/passwd', 404],
    ['/../private/secret', 404], ['/sample/../../private/secret', 404], ['/%2e%2e/private/secret', 404],
    ['/sample/..%2f..%2fprivate%2fsecret', 404], ['/nothing-here', 404], ['/.hidden', 404],
    ['/alias.AVD', 200], ['/samples/vorx.AVD', 200], ['/sample/vorx.AVD', 200], ['/', 200],
  ];
  for (const [target, status] of cases) {
    const r = await get(port, target);
    assert.strictEqual(r.status, status, `GET ${target}`);
    assert.ok(!r.body.toString('latin1').includes('secret'), `GET ${target} shows nothing from outside`);
    assert.ok(!r.body.toString('latin1').includes('root:'), `GET ${target} shows nothing from outside`);
  }
}

// Request targets spelled as no browser would, each with the answer it gets: what a link leads to
// out of the folder is 404 however it is spelled; an absolute-form target is served only when it
// names this server (127.0.0.1 or localhost, its port); any other form of target is 400.
async function checkHostile(port, address) {
  const here = `127.0.0.1:${port}`;
  const cases = [
    // A raw '#' ends the path (the fragment is not sent by browsers).
    ['/secret#', 404], ['/secret#x', 404], ['/secret?x#y', 404], ['/elsewhere/secret#', 404],
    ['/passwd#', 404], ['/elsewhere/#', 404], ['/alias.AVD#', 200], ['/sample/vorx.AVD#top', 200],
    // Backslashes read as slashes.
    ['/samples\\..\\secret#', 404], ['/sample\\vorx.AVD#', 200], ['/sample\\..\\..\\private\\secret#', 404],
    // Encoded slashes, backslashes and dots.
    ['/elsewhere%2fsecret', 404], ['/elsewhere%2Fsecret#', 404], ['/sample%2fvorx.AVD', 200],
    ['/sample%5c..%5c..%5cprivate%5csecret', 404], ['/..%5cprivate%5csecret', 404],
    ['/%2e%2e%2fprivate%2fsecret', 404], ['/sample/%2e%2e/%2e%2e/private/secret#', 404],
    ['/samples/%2e%2e/secret', 404], ['/.%2e/private/secret', 404],
    // An index page that is a link out of the folder.
    ['/linked-index/', 404], ['/linked-index/#', 404], ['/linked-index/?x', 404],
    // The absolute form, for this server and for others.
    [`http://${here}/secret`, 404], [`http://${here}/elsewhere/secret`, 404], [`http://${here}/linked-index/`, 404],
    [`http://${here}/sample/vorx.AVD`, 200], [`http://localhost:${port}/alias.AVD`, 200],
    [`HTTP://${here}/sample/vorx.AVD`, 200], [`http://${here}`, 200],
    ['http://127.0.0.1/secret', 400], ['http://127.0.0.1/sample/vorx.AVD', 400],
    [`http://127.0.0.1:${port === 1 ? 2 : 1}/sample/vorx.AVD`, 400], ['http://example.com/sample/vorx.AVD', 400],
    ['http://example.com/sample', 400], [`https://${here}/sample/vorx.AVD`, 400], [`http://user@${here}/sample/vorx.AVD`, 400],
    [`http://[::1]:${port}/sample/vorx.AVD`, 400], ['file:///etc/passwd', 400], [`http:/sample/vorx.AVD`, 400],
    // Neither form: a bare name, the asterisk.
    ['secret', 400], ['sample/vorx.AVD', 400], ['*', 400],
  ];
  const wrong = [];
  for (const [target, status] of cases) {
    const r = await get(port, target);
    const body = r.body.toString('latin1');
    if (r.status !== status) wrong.push(`GET ${target}: ${r.status}, not ${status}`);
    if (body.includes('secret') || body.includes('root:')) wrong.push(`GET ${target} shows a file from outside`);
    if (r.headers.location && new URL(r.headers.location, address).origin !== new URL(address).origin)
      wrong.push(`GET ${target} is sent to ${r.headers.location}`);
  }
  assert.deepStrictEqual(wrong, []);
}

// Only GET (and HEAD) are answered.
async function checkMethods(port) {
  for (const method of ['POST', 'PUT', 'DELETE', 'OPTIONS']) {
    const r = await send(port, `${method} / HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nConnection: close\r\n\r\n`);
    assert.strictEqual(r.status, 405, method);
  }
}

module.exports = { makeSite, send, get, checkMalformed, checkRedirects, checkOutside, checkHostile, checkMethods };
