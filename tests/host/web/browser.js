// Debian's chromium, headless, driven by playwright-core: the flags that keep it from the
// network (no background services, no lookups of any host but 127.0.0.1), and the page served
// from build-web/ by serve.js.
'use strict';
const fs = require('fs');
const path = require('path');
const { chromium } = require('playwright-core');
const { serve } = require('../../../tools/web/serve');

function onPath(name) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const file = path.join(dir, name);
    try {
      fs.accessSync(file, fs.constants.X_OK);
      return file;
    } catch (e) {
      // not here
    }
  }
  throw new Error(`${name} is not on PATH (make test-web installs it)`);
}

const flags = [
  '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
  '--disable-quic', '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
  '--autoplay-policy=user-gesture-required',
];

const chromiumPath = () => onPath('chromium');

async function launch() {
  return chromium.launch({ executablePath: chromiumPath(), headless: true, args: flags });
}

// The browser, a server of `root` and a fresh page in a context of its own (its own storage),
// a desktop's window unless `device` says otherwise (playwright's context options).
async function open(root, device = { viewport: { width: 1280, height: 1000 } }) {
  const { server, address } = await serve(root);
  const browser = await launch();
  const context = await browser.newContext(device);
  const page = await context.newPage();
  const messages = [];
  page.on('console', (m) => messages.push(m.text()));
  page.on('pageerror', (e) => messages.push('page error: ' + e.message + ' ' + (e.stack || '') + ' ' + JSON.stringify(e)));
  return {
    address, browser, context, page, messages, server,
    async close() {
      await browser.close();
      server.close();
    },
  };
}

module.exports = { launch, open, flags, chromiumPath };
