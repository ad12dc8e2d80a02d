// vorxkit serve, the live preview: the request table every static server of ours must pass
// (tests/host/web/hostile_requests.js) against its server; in Chromium, a source file edited by
// the test reloads the page at the same screen with the new text; a build that fails is shown on
// the page and said on standard error while the page keeps the last good build; SIGINT and
// SIGTERM end it with its build folder removed.
//
// Usage: node tests/kit/serve/serve_test.js WEB_BUILD NATIVE_BUILD (NODE_PATH finding
// playwright-core); WEB_BUILD is make web's build-web/www.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { execFileSync, spawn, spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { launch } = require('../../host/web/browser');
const hostile = require('../../host/web/hostile_requests');

const web = path.resolve(process.argv[2] || 'build-web/www');
const native = path.resolve(process.argv[3] || 'build');
const vorxkit = path.join(native, 'vorxkit');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vorx-serve-kit-test-'));

// A source made as an editor makes one: the template, with an article of its own.
function source(name, lines) {
  const src = path.join(work, name);
  execFileSync(vorxkit, ['new', src]);
  fs.writeFileSync(path.join(src, 'articles', 'first.txt'), lines.join('\n') + '\n');
  return src;
}

// vorxkit serve on `src`, its standard error kept; resolves once it prints the page's address.
function startServe(src, args = []) {
  return new Promise((resolve, reject) => {
    const child = spawn(vorxkit, ['serve', src, ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
    const run = { child, said: '', address: null, exit: null };
    run.exit = new Promise((done) => child.on('exit', (code, signal) => done({ code, signal })));
    child.stderr.on('data', (d) => { run.said += d; });
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = /^(http:\/\/127\.0\.0\.1:(\d+)\/\S*)\n/.exec(out);
      if (m && !run.address) {
        run.address = m[1];
        run.port = Number(m[2]);
        run.origin = `http://127.0.0.1:${m[2]}/`;
        resolve(run);
      }
    });
    child.on('exit', (code) => { if (!run.address) reject(new Error(`vorxkit serve ended with ${code}: ${run.said}`)); });
  });
}

// The folder it builds into, as it says.
const buildFolder = (run) => /building into (\S+),/.exec(run.said)[1];

async function until(what, check) {
  for (;;) {
    const value = await check();
    if (value) return value;
    await new Promise((r) => setTimeout(r, 20));
  }
}

// Until the reader has waited for input over a few frames, from two frames after `before`.
async function settle(page, before = null) {
  const from = before ? before.frame + 2 : 0;
  let since = null;
  for (;;) {
    const s = await page.evaluate(() => window.vorx && window.vorx.status());
    if (s && s.ended) return s;
    if (!s || !s.waiting || s.frame < from) since = null;
    else if (since === null) since = s.frame;
    else if (s.frame - since >= 4) return s;
    await page.waitForTimeout(20);
  }
}

async function press(page, key) {
  const before = await page.evaluate(() => window.vorx.status());
  await page.keyboard.press(key);
  return settle(page, before);
}

test('the server passes the table of hostile requests and ends on SIGTERM', async () => {
  const { root } = hostile.makeSite(path.join(work, 'hostile'));
  const src = source('hostile-src', ['Tekst.']);
  const run = await startServe(src, ['--web', root]);
  try {
    assert.match(run.address, /^http:\/\/127\.0\.0\.1:\d+\/\?magazine=magazine\/$/);
    await hostile.checkMalformed(run.port);
    await hostile.checkRedirects(run.port, run.origin);
    await hostile.checkOutside(run.port);
    await hostile.checkHostile(run.port, run.origin);
    await hostile.checkMethods(run.port);
    // Its own paths: the magazine built, the page with the live script; a Host of another name
    // (a page of another site whose name leads here) reads nothing.
    const built = buildFolder(run);
    const archive = await hostile.get(run.port, '/magazine/vorx.AVD');
    assert.strictEqual(archive.status, 200);
    assert.deepStrictEqual(archive.body, fs.readFileSync(path.join(built, 'vorx.AVD')));
    assert.strictEqual((await hostile.get(run.port, '/magazine')).status, 301);
    assert.strictEqual((await hostile.get(run.port, '/magazine/../secret')).status, 404);
    assert.strictEqual((await hostile.get(run.port, '/magazine/magazine.txt')).status, 404);
    const page = await hostile.get(run.port, '/');
    assert.match(page.body.toString(), /<script src="\/vorxkit-serve\/live\.js"><\/script>/);
    const rebound = await hostile.send(run.port, `GET /magazine/vorx.AVD HTTP/1.1\r\nHost: attacker.example:${run.port}\r\n` +
                                                 'Connection: close\r\n\r\n');
    assert.strictEqual(rebound.status, 400);
    // The port is this server's: a second preview on it fails, saying so.
    const second = spawnSync(vorxkit, ['serve', src, '--web', root, '--port', String(run.port)],
      { encoding: 'utf8' });
    assert.strictEqual(second.status, 1);
    assert.match(second.stderr, new RegExp(`cannot listen on 127\\.0\\.0\\.1:${run.port}: Address already in use`));
  } finally {
    run.child.kill('SIGTERM');
  }
  assert.deepStrictEqual(await run.exit, { code: 0, signal: null });
  assert.match(run.said, /vorxkit serve: stopped \(SIGTERM\)\n$/);
  assert.ok(!fs.existsSync(buildFolder(run)), 'the build folder is removed');
});

