// The reader's page in a real Chromium: the sample loads, answers the setup question, shows its
// titles and contents, takes keys and the mouse, ends; after every step window.vorx.picture() is,
// pixel for pixel, a picture the headless host made after the same steps on the same magazine.
// Also: the music's sound with device 7 and silence with device 0, a magazine the kit built read
// through ?magazine=, the setup dialog's answer kept over a reload, on each screen its text
// (window.vorx.text(), the page's aria-live region) and its link (window.vorx.link()), which
// opens the identical picture; a link that leads elsewhere opens the start with a note; and the
// picture filling its place at several page sizes and device pixel ratios, sharp, every column
// shown.
//
// Usage: node tests/host/web/reader_test.js BUILD_WEB NATIVE_BUILD (NODE_PATH finding playwright-core)
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { open } = require('./browser');
const { decodePng } = require('./png');
const { headlessHost, kitMagazines, pagePicture, settle, status, answered, shownWidth, machineFile, expectPicture, over } =
  require('./steps');
const { pictureArea, scaled } = require('./scaling');

const web = path.resolve(process.argv[2] || 'build-web');
const native = path.resolve(process.argv[3] || 'build');
const vorx = path.join(native, 'vorx');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vorx-web-test-'));
const headless = headlessHost(vorx, work);

const sample = path.join(native, 'sample');
// Each step: the script's commands and the page's actions that do the same.
const steps = [
  { name: 'setup', script: '', act: async () => {} },
  { name: 'contents', script: 'press n', act: async (page) => page.keyboard.press('n') },
  // Keys one after the other as the program answers each (two presses within one frame are, to
  // the machine, one key held down).
  { name: 'bar-down', script: 'press down\npress down', act: async (page) => {
    await answered(page, () => page.keyboard.press('ArrowDown'));
    await page.keyboard.press('ArrowDown');
  } },
  { name: 'bar-right', script: 'press right', act: async (page) => page.keyboard.press('ArrowRight') },
  { name: 'turned', script: 'press right', act: async (page) => page.keyboard.press('ArrowRight') },
  { name: 'turned-back', script: 'press left', act: async (page) => page.keyboard.press('ArrowLeft') },
  { name: 'bar-left', script: 'press left\npress up\npress up', act: async (page) => {
    await answered(page, () => page.keyboard.press('ArrowLeft'));
    await answered(page, () => page.keyboard.press('ArrowUp'));
    await page.keyboard.press('ArrowUp');
  } },
  { name: 'clicked', script: 'mouse 120 126\nclick left', act: async (page) => {
    const p = await over(page, 120, 126);
    await page.mouse.move(p.x, p.y);
    await page.mouse.down();
    await page.mouse.up();
  } },
  { name: 'closed', script: 'click right', act: async (page) => {
    await page.mouse.down({ button: 'right' });
    await page.mouse.up({ button: 'right' });
  } },
  { name: 'ended', script: 'press esc', act: async (page) => page.keyboard.press('Escape') },
];

