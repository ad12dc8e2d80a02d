// Measures the reader's page in Debian's chromium, headless (make bench-web): what it costs to
// fetch (the page's files, and everything the server sent for a first visit, the service worker's
// fetches included), how soon the first title stands on the canvas, the page's CPU while it waits
// on the contents, the time from a key to the canvas's first changed pixels (50 ms after the
// machine went quiet, and at random moments), the main thread's and the whole browser's CPU
// during ten back-to-back page turns, and whether 50 page turns take their 50 x 41 frames of
// 70.086 Hz on the wall clock; with the link the page gives after all that, the time from loading
// it to its picture on the canvas (the replay of the whole session's input before the first
// picture); and the CPU while the setup question stands (its cursor blinking) beside the
// contents'. A benchmark, not a test: it prints figures and checks nothing. It measures a build
// whose machine runs in the page's worker (through window.vorxMachine's events) and one whose
// machine runs on the page (through Module.vorxPage) alike.
//
// Usage: node bench/web_page.js BUILD_WEB [MAGAZINE] (NODE_PATH finding playwright-core);
// MAGAZINE is a folder under BUILD_WEB (default: the sample). VIEWPORT=WxH (default 1366x768)
// and SCALE (devicePixelRatio, default 1) set the page's size; QUERY adds to the page's address
// (QUERY=webgl=1: the picture drawn with WebGL even here).
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { open } = require('../tests/host/web/browser');

const web = path.resolve(process.argv[2] || 'build-web');
const magazine = process.argv[3];
const frameRate = 25175000 / (800 * 449);
const pageFiles = ['index.html', 'reader.js', 'picture.js', 'machine_client.js', 'machine_worker.js', 'machine.js',
                   'drawing.js', 'sound.js', 'touch.js', 'vorx.js', 'vorx.wasm']
  .filter((f) => fs.existsSync(path.join(web, f)));
const [viewWidth, viewHeight] = (process.env.VIEWPORT || '1366x768').split('x').map(Number);
const deviceScaleFactor = Number(process.env.SCALE || 1);

// Before the page's scripts: every frame the host reports is logged with its time, and the page
// answers the setup question ('n') the moment it is asked when window.answerSetup is set.
function instrument() {
  window.frames_log = [];
  window.sound_starved = 0;  // sample frames the audio worklet had nothing to play for
  const Node = window.AudioWorkletNode;
  window.AudioWorkletNode = class extends Node {
    constructor(...args) {
      super(...args);
      this.port.addEventListener('message', (e) => {
        window.sound_starved = e.data.starved || 0;
        window.sound_reports = (window.sound_reports || 0) + 1;
      });
    }
  };
  window.pictures_log = [];
  // Every drawing call on the picture's canvas (2D or WebGL), and every key as the page gets it.
  window.draws_log = [];
  window.keys_log = [];
  window.addEventListener('keydown', () => window.keys_log.push(performance.now()), true);
  const note = (proto, names) => {
    for (const name of names) {
      const f = proto && proto[name];
      if (!f) continue;
      proto[name] = function (...args) {
        if (this.canvas && this.canvas.id === 'picture') window.draws_log.push(performance.now());
        return f.apply(this, args);
      };
    }
  };
  note(window.CanvasRenderingContext2D && CanvasRenderingContext2D.prototype, ['putImageData', 'drawImage']);
  note(window.WebGLRenderingContext && WebGLRenderingContext.prototype, ['drawArrays', 'drawElements']);
  note(window.WebGL2RenderingContext && WebGL2RenderingContext.prototype, ['drawArrays', 'drawElements']);
  // Whether a picture shows anything but black: looked at only until a lit one of each mode
  // came (the first question and title).
  const litSeen = new Set();
  const lit = (p) => {
    for (let i = 0; p && i < p.data.length; i += 4 * 97) if (p.data[i] | p.data[i + 1] | p.data[i + 2]) return true;
    return false;
  };
  // A machine in the page's worker: its status events as frames, its pictures put on the canvas as
  // drawing calls.
  let client;
  Object.defineProperty(window, 'vorxMachine', {
    configurable: true,
    get() { return client; },
    set(c) {
      client = c;
      let presented = 0, width = 0;
      c.on('status', (s) => {
        const now = performance.now();
        window.frames_log.push([now, s.frame, s.waiting]);
        if (s.presented !== presented) {
          presented = s.presented;
          window.draws_log.push(s.presentedAt);
        }
        if (s.width !== width) {
          width = s.width;
          window.pictures_log.push([now, s.width, s.height, false]);
        }
        const w = s.width;
        if (w && !litSeen.has(w) && !window.asking_picture) {
          window.asking_picture = true;
          c.picture().then((p) => {
            window.asking_picture = false;
            if (!p || !lit(p) || litSeen.has(p.width)) return;
            litSeen.add(p.width);
            window.pictures_log.push([performance.now(), p.width, p.height, true]);
          });
        }
        if (window.on_frame) window.on_frame();
      });
    },
  });
  let module;
  Object.defineProperty(window, 'Module', {
    configurable: true,
    get() { return module; },
    set(m) {
      module = m;
      if (client) return;  // measured through the machine client
      const page = m.vorxPage;
      const frame = page.frame;
      const show = page.showPicture;
      // window.on_frame, when set, is called at every frame (so that waiting for a frame costs
      // the page no polling of its own).
      page.frame = (f, waiting) => {
        window.frames_log.push([performance.now(), f, waiting]);
        frame(f, waiting);
        if (window.on_frame) window.on_frame();
      };
      page.showPicture = (...args) => {
        show(...args);
        const w = args[1], h = args[2];
        let shown = false;
        if (!litSeen.has(w) && window.vorx) {
          shown = lit(window.vorx.picture());
          if (shown) litSeen.add(w);
        }
        window.pictures_log.push([performance.now(), w, h, shown]);
      };
    },
  });
}

