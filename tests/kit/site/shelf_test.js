// A shelf of two issues that vorxkit site made, served by python3 -m http.server (any static
// server) and read in Chromium: the covers with the issues' names, a search typed without
// diacritics that finds the article fetching only the index's parts of its words, the hit that
// opens the web reader on that issue; the same at a phone's size. Then one issue changed and the
// shelf made again: the remade issue's new words are found. Opened as files, the shelf and an
// export say that they must be served.
//
// Usage: node tests/kit/site/shelf_test.js WEB_BUILD NATIVE_BUILD (NODE_PATH finding
// playwright-core); WEB_BUILD is make web's build-web/www, or --installed for the web reader the
// kit finds itself (an installed kit, NATIVE_BUILD its bin/ folder: tools/check_package).
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { execFileSync, spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { launch } = require('../../host/web/browser');

const installed = process.argv[2] === '--installed';
const web = installed ? null : path.resolve(process.argv[2] || 'build-web/www');
const native = path.resolve(process.argv[3] || 'build');
const vorxkit = path.join(native, 'vorxkit');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vorx-shelf-test-'));

// An issue made as an editor makes one: the template, one article of its own, built.
function issue(name, title, lines, manifest = '') {
  const src = path.join(work, name + '-src');
  if (!fs.existsSync(src)) execFileSync(vorxkit, ['new', src]);
  fs.appendFileSync(path.join(src, 'magazine.txt'), manifest);
  fs.writeFileSync(path.join(src, 'articles', 'first.txt'), lines.join('\n') + '\n');
  const contents = fs.readFileSync(path.join(src, 'contents.txt'), 'utf8')
    .replace('Welcome to the new magazine | first.txt', title + ' | first.txt');
  fs.writeFileSync(path.join(src, 'contents.txt'), contents);
  const out = path.join(work, name);
  execFileSync(vorxkit, ['build', src, '-o', out]);
  return out;
}

// The first issue's article has the sought words on its second page, the second issue's none.
const filler = Array.from({ length: 20 }, (_, i) => `Wiersz ${i + 1} o niczym szczególnym.`);
const first = issue('numer-1', 'Nocą nad zatoką', [...filler, 'Nad zatoką błyskały latarnie.', 'Koniec.'],
  'title = Zatoka\nnumber = 7\ndate = 1997-03\n');
const second = issue('numer-2', 'Cisza w porcie', ['W porcie było cicho.', 'Statek "ŁÓDŹ" stał przy kei.',
  'Nikt nie świecił.']);
const shelf = path.join(work, 'shelf');
function makeShelf() {
  execFileSync(vorxkit, ['site', first, second, '-o', shelf, ...(installed ? [] : ['--web', web]), '--title', 'Półka',
    '--language', 'en'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
}
makeShelf();

// An issue's slot on the shelf (its documents' file), as the shelf's state keeps it.
function slot(slug) {
  const lines = fs.readFileSync(path.join(shelf, '.vorxkit-shelf', 'issues.txt'), 'utf8').split('\n');
  return lines.map((l) => l.split('\t')).find((f) => f[2] === slug)[0];
}

// python3's own static server on a free port of 127.0.0.1; resolves with its address.
function pythonServer(root) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', root],
      { stdio: ['ignore', 'pipe', 'ignore'] });
    let said = '';
    server.stdout.on('data', (d) => {
      said += d;
      const m = /port (\d+)/.exec(said);
      if (m) resolve({ server, address: `http://127.0.0.1:${m[1]}/` });
    });
    server.on('exit', (code) => reject(new Error('python3 -m http.server ended with ' + code)));
  });
}

async function session(viewport) {
  const { server, address } = await pythonServer(shelf);
  const browser = await launch();
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  const messages = [];
  page.on('console', (m) => messages.push(m.text()));
  page.on('pageerror', (e) => messages.push('page error: ' + e.message));
  const requests = [];
  page.on('request', (r) => requests.push(r.url()));
  return {
    address, page, messages, requests,
    async close() {
      await browser.close();
      server.kill();
    },
  };
}

// Until the reader has waited for input over a few frames.
async function settle(page) {
  let since = null;
  for (let i = 0; i < 1500; ++i) {
    const s = await page.evaluate(() => window.vorx && window.vorx.status());
    if (s && s.ended) return s;
    if (!s || !s.waiting) since = null;
    else if (since === null) since = s.frame;
    else if (s.frame - since >= 4) return s;
    await page.waitForTimeout(20);
  }
  throw new Error('the reader never came to wait for input');
}

