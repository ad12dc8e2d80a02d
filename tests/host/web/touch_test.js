// The reader's page on a phone (412x915, touch) in a real Chromium: taps, swipes, a finger held,
// a two-finger tap and the buttons under the picture do what the keys and the mouse do, and after
// every step window.vorx.picture() is a picture the headless host made after the same keys and
// mouse on the same magazine. The setup's questions get their buttons and an English line; with a
// mouse the buttons are out of sight but still there; a button held repeats as a key held does; a
// rotation loses nothing.
//
// Usage: node tests/host/web/touch_test.js BUILD_WEB NATIVE_BUILD (NODE_PATH finding playwright-core)
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { open } = require('./browser');
const { headlessHost, pagePicture, settle, status, answered, shownWidth, machineFile, expectPicture, over } =
  require('./steps');

const web = path.resolve(process.argv[2] || 'build-web');
const native = path.resolve(process.argv[3] || 'build');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vorx-touch-test-'));
const headless = headlessHost(path.join(native, 'vorx'), work);
const sample = path.join(native, 'sample');
const phone = { viewport: { width: 412, height: 915 }, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true };

// Touches through the browser's own input (CDP): each point { x, y } in CSS pixels of the page.
async function touches(page) {
  const cdp = await page.context().newCDPSession(page);
  const send = (type, points) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map((p, i) => ({ x: p.x, y: p.y, id: i, radiusX: 4, radiusY: 4, force: 1 })),
  });
  return {
    down: (...points) => send('touchStart', points),
    up: () => send('touchEnd', []),
    async tap(p) {
      await send('touchStart', [p]);
      await send('touchEnd', []);
    },
    async swipe(from, to) {
      await send('touchStart', [from]);
      for (let i = 1; i <= 8; ++i) {
        await send('touchMove', [{ x: from.x + (to.x - from.x) * i / 8, y: from.y + (to.y - from.y) * i / 8 }]);
      }
      await send('touchEnd', []);
    },
    async twoFingers(a, b) {
      await send('touchStart', [a]);
      await send('touchStart', [a, b]);
      await send('touchEnd', []);
    },
  };
}

// Until the page shows one of the pictures `expected`.
async function until(page, expected, what) {
  let shown;
  for (let i = 0; i < 1500; ++i) {
    shown = await pagePicture(page);
    if (expected.has(shown.key)) return;
    await page.waitForTimeout(20);
  }
  assert.fail(`${what}: the page never showed the headless host's picture (it shows ${shown.key})`);
}

const named = (page, name) => page.getByRole('button', { name, exact: true });
const tapButton = (page, name) => named(page, name).tap();
const choices = (page) => page.$$eval('#choices button:not([hidden])', (bs) => bs.map((b) => b.textContent));

// Each step: the script's commands and the touches that do the same.
const steps = [
  { name: 'setup', script: '', act: async () => {} },
  { name: 'contents', script: 'press n', act: async (page) => tapButton(page, 'n') },
  { name: 'bar-down', script: 'press down\npress down', act: async (page) => {
    await answered(page, () => tapButton(page, 'Down'));
    await tapButton(page, 'Down');
  } },
  // A swipe to the left is the right arrow key, and one to the right the left arrow.
  { name: 'bar-right', script: 'press right', act: async (page, t) => t.swipe(await over(page, 500, 200), await over(page, 200, 210)) },
  { name: 'turned', script: 'press right', act: async (page) => tapButton(page, 'Right') },
  { name: 'turned-back', script: 'press left', act: async (page, t) => t.swipe(await over(page, 150, 220), await over(page, 450, 200)) },
  { name: 'bar-left', script: 'press left\npress up\npress up', act: async (page) => {
    await answered(page, () => tapButton(page, 'Left'));
    await answered(page, () => tapButton(page, 'Up'));
    await tapButton(page, 'Up');
  } },
  // A tap on a title opens it as a click does; Back closes the article as the right button does.
  { name: 'clicked', script: 'mouse 120 126\nclick left', act: async (page, t) => t.tap(await over(page, 120, 126)) },
  { name: 'closed', script: 'click right', act: async (page) => tapButton(page, 'Back') },
  // A finger held still holds the button: the title opens while it is down (and the program,
  // seeing the button down at every poll, does not wait for input meanwhile).
  { name: 'held', script: 'mouse 120 126\nbutton left down\nwait 150', held: true,
    act: async (page, t) => t.down(await over(page, 120, 126)) },
  { name: 'lifted', script: 'button left up', act: async (page, t) => t.up() },
  { name: 'closed-two', script: 'click right', act: async (page, t) => t.twoFingers(await over(page, 200, 200), await over(page, 400, 220)) },
  // Esc on the contents asks first ("End reading?"); Yes is the Esc.
  { name: 'ended', script: 'press esc', act: async (page) => {
    await tapButton(page, 'Esc');
    await tapButton(page, 'Yes');
  } },
];