function key(code) {
  for (const type of ['keydown', 'keyup']) window.dispatchEvent(new KeyboardEvent(type, { code, bubbles: true }));
}

async function waitFor(page, fn, arg) {
  await page.waitForFunction(fn, arg, { timeout: 60000, polling: 5 });
}

// Everything the server sends from now on (headers and bodies, as compressed): sent() the bytes
// and the requests so far.
function countSent(server) {
  const sockets = new Set();
  let requests = 0;
  server.on('connection', (socket) => sockets.add(socket));
  server.on('request', () => { requests += 1; });
  return () => ({ bytes: Array.from(sockets).reduce((n, socket) => n + socket.bytesWritten, 0), requests });
}

// Until the page's service worker has kept the page's files (a build without one: at once).
async function serviceWorkerDone(page) {
  await page.evaluate(async () => {
    if (!navigator.serviceWorker) return;
    await navigator.serviceWorker.ready;
    for (let i = 0; i < 400; ++i) {
      const names = (await caches.keys()).filter((n) => n.startsWith('vorx-page-'));
      if (names.length && (await (await caches.open(names[0])).keys()).length >= 6) return;
      await new Promise((resolve) => setTimeout(resolve, 25));
    }
  });
}

// The main thread's task time (Performance.getMetrics) and every Chromium process's CPU time
// (SystemInfo.getProcessInfo) over `seconds`, as percentages of one core, each process of 0.1% or
// more by itself, named `prefix`_TYPE_ID_percent.
async function cpuOver(cdp, browserCdp, seconds, prefix, results) {
  const metric = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  const processInfo = async () => (await browserCdp.send('SystemInfo.getProcessInfo')).processInfo;
  const q0 = await processInfo();
  const m0 = await metric();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const m1 = await metric();
  const q1 = await processInfo();
  results[`${prefix}_main_thread_percent`] = 100 * (m1.TaskDuration - m0.TaskDuration) / seconds;
  let all = 0;
  for (const p of q1) {
    const before = q0.find((q) => q.id === p.id);
    const used = 100 * (p.cpuTime - (before ? before.cpuTime : 0)) / seconds;
    all += used;
    if (used >= 0.1) results[`${prefix}_${p.type.replace(/\W+/g, '_')}_${p.id}_percent`] = used;
  }
  results[`${prefix}_all_processes_percent`] = all;
}