async function search(page, query) {
  await page.fill('#q', query);
  await page.press('#q', 'Enter');
  await page.waitForFunction((q) => document.getElementById('results').dataset.query === q, query);
  return page.$$eval('#results li', (items) => items.map((li) => ({
    title: li.querySelector('a.hit').textContent,
    href: li.querySelector('a.hit').getAttribute('href'),
    where: li.querySelector('.where').textContent,
    text: li.querySelector('.where a').getAttribute('href'),
    marked: Array.from(li.querySelectorAll('mark')).map((m) => m.textContent),
    snippet: li.querySelector('.snippet').textContent,
  })));
}

for (const [what, viewport] of [['a desktop', { width: 1280, height: 900 }], ['a phone', { width: 412, height: 915 }]]) {
  test(`the shelf on ${what}: covers, a search without diacritics, the hit opens the reader`, async () => {
    const s = await session(viewport);
    const { page } = s;
    try {
      await page.goto(s.address + 'index.html');
      // Two covers, each the issue's first title picture, decoded, with the issue's name.
      const covers = await page.$$eval('.shelf li', (items) => items.map((li) => {
        const img = li.querySelector('img.cover');
        return { name: li.querySelector('.name').textContent, width: img.naturalWidth, height: img.naturalHeight,
                 complete: img.complete };
      }));
      // In the shelf's order: the folder's name where the manifest gives none.
      assert.deepStrictEqual(covers, [
        { name: 'numer-2', width: 320, height: 200, complete: true },
        { name: 'Zatoka 7 (1997-03)', width: 320, height: 200, complete: true },
      ]);
      // Nothing wider than the screen.
      const wide = await page.evaluate(() => document.documentElement.scrollWidth);
      assert.ok(wide <= viewport.width, `the page is ${wide} pixels wide on a ${viewport.width} screen`);

      // Without diacritics and in capitals, the article is found, with its snippet.
      for (const query of ['blyskaly', 'BLYSKALY zatoka', 'błyskały', 'błysk']) {
        const asked = s.requests.length;
        const hits = await search(page, query);
        assert.strictEqual(hits.length, 1, `${query}: ${JSON.stringify(hits)}`);
        assert.strictEqual(hits[0].title, 'Nocą nad zatoką');
        // Found on the article's second page.
        assert.match(hits[0].where, /^Zatoka 7 \(1997-03\) · page 2 · text$/);
        // The query fetched the index's parts of its words and the documents of its hit, no more.
        const fetched = s.requests.slice(asked).map((u) => u.slice(s.address.length)).filter((u) => u.startsWith('search/'));
        const wanted = new RegExp(`^search/(index/(meta|bly|zat)\\.json|docs/${slot('numer-1')}\\.json)$`);
        for (const u of fetched) assert.match(u, wanted, query);
        assert.ok(hits[0].marked.includes('błyskały'), `${query}: ${JSON.stringify(hits[0])}`);
        assert.match(hits[0].snippet, /Nad zatoką błyskały latarnie\./);
      }
      // Capitals with diacritics, ł among them, fold too; a word found in one issue only.
      const lodz = await search(page, 'lodz');
      assert.deepStrictEqual(lodz.map((h) => [h.title, h.marked]), [['Cisza w porcie', ['ŁÓDŹ']]]);
      assert.strictEqual((await search(page, 'latarnie swiecil')).length, 0);
      const quiet = await search(page, 'swiecil');
      assert.strictEqual(quiet[0].title, 'Cisza w porcie');
      assert.strictEqual(quiet[0].text, 'issues/numer-2/article-7.html#page-1');
      // The search is kept in the address.
      assert.match(page.url(), /\?q=swiecil$/);
      // A word shorter than three letters finds itself only, not the words it begins.
      assert.deepStrictEqual((await search(page, 'w')).map((h) => h.title), ['Cisza w porcie']);
      assert.strictEqual((await search(page, 'sw')).length, 0);

      // The hit opens the web reader of the shelf on that issue.
      await search(page, 'blyskaly');
      await Promise.all([page.waitForNavigation(), page.click('#results a.hit')]);
      const opened = new URL(page.url());
      assert.strictEqual(opened.pathname, '/reader/index.html');
      assert.strictEqual(opened.searchParams.get('magazine'), '../issues/numer-1/magazine/');
      // With the link of the article's second page, where the words stand (the kit ran the
      // reader beside it to make it).
      const article = fs.readFileSync(path.join(shelf, 'issues', 'numer-1', 'article-7.html'), 'utf8');
      const second = /id="page-2-mark"[^>]*>Page 2 <a class="open" href="[^"]*&amp;at=([A-Za-z0-9_-]+)"/.exec(article);
      assert.ok(second, 'the export links its second page into the reader');
      assert.strictEqual(opened.searchParams.get('at'), second[1]);
      await settle(page);
      assert.strictEqual(await page.textContent('#state'), '/issues/numer-1/magazine/');
      // The reader replays the link and shows the article at that page: the words are on it.
      await page.waitForFunction(() => (window.vorx.text() || '').includes('Nad zatoką błyskały latarnie.'), null,
        { polling: 100, timeout: 0 });

      // Everything came from the shelf's own server.
      const elsewhere = s.requests.filter((u) => !u.startsWith(s.address) && !u.startsWith('data:'));
      assert.deepStrictEqual(elsewhere, []);
      assert.deepStrictEqual(s.messages.filter((m) => /error/i.test(m) && !/favicon/.test(m)), []);
    } finally {
      await s.close();
    }
  });
}