test('the sample in the page: every step shows the headless host\'s picture', async () => {
  // The headless host: each step, then idle, then 32 frames recorded (a blinking cursor shows
  // both its phases); the titles recorded whole from the answer to the contents.
  let script = 'idle\n';
  for (const s of steps) {
    if (s.name === 'contents') script += 'press n\nrecord @titles\nidle\nrecord off\n';
    else if (s.name === 'ended') break;  // the headless host keeps no picture after the end
    else if (s.script) script += s.script + '\nidle\n';
    script += `record @${s.name}\nwait 32\nrecord off\n`;
  }
  const recorded = steps.filter((s) => s.name !== 'ended').map((s) => s.name);
  const expected = headless(sample, script, ['titles', ...recorded]);
  // Until the answer reaches the program the question stands, its cursor in either phase.
  for (const k of expected.setup) expected.titles.add(k);

  const session = await open(web);
  const { page } = session;
  try {
    await page.goto(session.address);
    for (const s of steps) {
      if (s.name === 'contents') {
        // Every picture the page shows from the answer to the contents is one of the titles'.
        await s.act(page);
        const seen = new Set();
        for (;;) {
          const shown = await pagePicture(page);
          seen.add(shown.key);
          assert.ok(expected.titles.has(shown.key), `the titles: the page shows ${shown.key} at frame ${shown.status.frame}, not a picture of the headless host's titles`);
          if (shown.status.waiting && shown.key.startsWith('640x350')) break;
          await page.waitForTimeout(15);
        }
        const titles = Array.from(seen).filter((k) => k.startsWith('320x200'));
        assert.ok(titles.length >= 3, `the titles fade in and out on the page (${titles.length} pictures seen)`);
        await settle(page);
      } else {
        await answered(page, s.act);
      }
      if (expected[s.name]) await expectPicture(page, expected[s.name], s.name);
    }
    // The end: the text screen as the program left it.
    assert.match((await pagePicture(page)).key, /^720x400:/);
    const end = await page.evaluate(() => window.vorx.status());
    assert.strictEqual(end.ended, true);
    assert.strictEqual(end.exitCode, 0);
    assert.ok(await page.isVisible('#again'), 'the page offers to read again');
    assert.match(await page.textContent('#console'), /Chcesz namieszac w setupie czy nie \(t\/n\)\?/);
    assert.strictEqual(await page.evaluate(() => fetch('http://example.org/', { mode: 'no-cors' }).then(() => 'reached', () => 'refused')),
                       'refused', 'the browser looks up no host but 127.0.0.1');
    assert.deepStrictEqual(session.messages.filter((m) => /error/i.test(m) && !/favicon|404/.test(m)), []);
  } finally {
    await session.close();
  }
});

// Where the machine runs: in a worker wherever the browser has OffscreenCanvas (Chromium does),
// so that the page's own thread loads no WebAssembly; on the page's thread when asked
// (?worker=0, as where a browser has no worker for it), with the same pictures, its text and
// both ways of drawing.
test('the machine runs in a worker; with ?worker=0 on the page, showing the same', async () => {
  const script = 'idle\nrecord @setup\nwait 32\nrecord off\npress n\nidle\nrecord @contents\nwait 32\nrecord off\n' +
                 'press down\nidle\nrecord @down\nwait 32\nrecord off\n';
  const expected = headless(sample, script, ['setup', 'contents', 'down']);
  const session = await open(web);
  try {
    for (const query of ['', '?worker=0', '?worker=0&webgl=1']) {
      const page = await session.context.newPage();
      const messages = [];
      page.on('console', (m) => messages.push(m.text()));
      page.on('pageerror', (e) => messages.push('page error: ' + e.message));
      try {
        await page.goto(session.address + query);
        await settle(page);
        const where = await page.evaluate(() => ({
          kind: window.vorxMachine.kind,
          wasm: typeof window.Module === 'object' && !!window.Module.FS,
          loaded: performance.getEntriesByType('resource').map((r) => new URL(r.name).pathname)
            .filter((n) => /vorx\.(js|wasm)$/.test(n)).sort(),
        }));
        if (query) {
          assert.deepStrictEqual(where, { kind: 'page', wasm: true, loaded: ['/vorx.js', '/vorx.wasm'] }, query);
        } else {
          assert.deepStrictEqual(where, { kind: 'worker', wasm: false, loaded: [] }, 'the page\'s thread runs no WebAssembly');
        }
        assert.strictEqual(await page.evaluate(() => window.vorxMachine.drawing()), query.includes('webgl=1') ? 'webgl2' : 'host');
        await expectPicture(page, expected.setup, 'the setup question' + query);
        assert.strictEqual(await page.evaluate(() => window.vorx.text()), 'Chcesz namieszac w setupie czy nie (t/n)?');
        await answered(page, () => page.keyboard.press('n'));
        await shownWidth(page, 640);
        await settle(page);
        await expectPicture(page, expected.contents, 'the contents' + query);
        await answered(page, () => page.keyboard.press('ArrowDown'));
        await expectPicture(page, expected.down, 'the bar moved down' + query);
        await expectFilled(page, 1, 'the contents' + query);
        const s = await status(page);
        assert.ok(s.presented > 0 && s.presentedAt > 0 && s.presentedAt <= await page.evaluate(() => performance.now()),
                  `pictures put on the canvas, the last at the page's time: ${JSON.stringify(s)}`);
        assert.deepStrictEqual(messages.filter((m) => /error/i.test(m) && !/favicon|404/.test(m)), [], query);
      } finally {
        await page.close();
      }
    }
  } finally {
    await session.close();
  }
});

