// The machine's side of the page: what the web host (src/host/web/web_host.cpp) calls as
// Module.vorxPage, where the program and the machine run: in the page's worker
// (machine_worker.js), or in the page itself where it has no worker for them. It speaks to the page
// only through `port` (a worker's global scope, or a MessageChannel's port), in the messages
// machine_client.js lists, and draws on `canvas` (drawing.js): the OffscreenCanvas the page
// handed over, or the page's canvas. Here too: the magazine's files fetched (or taken as the page
// got them from the reader) into the emscripten file system at /magazine, vorx.cfg kept in the
// browser's storage for each magazine, the sound sent straight to the page's audio worklet.
'use strict';
self.vorxMachineSide = function (port, canvas, options) {
  const directory = '/magazine';
  const magazineFiles = ['vorx.AVD', 'vorx.cfg', 'simply.mod'];
  const post = (message, transfer) => port.postMessage(message, transfer || []);

  const events = [];         // input for the web host's next frame
  let wake = null;           // resolves the host's wait early when input comes
  let running = false;       // a magazine is being read
  let pending = null;        // a magazine fetched and waiting for the machine to be free
  let magazineWaiter = null; // the host waits for a magazine
  let current = null;        // the magazine read now: { key, ... }
  let configSeen = null;     // vorx.cfg as last stored or installed
  let linkAsked = options.linkAsked || null;  // given to the host with the first magazine
  let framesRun = 0;
  let paused = false;        // the page is hidden: the host stands still

  // --- What the page mirrors (machine_client.js): posted once a wake-up of the host, not at
  // each of the frames it runs on ahead between two, and only when a field changed. While a
  // picture waits for the display frame that draws it, the status waits with it, so that a
  // picture's wake-up and its drawing (a cursor's blink) are one message; a display that draws
  // nothing (a page hidden) holds it 100 ms at most.
  const state = { frame: 0, waiting: false, presented: 0, presentedAt: 0, width: 0, height: 0 };
  let told = {}, owed = false, due = false, held = 0;
  function postStatus() {
    due = false;
    clearTimeout(held);
    held = 0;
    if (!owed) return;
    owed = false;
    if (Object.keys(state).every((k) => state[k] === told[k])) return;
    told = Object.assign({}, state);
    post(Object.assign({ type: 'status' }, state));
  }
  function tell() {
    owed = true;
    if (due) return;
    if (drawing && drawing.pending()) {
      if (!held) held = setTimeout(postStatus, 100);
      return;
    }
    due = true;
    queueMicrotask(postStatus);
  }

  let drawing = null;
  drawing = self.vorxDrawing(canvas, options.webgl, () => wakeHost(), (put) => {
    if (put) {
      state.presented += 1;
      state.presentedAt = performance.timeOrigin + performance.now();
    }
    if (put || owed) tell();
  });
  post({ type: 'drawing', kind: drawing.drawing() });

  // Ends the host's wait early: input came, or the picture is to be drawn again.
  function wakeHost() {
    if (!wake) return;
    const w = wake;
    wake = null;
    w();
  }
  function push(e) {
    events.push(e);
    wakeHost();
  }

  // --- Sound: to the page's audio worklet through the port the page gave for it, while the
  // page lets it play. While the machine makes only silence (no music, no beep) for a second the
  // page suspends the audio output, so that a quiet page costs the audio thread nothing; the
  // first sound has it resumed.
  let soundPort = null;
  let lastSound = 0;
  let audible = false;  // as last asked of the page
  function sound(samples) {
    if (!soundPort) return;
    let silent = true;
    for (let i = 0; i < samples.length; ++i) if (samples[i] !== 0) { silent = false; break; }
    const now = performance.now();
    if (!silent) {
      lastSound = now;
      if (!audible) {
        audible = true;
        post({ type: 'audio', on: true });
      }
    } else if (audible && now - lastSound > 1000) {
      audible = false;
      post({ type: 'audio', on: false });
    }
    if (silent && !audible) return;
    const copy = new Int16Array(samples);
    soundPort.postMessage(copy, [copy.buffer]);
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

  // --- Offline: the page's service worker (sw.js) answers a magazine's files from
  // 'vorx-magazines' when the network is gone. They are kept there as they are fetched (also the
  // first time, before the service worker has taken the page over); a file the site no longer
  // has goes from there too.
  const magazineCache = 'vorx-magazines';
  function keepOffline(response) {
    if (!self.caches || !self.isSecureContext || response.type !== 'basic') return;
    const url = response.url;
    const copy = response.ok ? response.clone() : null;
    caches.open(magazineCache).then((cache) => (copy ? cache.put(url, copy) : cache.delete(url))).catch(() => {});
  }

  // --- Magazines: a folder of the page's site (`base`, an absolute address), fetched; or files
  // the reader chose or dropped (File objects). Either may be a zip of the magazine's files,
  // read as the native reader reads one (zip.js).
  const isZip = (name) => /\.zip$/i.test(name);
  async function unzipped(bytes, named) {
    try {
      return await self.vorxUnzip(bytes);
    } catch (err) {
      throw new Error(named + ' ' + err.message);
    }
  }
  async function fetchZip(address) {
    let response;
    try {
      response = await fetch(address, { cache: 'no-cache' });
    } catch (err) {
      throw Object.assign(new Error('not found: ' + address), { notFound: true, reached: false, address });
    }
    keepOffline(response);
    if (!response.ok) throw Object.assign(new Error('not found: ' + address), { notFound: true, reached: true, address });
    const name = decodeURIComponent(new URL(address).pathname.replace(/.*\//, ''));
    const files = await unzipped(new Uint8Array(await response.arrayBuffer()), name);
    return { key: address, title: new URL(address).pathname, address, files };
  }

  async function fetchMagazine(base) {
    if (isZip(new URL(base).pathname)) return fetchZip(base);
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
      throw Object.assign(new Error('not found: ' + base), { notFound: true, reached: answered > 0, address: base });
    }
    return { key: base, title: new URL(base).pathname, address: base, files };
  }

  async function readChosenFiles(list) {
    const zips = list.filter((f) => isZip(f.name));
    if (zips.length === 1 && !list.some((f) => f.name.toLowerCase() === 'vorx.avd')) {
      const zip = zips[0];
      return { key: 'chosen:' + zip.name, title: zip.name.replace(/\.zip$/i, ''),
               files: await unzipped(new Uint8Array(await zip.arrayBuffer()), zip.name) };
    }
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

  async function load(id, source, link) {
    let magazine;
    try {
      magazine = typeof source === 'string' ? await fetchMagazine(source) : await readChosenFiles(source);
    } catch (err) {
      post({ type: 'loaded', id, error: { message: err.message, notFound: !!err.notFound, reached: !!err.reached,
                                          address: err.address || '' } });
      return;
    }
    const kept = await storedConfig(magazine.key);
    if (kept) magazine.files.set('vorx.cfg', kept);
    if (link) linkAsked = link;  // opened at a link's screen: the host takes it with these files
    post({ type: 'loaded', id, magazine: { key: magazine.key, title: magazine.title, address: magazine.address || '',
                                           files: Array.from(magazine.files.keys()) } });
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
    state.frame = 0;
    state.waiting = false;
    if (soundPort) soundPort.postMessage('reset');
    running = true;
    post({ type: 'installed', key: m.key, title: m.title });
    const w = magazineWaiter;
    magazineWaiter = null;
    w();
  }

  function ended(code) {
    running = false;
    events.length = 0;
    if (current) watchConfig();
    state.waiting = false;
    owed = true;
    postStatus();
    post({ type: 'ended', exitCode: code, next: !!pending });
  }

  // --- What the page asks.
  port.onmessage = (e) => {
    const m = e.data;
    switch (m.type) {
    case 'input':
      if (!running) return;
      // `later`: queued for the frame after the host's next one (a click after the pointer's move).
      if (m.later) m.event.after = framesRun + 1;
      push(m.event);
      break;
    case 'area':
      drawing.area(m.width, m.height);
      break;
    case 'load':
      load(m.id, m.source, m.link);
      break;
    case 'pause':
      paused = m.on;
      break;
    case 'sound':
      soundPort = m.port;
      break;
    case 'picture': {
      const p = drawing.picture();
      const copy = p ? new Uint8ClampedArray(p.data) : null;
      post({ type: 'picture', id: m.id, width: p ? p.width : 0, height: p ? p.height : 0, data: copy },
           copy ? [copy.buffer] : []);
      break;
    }
    case 'file': {
      let bytes = null;
      try {
        bytes = Module.FS.readFile(m.path);
      } catch (err) {
        // not there
      }
      post({ type: 'file', id: m.id, bytes });
      break;
    }
    case 'folder': {
      let names = null;
      try {
        names = Module.FS.readdir(m.path);
      } catch (err) {
        // not there
      }
      post({ type: 'folder', id: m.id, names });
      break;
    }
    default:
      break;
    }
  };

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

  function showPicture(rows, w, h, first, end, palettes, firstRows) {
    drawing.show(rows, w, h, first, end, palettes, firstRows);
    if (w !== state.width || h !== state.height) {
      state.width = w;
      state.height = h;
      tell();
    }
  }

  self.Module = {
    vorxPage: {
      showPicture,
      showScaled: drawing.showScaled,
      scaledArea: drawing.scaledArea,
      scaledWaiting: drawing.scaledWaiting,
      sound,
      console(text) { post({ type: 'console', text }); },
      frame(frame, waiting) {
        state.frame = frame;
        state.waiting = waiting;
        framesRun += 1;
        watchConfig();
        tell();
      },
      ended,
      screen(text, link, place, about) {
        post({ type: 'screen', text, link, place, left: about.left, kind: about.kind, language: about.language });
      },
      paused() { return paused; },
      linkState(state, why) { post({ type: 'link', state, why }); },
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
    onAbort: (what) => post({ type: 'abort', what: String(what) }),
  };
};
