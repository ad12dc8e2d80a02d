// What the browser tests of the page share: the headless host's pictures of a script, the
// page's picture and status, waiting until the program has answered or shows a picture of a
// width, the machine's files, and the page's point over a pixel of the picture.
'use strict';
const assert = require('node:assert');
const { execFileSync, spawnSync } = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const { decodePng } = require('./png');

function digest(rgb) { return crypto.createHash('sha1').update(rgb).digest('hex'); }

// The headless host (the vorx executable) working in the folder `work`: headless(magazine,
// script, names) runs `script` on a copy of `magazine` in a folder of its own under `work` and
// gives, for each name, the digests of the pictures recorded in <folder>/<name>/ (the script
// records them; an @ in it stands for "<folder>/").
const headlessHost = (vorx, work) => function headless(magazine, script, names) {
  const dir = path.join(work, 'native-' + path.basename(magazine) + '-' + names[0]);
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir, { recursive: true });
  fs.cpSync(magazine, path.join(dir, 'magazine'), { recursive: true });
  const text = script.replace(/@/g, dir + '/');
  fs.writeFileSync(path.join(dir, 'script'), text);
  const run = spawnSync(vorx, ['--headless', '--script', path.join(dir, 'script'), '--dir', path.join(dir, 'magazine')]);
  assert.ok(run.status === 0 || run.status === 130, `the headless host ended with ${run.status}: ${run.stderr}`);
  const sets = {};
  for (const name of names) {
    sets[name] = new Set();
    for (const f of fs.readdirSync(path.join(dir, name)).sort()) {
      const p = decodePng(fs.readFileSync(path.join(dir, name, f)));
      sets[name].add(`${p.width}x${p.height}:${digest(p.rgb)}`);
    }
  }
  return sets;
};

// Magazines the kit (NATIVE/vorxkit) builds from the sample's sources into
// WEB/test-magazines/NAME: kitMagazine(name, device) makes one with that sound device and gives
// its address on the site.
const kitMagazines = (web, native) => function kitMagazine(name, device) {
  const vorxkit = path.join(native, 'vorxkit');
  const dir = path.join(web, 'test-magazines', name);
  fs.rmSync(dir, { recursive: true, force: true });
  execFileSync(vorxkit, ['build', path.join(native, 'sample-src'), '-o', dir]);
  const rate = device === 7 ? 44000 : 298;
  execFileSync(vorxkit, ['config', '--sound-device', String(device), '--rate-value', String(rate), '-o', path.join(dir, 'vorx.cfg')]);
  return `test-magazines/${name}/`;
};

// The picture on the page now, as "WxH:sha1 of its RGB bytes", with the frame it is of.
async function pagePicture(page) {
  return page.evaluate(async () => {
    const p = await window.vorx.picture();
    const s = window.vorx.status();
    if (!p) return { key: 'none', status: s };
    const rgb = new Uint8Array(p.width * p.height * 3);
    for (let i = 0, j = 0; i < p.data.length; i += 4, j += 3) {
      rgb[j] = p.data[i];
      rgb[j + 1] = p.data[i + 1];
      rgb[j + 2] = p.data[i + 2];
    }
    const hash = new Uint8Array(await crypto.subtle.digest('SHA-1', rgb));
    const hex = Array.from(hash, (b) => b.toString(16).padStart(2, '0')).join('');
    return { key: `${p.width}x${p.height}:${hex}`, status: s };
  });
}

// Until the program has waited for input over a stretch of frames (as the script's `idle`), from
// two frames after the status `before` on (input given after it has reached the program then).
async function settle(page, before = null) {
  const from = before ? before.frame + 2 : 0;
  let since = null;
  for (let i = 0; i < 1500; ++i) {
    const s = await page.evaluate(() => window.vorx.status());
    if (s.ended) return s;
    if (!s.waiting || s.frame < from) since = null;
    else if (since === null) since = s.frame;
    else if (s.frame - since >= 4) return s;
    await page.waitForTimeout(20);
  }
  throw new Error('the page never came to wait for input');
}

const status = (page) => page.evaluate(() => window.vorx.status());

// Does what `act` does to the page and waits until the program has answered it.
async function answered(page, act) {
  const before = await status(page);
  await act(page);
  return settle(page, before);
}

// Until the program waits with a picture `width` pixels wide on the page (window.vorx.picture()
// is a Promise, which waitForFunction would take for true).
async function shownWidth(page, width) {
  for (let i = 0; i < 1200; ++i) {
    const shown = await page.evaluate(async (w) => {
      const p = await window.vorx.picture();
      return window.vorx.status().waiting && !!p && p.width === w;
    }, width);
    if (shown) return;
    await page.waitForTimeout(20);
  }
  throw new Error(`the page never came to wait with a picture ${width} pixels wide`);
}

// A file of the machine's file system, as bytes (an Array), or null.
async function machineFile(page, file) {
  return page.evaluate(async (f) => {
    const bytes = await window.vorxMachine.readFile(f);
    return bytes ? Array.from(bytes) : null;
  }, file);
}

async function expectPicture(page, expected, what) {
  const shown = await pagePicture(page);
  assert.ok(expected.has(shown.key), `${what}: the page shows ${shown.key} at frame ${shown.status.frame}, ` +
            `not one of the headless host's ${expected.size} pictures ${Array.from(expected).slice(0, 3).join(' ')}`);
}

// The page's point over pixel x, scan line y of the 640x350 picture.
async function over(page, x, y) {
  const r = await page.evaluate(() => {
    const b = document.getElementById('picture').getBoundingClientRect();
    return { left: b.left, top: b.top, width: b.width, height: b.height };
  });
  return { x: r.left + (x + 0.5) * r.width / 640, y: r.top + (y + 0.5) * r.height / 350 };
}

module.exports = { headlessHost, kitMagazines, pagePicture, settle, status, answered, shownWidth, machineFile, expectPicture,
                   over };