const kitMagazine = kitMagazines(web, native);

async function titlesPeak(page) {
  await answered(page, () => page.keyboard.press('n'));
  return (await page.evaluate(() => window.vorx.status())).soundPeak;
}

test('a magazine the kit built opens through ?magazine=, with its music on device 7 and none on device 0', async () => {
  const loud = kitMagazine('device7', 7);
  const quiet = kitMagazine('device0', 0);
  const session = await open(web);
  const { page } = session;
  try {
    await page.goto(session.address + '?magazine=' + loud);
    await settle(page);
    assert.strictEqual(await page.textContent('#state'), '/' + loud);
    const peak = await titlesPeak(page);
    assert.ok(peak > 4000, `device 7 plays the music (peak ${peak} of 32768)`);

    await page.goto(session.address + '?magazine=' + quiet);
    await settle(page);
    assert.strictEqual(await page.evaluate(() => window.vorx.status().soundPeak), 0);
    const none = await titlesPeak(page);
    assert.strictEqual(none, 0, 'device 0 plays nothing');
  } finally {
    await session.close();
  }
});

test('the setup dialog\'s answer is kept over a reload, and load() reads another magazine', async () => {
  const loud = kitMagazine('setup', 7);
  const session = await open(web);
  const { page } = session;
  try {
    await page.goto(session.address + '?magazine=' + loud);
    await settle(page);
    // Change the setup: no music (0), colour scheme 2.
    for (const key of ['t', '0', '2']) await answered(page, () => page.keyboard.press(key));
    const written = await machineFile(page, '/magazine/vorx.cfg');
    assert.strictEqual(written[0] | (written[1] << 8), 0, 'the dialog wrote device 0');

    await page.reload();
    await settle(page);
    const kept = await machineFile(page, '/magazine/vorx.cfg');
    assert.deepStrictEqual(kept, written, 'after the reload the magazine has the setup the dialog wrote');
    assert.strictEqual(await titlesPeak(page), 0, 'and plays no music');

    // Another magazine while this one runs: the machine closes and starts on it.
    await page.evaluate(() => window.vorx.load('sample/'));
    await page.waitForFunction(() => document.getElementById('state').textContent === '/sample/');
    await settle(page);
    const s = await page.evaluate(() => window.vorx.status());
    assert.strictEqual(s.ended, false);
    assert.match(await page.textContent('#console'), /^Chcesz namieszac/);
  } finally {
    await session.close();
  }
});

test('a magazine folder without vorx.cfg gets the program\'s own report on the page', async () => {
  const bare = kitMagazine('no-config', 0);
  fs.rmSync(path.join(web, bare, 'vorx.cfg'));
  const session = await open(web);
  const { page } = session;
  try {
    await page.goto(session.address + '?magazine=' + bare);
    await page.waitForFunction(() => window.vorx.status().ended, null, { timeout: 30000 });
    assert.strictEqual((await page.evaluate(() => window.vorx.status())).exitCode, 2);
    assert.match(await page.textContent('#console'), /^Runtime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\.\n$/);
    assert.match(await page.textContent('#state'), /exit code 2/);
  } finally {
    await session.close();
  }
});

