// Reading for everyone, in a real Chromium: the text view beside the picture (its text the
// screen's after every turn, in the magazine's language, at a size kept), reading aloud through
// speech synthesis (a stub voice put in its place: what it is given, the turn at its end, a key
// that stops it, no voice for the language), reduced motion (each screen at rest the same as
// without it, one picture a turn), the help on keys, the page's words in Polish, the page's own
// controls (Enter and Space of a focused button, Ctrl+C and Ctrl+A, full screen) and axe-core
// finding no violation with each of them open.
//
// Usage: node tests/host/web/access_test.js BUILD_WEB NATIVE_BUILD (NODE_PATH finding playwright-core
// and axe-core)
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { open } = require('./browser');
const { pagePicture, settle, status, answered } = require('./steps');

const web = path.resolve(process.argv[2] || 'build-web');
const native = path.resolve(process.argv[3] || 'build');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vorx-access-test-'));
const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

const named = (page, name) => page.getByRole('button', { name, exact: true });

// The sample's sources built by the kit with `language` in the manifest, without music.
function magazineIn(language) {
  const sources = path.join(work, 'sources-' + language);
  fs.rmSync(sources, { recursive: true, force: true });
  fs.cpSync(path.join(native, 'sample-src'), sources, { recursive: true });
  fs.appendFileSync(path.join(sources, 'magazine.txt'), `\nlanguage = ${language}\n`);
  const dir = path.join(web, 'test-magazines', 'access-' + language);
  fs.rmSync(dir, { recursive: true, force: true });
  const vorxkit = path.join(native, 'vorxkit');
  execFileSync(vorxkit, ['build', sources, '-o', dir]);
  execFileSync(vorxkit, ['config', '--sound-device', '0', '-o', path.join(dir, 'vorx.cfg')]);
  return `test-magazines/access-${language}/`;
}

// The screen's lines as the text view should hold them: the empty ones left out.
const linesOf = (text) => text.split('\n').filter((l) => l.trim()).join('\n');
const viewText = (page) => page.evaluate(() =>
  Array.from(document.querySelectorAll('#pages h2, #pages p'), (e) => e.textContent).join('\n'));
const screenText = (page) => page.evaluate(() => window.vorx.text());

// To the contents: the setup question answered with n.
async function contents(page) {
  await settle(page);
  await answered(page, () => page.keyboard.press('n'));
}

async function axe(page, what) {
  await page.evaluate(axeSource);
  const found = await page.evaluate(async () => {
    const r = await window.axe.run(document, { resultTypes: ['violations'] });
    return r.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  });
  assert.deepStrictEqual(found, [], `axe-core with ${what}`);
}

test('the text view follows every turn, in the magazine\'s language, at the size the reader set', async () => {
  const english = magazineIn('en');
  const session = await open(web);
  const { page } = session;
  try {
    await page.goto(session.address + '?magazine=' + english);
    await contents(page);
    await named(page, 'Text').click();
    assert.ok(await page.locator('#textview').isVisible());
    assert.strictEqual(await named(page, 'Text').getAttribute('aria-pressed'), 'true');
    // Right: the bar to the right page, then a turn; five turns of the contents' seven pages.
    const seen = new Set();
    for (let press = 1; press <= 10; ++press) {
      await answered(page, () => page.keyboard.press('ArrowRight'));
      const text = await screenText(page);
      seen.add(text);
      await page.waitForFunction((t) => Array.from(document.querySelectorAll('#pages h2, #pages p'),
                                                   (e) => e.textContent).join('\n') === t, linesOf(text));
      assert.strictEqual(await viewText(page), linesOf(text), `after press ${press}`);
      // The two pages of the spread apart, each in the magazine's language.
      const sections = await page.evaluate(() => Array.from(document.querySelectorAll('#pages section'), (s) => s.lang));
      assert.deepStrictEqual(sections, ['en', 'en'], `after press ${press}`);
    }
    assert.strictEqual(seen.size, 6, 'five turns, six screens');
    assert.strictEqual(await page.locator('#text').getAttribute('lang'), 'en');

    // The size: two steps larger, kept with the view over a reload.
    await named(page, 'A+ Larger text').click();
    await named(page, 'A+ Larger text').click();
    const size = () => page.evaluate(() => getComputedStyle(document.getElementById('pages')).fontSize);
    assert.strictEqual(await size(), '22px');
    // Opened again (a reload would open the screen the address follows, the last contents page).
    await page.goto(session.address + '?magazine=' + english);
    await contents(page);
    assert.ok(await page.locator('#textview').isVisible(), 'the view stays shown');
    assert.strictEqual(await size(), '22px');

    // An article (the one under the bar at the start): its headings are headings.
    await answered(page, () => page.keyboard.press('Enter'));
    const article = linesOf(await screenText(page));
    await page.waitForFunction((t) => Array.from(document.querySelectorAll('#pages h2, #pages p'),
                                                 (e) => e.textContent).join('\n') === t, article);
    assert.ok((await page.locator('#pages h2').count()) > 0, 'the article\'s headings');
    await axe(page, 'the text view shown');
  } finally {
    await session.close();
  }
});