test('an issue\'s export reads without JavaScript and links into the reader', async () => {
  const { server, address } = await pythonServer(shelf);
  const browser = await launch();
  try {
    const context = await browser.newContext({ javaScriptEnabled: false, viewport: { width: 412, height: 915 } });
    const page = await context.newPage();
    await page.goto(address + 'issues/numer-1/index.html');
    await page.click('text=Nocą nad zatoką');
    assert.match(page.url(), /issues\/numer-1\/article-7\.html$/);
    const pages = await page.$$eval('pre.text', (pres) => pres.map((p) => p.textContent));
    assert.strictEqual(pages.length, 2);
    assert.match(pages[1], /Nad zatoką błyskały latarnie\./);
    const reader = await page.getAttribute('a:text("Open in the web reader")', 'href');
    assert.strictEqual(new URL(reader, page.url()).pathname, '/reader/index.html');
    const wide = await page.evaluate(() => document.documentElement.scrollWidth);
    assert.ok(wide <= 412, `the article is ${wide} pixels wide on a phone`);
  } finally {
    await browser.close();
    server.kill();
  }
});

test('an issue changed and the shelf made again: its new words are found', async () => {
  issue('numer-2', 'Cisza w porcie', ['W porcie było cicho.', 'Statek "ŁÓDŹ" stał przy kei.', 'Nikt nie świecił.',
    'Żółwie pływały pod kadłubem.']);
  makeShelf();
  const s = await session({ width: 1280, height: 900 });
  try {
    await s.page.goto(s.address + 'index.html');
    const hits = await search(s.page, 'zolwie plywaly');
    assert.deepStrictEqual(hits.map((h) => [h.title, h.marked]), [['Cisza w porcie', ['Żółwie', 'pływały']]]);
    assert.strictEqual((await search(s.page, 'blyskaly')).length, 1);
  } finally {
    await s.close();
  }
});

test('opened as files, the shelf and an export say they must be served', async () => {
  const browser = await launch();
  try {
    const page = await (await browser.newContext()).newPage();
    const messages = [];
    page.on('console', (m) => messages.push(m.text()));
    await page.goto('file://' + path.join(shelf, 'index.html'));
    const served = await page.textContent('p.served');
    assert.match(served, /must be served.*python3 -m http\.server in its folder/);
    // The search says so too, instead of failing to fetch.
    await page.fill('#q', 'blyskaly');
    await page.press('#q', 'Enter');
    await page.waitForFunction(() => /served page only/.test(document.getElementById('results').textContent));
    assert.ok(!/Failed to fetch|Cannot reach/.test(await page.textContent('body')));
    await page.goto('file://' + path.join(shelf, 'issues', 'numer-1', 'article-7.html'));
    assert.match(await page.textContent('p.served'), /python3 -m http\.server/);
    // Its link into the web reader: the reader says the same, not "Cannot reach".
    await page.click('footer a:text("Open in the web reader")');
    await page.waitForFunction(() => /must be served/.test(document.body.innerText));
    assert.ok(!/Cannot reach/.test(await page.evaluate(() => document.body.innerText)));
    // Served, no such line.
    const { server, address } = await pythonServer(shelf);
    try {
      await page.goto(address + 'issues/numer-1/article-7.html');
      assert.strictEqual(await page.$('p.served'), null);
      assert.strictEqual(await page.textContent('a.cite-link'), address + 'issues/numer-1/article-7.html');
    } finally {
      server.kill();
    }
  } finally {
    await browser.close();
  }
});

test.after(() => fs.rmSync(work, { recursive: true, force: true }));