test('a folder chosen with "Open a magazine" is read, and files dropped on the page; F12 saves the picture; the end offers to read again', async () => {
  const chosen = kitMagazine('chosen', 0);
  const session = await open(web);
  const { page } = session;
  try {
    await page.goto(session.address);
    await settle(page);
    // The status starts afresh when the magazine's files are in place (the state line names it).
    await page.setInputFiles('#folder', path.join(web, chosen));
    await page.waitForFunction(() => document.getElementById('state').textContent === 'chosen');
    await settle(page);
    assert.deepStrictEqual(await page.evaluate(async () => (await window.vorxMachine.readdir('/magazine')).filter((n) => n[0] !== '.').sort()),
                           ['simply.mod', 'vorx.AVD', 'vorx.cfg']);

    // Files dropped on the page: the sample's, as a reader would drag them out of a folder.
    await page.evaluate(async () => {
      const transfer = new DataTransfer();
      for (const name of ['vorx.AVD', 'vorx.cfg', 'simply.mod']) {
        const bytes = await (await fetch('sample/' + name)).arrayBuffer();
        transfer.items.add(new File([bytes], name));
      }
      document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    });
    await page.waitForFunction(() => document.getElementById('state').textContent === 'files');
    await settle(page);
    const sizes = [];
    for (const n of ['vorx.AVD', 'vorx.cfg', 'simply.mod']) sizes.push((await machineFile(page, '/magazine/' + n)).length);
    assert.deepStrictEqual(sizes, ['vorx.AVD', 'vorx.cfg', 'simply.mod'].map((n) => fs.statSync(path.join(sample, n)).size));

    const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('F12')]);
    assert.match(download.suggestedFilename(), /^vorx-\d{8}-\d{6}\.png$/);
    const saved = decodePng(fs.readFileSync(await download.path()));
    const shown = await page.evaluate(async () => { const p = await window.vorx.picture(); return [p.width, p.height]; });
    assert.deepStrictEqual([saved.width, saved.height], shown, 'the PNG is the picture at its native size');

    await answered(page, () => page.keyboard.press('n'));
    await answered(page, () => page.keyboard.press('Escape'));
    assert.strictEqual((await status(page)).ended, true);
    await page.click('#again');
    await page.waitForFunction(() => !window.vorx.status().ended);
    await settle(page);
    assert.strictEqual(await page.isVisible('#again'), false);
    assert.match(await page.textContent('#console'), /^Chcesz namieszac w setupie czy nie \(t\/n\)\?\n$/);
  } finally {
    await session.close();
  }
});

// The headless host's text of the screen each script ends on (`text`), which the native tests
// hold to the lines the magazine holds.
function headlessTexts(scripts) {
  const dir = path.join(work, 'native-texts');
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir, { recursive: true });
  return scripts.map((script, i) => {
    const copy = path.join(dir, 'magazine-' + i);
    fs.cpSync(sample, copy, { recursive: true });
    const out = path.join(dir, 'text-' + i);
    const run = require('child_process').spawnSync(vorx, ['--headless', '--script', '-', '--dir', copy],
                                                   { input: script + '\ntext ' + out + '\n' });
    assert.ok(run.status === 130, `the headless host ended with ${run.status}: ${run.stderr}`);
    return fs.readFileSync(out, 'utf8').replace(/\n$/, '');
  });
}

// Until the page has the text and the link of the screen it rests on.
async function screenAtRest(page, before) {
  const s = await settle(page, before);
  await page.waitForFunction(() => window.vorx.link() !== '' && window.vorx.status().waiting);
  return s;
}

// The page opened at a link: once the replay has arrived and the program waits, the picture.
async function openedAt(page, address) {
  await page.goto(address);
  await page.waitForFunction(() => ['reached', 'missed'].includes(window.vorx.status().link), null, { timeout: 60000 });
  await screenAtRest(page);
  return page.evaluate(() => window.vorx.status().link);
}

