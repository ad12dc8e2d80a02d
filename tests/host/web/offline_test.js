// The reader's page offline, on a phone (412x915, touch) in a real Chromium: installable; once a
// magazine has been opened, the page reloaded with the network gone (the server stopped) starts the reader
// and the same magazine, which answers as the headless host does; a magazine never opened says
// it cannot be reached. A new build (a page file changed, the worker written again as the web
// build writes it) replaces the page's cache, and the magazines kept stay.
//
// Usage: node tests/host/web/offline_test.js BUILD_WEB NATIVE_BUILD (NODE_PATH finding playwright-core)
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { open } = require('./browser');
const { headlessHost, kitMagazines, settle, status, answered, shownWidth, expectPicture } = require('./steps');

const web = path.resolve(process.argv[2] || 'build-web');
const native = path.resolve(process.argv[3] || 'build');
const top = path.resolve(__dirname, '../../..');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vorx-offline-test-'));
const headless = headlessHost(path.join(native, 'vorx'), work);
const kitMagazine = kitMagazines(web, native);
const phone = { viewport: { width: 412, height: 915 }, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true };

const tapButton = (page, name) => page.getByRole('button', { name, exact: true }).tap();

// Until `check` (run in the page, with `arg`; it may be async, which waitForFunction does not
// wait for) holds.
async function until(page, what, check, arg) {
  for (let i = 0; i < 600; ++i) {
    if (await page.evaluate(check, arg)) return;
    await page.waitForTimeout(50);
  }
  assert.fail('never: ' + what);
}

// Until the worker runs and has the page's files, and `files` of the magazine are kept.
async function kept(page, files) {
  await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
  await until(page, 'the page and the magazine kept', async (count) => {
    const names = await caches.keys();
    const page = names.find((n) => n.startsWith('vorx-page-'));
    if (!page || !names.includes('vorx-magazines')) return false;
    const magazines = await (await caches.open('vorx-magazines')).keys();
    return (await (await caches.open(page)).keys()).length > 5 && magazines.length >= count;
  }, files);
}

async function stopNetwork(session) {
  await session.context.setOffline(true);
  session.server.close();
  session.server.closeAllConnections();
}


test('reloaded with the network gone, the page starts the reader on the same magazine', async () => {
  const magazine = kitMagazine('offline', 0);
  const expected = headless(path.join(web, magazine), 'idle\npress n\nidle\nrecord @contents\nwait 32\nrecord off\n', ['contents']);
  const session = await open(web, phone);
  const { page } = session;
  try {
    await page.goto(session.address + '?magazine=' + magazine);
    await settle(page);
    await kept(page, 3);
    // Installable: the manifest, its icon and the worker as the browser wants them (a test's
    // browser context is a private one, which it says too).
    const cdp = await session.context.newCDPSession(page);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepStrictEqual(installabilityErrors.map((e) => e.errorId).filter((id) => id !== 'in-incognito'), []);
    await stopNetwork(session);

    await page.reload();
    await settle(page);
    assert.strictEqual(await page.textContent('#state'), '/' + magazine);
    assert.strictEqual(await page.isVisible('#message'), false);
    assert.match(await page.textContent('#console'), /^Chcesz namieszac w setupie czy nie \(t\/n\)\?\n$/);
    await tapButton(page, 'n');
    await shownWidth(page, 640);
    await settle(page);
    await expectPicture(page, expected.contents, 'the contents offline');

    // A magazine never opened here cannot be read offline, and the page says so.
    await page.goto(session.address + '?magazine=never/opened/');
    await page.waitForFunction(() => !document.getElementById('message').hidden);
    const said = await page.textContent('#message');
    assert.ok(said.startsWith('Cannot reach ' + session.address + 'never/opened/'), said);
    assert.strictEqual((await status(page)).frame, 0);
  } finally {
    await session.close();
  }
});

// A copy of the site in `dir`, its worker written as the web build writes it.
function site(dir) {
  const worker = fs.readFileSync(path.join(web, 'sw.js'), 'utf8');
  const files = JSON.parse(worker.match(/^const pageFiles = (\[.*\]);$/m)[1].replace(/'/g, '"')).filter((f) => f !== './');
  fs.mkdirSync(dir, { recursive: true });
  for (const f of files) fs.copyFileSync(path.join(web, f), path.join(dir, f));
  fs.cpSync(path.join(web, 'sample'), path.join(dir, 'sample'), { recursive: true });
  const write = () => execFileSync('cmake', [`-DOUT=${dir}`, `-DWORKER=${path.join(top, 'src/host/web/page/sw.js')}`,
                                             `-DFILES=${files.join(';')}`, '-P', path.join(top, 'src/host/web/offline_cache.cmake')]);
  write();
  return write;
}

test('a new build replaces the page\'s cache; the magazines kept stay', async () => {
  const dir = path.join(work, 'site');
  const rewrite = site(dir);
  const session = await open(dir, phone);
  const { page } = session;
  const pageCaches = () => page.evaluate(async () => (await caches.keys()).filter((n) => n.startsWith('vorx-page-')));
  try {
    await page.goto(session.address);
    await settle(page);
    await kept(page, 3);
    const [first] = await pageCaches();
    assert.ok(first, 'the page\'s cache');

    fs.appendFileSync(path.join(dir, 'reader.js'), '\n// the next build\n');
    rewrite();
    await page.reload();
    await until(page, 'the new build\'s cache in place of the old', async (old) => {
      const names = await caches.keys();
      return !names.includes(old) && names.some((n) => n.startsWith('vorx-page-'));
    }, first);
    const [second] = await pageCaches();
    assert.notStrictEqual(second, first);
    await page.reload();
    await settle(page);
    assert.match(await page.evaluate(() => fetch('reader.js').then((r) => r.text())), /\/\/ the next build\n$/,
                 'the page\'s files come from the new build');
    const magazines = await page.evaluate(async () => (await (await caches.open('vorx-magazines')).keys()).map((r) => new URL(r.url).pathname).sort());
    assert.deepStrictEqual(magazines, ['/sample/simply.mod', '/sample/vorx.AVD', '/sample/vorx.cfg']);
  } finally {
    await session.close();
  }
});

test.after(() => fs.rmSync(work, { recursive: true, force: true }));
