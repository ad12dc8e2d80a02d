// The shelf at an archive's size: synthetic issues of Polish-like text (bench/shelf_words.js),
// built with vorxkit, made into a shelf from nothing, then one issue added to it; the shelf
// served by python3 -m http.server and searched in Chromium. Reports the times of both runs of
// vorxkit site, and for five queries the time from the query's submission to its first hit on
// the page, the bytes it fetched and the page's script heap.
//
// Usage: node bench/shelf_site.js NATIVE_BUILD WEB_BUILD [ISSUES] [JOBS] (NODE_PATH finding
// playwright-core). The issues are built once into $TMPDIR/vorx-shelf-bench/ and kept there
// for the next run; the shelves are made anew each run.
'use strict';
const { execFileSync, spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { launch } = require('../tests/host/web/browser');
const words = require('./shelf_words');

const native = path.resolve(process.argv[2] || 'build');
const web = path.resolve(process.argv[3] || 'build-web/www');
const count = Number(process.argv[4] || 1000);
const jobs = Number(process.argv[5] || os.cpus().length);
const vorxkit = path.join(native, 'vorxkit');
const work = path.join(os.tmpdir(), 'vorx-shelf-bench');
const template = path.join(work, 'template');
const sources = path.join(work, 'sources');
const issues = path.join(work, 'issues');

const seconds = (from) => ((Date.now() - from) / 1000).toFixed(1) + ' s';

// Issue n's source: the template's pictures, font and music (hard links), its own contents,
// three articles and the manifest's title, number and date.
function writeSource(n) {
  const dir = path.join(sources, String(n));
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(path.join(dir, 'articles'), { recursive: true });
  for (const f of fs.readdirSync(template)) {
    if (['articles', 'contents.txt', 'magazine.txt', 'README.txt'].includes(f)) continue;
    fs.linkSync(path.join(template, f), path.join(dir, f));
  }
  const texts = words.issueTexts(n);
  let contents = `\n\n\n= Numer ${n}\n\n\n`;
  texts.forEach((a, k) => {
    fs.writeFileSync(path.join(dir, 'articles', `a${k + 1}.txt`), a.lines.join('\n') + '\n');
    contents += `${a.title} | a${k + 1}.txt\n`;
  });
  fs.writeFileSync(path.join(dir, 'contents.txt'), contents);
  const year = 1990 + Math.floor((n - 1) / 12) % 30;
  const month = String((n - 1) % 12 + 1).padStart(2, '0');
  fs.writeFileSync(path.join(dir, 'magazine.txt'), fs.readFileSync(path.join(template, 'magazine.txt'), 'utf8') +
    `title = Skaner\nnumber = ${n}\ndate = ${year}-${month}\n`);
  return dir;
}

// vorxkit build of each issue not built yet, `jobs` at a time.
async function buildIssues(numbers) {
  const wanted = numbers.filter((n) => !fs.existsSync(path.join(issues, String(n), 'vorx.AVD')));
  let next = 0;
  const one = () => new Promise((resolve, reject) => {
    if (next >= wanted.length) return resolve();
    const n = wanted[next++];
    const child = spawn(vorxkit, ['build', writeSource(n), '-o', path.join(issues, String(n))],
      { stdio: ['ignore', 'ignore', 'pipe'] });
    let err = '';
    child.stderr.on('data', (d) => { err += d; });
    child.on('exit', (code) => (code === 0 ? one().then(resolve, reject)
      : reject(new Error(`vorxkit build ${n}: ${err}`))));
  });
  await Promise.all(Array.from({ length: jobs }, one));
  return wanted.length;
}

// vorxkit site on the issues; its lines but those of progress are passed on.
function site(numbers, shelf) {
  const from = Date.now();
  const args = ['site', ...numbers.map((n) => path.join(issues, String(n))), '-o', shelf, '--web', web, '-j',
    String(jobs), '--title', 'Archiwum'];
  // A temporary folder of its own, apart from other runs' clean-ups of theirs.
  const tmp = path.join(work, 'tmp');
  fs.mkdirSync(tmp, { recursive: true });
  const run = require('child_process').spawnSync(vorxkit, args,
    { encoding: 'utf8', maxBuffer: 1 << 28, env: { ...process.env, TMPDIR: tmp } });
  const took = Date.now() - from;
  for (const line of run.stderr.split('\n'))
    if (line && !/\] \d+: (\d+ articles|unchanged)$/.test(line)) console.log('  ' + line.slice(0, 300));
  if (run.status !== 0) throw new Error(`vorxkit site ended with ${run.status}`);
  return took;
}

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