test('each screen\'s text is in the page and its link opens the identical picture', async () => {
  const screens = [
    { name: 'the setup question', script: 'idle', act: async () => {} },
    { name: 'the contents', script: 'idle\npress n\nidle', act: (page) => page.keyboard.press('n') },
    { name: 'an article', script: 'idle\npress n\nidle\npress enter\nidle', act: (page) => page.keyboard.press('Enter') },
    { name: 'an article\'s later pages', script: 'idle\npress n\nidle\npress enter\nidle\npress right\nidle\npress right\nidle',
      act: async (page) => {
        await answered(page, () => page.keyboard.press('ArrowRight'));
        await page.keyboard.press('ArrowRight');
      } },
    { name: 'the contents turned',
      script: 'idle\npress n\nidle\npress enter\nidle\npress right\nidle\npress right\nidle\npress esc\nidle\n' +
              'press right\nidle\npress right\nidle',
      act: async (page) => {
        await answered(page, () => page.keyboard.press('Escape'));
        await answered(page, () => page.keyboard.press('ArrowRight'));
        await page.keyboard.press('ArrowRight');
      } },
    { name: 'an article opened by the mouse',
      script: 'idle\npress n\nidle\npress enter\nidle\npress right\nidle\npress right\nidle\npress esc\nidle\n' +
              'press right\nidle\npress right\nidle\nmouse 120 126\nclick left\nidle',
      act: async (page) => {
        const p = await over(page, 120, 126);
        await page.mouse.move(p.x, p.y);
        await page.mouse.down();
        await page.mouse.up();
      } },
  ];
  const texts = headlessTexts(screens.map((s) => s.script));
  const session = await open(web);
  const { page } = session;
  const other = await session.context.newPage();
  try {
    await page.goto(session.address);
    for (const [i, s] of screens.entries()) {
      const before = await status(page);
      await s.act(page);
      await screenAtRest(page, i ? before : null);
      const shown = await pagePicture(page);
      const text = await page.evaluate(() => window.vorx.text());
      assert.strictEqual(text, texts[i], `${s.name}: the page's text is the headless host's`);
      assert.notStrictEqual(text, '', s.name);
      assert.strictEqual(await page.textContent('#text'), text, `${s.name}: the same text stands in the page`);
      const link = await page.evaluate(() => window.vorx.link());
      assert.ok(link.startsWith(session.address + '?at='), `${s.name}: ${link}`);

      assert.strictEqual(await openedAt(other, link), 'reached', `${s.name}: the link arrives`);
      const reopened = await pagePicture(other);
      assert.strictEqual(reopened.key, shown.key.startsWith('720x400') ? reopened.key : shown.key,
                         `${s.name}: the link opens the identical picture`);
      assert.strictEqual(await other.evaluate(() => window.vorx.text()), text, `${s.name}: and the same text`);
      assert.strictEqual(await other.isVisible('#message'), false, `${s.name}: without a note`);
    }
    assert.match(texts[2], /^JAK CZYTAĆ MAGAZYN\n/, 'the article\'s Polish letters');
    assert.deepStrictEqual(session.messages.filter((m) => /error/i.test(m) && !/favicon|404/.test(m)), []);
  } finally {
    await session.close();
  }
});

