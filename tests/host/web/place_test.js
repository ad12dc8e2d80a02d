// The reader's place on the page, in Chromium: Continue after the page was closed on an
// article's third page shows the same picture, byte for byte; the address follows the screen
// (an article's address reopens it in a fresh context; Back from an article shows the contents
// it came from); the tab's title; bookmarks kept over a reload; mute silences the worklet's
// output and is kept; a hidden tab's virtual time stands still; ?embed; zipped issues; the touch
// Esc that asks first.
// Usage: node tests/host/web/place_test.js WEB_BUILD NATIVE_BUILD
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { open } = require('./browser');
const { pagePicture, settle, status, answered } = require('./steps');

const web = path.resolve(process.argv[2] || 'build-web');
const native = path.resolve(process.argv[3] || 'build');

// Until the page has the place of the screen it rests on (a screen of the magazine).
async function placeAtRest(page, before) {
  await settle(page, before);
  await page.waitForFunction(() => window.vorx.link() !== '' && window.vorx.status().waiting);
}

async function keys(page, list) {
  for (const key of list) await answered(page, () => page.keyboard.press(key));
  await placeAtRest(page);
}

// The page reading the sample up to an article's third page (n, Down, Enter, Right, Right).
async function toThirdPage(page, address) {
  await page.goto(address);
  await settle(page);
  await keys(page, ['n', 'ArrowDown', 'Enter', 'ArrowRight', 'ArrowRight']);
}

test('closed on an article\'s third page and opened again, Continue shows the same picture', async () => {
  const session = await open(web);
  const { page, context } = session;
  try {
    await toThirdPage(page, session.address);
    const before = await pagePicture(page);
    assert.strictEqual(await page.title(), 'How to read this magazine - sample');
    await page.close({ runBeforeUnload: true });  // pagehide: the place is kept

    const again = await context.newPage();
    await again.goto(session.address);
    await again.waitForSelector('#continue:not([hidden])');
    assert.strictEqual(await again.textContent('#continue'), 'Continue: How to read this magazine, page 3');
    // The first start is the program's own: the setup question.
    await settle(again);
    assert.strictEqual(await again.evaluate(() => window.vorx.text()), 'Chcesz namieszac w setupie czy nie (t/n)?');
    await again.click('#continue');
    await again.waitForFunction(() => window.vorx.status().link === 'reached', null, { timeout: 60000 });
    await placeAtRest(again);
    assert.strictEqual((await pagePicture(again)).key, before.key, 'the same picture, byte for byte');
    assert.strictEqual(await again.isVisible('#continue'), false);

    // A key instead of Continue: the button goes, the reader reads on from the start.
    const third = await context.newPage();
    await third.goto(session.address);
    await third.waitForSelector('#continue:not([hidden])');
    await settle(third);
    await answered(third, () => third.keyboard.press('n'));
    assert.strictEqual(await third.isVisible('#continue'), false);
  } finally {
    await session.close();
  }
});

test('the address follows the screen: an article\'s reopens it, Back returns to its contents', async () => {
  const session = await open(web);
  const { page, browser } = session;
  try {
    await page.goto(session.address);
    await settle(page);
    await keys(page, ['n', 'ArrowDown']);
    const contents = await page.evaluate(() => window.vorx.text());
    const contentsAddress = page.url();
    assert.strictEqual(contentsAddress, await page.evaluate(() => window.vorx.link()));
    assert.strictEqual(await page.title(), 'sample');
    await keys(page, ['Enter']);
    const articleAddress = page.url();
    assert.notStrictEqual(articleAddress, contentsAddress, 'opening an article is an address of its own');
    assert.strictEqual(articleAddress, await page.evaluate(() => window.vorx.link()));
    const article = await pagePicture(page);
    assert.match(await page.title(), / - sample$/);
    await keys(page, ['ArrowRight']);  // a page turned: the same entry, its address replaced
    const turned = page.url();
    assert.notStrictEqual(turned, articleAddress);

    // The address in a fresh context (its own storage) opens the article's screen.
    const fresh = await (await browser.newContext()).newPage();
    await fresh.goto(articleAddress);
    await fresh.waitForFunction(() => window.vorx.status().link === 'reached', null, { timeout: 60000 });
    await placeAtRest(fresh);
    assert.strictEqual((await pagePicture(fresh)).key, article.key);

    // Back: the reader's own way to the contents it came from (the right button, after which the
    // program leaves its pointer undrawn until it moves: the text tells the screen).
    const before = await status(page);
    await page.goBack();
    await placeAtRest(page, before);
    assert.strictEqual(await page.evaluate(() => window.vorx.text()), contents);
    assert.strictEqual(page.url(), await page.evaluate(() => window.vorx.link()), 'the entry follows the screen');
    assert.strictEqual(await page.evaluate(() => window.vorx.status().link), null, 'no replay: the right button');
    // Forward again: the article's entry, opened as its link does.
    await page.goForward();
    await page.waitForFunction(() => window.vorx.status().link === 'reached', null, { timeout: 60000 });
    await placeAtRest(page);
    assert.match(await page.title(), /^How to read this magazine - sample$/);
  } finally {
    await session.close();
  }
});