// speechSynthesis with one voice a language given (or none), and utterances that take them: what it
// is asked to say, and the end of each utterance after window.stubSpeechMs.
function stubSpeech(languages) {
  const voices = languages.map((lang) => ({ name: 'Stub ' + lang, lang, voiceURI: 'stub-' + lang, localService: true,
                                            default: lang.startsWith('en') }));
  window.spoken = [];
  window.cancelled = 0;
  window.stubSpeechMs = 50;
  let current = null;
  let timer = 0;
  const synthesis = {
    getVoices: () => voices,
    speak(u) {
      window.spoken.push({ text: u.text, lang: u.lang, voice: u.voice ? u.voice.voiceURI : null });
      current = u;
      timer = setTimeout(() => {
        if (current !== u) return;
        current = null;
        if (u.onend) u.onend(new Event('end'));
      }, window.stubSpeechMs);
    },
    cancel() {
      if (current) window.cancelled += 1;
      current = null;
      clearTimeout(timer);
    },
    addEventListener() {},
    speaking: false,
    pending: false,
  };
  Object.defineProperty(window, 'speechSynthesis', { value: synthesis, configurable: true });
  // Utterances that take the stub's voices.
  window.SpeechSynthesisUtterance = class {
    constructor(text) {
      Object.assign(this, { text, lang: '', voice: null, onend: null, onerror: null });
    }
  };
}

const spokenAs = (text) => text.replace(/\s+/g, ' ').trim();

test('read aloud says each screen in the magazine\'s language and turns the page at its end, to the article\'s end', async () => {
  const session = await open(web);
  const { page } = session;
  try {
    await page.addInitScript(stubSpeech, ['en-US', 'pl-PL']);
    await page.goto(session.address);
    await contents(page);
    await answered(page, () => page.keyboard.press('Enter'));  // the article under the bar
    const first = await screenText(page);
    await named(page, 'Read aloud').click();
    // Three screens, read one after the other; the turn after the last changes nothing.
    await page.waitForFunction(() => window.spoken.length >= 3, null, { timeout: 30000 });
    await page.waitForFunction(() => document.getElementById('read').getAttribute('aria-pressed') === 'false');
    const spoken = await page.evaluate(() => window.spoken);
    assert.strictEqual(spoken.length, 3);
    assert.deepStrictEqual(spoken.map((s) => s.voice), ['stub-pl-PL', 'stub-pl-PL', 'stub-pl-PL']);
    assert.strictEqual(spoken[0].lang, 'pl-PL');
    assert.strictEqual(spoken[0].text, spokenAs(first));
    assert.strictEqual(spoken[2].text, spokenAs(await screenText(page)), 'the article\'s last screen, shown');
    assert.notStrictEqual(spoken[1].text, spoken[0].text);

    // Again, slowly: any key stops it, and nothing turns.
    await answered(page, () => page.keyboard.press('ArrowLeft'));
    await answered(page, () => page.keyboard.press('ArrowLeft'));
    await page.evaluate(() => { window.spoken = []; window.stubSpeechMs = 60000; });
    const before = await screenText(page);
    await named(page, 'Read aloud').click();
    assert.strictEqual(await named(page, 'Stop reading').getAttribute('aria-pressed'), 'true');
    await page.keyboard.press('ArrowUp');  // nothing in an article
    assert.strictEqual(await page.evaluate(() => window.cancelled), 1);
    assert.ok(await named(page, 'Read aloud').isVisible());
    await page.waitForTimeout(300);
    assert.strictEqual(await screenText(page), before);
    assert.strictEqual(await page.evaluate(() => window.spoken.length), 1);
  } finally {
    await session.close();
  }
});