test('a save reloads the page at the same screen; a failed build is shown, the last one kept', async () => {
  const lines = Array.from({ length: 60 }, (_, i) => `Wiersz ${i + 1} artykułu.`);
  const dir = source('live-src', lines);
  const run = await startServe(dir, ['--web', web]);
  const browser = await launch();
  try {
    const page = await (await browser.newContext({ viewport: { width: 1280, height: 900 } })).newPage();
    const messages = [];
    page.on('pageerror', (e) => messages.push('page error: ' + e.message));
    await page.goto(run.address);
    await settle(page);
    await press(page, 'n');          // the setup question: no changes
    await press(page, 'Enter');      // the article under the bar
    await press(page, 'ArrowRight');  // its next pages
    const before = await page.evaluate(() => window.vorx.text());
    assert.match(before, /Wiersz \d+ artykułu\./);
    assert.doesNotMatch(before, /Wiersz 1 artykułu\./, 'a later page of the article is shown');

    // The editor saves the article: the page opens again at the same screen, the new text on it.
    const saved = Date.now();
    fs.writeFileSync(path.join(dir, 'articles', 'first.txt'), lines.map((l) => l.replace('Wiersz', 'Strofa')).join('\n') + '\n');
    await until('the new text', () => page.evaluate(() => window.vorx && /Strofa/.test(window.vorx.text())).catch(() => false));
    const seconds = (Date.now() - saved) / 1000;
    console.log(`# save to picture: ${seconds.toFixed(2)} s`);
    await settle(page);
    assert.strictEqual(await page.evaluate(() => window.vorx.text()), before.replace(/Wiersz/g, 'Strofa'));
    assert.strictEqual(new URL(page.url()).searchParams.get('build'), '2');
    assert.strictEqual(await page.isVisible('#message'), false, 'the link arrived, without a note');
    assert.match(run.said, /build 2 in [0-9.]+ s, the page reloads at the screen shown/);

    // A contents line naming an article that is not there: the build fails, the page says why and
    // keeps the last build; so does the terminal.
    const contents = path.join(dir, 'contents.txt');
    const good = fs.readFileSync(contents, 'utf8');
    fs.writeFileSync(contents, good.replace('How this issue is made | second.txt', 'How this issue is made | missing.txt'));
    const box = await until('the error on the page', () => page.evaluate(() => {
      const e = document.getElementById('vorxkit-serve-error');
      return e && !e.hidden && e.textContent;
    }));
    assert.match(box, /The build failed; the page shows the last one that passed\./);
    assert.match(box, /missing\.txt/);
    await until('the error on standard error', () => /the build failed, the page keeps build 2:\n.*missing\.txt/.test(run.said));
    assert.strictEqual(await page.evaluate(() => window.vorx.text()), before.replace(/Wiersz/g, 'Strofa'));
    assert.strictEqual(new URL(page.url()).searchParams.get('build'), '2');

    // Mended as it was: the same magazine as build 2, the error goes and the page stays.
    fs.writeFileSync(contents, good);
    await until('the error gone', () => page.evaluate(() => document.getElementById('vorxkit-serve-error').hidden));
    assert.strictEqual(new URL(page.url()).searchParams.get('build'), '2');
    assert.match(run.said, /nothing changed for the reader/);
    assert.deepStrictEqual(messages, []);

    // SIGINT with the page still listening: it ends at once, its build folder removed.
    run.child.kill('SIGINT');
    assert.deepStrictEqual(await run.exit, { code: 0, signal: null });
    assert.match(run.said, /vorxkit serve: stopped \(SIGINT\)\n$/);
    assert.ok(!fs.existsSync(buildFolder(run)), 'the build folder is removed');
    assert.ok(fs.existsSync(path.join(dir, 'articles', 'first.txt')) && !fs.existsSync(path.join(dir, 'vorx.AVD')),
              'nothing was written into the source');
  } finally {
    await browser.close();
    run.child.kill('SIGKILL');
  }
});

test.after(() => fs.rmSync(work, { recursive: true, force: true }));