test('a link that leads elsewhere opens the magazine at its start with a note', async () => {
  const session = await open(web);
  const { page } = session;
  try {
    await page.goto(session.address);
    await screenAtRest(page);
    await answered(page, () => page.keyboard.press('n'));
    await screenAtRest(page);
    // The same input, but another picture's hash: another magazine's screen.
    const link = await page.evaluate(() => {
      const url = new URL(window.vorx.link());
      const b64 = url.searchParams.get('at').replace(/-/g, '+').replace(/_/g, '/');
      const bytes = Uint8Array.from(atob(b64 + '='.repeat((4 - b64.length % 4) % 4)), (c) => c.charCodeAt(0));
      bytes[2] ^= 0xFF;
      url.searchParams.set('at', btoa(String.fromCharCode(...bytes)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, ''));
      return url.href;
    });
    assert.strictEqual(await openedAt(page, link), 'missed');
    assert.match(await page.textContent('#message'),
                 /^This link leads nowhere in this magazine \(its input comes to rest on another screen\): it opens at its start\.$/);
    assert.match((await pagePicture(page)).key, /^720x400:/, 'the setup question');
    assert.strictEqual(await page.evaluate(() => window.vorx.text()), 'Chcesz namieszac w setupie czy nie (t/n)?');
    assert.match(await page.textContent('#console'), /^Chcesz namieszac w setupie czy nie \(t\/n\)\?\n$/, 'asked once');

    assert.strictEqual(await openedAt(page, session.address + '?at=AQAH'), 'missed');
    assert.match(await page.textContent('#message'), /^This link leads nowhere in this magazine \(the link is damaged/);
  } finally {
    await session.close();
  }
});

test('Ctrl and Cmd shortcuts and Tab are the browser\'s: find, select and copy reach the text', async () => {
  const session = await open(web);
  const { page } = session;
  try {
    await page.goto(session.address);
    await screenAtRest(page);
    await answered(page, () => page.keyboard.press('n'));
    await screenAtRest(page);
    const before = await pagePicture(page);
    await page.evaluate(() => {
      const seen = [];
      window.addEventListener('keydown', (e) => seen.push(e.defaultPrevented), { once: false });
      window.__seen = seen;
    });
    await page.keyboard.press('Control+a');
    await page.keyboard.press('Meta+c');
    await page.keyboard.press('Tab');
    assert.deepStrictEqual(await page.evaluate(() => window.__seen.slice(-3)), [false, false, false],
                           'the page leaves Ctrl+A, Cmd+C and Tab to the browser');
    assert.notStrictEqual(await page.evaluate(() => document.activeElement.tagName), 'BODY', 'Tab moves the focus');
    const text = await page.evaluate(() => window.vorx.text());
    const line = text.split('\n').find((l) => l.length > 10);
    assert.ok(await page.evaluate((l) => window.find(l, false, false, true), line), 'the browser\'s find finds a line of the screen');
    await page.evaluate(() => document.getSelection().selectAllChildren(document.body));
    assert.ok((await page.evaluate(() => document.getSelection().toString())).includes(line), 'a copy of the page holds it');
    await settle(page);
    assert.strictEqual((await pagePicture(page)).key, before.key, 'none of these reached the program');
  } finally {
    await session.close();
  }
});

// The canvas as the page shows it now, in device pixels: the page's screenshot (at its device
// pixels) cut to the canvas; with the pictures it may show: those window.vorx.picture() gave
// over the half second before (the text screen's cursor blinks between two).
async function shownCanvas(page, ratio) {
  const pictures = (await page.evaluate(async () => {
    const seen = new Map();
    for (let i = 0; i < 16; ++i) {
      const p = await window.vorx.picture();
      let text = '';
      for (let j = 0; j < p.data.length; j += 32768) text += String.fromCharCode.apply(null, p.data.subarray(j, j + 32768));
      seen.set(text, { width: p.width, height: p.height, data: btoa(text) });
      await new Promise((resolve) => setTimeout(resolve, 30));
    }
    return Array.from(seen.values());
  })).map((p) => Object.assign(p, { data: Buffer.from(p.data, 'base64') }));
  const c = await page.evaluate(() => {
    const c = document.getElementById('picture'), place = document.getElementById('screen');
    const r = c.getBoundingClientRect(), q = place.getBoundingClientRect();
    return { width: c.width, height: c.height, rect: [r.left, r.top, r.width, r.height], place: [q.left, q.top, q.width, q.height] };
  });
  const shot = decodePng(await page.screenshot({ scale: 'device' }));
  const [x, y] = [Math.round(c.rect[0] * ratio), Math.round(c.rect[1] * ratio)];
  const rgb = new Uint8Array(c.width * c.height * 3);
  for (let row = 0; row < c.height; ++row)
    rgb.set(shot.rgb.subarray(((y + row) * shot.width + x) * 3, ((y + row) * shot.width + x + c.width) * 3), row * c.width * 3);
  return Object.assign(c, { x, y, rgb, pictures });
}

// The canvas fills the largest 4:3 area of its place, drawn 1:1 in device pixels, each pixel the
// sharp scaling of the picture to that area (within rounding: the largest difference in a
// channel is at most 2).
async function expectFilled(page, ratio, what) {
  const c = await shownCanvas(page, ratio);
  // The place in device pixels, its CSS size rounded either way (a flex box's height may be
  // fractional).
  const places = [Math.floor, Math.round].map((f) => [f(c.place[2] * ratio), f(c.place[3] * ratio)]);
  const areas = places.map(([w, h]) => pictureArea(w, h));
  // At a ratio of 2 the area's sides are whole CSS pixels: a device pixel less where they were odd.
  const fits = (a) => a.w - c.width >= 0 && a.w - c.width < ratio && a.h - c.height >= 0 && a.h - c.height < ratio;
  const area = areas.find(fits);
  assert.ok(area, `${what}: the canvas (${c.width}x${c.height}) fills the 4:3 area of ${places[0].join('x')} ` +
            `(${areas[0].w}x${areas[0].h})`);
  // Centred, at whole CSS pixels (where browsers put a canvas): within a device pixel at ratio 2.
  const [dx, dy] = [c.x - Math.round(c.place[0] * ratio) - area.x, c.y - Math.round(c.place[1] * ratio) - area.y];
  assert.ok(Math.abs(dx) <= ratio / 2 && Math.abs(dy) <= ratio / 2, `${what}: off the centre by ${dx}, ${dy}`);
  assert.deepStrictEqual([Math.round(c.rect[2] * ratio), Math.round(c.rect[3] * ratio)], [c.width, c.height], `${what}: one canvas pixel a device pixel`);
  let best = null;
  for (const picture of c.pictures) {
    const want = scaled(picture, c.width, c.height);
    let most = 0, where = 0;
    for (let i = 0; i < want.length; ++i) {
      const d = Math.abs(c.rgb[i] - want[i]);
      if (d > most) [most, where] = [d, i];
    }
    if (!best || most < best.most) best = { most, where, picture };
  }
  const px = Math.floor(best.where / 3);
  assert.ok(best.most <= 2, `${what}: ${best.picture.width}x${best.picture.height} in ${c.width}x${c.height}: pixel ` +
            `(${px % c.width}, ${Math.floor(px / c.width)}) differs by ${best.most.toFixed(1)} from the sharp scaling`);
}

// Both ways of drawing: scaled by the web host onto a 2D canvas (where WebGL would be drawn by
// the CPU, as here), and by WebGL (forced here with ?webgl=1: SwiftShader draws it).
test('the picture fills the page at every size and device pixel ratio, sharp, every column shown', async () => {
  const session = await open(web);
  try {
    const cases = [[1, ['1366x768', '700x600', '1280x800']], [2, ['412x915', '915x412', '1280x800']]];
    for (const [ratio, sizes, query] of cases.concat(cases.map(([r, s]) => [r, s, '?webgl=1']))) {
      const context = await session.browser.newContext({ viewport: { width: 1366, height: 768 }, deviceScaleFactor: ratio });
      const page = await context.newPage();
      try {
        const resize = async (size) => {
          const [width, height] = size.split('x').map(Number);
          await page.setViewportSize({ width, height });
        };
        await resize(sizes[0]);
        await page.goto(session.address + (query || ''));
        await settle(page);
        assert.strictEqual(await page.evaluate(() => window.vorxMachine.drawing()), query ? 'webgl2' : 'host',
                           query ? 'drawn with WebGL' : 'scaled by the web host onto a 2D canvas');
        // The setup question: the text screen (720x400), in an area smaller than it at 700x600.
        for (const size of sizes.slice(0, 2)) {
          await resize(size);
          await expectFilled(page, ratio, `the question at ${size}, ratio ${ratio}${query || ''}`);
        }
        // The contents (640x350), the page resized (a phone turned) while they stand.
        await answered(page, () => page.keyboard.press('n'));
        await shownWidth(page, 640);
        await settle(page);
        for (const size of sizes.slice(1).concat(sizes[0])) {
          await resize(size);
          await expectFilled(page, ratio, `the contents at ${size}, ratio ${ratio}${query || ''}`);
        }
        // An article's page turned: the frames of the slide drawn as moved, the page it rests on
        // as the whole picture scaled.
        await answered(page, () => page.keyboard.press('Enter'));
        await answered(page, () => page.keyboard.press('ArrowRight'));
        await expectFilled(page, ratio, `an article's page turned at ${sizes[0]}, ratio ${ratio}${query || ''}`);
      } finally {
        await context.close();
      }
    }
  } finally {
    await session.close();
  }
});

test.after(() => fs.rmSync(work, { recursive: true, force: true }));
