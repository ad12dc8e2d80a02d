// The reader's page on a phone (412x915, touch) in a real Chromium, around the program: the
// "Sound on" button until the browser lets the music play (one audio context, whatever the
// gestures), full screen through the Fullscreen API and, where there is none, filling the
// viewport, the messages for a magazine not found and for one without its setup file, the
// console strip only with ?debug, and "Start again" at the end.
//
// Usage: node tests/host/web/phone_test.js BUILD_WEB NATIVE_BUILD (NODE_PATH finding playwright-core)
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { open } = require('./browser');
const { kitMagazines, settle, status, answered, shownWidth } = require('./steps');

const web = path.resolve(process.argv[2] || 'build-web');
const native = path.resolve(process.argv[3] || 'build');
const kitMagazine = kitMagazines(web, native);
const phone = { viewport: { width: 412, height: 915 }, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true };

const named = (page, name) => page.getByRole('button', { name, exact: true });
const tapButton = (page, name) => named(page, name).tap();

// Counts the audio contexts and worklet nodes the page makes.
function countAudio() {
  window.made = { contexts: 0, nodes: 0 };
  const Context = window.AudioContext;
  const Node = window.AudioWorkletNode;
  window.AudioContext = class extends Context {
    constructor(...a) {
      super(...a);
      window.made.contexts += 1;
      window.made.last = this;
    }
  };
  window.AudioWorkletNode = class extends Node {
    constructor(...a) {
      super(...a);
      window.made.nodes += 1;
    }
  };
}
const made = (page) => page.evaluate(() => ({ contexts: window.made.contexts, nodes: window.made.nodes,
                                              state: window.made.last ? window.made.last.state : 'none' }));

test('"Sound on" stands until the music may play; one audio context whatever the gestures', async () => {
  const loud = kitMagazine('phone-sound', 7);
  const session = await open(web, phone);
  const { page } = session;
  try {
    await page.addInitScript(countAudio);
    await page.goto(session.address + '?magazine=' + loud);
    await settle(page);
    assert.ok(await named(page, 'Sound on').isVisible(), 'before any gesture the page offers "Sound on"');
    assert.deepStrictEqual(await made(page), { contexts: 0, nodes: 0, state: 'none' });

    await tapButton(page, 'Sound on');
    await page.waitForFunction(() => window.made.last && window.made.last.state === 'running' && window.made.nodes === 1);
    assert.strictEqual(await named(page, 'Sound on').isVisible(), false, 'playing, the button goes');

    await answered(page, () => tapButton(page, 'n'));
    await page.waitForFunction(() => window.vorx.status().soundPeak > 4000, null, { polling: 50 });
    // More gestures, a rotation: still the one context and its one worklet.
    await page.setViewportSize({ width: 915, height: 412 });
    await answered(page, () => tapButton(page, 'Down'));
    await page.setViewportSize({ width: 412, height: 915 });
    await page.touchscreen.tap(200, 200);
    await page.keyboard.press('Shift');
    assert.deepStrictEqual(await made(page), { contexts: 1, nodes: 1, state: 'running' });
  } finally {
    await session.close();
  }
});

test('a tap on the picture starts the sound too, and "Sound on" goes', async () => {
  const session = await open(web, phone);
  const { page } = session;
  try {
    await page.addInitScript(countAudio);
    await page.goto(session.address);
    await settle(page);
    const box = await page.locator('#picture').boundingBox();
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    await page.waitForFunction(() => window.made.last && window.made.last.state === 'running');
    assert.strictEqual(await named(page, 'Sound on').isVisible(), false);
    assert.strictEqual((await made(page)).contexts, 1);
  } finally {
    await session.close();
  }
});

// The picture's area and whether the bar shows.
const area = (page) => page.evaluate(() => ({
  screen: document.getElementById('screen').getBoundingClientRect().height,
  bar: getComputedStyle(document.getElementById('bar')).display !== 'none',
  keys: document.getElementById('keys').getBoundingClientRect().height,
}));