// From a key to the canvas's first changed pixels, the keys pressed at random moments of the
// machine's run (not a fixed time after it went quiet): the contents' bar moved down and up
// again `count` times, each key 0 to 500 ms after the last answer was drawn; median and p90.
async function keysAtRandomMoments(page, count, results) {
  const latencies = [];
  for (let i = 0; i < count; ++i) {
    await page.waitForTimeout(Math.random() * 500);
    const before = await page.evaluate(() => window.keys_log.length);
    await page.keyboard.press(i % 2 === 0 ? 'ArrowDown' : 'ArrowUp');
    await waitFor(page, (n) => {
      const k = window.keys_log[n];
      return k !== undefined && window.draws_log.some((t) => t >= k);
    }, before);
    latencies.push(await page.evaluate((n) => {
      const k = window.keys_log[n];
      return window.draws_log.find((t) => t >= k) - k;
    }, before));
    // The answer drawn whole (the bar's move is one picture): a moment for the next key to fall in.
    await page.waitForTimeout(50);
  }
  latencies.sort((a, b) => a - b);
  results.random_key_to_pixels_median_ms = latencies[latencies.length >> 1];
  results.random_key_to_pixels_p90_ms = latencies[Math.min(latencies.length - 1, Math.floor(latencies.length * 0.9))];
  results.random_key_to_pixels_max_ms = latencies[latencies.length - 1];
}

// A fresh page of the same browser (the site's files now in its caches) left on the setup
// question, its cursor blinking, the only page open: the CPU over 10 s, beside the contents' at
// rest.
async function idleOnQuestion(session, context, results) {
  for (const other of context.pages()) await other.close();  // the question's page alone
  const page = await context.newPage();
  await page.goto(session.address);
  await waitFor(page, () => window.vorx.status().waiting && window.vorx.text() !== '');
  await page.waitForTimeout(2000);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const browserCdp = await session.browser.newBrowserCDPSession();
  await cpuOver(cdp, browserCdp, 10, 'question_idle', results);
  await page.close();
}

