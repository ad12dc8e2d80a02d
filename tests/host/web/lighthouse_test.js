// Lighthouse on the reader's page, offline against the page served on 127.0.0.1, in Debian's
// chromium: accessibility 100, and on a phone (Lighthouse's mobile emulation and its simulated
// throttling) performance at least 95 with a cumulative layout shift under 0.1.
//
// Usage: node tests/host/web/lighthouse_test.js BUILD_WEB (NODE_PATH finding lighthouse)
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const path = require('path');
const { pathToFileURL } = require('url');
const { serve } = require('../../../tools/web/serve');
const { flags, chromiumPath } = require('./browser');

const web = path.resolve(process.argv[2] || 'build-web');

// An ES module of a package NODE_PATH finds (import() itself does not look there).
async function load(name) {
  const dir = path.dirname(require.resolve(name + '/package.json'));
  const main = require(path.join(dir, 'package.json'));
  const entry = typeof main.exports === 'string' ? main.exports
    : (main.exports && main.exports['.'] && (main.exports['.'].import || main.exports['.'].default || main.exports['.'])) ||
      main.module || main.main || 'index.js';
  return import(pathToFileURL(path.join(dir, typeof entry === 'string' ? entry : entry.default)).href);
}

async function audit(address, formFactor) {
  const { default: lighthouse } = await load('lighthouse');
  const chromeLauncher = await load('chrome-launcher');
  // As playwright launches it (which leaves the sandbox out, as the tests may run as root).
  const chrome = await chromeLauncher.launch({ chromePath: chromiumPath(),
                                               chromeFlags: ['--headless=new', '--no-sandbox', ...flags] });
  try {
    const settings = formFactor === 'desktop'
      ? { formFactor, screenEmulation: { mobile: false, width: 1350, height: 940, deviceScaleFactor: 1, disabled: false } }
      : {};
    const result = await lighthouse(address, { port: chrome.port, output: 'json', logLevel: 'error',
                                               onlyCategories: ['accessibility', 'performance'] },
                                    { extends: 'lighthouse:default', settings });
    const lhr = result.lhr;
    const failed = Object.values(lhr.audits).filter((a) => a.scoreDisplayMode === 'binary' && a.score === 0 &&
                                                           lhr.categories.accessibility.auditRefs.some((r) => r.id === a.id));
    return {
      accessibility: Math.round(lhr.categories.accessibility.score * 100),
      performance: Math.round(lhr.categories.performance.score * 100),
      shift: lhr.audits['cumulative-layout-shift'].numericValue,
      failed: failed.map((a) => a.id),
      error: lhr.runtimeError ? lhr.runtimeError.message : null,
    };
  } finally {
    chrome.kill();
  }
}

test('Lighthouse: accessibility 100; on a phone performance 95 or more and layout shift under 0.1', async () => {
  const { server, address } = await serve(web);
  try {
    const phone = await audit(address, 'mobile');
    console.log('phone', JSON.stringify(phone));
    assert.strictEqual(phone.error, null);
    assert.deepStrictEqual(phone.failed, []);
    assert.strictEqual(phone.accessibility, 100);
    assert.ok(phone.performance >= 95, `performance ${phone.performance}`);
    assert.ok(phone.shift < 0.1, `layout shift ${phone.shift}`);
    const desktop = await audit(address, 'desktop');
    console.log('desktop', JSON.stringify(desktop));
    assert.strictEqual(desktop.accessibility, 100);
  } finally {
    server.close();
  }
});