test('bookmarks are kept over a reload and open their screens', async () => {
  const session = await open(web);
  const { page } = session;
  try {
    await toThirdPage(page, session.address);
    const marked = await pagePicture(page);
    await page.click('#bookmark');
    await page.click('#bookmarks');
    await page.waitForSelector('#marks .mark');
    await page.reload();
    await settle(page);
    await page.click('#bookmarks');
    const items = await page.$$eval('#marks .mark', (b) => b.map((x) => x.textContent));
    assert.deepStrictEqual(items, ['How to read this magazine, page 3 (sample)']);
    await page.click('#marks .mark');
    await page.waitForFunction(() => window.vorx.status().link === 'reached', null, { timeout: 60000 });
    await placeAtRest(page);
    assert.strictEqual((await pagePicture(page)).key, marked.key);
  } finally {
    await session.close();
  }
});

// The sample's music is on (device 7): the worklet's peak tells what it played.
async function peakAfter(page, ms) {
  await page.evaluate(() => { window.vorxPeakFrom = window.vorx.status().soundPeak; });
  await page.waitForTimeout(ms);
  return page.evaluate(() => window.vorx.status().soundPeak);
}

test('mute silences the worklet\'s output and is kept over a reload', async () => {
  const session = await open(web);
  const { page } = session;
  try {
    await page.goto(session.address);
    await settle(page);
    await page.click('#mute');  // a gesture: the sound may play, muted
    assert.strictEqual(await page.getAttribute('#mute', 'aria-pressed'), 'true');
    await answered(page, () => page.keyboard.press('n'));
    await page.waitForTimeout(2000);
    assert.strictEqual(await page.evaluate(() => window.vorx.status().soundPeak), 0, 'nothing played while muted');
    await page.reload();
    await settle(page);
    assert.strictEqual(await page.getAttribute('#mute', 'aria-pressed'), 'true', 'kept');
    await page.click('#mute');
    await answered(page, () => page.keyboard.press('n'));
    await page.waitForFunction(() => window.vorx.status().soundPeak > 0, null, { timeout: 20000 });
  } finally {
    await session.close();
  }
});

