// Measures vorxkit serve on the sample's source in Debian's chromium, headless (make
// bench-serve): the time from a save of the article shown to its new text on the page, the
// page having opened again at the same screen (the build, the event, the reload, the wasm and
// the replay of the link). Ten saves, a second apart. A benchmark, not a test: it prints figures
// and checks nothing.
//
// Usage: node bench/kit_serve.js WEB_BUILD NATIVE_BUILD (NODE_PATH finding playwright-core);
// WEB_BUILD is make web's build-web/www, NATIVE_BUILD holds vorxkit and sample-src/.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { launch } = require('../tests/host/web/browser');

const web = path.resolve(process.argv[2] || 'build-web/www');
const native = path.resolve(process.argv[3] || 'build');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vorx-bench-serve-'));
const src = path.join(work, 'sample-src');
fs.cpSync(path.join(native, 'sample-src'), src, { recursive: true });
const article = path.join(src, 'articles', 'czytaj.txt');  // under the bar at the start
const original = fs.readFileSync(article, 'utf8');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function settle(page) {
  let since = null;
  for (;;) {
    const s = await page.evaluate(() => window.vorx && window.vorx.status()).catch(() => null);
    if (!s || !s.waiting) since = null;
    else if (since === null) since = s.frame;
    else if (s.frame - since >= 4) return;
    await sleep(10);
  }
}

(async () => {
  const serve = spawn(path.join(native, 'vorxkit'), ['serve', src, '--web', web], { stdio: ['ignore', 'pipe', 'pipe'] });
  let said = '';
  serve.stderr.on('data', (d) => { said += d; });
  const address = await new Promise((resolve) => {
    let out = '';
    serve.stdout.on('data', (d) => { out += d; const m = /^(\S+)\n/.exec(out); if (m) resolve(m[1]); });
  });
  const browser = await launch();
  try {
    const page = await (await browser.newContext({ viewport: { width: 1366, height: 768 } })).newPage();
    await page.goto(address);
    await settle(page);
    await page.keyboard.press('n');
    await settle(page);
    await page.keyboard.press('Enter');
    await settle(page);
    const times = [];
    for (let i = 1; i <= 10; ++i) {
      const marker = `JAK CZYTAĆ MAGAZYN ${i}`;
      const saved = process.hrtime.bigint();
      fs.writeFileSync(article, original.replace('JAK CZYTAĆ MAGAZYN', marker));
      for (;;) {
        const text = await page.evaluate(() => window.vorx && window.vorx.text()).catch(() => '');
        if (text && text.startsWith(marker + '\n')) break;
        await sleep(5);
      }
      times.push(Number(process.hrtime.bigint() - saved) / 1e6);
      await settle(page);
      await sleep(1000);
    }
    const builds = Array.from(said.matchAll(/build \d+ in ([0-9.]+) s/g), (m) => Number(m[1]) * 1000).slice(1);
    const sorted = [...times].sort((a, b) => a - b);
    console.log(`save to picture, 10 saves of the article shown: median ${sorted[5].toFixed(0)} ms, ` +
                `fastest ${sorted[0].toFixed(0)} ms, slowest ${sorted[9].toFixed(0)} ms`);
    console.log(`  each: ${times.map((t) => t.toFixed(0)).join(' ')} ms`);
    console.log(`  of which the build: ${builds.map((t) => t.toFixed(0)).join(' ')} ms`);
  } finally {
    await browser.close();
    serve.kill('SIGINT');
    fs.rmSync(work, { recursive: true, force: true });
  }
})();
