// The static server of build-web/ (tools/web/serve.js) against requests a browser would not send
// (hostile_requests.js: malformed paths, redirects, links out of the folder, hostile request
// lines, methods other than GET); the wasm goes out as application/wasm, compressed when asked;
// it listens on 127.0.0.1 only.
//
// Usage: node tests/host/web/serve_test.js (NODE_PATH finding the server's modules)
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { serve } = require('../../../tools/web/serve');
const hostile = require('./hostile_requests');

// A served folder and, beside it, files that must never be served.
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vorx-serve-test-'));
const { root } = hostile.makeSite(work);
const { get } = hostile;

let server;
let address;
let port;
test.before(async () => {
  ({ server, address } = await serve(root));
  port = server.address().port;
});
test.after(() => {
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
});

test('it listens on 127.0.0.1 only', () => {
  assert.strictEqual(server.address().address, '127.0.0.1');
  assert.strictEqual(address, `http://127.0.0.1:${port}/`);
});

test('paths that decode to nothing or to a NUL get 400, and the server answers on', () => hostile.checkMalformed(port));
test('a folder asked without its slash is redirected on this host', () => hostile.checkRedirects(port, address));
test('a path whose real place is outside the folder gets 404; links inside it are followed',
  () => hostile.checkOutside(port));
test('a hostile request line reaches nothing outside the folder', () => hostile.checkHostile(port, address));
test('only GET and HEAD are answered', () => hostile.checkMethods(port));

test('the wasm goes out as application/wasm, gzip-compressed when the browser accepts it', async () => {
  const plain = await get(port, '/vorx.wasm');
  assert.strictEqual(plain.status, 200);
  assert.strictEqual(plain.headers['content-type'], 'application/wasm');
  assert.deepStrictEqual(plain.body, fs.readFileSync(path.join(root, 'vorx.wasm')));

  const packed = await get(port, '/vorx.wasm', 'Accept-Encoding: gzip, deflate\r\n');
  assert.strictEqual(packed.headers['content-encoding'], 'gzip');
  // Without Content-Length the body comes in chunks: "size\r\ndata\r\n" ... "0\r\n\r\n".
  let body = packed.body;
  if (packed.headers['transfer-encoding'] === 'chunked') {
    const parts = [];
    for (let at = 0; ;) {
      const eol = body.indexOf('\r\n', at);
      const size = parseInt(body.subarray(at, eol).toString(), 16);
      if (!size) break;
      parts.push(body.subarray(eol + 2, eol + 2 + size));
      at = eol + 2 + size + 2;
    }
    body = Buffer.concat(parts);
  }
  assert.ok(body.length < 200, `the zeros pack small (${body.length} bytes)`);
  assert.deepStrictEqual(zlib.gunzipSync(body), plain.body);

  assert.strictEqual((await get(port, '/')).headers['content-type'], 'text/html; charset=utf-8');
});