test('the sample on a phone: taps, swipes, a held finger, two fingers and the buttons do what keys and the mouse do', async () => {
  let script = 'idle\n';
  for (const s of steps) {
    if (s.name === 'ended') break;  // the headless host keeps no picture after the end
    if (s.script) script += s.script + (s.held ? '\n' : '\nidle\n');
    script += `record @${s.name}\nwait 32\nrecord off\n`;
  }
  const recorded = steps.filter((s) => s.name !== 'ended').map((s) => s.name);
  const expected = headless(sample, script, recorded);

  const session = await open(web, phone);
  const { page } = session;
  try {
    await page.goto(session.address);
    const t = await touches(page);
    for (const s of steps) {
      if (s.name === 'contents') {
        // The titles fade in and out before the contents wait for a key.
        await s.act(page, t);
        await shownWidth(page, 640);
        await settle(page);
      } else if (s.held) {
        await s.act(page, t);
        await until(page, expected[s.name], s.name);
      } else {
        await answered(page, (p) => s.act(p, t));
      }
      if (s.name === 'setup') {
        assert.deepStrictEqual(await choices(page), ['t', 'n'], 'the setup question\'s answers');
        assert.ok(await named(page, 't').isVisible() && await named(page, 'n').isVisible());
        assert.match(await page.textContent('#asked'), /t = yes, n = no/);
      }
      if (s.name === 'contents') {
        assert.deepStrictEqual(await choices(page), [], 'no answers once the question is gone');
        assert.strictEqual(await page.isVisible('#asked'), false);
      }
      if (expected[s.name]) await expectPicture(page, expected[s.name], s.name);
    }
    const end = await status(page);
    assert.strictEqual(end.ended, true);
    assert.strictEqual(end.exitCode, 0);
    assert.deepStrictEqual(session.messages.filter((m) => /error/i.test(m) && !/favicon|404/.test(m)), []);
  } finally {
    await session.close();
  }
});

test('the setup dialog answered with buttons: each question shows its own answers', async () => {
  const session = await open(web, phone);
  const { page } = session;
  try {
    await page.goto(session.address);
    await settle(page);
    await answered(page, () => tapButton(page, 't'));
    assert.deepStrictEqual(await choices(page), ['0', '1', '2', '3', '4', '5', '6'], 'the music devices');
    assert.match(await page.textContent('#asked'), /music device: 0 = none/);
    await answered(page, () => tapButton(page, '3'));
    assert.deepStrictEqual(await choices(page), [...'0123456789ab'], 'the ports');
    await answered(page, () => tapButton(page, 'b'));
    assert.deepStrictEqual(await choices(page), [...'123456789abcdef'], 'the interrupts');
    await answered(page, () => tapButton(page, 'f'));
    assert.deepStrictEqual(await choices(page), [...'013567'], 'the DMA channels');
    await answered(page, () => tapButton(page, '5'));
    assert.deepStrictEqual(await choices(page), [...'01234'], 'the rates');
    await answered(page, () => tapButton(page, '4'));
    assert.deepStrictEqual(await choices(page), [...'0123456789'], 'the colours');
    assert.match(await page.textContent('#asked'), /screen colours/);
    await answered(page, () => tapButton(page, '2'));
    const written = await machineFile(page, '/magazine/vorx.cfg');
    const words = [0, 2, 4, 6, 8, 10].map((i) => written[i] | (written[i + 1] << 8));
    assert.deepStrictEqual(words, [3, 54, 5, 15, 0x2b0, 2], 'device 3, 22000 Hz, DMA 5, IRQ 15, port 2B0h, colours 2');
  } finally {
    await session.close();
  }
});