// Five queries as a reader types them, without diacritics: a word in nearly every article, a
// common one, a rare one, the beginning of a word, two words at once.
function queries() {
  const v = words.vocabulary();
  const plain = (w) => w.normalize('NFD').replace(/[\u0300-\u036f]/g, '').replace(/ł/g, 'l');
  return [plain(v[3]), plain(v[200]), plain(v[20000]), plain(v[5000]).slice(0, 4), `${plain(v[40])} ${plain(v[900])}`];
}

async function searchShelf(shelf) {
  const { server, address } = await pythonServer(shelf);
  const browser = await launch();
  const rows = [];
  try {
    const page = await (await browser.newContext({ viewport: { width: 1280, height: 900 } })).newPage();
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: false });
    let bytes = 0;
    cdp.on('Network.loadingFinished', (e) => { bytes += e.encodedDataLength; });
    await page.goto(address + 'index.html');
    await page.waitForLoadState('load');
    const pageBytes = bytes;
    for (const q of queries()) {
      await page.waitForTimeout(200);
      bytes = 0;
      const ms = await page.evaluate(async (query) => {
        const input = document.getElementById('q');
        const results = document.getElementById('results');
        results.replaceChildren();
        input.value = query;
        const from = performance.now();
        document.getElementById('search').requestSubmit();
        await new Promise((resolve) => {
          const look = () => (results.querySelector('ol li') || results.dataset.query === query
            ? resolve() : requestAnimationFrame(look));
          look();
        });
        return performance.now() - from;
      }, q);
      await page.waitForFunction((query) => document.getElementById('results').dataset.query === query, q);
      await page.waitForTimeout(100);
      const hits = await page.textContent('#results h2');
      await cdp.send('HeapProfiler.collectGarbage');
      const heap = await cdp.send('Runtime.getHeapUsage');
      rows.push({ query: q, hits, ms, kb: bytes / 1024, heapMb: heap.usedSize / 1048576 });
    }
    return { pageBytes, rows };
  } finally {
    await browser.close();
    server.kill();
  }
}

(async () => {
  fs.mkdirSync(work, { recursive: true });
  if (!fs.existsSync(template)) execFileSync(vorxkit, ['new', template], { stdio: 'ignore' });
  const numbers = Array.from({ length: count }, (_, i) => i + 1);
  let from = Date.now();
  const built = await buildIssues([...numbers, count + 1]);
  console.log(`${count} issues (3 articles each): ${built} built now in ${seconds(from)}, ${jobs} at a time`);

  const shelf = path.join(work, `shelf-${count}`);
  fs.rmSync(shelf, { recursive: true, force: true });
  const made = site(numbers, shelf);
  const again = site(numbers, shelf);
  const added = site([...numbers, count + 1], shelf);
  const size = execFileSync('du', ['-sh', path.join(shelf, 'search', 'index')], { encoding: 'utf8' }).split('\t')[0];
  const parts = fs.readdirSync(path.join(shelf, 'search', 'index')).length;
  console.log(`vorxkit site -j ${jobs}: from nothing ${(made / 1000).toFixed(1)} s, nothing changed ` +
    `${(again / 1000).toFixed(1)} s, one issue added ${(added / 1000).toFixed(1)} s; index ${size} in ${parts} parts`);

  const { pageBytes, rows } = await searchShelf(shelf);
  console.log(`Chromium, python3 -m http.server: the shelf's first page ${(pageBytes / 1024).toFixed(0)} KB`);
  console.log('query                      first hit   fetched    heap   hits');
  for (const r of rows)
    console.log(`${r.query.padEnd(26)} ${r.ms.toFixed(0).padStart(6)} ms ${r.kb.toFixed(0).padStart(7)} KB ` +
      `${r.heapMb.toFixed(1).padStart(5)} MB   ${r.hits}`);
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