async function hide(page, hidden) {
  await page.evaluate((h) => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

test('a hidden tab\'s virtual time stands still, and goes on when it is shown', async () => {
  const session = await open(web);
  const { page } = session;
  try {
    await page.goto(session.address);
    await settle(page);
    await answered(page, () => page.keyboard.press('n'));  // the contents: the music plays on
    await hide(page, true);
    await page.waitForTimeout(300);
    const hidden = (await status(page)).frame;
    await page.waitForTimeout(1500);
    assert.ok((await status(page)).frame - hidden <= 1, 'no frames while hidden');
    await hide(page, false);
    await page.waitForFunction((f) => window.vorx.status().frame > f + 30, hidden);
  } finally {
    await session.close();
  }
});

test('?embed shows the picture alone with a small menu; the bar gives the HTML to embed', async () => {
  const session = await open(web);
  const { page } = session;
  try {
    await toThirdPage(page, session.address);
    const shown = await pagePicture(page);
    await page.evaluate(() => document.getElementById('embed').click());  // the pointer left where it was
    const html = await page.inputValue('#embedding textarea');
    const src = html.match(/^<iframe src="([^"]+)"/)[1].replace(/&amp;/g, '&');
    assert.ok(src.includes('?embed&at='), html);

    await page.goto(src);
    await page.waitForFunction(() => window.vorx.status().link === 'reached', null, { timeout: 60000 });
    await placeAtRest(page);
    assert.strictEqual((await pagePicture(page)).key, shown.key, 'window.vorx works inside it');
    assert.strictEqual(await page.isVisible('#bar'), false);
    assert.strictEqual(await page.isVisible('#menu'), true);
    await page.click('#menu');
    for (const id of ['#mute', '#volume', '#full']) assert.strictEqual(await page.isVisible(id), true, id);
    assert.strictEqual(await page.isVisible('#open'), false);
    assert.ok(page.url().includes('?embed&at='), 'the address keeps ?embed');
  } finally {
    await session.close();
  }
});

// The sample zipped (in a folder of its own inside the zip, as editors send it), on the site.
function sampleZip() {
  const dir = path.join(web, 'test-magazines');
  fs.mkdirSync(dir, { recursive: true });
  const zip = path.join(dir, 'issue.zip');
  fs.rmSync(zip, { force: true });
  const staging = fs.mkdtempSync(path.join(dir, 'zip-'));
  fs.mkdirSync(path.join(staging, 'ISSUE'));
  for (const name of ['vorx.AVD', 'vorx.cfg', 'simply.mod']) {
    fs.copyFileSync(path.join(native, 'sample', name), path.join(staging, 'ISSUE', name));
  }
  execFileSync('python3', ['-c', 'import sys, zipfile, os\n' +
    'z = zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED)\n' +
    'for n in sorted(os.listdir(sys.argv[2] + "/ISSUE")): z.write(sys.argv[2] + "/ISSUE/" + n, "ISSUE/" + n)\n' +
    'z.close()', zip, staging]);
  fs.rmSync(staging, { recursive: true, force: true });
  return zip;
}

test('a zipped issue opens through ?magazine= and dropped on the page, as its folder', async () => {
  const zip = sampleZip();
  const session = await open(web);
  const { page } = session;
  try {
    await page.goto(session.address);
    await settle(page);
    await keys(page, ['n', 'Enter']);
    const folder = await pagePicture(page);

    await page.goto(session.address + '?magazine=test-magazines/issue.zip');
    await settle(page);
    await keys(page, ['n', 'Enter']);
    assert.strictEqual((await pagePicture(page)).key, folder.key);
    assert.match(page.url(), /\?magazine=test-magazines%2Fissue\.zip&at=/);

    // Dropped on the page.
    await page.goto(session.address);
    await settle(page);
    const bytes = Array.from(fs.readFileSync(zip));
    const handle = await page.evaluateHandle((b) => {
      const t = new DataTransfer();
      t.items.add(new File([new Uint8Array(b)], 'issue.zip'));
      return t;
    }, bytes);
    await page.dispatchEvent('body', 'drop', { dataTransfer: handle });
    await page.waitForFunction(() => document.getElementById('state').textContent === 'issue');
    await settle(page);
    assert.strictEqual(await page.isVisible('#message'), false, 'no missing file');
    await keys(page, ['n', 'Enter']);
    assert.strictEqual((await pagePicture(page)).key, folder.key);
  } finally {
    await session.close();
  }
});

test('on a phone the Esc button asks before it ends the reading on the contents', async () => {
  const session = await open(web, { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
  const { page } = session;
  try {
    await page.goto(session.address);
    await settle(page);
    await page.tap('#keys button[aria-label="n"], #choices button:text-is("n")');
    await placeAtRest(page);
    await page.tap('#keys button:text-is("Esc")');
    await page.waitForSelector('#ending:not([hidden])');
    assert.strictEqual(await page.getAttribute('#ending', 'aria-label'), 'End reading?');
    await page.tap('#ending button:text-is("No")');
    await page.waitForTimeout(500);
    assert.strictEqual(await page.evaluate(() => window.vorx.status().ended), false, 'No keeps reading');
    await page.tap('#keys button:text-is("Esc")');
    await page.tap('#ending button:text-is("Yes")');
    await page.waitForFunction(() => window.vorx.status().ended);
    assert.strictEqual(await page.evaluate(() => window.vorx.status().exitCode), 0);
  } finally {
    await session.close();
  }
});