async function main() {
  const session = await open(web);
  const sent = countSent(session.server);
  await session.context.close();
  const context = await session.browser.newContext({ viewport: { width: viewWidth, height: viewHeight },
                                                     deviceScaleFactor });
  const page = await context.newPage();
  await context.addInitScript(instrument);
  const results = { viewport: `${viewWidth}x${viewHeight}`, device_pixel_ratio: deviceScaleFactor };

  // Transfer: what the server sent (gzip, headers and body) for the page, its scripts and the
  // wasm as the page and its worker fetched them, and what the service worker fetched of them
  // beside (all of it again, or answers that they had not changed), from the browser's network
  // events.
  const cdp = await context.newCDPSession(page);
  let transferred = 0, serviceWorkerFetched = 0;
  context.on('requestfinished', async (request) => {
    const name = path.basename(new URL(request.url()).pathname) || 'index.html';
    if (!pageFiles.includes(name)) return;
    const sizes = await request.sizes();
    const bytes = sizes.responseBodySize + sizes.responseHeadersSize;
    if (request.serviceWorker()) serviceWorkerFetched += bytes;
    else transferred += bytes;
  });

  const query = [magazine ? 'magazine=' + magazine : '', process.env.QUERY || ''].filter((q) => q).join('&');
  await page.goto(session.address + (query ? '?' + query : ''));
  // The first title: the setup question answered as soon as it stands on the canvas.
  await page.evaluate(() => { window.answered = false; });
  await waitFor(page, () => {
    const s = window.vorx.status();
    if (s.waiting && !window.answered) {
      window.answered = performance.now();
      for (const type of ['keydown', 'keyup']) window.dispatchEvent(new KeyboardEvent(type, { code: 'KeyN' }));
    }
    return window.pictures_log.some(([, w, , lit]) => w === 320 && lit);
  });
  const timing = await page.evaluate(() => ({
    question: window.pictures_log.find(([, w, , lit]) => w === 720 && lit)[0],
    answered: window.answered,
    title: window.pictures_log.find(([, w, , lit]) => w === 320 && lit)[0],
  }));
  results.question_ms = timing.question;
  results.first_title_ms = timing.title;
  results.title_after_answer_ms = timing.title - timing.answered;
  results.transfer_bytes = transferred;
  results.raw_bytes = pageFiles.reduce((n, f) => n + fs.statSync(path.join(web, f)).size, 0);
  results.brotli_bytes = pageFiles.reduce((n, f) => n + zlib.brotliCompressSync(fs.readFileSync(path.join(web, f))).length, 0);

  // Idle on the contents: the main thread's task time (Performance.getMetrics) and every
  // Chromium process's CPU time (SystemInfo.getProcessInfo) over 10 s.
  await waitFor(page, () => {
    const log = window.frames_log;
    const last = log[log.length - 1];
    return window.pictures_log.length && window.pictures_log[window.pictures_log.length - 1][1] === 640 && last[2] &&
           log.length > 10 && log[log.length - 10][2];
  });
  await page.waitForTimeout(2000);
  await cdp.send('Performance.enable');
  const browserCdp = await session.browser.newBrowserCDPSession();
  const metric = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  const processInfo = async () => (await browserCdp.send('SystemInfo.getProcessInfo')).processInfo;
  const processes = async () => (await processInfo()).reduce((n, p) => n + p.cpuTime, 0);
  const q0 = await processInfo();
  const m0 = await metric();
  const p0 = await processes();
  const starved = () => page.evaluate(() => window.sound_starved);
  const s0 = await starved();
  await page.waitForTimeout(10000);
  const m1 = await metric();
  const p1 = await processes();
  results.idle_sound_gaps_ms = (await starved() - s0) / 44.1;
  results.idle_main_thread_percent = 100 * (m1.TaskDuration - m0.TaskDuration) / 10;
  results.idle_script_percent = 100 * (m1.ScriptDuration - m0.ScriptDuration) / 10;
  results.idle_all_processes_percent = 100 * (p1 - p0) / 10;
  const q1 = await processInfo();
  for (const p of q1) {
    const before = q0.find((q) => q.id === p.id);
    const used = 100 * (p.cpuTime - (before ? before.cpuTime : 0)) / 10;
    if (used >= 0.1) results[`idle_${p.type.replace(/\W+/g, '_')}_${p.id}_percent`] = used;
  }

  // The first visit whole, the service worker's fetches of the page's files included.
  await serviceWorkerDone(page);
  const visit = sent();
  results.service_worker_transfer_bytes = serviceWorkerFetched;
  results.first_visit_sent_bytes = visit.bytes;
  results.first_visit_requests = visit.requests;

  // From a key to the canvas's first changed pixels: the contents' bar moved down and up again,
  // 20 times, the keys given through Chromium's input (as a keyboard gives them); each from the
  // page's keydown to the first drawing call on the canvas after it.
  const waitQuiet = () => page.evaluate(() => new Promise((resolve) => {
    const log = window.frames_log;
    const seen = log.length;
    window.on_frame = () => {
      for (let i = Math.max(seen, 4); i < log.length; ++i) {
        if (log[i][2] && log[i - 1][2] && log[i - 2][2] && log[i - 3][2] && log[i][0] - log[i - 3][0] > 30) {
          window.on_frame = null;
          return resolve();
        }
      }
    };
    window.on_frame();
  }));
  const latencies = [];
  for (let i = 0; i < 20; ++i) {
    await waitQuiet();
    await page.waitForTimeout(50);
    const before = await page.evaluate(() => window.keys_log.length);
    await page.keyboard.press(i % 2 === 0 ? 'ArrowDown' : 'ArrowUp');
    await waitFor(page, (n) => {
      const k = window.keys_log[n];
      return k !== undefined && window.draws_log.some((t) => t >= k);
    }, before);
    latencies.push(await page.evaluate((n) => {
      const k = window.keys_log[n];
      return window.draws_log.find((t) => t >= k) - k;
    }, before));
  }
  latencies.sort((a, b) => a - b);
  results.key_to_pixels_median_ms = latencies[latencies.length >> 1];
  results.key_to_pixels_max_ms = latencies[latencies.length - 1];
  await waitQuiet();
  await keysAtRandomMoments(page, 30, results);
  await waitQuiet();

  // Ten back-to-back page turns of an article (Enter opens it; right and left alternate, each
  // pressed the frame the program waits again): the main thread's task time and every Chromium
  // process's CPU time (the renderer's, the GPU process's where WebGL draws, the browser's).
  const turnsOf = (count) => page.evaluate(async (count) => {
    const log = window.frames_log;
    const waitIdle = () => new Promise((resolve) => {
      const seen = log.length;
      window.on_frame = () => {
        for (let i = Math.max(seen, 1); i < log.length; ++i) {
          if (log[i][2] && !log[i - 1][2]) {
            window.on_frame = null;
            return resolve(log[i]);
          }
        }
      };
    });
    const start = log[log.length - 1];
    let last = start;
    for (let i = 0; i < count; ++i) {
      const code = i % 2 === 0 ? 'ArrowRight' : 'ArrowLeft';
      for (const type of ['keydown', 'keyup']) window.dispatchEvent(new KeyboardEvent(type, { code }));
      last = await waitIdle();
    }
    return { wall_ms: last[0] - start[0], frames: last[1] - start[1] };
  }, count);
  await page.evaluate(key, 'Enter');
  await page.waitForTimeout(1500);
  {
    const m0 = await metric();
    const q0 = await processInfo();
    const ten = await turnsOf(10);
    const m1 = await metric();
    const q1 = await processInfo();
    const wall = ten.wall_ms / 1000;
    results.ten_turns_wall_s = wall;
    results.ten_turns_main_thread_percent = 100 * (m1.TaskDuration - m0.TaskDuration) / wall;
    let all = 0;
    for (const p of q1) {
      const before = q0.find((q) => q.id === p.id);
      const used = 100 * (p.cpuTime - (before ? before.cpuTime : 0)) / wall;
      all += used;
      if (used >= 0.1) results[`ten_turns_${p.type.replace(/\W+/g, '_')}_${p.id}_percent`] = used;
    }
    results.ten_turns_all_processes_percent = all;
  }

  // 50 page turns against the clock.
  await page.waitForTimeout(1500);
  const t0 = await metric();
  const st0 = await starved();
  const turns = await turnsOf(50);
  const t1 = await metric();
  results.turns_sound_gaps_ms = (await starved() - st0) / 44.1;
  results.sound_reports = await page.evaluate(() => window.sound_reports || 0);
  results.turns_wall_s = turns.wall_ms / 1000;
  results.turns_main_thread_percent = 100 * (t1.TaskDuration - t0.TaskDuration) / results.turns_wall_s;
  results.turns_frames = turns.frames;
  results.turns_virtual_s = turns.frames / frameRate;
  results.turns_nominal_s = 50 * 41 / frameRate;
  results.turns_wall_against_virtual_percent = 100 * (results.turns_wall_s / results.turns_virtual_s - 1);
  results.turns_wall_against_nominal_percent = 100 * (results.turns_wall_s / results.turns_nominal_s - 1);

  // A link to the screen the turns left: loaded in a fresh page, the time to its picture (a build
  // of the page before links has none).
  if (await page.evaluate(() => typeof window.vorx.link === 'function')) {
    await waitFor(page, () => window.vorx.status().waiting && window.vorx.link() !== '');
    const link = await page.evaluate(() => window.vorx.link());
    results.link_chars = link.length;
    const linked = await context.newPage();
    await linked.goto(link);
    await waitFor(linked, () => ['reached', 'missed'].includes(window.vorx.status().link) &&
                                window.pictures_log.some(([, w]) => w === 640));
    const arrival = await linked.evaluate(() => ({
      state: window.vorx.status().link,
      picture: window.pictures_log.find(([, w]) => w === 640)[0],
      frames: window.frames_log.length ? window.frames_log[0][1] : 0,
    }));
    results.link_state = arrival.state;
    results.link_to_picture_ms = arrival.picture;
    results.link_replayed_frames = arrival.frames;
  }

  await idleOnQuestion(session, context, results);

  await session.close();
  for (const [k, v] of Object.entries(results)) console.log(`${k.padEnd(36)} ${typeof v !== "number" || Number.isInteger(v) ? v : v.toFixed(3)}`);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