test('a rotation and a resize lose nothing: the screen, the run and the buttons stay', async () => {
  const session = await open(web, phone);
  const { page } = session;
  try {
    await page.goto(session.address);
    await settle(page);
    await answered(page, () => tapButton(page, 'n'));
    await shownWidth(page, 640);
    const before = await settle(page);
    const shown = await pagePicture(page);
    for (const viewport of [{ width: 915, height: 412 }, { width: 412, height: 915 }, { width: 300, height: 500 }]) {
      await page.setViewportSize(viewport);
      await page.waitForTimeout(200);
      const now = await pagePicture(page);
      assert.strictEqual(now.key, shown.key, `the same screen at ${viewport.width}x${viewport.height}`);
      assert.strictEqual(now.status.ended, false);
      assert.ok(now.status.frame > before.frame, 'the program runs on');
      assert.ok(await named(page, 'Enter').isVisible(), 'the buttons are there');
      const box = await page.locator('#picture').boundingBox();
      assert.ok(box.width > 100 && box.x >= 0 && box.x + box.width <= viewport.width + 1, `the picture fits the width (${JSON.stringify(box)})`);
    }
    // And it still answers: Down moves the bar as it did before.
    const moved = await answered(page, () => tapButton(page, 'Down'));
    assert.strictEqual(moved.ended, false);
    assert.notStrictEqual((await pagePicture(page)).key, shown.key);
  } finally {
    await session.close();
  }
});

test('a button held down is a key held down: the machine repeats it', async () => {
  const expected = headless(sample, 'idle\npress n\nidle\npress down\nidle\nrecord @once\nwait 32\nrecord off\n', ['once']);
  const session = await open(web, phone);
  const { page } = session;
  try {
    await page.goto(session.address);
    await settle(page);
    await answered(page, () => tapButton(page, 'n'));
    await shownWidth(page, 640);
    await settle(page);
    const t = await touches(page);
    const box = await named(page, 'Down').boundingBox();
    await answered(page, async () => {
      await t.down({ x: box.x + box.width / 2, y: box.y + box.height / 2 });
      await page.waitForTimeout(1500);  // past the keyboard's delay, into its repeat
      await t.up();
    });
    const shown = await pagePicture(page);
    assert.ok(!expected.once.has(shown.key), 'the bar went further than one press takes it');
  } finally {
    await session.close();
  }
});

test('with a mouse the buttons are out of sight but there: focused, they show and Enter presses them', async () => {
  const session = await open(web);
  const { page } = session;
  try {
    await page.goto(session.address);
    await settle(page);
    const t = named(page, 't');
    assert.strictEqual(await page.evaluate(() => getComputedStyle(document.getElementById('keys')).display), 'flex');
    const hidden = await page.locator('#keys').boundingBox();
    assert.ok(hidden.width <= 1 && hidden.height <= 1, `the buttons take no room (${JSON.stringify(hidden)})`);
    for (const name of ['t', 'n', 'Esc', 'Enter', 'Up', 'Down', 'Left', 'Right', 'Back']) {
      assert.strictEqual(await named(page, name).count(), 1, `a button named "${name}"`);
    }
    await t.focus();
    const shown = await page.locator('#keys').boundingBox();
    assert.ok(shown.width > 200 && shown.height > 40, `focused, they show (${JSON.stringify(shown)})`);
    await answered(page, () => page.keyboard.press('Enter'));
    assert.match(await page.textContent('#console'), /Machnij no setup jaki masz\./, 'Enter on the focused "t" answered t');
  } finally {
    await session.close();
  }
});

test.after(() => fs.rmSync(work, { recursive: true, force: true }));
