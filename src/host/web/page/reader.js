// The page around the web host (src/host/web/web_host.cpp): the canvas, the keys and the mouse, the
// sound, the magazine's files and the setup kept in the browser, the console's text, the screen's
// text and its link, and window.vorx for tests and pages that embed the reader. Module.vorxPage
// is what the web host calls.
'use strict';
(function () {
  const canvas = document.getElementById('picture');
  const screen = document.getElementById('screen');
  // The picture on the canvas (picture.js); it wakes the host to draw it again at a new size.
  const view = window.vorxPicture(canvas, screen, () => wakeHost());
  const hint = document.getElementById('hint');
  const stateLine = document.getElementById('state');
  const consoleText = document.getElementById('console');
  consoleText.hidden = !new URLSearchParams(location.search).has('debug');  // the console strip
  const again = document.getElementById('again');
  const folder = document.getElementById('folder');
  const directory = '/magazine';
  const magazineFiles = ['vorx.AVD', 'vorx.cfg', 'simply.mod'];

  const status = { frame: 0, waiting: false, ended: false, exitCode: null, soundPeak: 0, link: null };
  const events = [];         // input for the web host's next frame
  let wake = null;           // resolves the host's wait early when input comes
  let running = false;       // a magazine is being read
  let pending = null;        // a magazine fetched and waiting for the machine to be free
  let magazineWaiter = null; // the host waits for a magazine
  let current = null;        // the magazine read now: { source, key, title }
  let configSeen = null;     // vorx.cfg as last stored or installed

  // --- Full screen: the whole page (the picture, and the buttons under it on a touch screen)
  // through the Fullscreen API where the browser has it; where it has not (a phone's Safari), or
  // refuses, the page fills the viewport instead, the bar and the console out of the way, until
  // "Exit full screen".
  function filled(on) {
    document.body.classList.toggle('filled', on);
    document.getElementById('leave').hidden = !on;
    if (on) window.scrollTo(0, 0);
    window.dispatchEvent(new Event('resize'));
  }
  function toggleFullScreen() {
    const root = document.documentElement;
    if (document.fullscreenElement || document.webkitFullscreenElement) {
      (document.exitFullscreen || document.webkitExitFullscreen).call(document);
    } else if (document.body.classList.contains('filled')) {
      filled(false);
    } else if (root.requestFullscreen && document.fullscreenEnabled !== false) {
      root.requestFullscreen().catch(() => filled(true));
    } else if (root.webkitRequestFullscreen) {
      document.addEventListener('webkitfullscreenerror', () => filled(true), { once: true });
      root.webkitRequestFullscreen();
    } else {
      filled(true);
    }
  }
  document.getElementById('leave').addEventListener('click', (e) => { e.currentTarget.blur(); filled(false); });

  function two(n) { return String(n).padStart(2, '0'); }

  function savePicture() {
    const native = view.nativeCanvas();  // the picture at its own size, not as scaled on the page
    if (!native) return;
    const d = new Date();
    const name = 'vorx-' + d.getFullYear() + two(d.getMonth() + 1) + two(d.getDate()) + '-' +
                 two(d.getHours()) + two(d.getMinutes()) + two(d.getSeconds()) + '.png';
    native.toBlob((blob) => {
      const a = document.createElement('a');
      a.href = URL.createObjectURL(blob);
      a.download = name;
      a.click();
      setTimeout(() => URL.revokeObjectURL(a.href), 10000);
    }, 'image/png');
  }

  // --- Input: queued for the host's next frame, waking it when it waits. An event with `after`
  // waits until the host has run that many frames (framesRun), and those behind it with it.
  let framesRun = 0;
  function push(e) {
    events.push(e);
    wakeHost();
  }
  // Ends the host's wait early: input came, or the picture is to be drawn again.
  function wakeHost() {
    if (!wake) return;
    const w = wake;
    wake = null;
    w();
  }

  window.addEventListener('keydown', (e) => {
    if (e.target instanceof HTMLInputElement) return;
    startSound();
    if (e.code === 'F11' || e.code === 'F12') {
      e.preventDefault();
      if (!e.repeat) (e.code === 'F11' ? toggleFullScreen : savePicture)();
      return;
    }
    if (!running || browserKey(e)) return;
    e.preventDefault();
    if (e.repeat) return;  // the machine's keyboard repeats a held key itself
    push({ kind: 1, code: e.code });
  });
  window.addEventListener('keyup', (e) => {
    if (!running || e.code === 'F11' || e.code === 'F12' || e.code === 'Tab') return;
    e.preventDefault();
    push({ kind: 2, code: e.code });
  });
  window.addEventListener('blur', () => push({ kind: 6 }));

  // Positions in sixteenths of a CSS pixel over the canvas, with its size in the same units. As in
  // the window, the pointer anywhere on the page counts, held at the picture's edge outside it
  // (the program's edge column turns pages: the pointer may overshoot it).
  function pointer(e) {
    const r = canvas.getBoundingClientRect();
    push({ kind: 3, values: [Math.round((e.clientX - r.left) * 16), Math.round((e.clientY - r.top) * 16),
                             Math.round(r.width * 16), Math.round(r.height * 16)] });
  }
  const heldButtons = new Set();
  window.addEventListener('mousemove', (e) => { if (running) pointer(e); });
  canvas.addEventListener('mousedown', (e) => {
    startSound();
    if (e.button !== 0 && e.button !== 2) return;
    e.preventDefault();
    pointer(e);
    heldButtons.add(e.button);
    push({ kind: 4, values: [e.button === 0 ? 0 : 1, 1] });
  });
  window.addEventListener('mouseup', (e) => {
    if (!heldButtons.delete(e.button)) return;
    if (e.target === canvas) pointer(e);
    push({ kind: 4, values: [e.button === 0 ? 0 : 1, 0] });
  });
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());

  // --- Sound: one audio context and one worklet for the page's life, made at the first key, tap
  // or click, as browsers require. Until the browser has let it play, a "Sound on" button stands
  // in the bar; any gesture after that (the button's own click too) asks again. A touch counts
  // only when the finger lifts.
  let audio = null;
  let soundNode = null;
  let soundAllowed = false;  // the context has run: the browser lets this page play
  const soundButton = document.getElementById('sound');
  function noSound(why) {
    hint.textContent = 'No sound: ' + why;
    hint.hidden = false;
    soundButton.hidden = true;
  }
  function startSound() {
    if (!audio) {
      try {
        audio = new AudioContext({ sampleRate: 44100, latencyHint: 'playback' });
      } catch (err) {
        noSound(err.message);
        return;
      }
      const allowed = () => {
        if (audio.state !== 'running' || soundAllowed) return;
        soundAllowed = true;
        soundButton.hidden = true;
      };
      audio.addEventListener('statechange', allowed);
      audio.audioWorklet.addModule('sound.js').then(() => {
        soundNode = new AudioWorkletNode(audio, 'vorx-sound', { numberOfInputs: 0, outputChannelCount: [2] });
        soundNode.port.onmessage = (e) => { status.soundPeak = Math.max(status.soundPeak, e.data.peak); };
        soundNode.connect(audio.destination);
      }, (err) => noSound(String(err)));
      allowed();
    }
    if (!soundAllowed && audio.state === 'suspended') audio.resume().catch(() => {});
  }
  soundButton.addEventListener('click', (e) => { e.currentTarget.blur(); startSound(); });
  for (const gesture of ['pointerup', 'touchend', 'keydown']) document.addEventListener(gesture, startSound, true);

  // While the machine makes only silence (no music, no beep) for a second the audio output is
  // suspended, so that a quiet page costs the audio thread nothing; the first sound resumes it.
  let lastSound = 0;
  function sound(samples) {
    if (!soundNode || !soundAllowed) return;
    let silent = true;
    for (let i = 0; i < samples.length; ++i) if (samples[i] !== 0) { silent = false; break; }
    const now = performance.now();
    if (!silent) {
      lastSound = now;
      if (audio.state === 'suspended') audio.resume();
    } else if (audio.state === 'running' && now - lastSound > 1000) {
      audio.suspend();
    }
    if (silent && audio.state !== 'running') return;
    const copy = new Int16Array(samples);
    soundNode.port.postMessage(copy, [copy.buffer]);
  }

  // --- The setup (vorx.cfg) kept in the browser for each magazine.
  let database = null;
  function openDatabase() {
    if (!database) {
      database = new Promise((resolve) => {
        let request;
        try {
          request = indexedDB.open('vorx', 1);
        } catch (err) {
          resolve(null);
          return;
        }
        request.onupgradeneeded = () => request.result.createObjectStore('config');
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => resolve(null);
      });
    }
    return database;
  }
  async function storedConfig(key) {
    const db = await openDatabase();
    if (!db) return null;
    return new Promise((resolve) => {
      const r = db.transaction('config').objectStore('config').get(key);
      r.onsuccess = () => resolve(r.result ? new Uint8Array(r.result) : null);
      r.onerror = () => resolve(null);
    });
  }
  async function storeConfig(key, bytes) {
    const db = await openDatabase();
    if (db) db.transaction('config', 'readwrite').objectStore('config').put(bytes, key);
  }

  function sameBytes(a, b) {
    if (!a || !b || a.length !== b.length) return false;
    for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
  }

  // Once a frame: what the setup dialog wrote goes to the browser's storage. The file may be in
  // the middle of being replaced (the machine writes a new file beside it and renames it over
  // the old one): then it is looked at again the next frame.
  let configStamp = null;
  function watchConfig() {
    let bytes;
    try {
      const found = Module.FS.analyzePath(directory + '/vorx.cfg');
      if (!found.exists) return;
      const stamp = found.object.timestamp + ':' + (found.object.usedBytes || 0);
      if (stamp === configStamp) return;
      bytes = Module.FS.readFile(directory + '/vorx.cfg');
      configStamp = stamp;
    } catch (err) {
      configStamp = null;
      return;
    }
    if (sameBytes(bytes, configSeen)) return;
    configSeen = bytes;
    storeConfig(current.key, bytes);
  }

  // --- Offline: the service worker (sw.js) keeps the page, its scripts and the wasm, and answers
  // a magazine's files from 'vorx-magazines' when the network is gone. The page keeps them there
  // as it fetches them (also the first time, before the worker has taken the page over); a file
  // the site no longer has goes from there too.
  const magazineCache = 'vorx-magazines';
  // Registered once the program runs, so that the worker's first fetch of the page's files does
  // not hold up the page's own.
  let workerAsked = false;
  function registerWorker() {
    if (workerAsked) return;
    workerAsked = true;
    if ('serviceWorker' in navigator && window.isSecureContext) navigator.serviceWorker.register('sw.js').catch(() => {});
  }
  function keepOffline(response) {
    if (!window.caches || !window.isSecureContext || response.type !== 'basic') return;
    const url = response.url;
    const copy = response.ok ? response.clone() : null;
    caches.open(magazineCache).then((cache) => (copy ? cache.put(url, copy) : cache.delete(url))).catch(() => {});
  }

  // --- Magazines: a folder of this site (fetched), or files the reader chose or dropped.
  async function fetchMagazine(url) {
    const base = new URL(url.endsWith('/') ? url : url + '/', location.href);
    if (base.origin !== location.origin) throw new Error('a magazine is read from this site only: ' + base.href);
    const files = new Map();
    let answered = 0;  // requests the site answered at all (404 too)
    await Promise.all(magazineFiles.map(async (name) => {
      let response;
      try {
        response = await fetch(new URL(name, base), { cache: 'no-cache' });
      } catch (err) {
        return;  // no network (and not kept for offline reading)
      }
      answered += 1;
      keepOffline(response);
      if (response.ok) files.set(name, new Uint8Array(await response.arrayBuffer()));
    }));
    if (!files.has('vorx.AVD') && !files.has('vorx.cfg')) {
      // A page opened from disk may fetch nothing: it must be served.
      const served = 'This page must be served, not opened as a file: run python3 -m http.server in the ' +
                     "site's folder and open http://localhost:8000/";
      const why = answered ? 'Not found: ' + base.href + ' (neither vorx.AVD nor vorx.cfg is there).'
                : location.protocol === 'file:' ? served
                : 'Cannot reach ' + base.href + ': no network, and this magazine is not kept for reading offline.';
      throw Object.assign(new Error(why), { notFound: true });
    }
    return { key: base.href, title: base.pathname, address: base.href, files };
  }

  // --- Messages under the picture: a magazine not found, or one with a file missing (the program
  // then stops with its own report; this says what to do about it).
  const message = document.getElementById('message');
  function say(text) {
    message.textContent = text || '';
    message.hidden = !text;
  }
  function missingFiles(m) {
    const where = m.address || 'the files chosen';
    if (!m.files.has('vorx.cfg')) {
      return where + ' has no vorx.cfg, the reader\'s setup file. Make one in the magazine\'s folder with ' +
             '"vorxkit config -o vorx.cfg" (no music, the usual colours; "vorxkit config --help" for the rest), ' +
             'or copy one from another magazine.';
    }
    if (!m.files.has('vorx.AVD')) return where + ' has no vorx.AVD, the magazine\'s archive.';
    return '';
  }

  async function readChosenFiles(list) {
    const files = new Map();
    let title = 'files';
    for (const f of list) {
      const path = f.webkitRelativePath || f.name;
      const parts = path.split('/');
      if (parts.length > 2) continue;  // the folder's own files only
      if (parts.length === 2) title = parts[0];
      files.set(f.name, new Uint8Array(await f.arrayBuffer()));
    }
    return { key: 'chosen:' + title, title, files };
  }

  async function load(source) {
    stateLine.textContent = 'Loading…';
    say('');
    let magazine;
    try {
      magazine = typeof source === 'string' ? await fetchMagazine(source) : await readChosenFiles(source);
    } catch (err) {
      stateLine.textContent = err.notFound ? 'Not found' : 'Cannot read the magazine: ' + err.message;
      if (err.notFound) say(err.message);
      registerWorker();
      throw err;
    }
    const kept = await storedConfig(magazine.key);
    if (kept) magazine.files.set('vorx.cfg', kept);
    say(missingFiles(magazine));
    magazine.source = source;
    pending = magazine;
    if (running) push({ kind: 5 });  // the machine closes, then takes this one
    else if (magazineWaiter) install();
  }

  function install() {
    const m = pending;
    pending = null;
    const FS = Module.FS;
    if (!FS.analyzePath(directory).exists) FS.mkdir(directory);
    for (const name of FS.readdir(directory)) if (name !== '.' && name !== '..') FS.unlink(directory + '/' + name);
    for (const [name, bytes] of m.files) FS.writeFile(directory + '/' + name, bytes);
    configSeen = m.files.get('vorx.cfg') || null;
    configStamp = null;
    current = m;
    consoleText.textContent = '';
    again.hidden = true;
    status.frame = 0;
    status.waiting = false;
    status.ended = false;
    status.exitCode = null;
    status.soundPeak = 0;
    status.link = null;
    showScreen('', '');
    if (soundNode) soundNode.port.postMessage('reset');
    running = true;
    stateLine.textContent = m.title;
    if (touch) touch.update();
    const w = magazineWaiter;
    magazineWaiter = null;
    w();
  }

  function ended(code) {
    running = false;
    events.length = 0;
    heldButtons.clear();
    if (current) watchConfig();
    status.ended = true;
    status.exitCode = code;
    status.waiting = false;
    if (touch) touch.update();
    if (pending) return;  // another magazine follows at once
    stateLine.textContent = 'The reader has ended (exit code ' + code + ').';
    again.hidden = false;
  }

  document.getElementById('open').addEventListener('click', (e) => { e.currentTarget.blur(); folder.click(); });
  folder.addEventListener('change', () => { if (folder.files.length) load(Array.from(folder.files)); folder.value = ''; });
  document.getElementById('full').addEventListener('click', (e) => { e.currentTarget.blur(); toggleFullScreen(); });
  document.getElementById('save').addEventListener('click', (e) => { e.currentTarget.blur(); savePicture(); });
  again.addEventListener('click', (e) => { e.currentTarget.blur(); if (current) load(current.source); });
  document.addEventListener('dragover', (e) => { e.preventDefault(); document.body.classList.add('dragging'); });
  document.addEventListener('dragleave', (e) => { if (!e.relatedTarget) document.body.classList.remove('dragging'); });
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('dragging');
    if (e.dataTransfer.files.length) load(Array.from(e.dataTransfer.files));
  });

  // --- The screen's text and its link, as the host reads them off the screen when it comes to
  // rest: the text stands in a visually hidden region of the page (aria-live), for screen readers
  // and the browser's find and copy; the link is the page's address with ?at=.
  const textRegion = document.getElementById('text');
  const linkButton = document.getElementById('copylink');
  const askedAt = new URLSearchParams(location.search).get('at');
  let linkAsked = askedAt;  // given to the host with the first magazine
  let screenText = '';
  let screenLink = '';      // "?at=VALUE"
  // Keys the page leaves to the browser: Ctrl and Cmd shortcuts (find, copy, reload, close) and
  // Tab (keyboard focus); the magazine's keys are plain keys.
  function browserKey(e) { return (e.ctrlKey && !e.altKey) || e.metaKey || e.code === 'Tab'; }
  function showScreen(text, link) {
    screenText = text.replace(/\n$/, '');
    screenLink = link;
    if (textRegion.textContent !== screenText) textRegion.textContent = screenText;
  }
  function linkAddress() {
    if (!screenLink) return '';
    const query = new URLSearchParams();
    if (current && typeof current.source === 'string' && current.source !== 'sample/') query.set('magazine', current.source);
    const at = screenLink.replace(/^\?at=/, '');
    const search = query.toString();
    return new URL(location.pathname + '?' + (search ? search + '&' : '') + 'at=' + at, location.href).href;
  }
  function linkState(state, why) {
    status.link = state;
    if (state === 'missed') say('This link leads nowhere in this magazine (' + why + '): it opens at its start.');
  }
  async function copyLink() {
    const address = linkAddress();
    if (!address) return;
    try {
      await navigator.clipboard.writeText(address);
      stateLine.textContent = 'Link copied';
    } catch (err) {
      window.prompt('The link to this screen:', address);  // no clipboard for this page
    }
  }
  linkButton.addEventListener('click', (e) => { e.currentTarget.blur(); copyLink(); });

  // --- The host's side.
  // A wait of no time still lets the browser run its events: a message, not a timer (timers
  // called from timers are held to 4 ms).
  const channel = new MessageChannel();
  const immediate = [];
  channel.port1.onmessage = () => { const f = immediate.shift(); if (f) f(); };
  function wait(ms, wakeOnInput) {
    return new Promise((resolve) => {
      if (ms <= 0) {
        immediate.push(resolve);
        channel.port2.postMessage(0);
        return;
      }
      let timer = 0;
      const done = () => { clearTimeout(timer); if (wake === done) wake = null; resolve(); };
      timer = setTimeout(done, ms);
      if (wakeOnInput) {
        if (events.length) done();
        else wake = done;
      }
    });
  }

  window.Module = {
    vorxPage: {
      showPicture: view.show,
      showScaled: view.showScaled,
      scaledArea: view.scaledArea,
      sound,
      console(text) {
        consoleText.textContent += text.replace(/\r\n?/g, '\n');
        consoleWrites += 1;
      },
      frame(frame, waiting) {
        status.frame = frame;
        status.waiting = waiting;
        framesRun += 1;
        if (framesRun === 1) registerWorker();
        watchConfig();
        if (touch) touch.update();
      },
      ended,
      screen: showScreen,
      linkState,
      linkAsked() { return linkAsked; },
      linkTaken() { linkAsked = null; },
      nextEvent() { return events.length && !(events[0].after > framesRun) ? events.shift() : undefined; },
      wait,
      waitForMagazine() {
        return new Promise((resolve) => {
          magazineWaiter = resolve;
          if (pending) install();
        });
      },
    },
    print: (t) => console.log(t),
    printErr: (t) => console.warn(t),
    onAbort: (what) => { stateLine.textContent = 'The reader stopped: ' + what; },
  };

  // --- For tests and pages that embed the reader.
  window.vorx = {
    // The picture shown now, at its native size (640x350, 320x200 or 720x400).
    picture() {
      const p = view.picture();
      return p ? new ImageData(new Uint8ClampedArray(p.data), p.width, p.height) : null;
    },
    // { frame, waiting, ended, exitCode, soundPeak }: soundPeak is the largest sample magnitude
    // (of 32768) played so far.
    status() { return Object.assign({}, status); },
    // Reads the magazine in that folder of this site; resolves when its files are fetched.
    load(url) { return load(url); },
    // The address that opens the reader at the screen shown (as it last came to rest): this
    // page with ?at=, and ?magazine= unless it is the sample. Empty before the first screen.
    link() { return linkAddress(); },
    // The text the screen shows, its lines separated by "\n": the contents' titles, an
    // article's lines, the text screen's lines.
    text() { return screenText; },
  };

  // --- The controls of a touch screen (touch.js): what they need of the page.
  let consoleWrites = 0;
  const touch = window.vorxTouch ? window.vorxTouch({
    canvas,
    push,
    // Queued for the frame after the host's next one (a click after the pointer's move).
    later(e) { e.after = framesRun + 1; push(e); },
    pointer,
    startSound,
    state: () => ({ running, width: view.width(), writes: consoleWrites, console: consoleText.textContent }),
  }) : null;

  const asked = new URLSearchParams(location.search).get('magazine');
  load(asked || 'sample/').catch(() => {});
})();