test('where no voice speaks the magazine\'s language the button says so', async () => {
  const session = await open(web);
  const { page } = session;
  try {
    await page.addInitScript(stubSpeech, ['en-US']);
    await page.goto(session.address);
    await contents(page);
    const button = page.locator('#read');
    assert.strictEqual(await button.textContent(), 'No voice for Polish');
    assert.ok(await button.isDisabled());
  } finally {
    await session.close();
  }
});

// The pictures at rest after each step, and the pictures the page put on the canvas for it.
async function turns(page) {
  const seen = [];
  await contents(page);
  // The bar to the right page, a turn, a turn back, the bar back, the article under it (a fade
  // out and in), a turn of its pages.
  for (const key of ['ArrowRight', 'ArrowRight', 'ArrowLeft', 'ArrowLeft', 'Enter', 'ArrowRight']) {
    const before = await status(page);
    await answered(page, () => page.keyboard.press(key));
    const shown = await pagePicture(page);
    seen.push({ key: shown.key, drawn: shown.status.presented - before.presented });
  }
  return seen;
}

test('with reduced motion each screen at rest is the same, and a turn is one picture', async () => {
  const session = await open(web);
  const { page } = session;
  try {
    await page.goto(session.address);
    const full = await turns(page);
    assert.strictEqual(await named(page, 'Reduce motion').getAttribute('aria-pressed'), 'false');
    await page.goto(session.address + '?motion=reduce');
    assert.strictEqual(await named(page, 'Reduce motion').getAttribute('aria-pressed'), 'true');
    const reduced = await turns(page);
    assert.deepStrictEqual(reduced.map((r) => r.key), full.map((r) => r.key), 'the screens at rest');
    // Without it a turn slides over some forty pictures, and the article fades out and in.
    const drawn = (runs) => runs.map((r) => r.drawn);
    for (const i of [1, 2, 4, 5]) assert.ok(full[i].drawn >= 20, `step ${i}: ${drawn(full)}`);
    assert.deepStrictEqual(drawn(reduced), [1, 1, 1, 1, 1, 1], `one picture a step (without: ${drawn(full)})`);

    // The browser's setting, and the toggle (kept).
    const context = await session.browser.newContext({ viewport: { width: 1280, height: 1000 }, reducedMotion: 'reduce' });
    const other = await context.newPage();
    await other.goto(session.address);
    assert.strictEqual(await named(other, 'Reduce motion').getAttribute('aria-pressed'), 'true');
    await named(other, 'Reduce motion').click();
    assert.strictEqual(await named(other, 'Reduce motion').getAttribute('aria-pressed'), 'false');
    await other.reload();
    assert.strictEqual(await named(other, 'Reduce motion').getAttribute('aria-pressed'), 'false', 'the choice kept');
    await context.close();
  } finally {
    await session.close();
  }
});

test('"? Keys" lists the keys of the screen over the picture; Esc or a tap closes it, the magazine untouched', async () => {
  const session = await open(web);
  const { page } = session;
  try {
    await page.goto(session.address);
    await settle(page);
    await named(page, '? Keys').click();
    const panel = page.getByRole('dialog');
    assert.ok(await panel.isVisible());
    const dialog = await panel.textContent();
    assert.ok(dialog.includes('Chcesz namieszac w setupie czy nie (t/n)?'), dialog);
    assert.ok(dialog.includes('Do you want to change the setup or not (y/n)?'), dialog);
    await axe(page, 'the help open');
    await page.keyboard.press('n');  // the panel's: the question stays
    await page.keyboard.press('Escape');
    assert.strictEqual(await panel.isVisible(), false);
    assert.ok((await screenText(page)).startsWith('Chcesz namieszac'), 'the question still asked');

    await answered(page, () => page.keyboard.press('n'));
    await named(page, '? Keys').click();
    const keys = await page.evaluate(() => Array.from(document.querySelectorAll('#help th'), (th) => th.textContent));
    for (const key of ['Up, Down', 'Left, Right', 'Enter', 'Esc', 'F11', 'F12', 'Ctrl+C'])
      assert.ok(keys.includes(key), `${key} in ${keys}`);
    const before = await screenText(page);
    await panel.click();  // a tap anywhere on it
    assert.strictEqual(await panel.isVisible(), false);
    await answered(page, () => page.keyboard.press('Enter'));
    await named(page, '? Keys').click();
    const article = await page.evaluate(() => Array.from(document.querySelectorAll('#help th'), (th) => th.textContent));
    assert.ok(article.includes('Esc / Esc, Back') && !article.includes('Up, Down'), String(article));
    await page.keyboard.press('Escape');
    assert.notStrictEqual(await screenText(page), before, 'Esc closed the panel, not the article');
    assert.strictEqual((await status(page)).ended, false);
  } finally {
    await session.close();
  }
});