test('full screen: the Fullscreen API for the whole page, or the page filling the viewport where it is missing', async () => {
  for (const missing of [false, true]) {
    const session = await open(web, phone);
    const { page } = session;
    try {
      if (missing) {
        await page.addInitScript(() => {
          delete Element.prototype.requestFullscreen;
          delete Element.prototype.webkitRequestFullscreen;
        });
      }
      await page.goto(session.address);
      await tapButton(page, 'Sound on');  // (it goes, and the bar with it changes height)
      await page.waitForFunction(() => document.getElementById('sound').hidden);
      const before = await settle(page);
      const normal = await area(page);
      assert.ok(normal.bar);
      await tapButton(page, 'Full screen');
      if (missing) {
        await page.waitForFunction(() => document.body.classList.contains('filled'));
        assert.ok(await named(page, 'Exit full screen').isVisible());
      } else {
        await page.waitForFunction(() => document.fullscreenElement === document.documentElement);
      }
      const full = await area(page);
      assert.strictEqual(full.bar, false, 'the bar is out of the way');
      assert.ok(full.screen > normal.screen, `the picture's area grows (${normal.screen} to ${full.screen})`);
      assert.ok(full.keys > 100 && await named(page, 't').isVisible(), 'the buttons stay');
      if (missing) await tapButton(page, 'Exit full screen');
      else await page.evaluate(() => document.exitFullscreen());
      await page.waitForFunction(() => getComputedStyle(document.getElementById('bar')).display !== 'none');
      // The status the page mirrors comes with the machine's next wake-up: wait for a frame past
      // the one before (a machine stopped by the change would never give one).
      await page.waitForFunction((frame) => window.vorx.status().frame > frame, before.frame, { polling: 20 });
      const after = await status(page);
      assert.strictEqual(after.ended, false);
      assert.ok(after.frame > before.frame, 'the program ran on all along');
      assert.strictEqual((await area(page)).screen, normal.screen);
    } finally {
      await session.close();
    }
  }
});

test('a folder that is not there says "Not found" and its address; one without vorx.cfg says how to make one', async () => {
  const noConfig = kitMagazine('phone-no-config', 0);
  fs.rmSync(path.join(web, noConfig, 'vorx.cfg'));
  const noArchive = kitMagazine('phone-no-archive', 0);
  fs.rmSync(path.join(web, noArchive, 'vorx.AVD'));
  const session = await open(web, phone);
  const { page } = session;
  try {
    await page.goto(session.address + '?magazine=nothing/here/');
    await page.waitForFunction(() => !document.getElementById('message').hidden);
    const notFound = await page.textContent('#message');
    assert.ok(notFound.includes('Not found') && notFound.includes(session.address + 'nothing/here/'), notFound);
    assert.strictEqual(await page.textContent('#state'), 'Not found');
    const s = await status(page);
    assert.strictEqual(s.frame, 0, 'no program runs');

    await page.goto(session.address + '?magazine=' + noConfig);
    await page.waitForFunction(() => window.vorx.status().ended);
    const hint = await page.textContent('#message');
    assert.ok(!hint.includes('Not found'), hint);
    assert.match(hint, /has no vorx\.cfg/);
    assert.ok(hint.includes(session.address + noConfig) && hint.includes('vorxkit config -o vorx.cfg'), hint);
    assert.strictEqual((await status(page)).exitCode, 2, 'and the program stops with its own report');

    // (The program asks its setup question before it opens the archive.)
    await page.goto(session.address + '?magazine=' + noArchive);
    await page.waitForFunction(() => !document.getElementById('message').hidden);
    assert.match(await page.textContent('#message'), /has no vorx\.AVD/);

    await page.goto(session.address);
    await settle(page);
    assert.strictEqual(await page.isVisible('#message'), false, 'a whole magazine has no message');
  } finally {
    await session.close();
  }
});

test('the console strip shows only with ?debug; the end offers "Start again"', async () => {
  const session = await open(web, phone);
  const { page } = session;
  try {
    await page.goto(session.address);
    await settle(page);
    assert.strictEqual(await page.isVisible('#console'), false);
    await page.goto(session.address + '?debug');
    await settle(page);
    assert.ok(await page.isVisible('#console'));
    assert.match(await page.textContent('#console'), /\(t\/n\)\?/);

    await answered(page, () => tapButton(page, 'n'));
    await shownWidth(page, 640);
    await tapButton(page, 'Esc');  // on the contents it asks first
    await answered(page, () => tapButton(page, 'Yes'));
    assert.strictEqual((await status(page)).ended, true);
    await tapButton(page, 'Start again');
    await page.waitForFunction(() => !window.vorx.status().ended);
    await settle(page);
    assert.ok(await named(page, 't').isVisible(), 'the setup question is asked again');
    assert.strictEqual(await named(page, 'Start again').isVisible(), false);
  } finally {
    await session.close();
  }
});