test('the page\'s own words in Polish: the bar, the help, the language of the page', async () => {
  const session = await open(web);
  const { page } = session;
  try {
    await page.goto(session.address + '?lang=pl');
    await contents(page);
    assert.strictEqual(await page.evaluate(() => document.documentElement.lang), 'pl');
    for (const name of ['Otwórz magazyn', 'Pełny ekran', 'Zapisz obraz', 'Kopiuj odnośnik', 'Tekst', 'Mniej ruchu',
                        '? Klawisze'])
      assert.ok(await named(page, name).isVisible(), name);
    // The keys keep their names.
    for (const name of ['Esc', 'Enter']) assert.strictEqual(await named(page, name).count(), 1, name);
    await named(page, '? Klawisze').click();
    assert.ok((await page.getByRole('dialog').textContent()).includes('Spis treści'));
    await axe(page, 'the Polish page and its help');
  } finally {
    await session.close();
  }
});

test('the page\'s controls: a focused button owns Enter and Space; Ctrl+C copies the text, Ctrl+A selects it', async () => {
  const session = await open(web);
  const { page, context } = session;
  try {
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    await page.goto(session.address);
    await contents(page);
    await axe(page, 'the contents');
    const before = await screenText(page);
    await page.locator('#copylink').focus();
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('state').textContent === 'Link copied');
    assert.ok((await page.evaluate(() => navigator.clipboard.readText())).includes('?at='));
    await page.locator('#motion').focus();
    await page.keyboard.press('Space');
    assert.strictEqual(await named(page, 'Reduce motion').getAttribute('aria-pressed'), 'true');
    await page.keyboard.press('Space');
    await page.waitForTimeout(300);
    const s = await status(page);
    assert.strictEqual(await screenText(page), before, 'neither Enter nor Space reached the magazine');
    assert.ok(s.waiting && !s.ended);

    await page.evaluate(() => document.activeElement.blur());
    await page.keyboard.press('Control+KeyC');
    assert.strictEqual(await page.evaluate(() => navigator.clipboard.readText()), before);
    await page.keyboard.press('Control+KeyA');
    const selected = await page.evaluate(() => String(window.getSelection()));
    assert.strictEqual(selected.replace(/\s+/g, ' ').trim(), before.replace(/\s+/g, ' ').trim());
    assert.ok(!selected.includes('Copy link'));
  } finally {
    await session.close();
  }
});

test('on a phone the bar\'s buttons are 44 CSS pixels and full screen keeps Copy link and Exit', async () => {
  const phone = { viewport: { width: 412, height: 915 }, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true };
  const session = await open(web, phone);
  const { page } = session;
  try {
    await page.goto(session.address);
    await contents(page);
    const small = await page.evaluate(() => Array.from(document.querySelectorAll('#bar button, #keys button'))
      .filter((b) => b.offsetParent && (b.getBoundingClientRect().height < 44 || b.getBoundingClientRect().width < 44))
      .map((b) => b.textContent));
    assert.deepStrictEqual(small, []);
    // Where the Fullscreen API is refused, the page fills the viewport.
    await page.evaluate(() => { document.documentElement.requestFullscreen = () => Promise.reject(new Error('no')); });
    await named(page, 'Full screen').tap();
    await page.waitForFunction(() => document.body.classList.contains('filled'));
    assert.ok(await named(page, 'Copy link').isVisible());
    assert.ok(await named(page, 'Exit full screen').isVisible());
    assert.strictEqual(await named(page, 'Open a magazine').isVisible(), false);
    await named(page, 'Exit full screen').tap();
    assert.strictEqual(await page.evaluate(() => document.body.classList.contains('filled')), false);
  } finally {
    await session.close();
  }
});

test.after(() => fs.rmSync(work, { recursive: true, force: true }));
