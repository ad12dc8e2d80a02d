// The page around the reader: the keys and the mouse, the sound, the bar, the messages, the
// console's text, the screen's text and its link, and window.vorx for tests and pages that embed
// the reader. The program, the machine and the web host (src/host/web/web_host.cpp) are reached
// only through the machine client (machine_client.js), which runs them in a worker where it can;
// what this page shows of them it mirrors from the client's events.
'use strict';
(function () {
  const canvas = document.getElementById('picture');
  const screen = document.getElementById('screen');
  const query = new URLSearchParams(location.search);
  const embedded = query.has('embed');
  // A page opened from disk may start no worker: it runs the machine itself, to say it must be served.
  const machine = window.vorxMachineClient({ canvas, webgl: query.get('webgl'), linkAsked: query.get('at'),
                                              worker: query.get('worker') !== '0' && location.protocol !== 'file:' });
  // Where the picture stands (picture.js): the machine draws it at the size laid out.
  const view = window.vorxPicture(canvas, screen, (w, h) => machine.area(w, h));
  const hint = document.getElementById('hint');
  const stateLine = document.getElementById('state');
  const consoleText = document.getElementById('console');
  consoleText.hidden = !query.has('debug');  // the console strip
  const again = document.getElementById('again');
  const folder = document.getElementById('folder');

  const status = { frame: 0, waiting: false, ended: false, exitCode: null, soundPeak: 0, link: null, presented: 0,
                   presentedAt: 0 };
  let running = false;       // a magazine is being read
  let current = null;        // the magazine read now: { source, key, title, address }
  let loading = null;        // the magazine asked for last, until the machine starts on it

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

  async function savePicture() {
    const p = await machine.picture();  // the picture at its own size, not as scaled on the page
    if (!p) return;
    const native = document.createElement('canvas');
    native.width = p.width;
    native.height = p.height;
    native.getContext('2d').putImageData(p, 0, 0);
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

  // --- Input: to the machine, for the host's next frame (it wakes the host when it waits).
  function push(e) { if (running) machine.send(e); }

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
  // only when the finger lifts. Once it may play, the machine sends the samples to the worklet
  // straight through a channel of their own.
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
        connectSound();
      };
      audio.addEventListener('statechange', allowed);
      audio.audioWorklet.addModule('sound.js').then(() => {
        soundNode = new AudioWorkletNode(audio, 'vorx-sound', { numberOfInputs: 0, outputChannelCount: [2] });
        soundNode.port.onmessage = (e) => { status.soundPeak = Math.max(status.soundPeak, e.data.peak); };
        soundNode.connect(audio.destination);
        if (volume) volume.attach(soundNode);
        connectSound();
      }, (err) => noSound(String(err)));
      allowed();
    }
    if (!soundAllowed && audio.state === 'suspended') audio.resume().catch(() => {});
  }
  soundButton.addEventListener('click', (e) => { e.currentTarget.blur(); startSound(); });
  for (const gesture of ['pointerup', 'touchend', 'keydown']) document.addEventListener(gesture, startSound, true);

  let soundConnected = false;
  function connectSound() {
    if (soundConnected || !soundNode || !soundAllowed) return;
    soundConnected = true;
    const channel = new MessageChannel();
    soundNode.port.postMessage({ port: channel.port1 }, [channel.port1]);
    machine.soundPort(channel.port2);
  }
  // While the machine makes only silence (no music, no beep) for a second the audio output is
  // suspended, so that a quiet page costs the audio thread nothing; the first sound resumes it.
  machine.on('audio', ({ on }) => {
    if (!audio || !soundAllowed || document.visibilityState === 'hidden') return;
    if (on && audio.state === 'suspended') audio.resume();
    else if (!on && audio.state === 'running') audio.suspend();
  });

  // --- Offline: the service worker (sw.js) keeps the page, its scripts and the wasm; the
  // machine's side keeps each magazine's files as it fetches them. Registered once the program
  // runs, so that the worker's look at the page's files does not hold up the page's own.
  let workerAsked = false;
  function registerWorker() {
    if (workerAsked) return;
    workerAsked = true;
    if ('serviceWorker' in navigator && window.isSecureContext) navigator.serviceWorker.register('sw.js').catch(() => {});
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

  // A folder of this site (its address as given, relative to the page), or files chosen or dropped.
  async function load(source, link) {
    stateLine.textContent = 'Loading…';
    say('');
    let asked = source;
    if (typeof source === 'string') {
      const folderOrZip = source.endsWith('/') || /\.zip$/i.test(source) ? source : source + '/';
      const base = new URL(folderOrZip, location.href);
      if (base.origin !== location.origin) {
        const err = new Error('a magazine is read from this site only: ' + base.href);
        stateLine.textContent = 'Cannot read the magazine: ' + err.message;
        throw err;
      }
      asked = base.href;
    }
    let magazine;
    try {
      magazine = await machine.load(asked, link);
    } catch (err) {
      if (err.notFound) {
        // A page opened from disk may fetch nothing: it must be served.
        const served = 'This page must be served, not opened as a file: run python3 -m http.server in the ' +
                       "site's folder and open http://localhost:8000/";
        const why = err.reached ? 'Not found: ' + err.address + ' (neither vorx.AVD nor vorx.cfg is there).'
                  : location.protocol === 'file:' ? served
                  : 'Cannot reach ' + err.address + ': no network, and this magazine is not kept for reading offline.';
        stateLine.textContent = 'Not found';
        say(why);
        err.message = why;
      } else {
        stateLine.textContent = 'Cannot read the magazine';
        say('Cannot read the magazine: ' + err.message);
      }
      registerWorker();
      throw err;
    }
    magazine.files = new Set(magazine.files);
    magazine.source = source;
    say(missingFiles(magazine));
    loading = magazine;
  }

  // The machine has the files and starts on them.
  machine.on('installed', ({ key, title }) => {
    current = loading && loading.key === key ? loading : { key, title, source: null };
    loading = null;
    consoleText.textContent = '';
    consoleWrites += 1;
    again.hidden = true;
    status.frame = 0;
    status.waiting = false;
    status.ended = false;
    status.exitCode = null;
    status.soundPeak = 0;
    status.link = null;
    showScreen('', '');
    running = true;
    stateLine.textContent = title;
    if (touch) touch.update();
  });

  machine.on('ended', ({ exitCode, next }) => {
    running = false;
    heldButtons.clear();
    status.ended = true;
    status.exitCode = exitCode;
    status.waiting = false;
    if (touch) touch.update();
    if (next) return;  // another magazine follows at once
    stateLine.textContent = 'The reader has ended (exit code ' + exitCode + ').';
    again.hidden = false;
  });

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
  // This page's address opening a link's screen ("?at=VALUE"): ?magazine= unless it is the
  // sample, ?embed when embedded.
  function addressOf(link) {
    if (!link) return '';
    const query = new URLSearchParams();
    if (current && typeof current.source === 'string' && current.source !== 'sample/') query.set('magazine', current.source);
    const parts = query.toString() ? [query.toString()] : [];
    if (embedded) parts.push('embed');
    parts.push('at=' + link.replace(/^\?at=/, ''));
    return new URL(location.pathname + '?' + parts.join('&'), location.href).href;
  }
  function linkAddress() { return addressOf(screenLink); }
  machine.on('screen', ({ text, link }) => showScreen(text, link));
  machine.on('link', ({ state, why }) => {
    status.link = state;
    if (state === 'missed') say('This link leads nowhere in this magazine (' + why + '): it opens at its start.');
  });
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

  // --- What the machine tells.
  machine.on('console', (text) => {
    consoleText.textContent += text.replace(/\r\n?/g, '\n');
    consoleWrites += 1;
  });
  machine.on('status', (s) => {
    if (!running) return;
    status.frame = s.frame;
    status.waiting = s.waiting;
    status.presented = s.presented;
    status.presentedAt = s.presentedAt;
    registerWorker();
    if (touch) touch.update();
  });
  machine.on('abort', ({ what }) => { stateLine.textContent = 'The reader stopped: ' + what; });

  // The machine client itself, for tests: where the machine runs, its files.
  window.vorxMachine = machine;

  // --- For tests and pages that embed the reader.
  window.vorx = {
    // A Promise of the picture shown now, at its native size (640x350, 320x200 or 720x400): an
    // ImageData, null before the first.
    picture() { return machine.picture(); },
    // { frame, waiting, ended, exitCode, soundPeak, link, presented, presentedAt }: soundPeak is
    // the largest sample magnitude (of 32768) played so far, presented the pictures put on the
    // canvas and presentedAt this page's performance.now() when the last was.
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
    later(e) { if (running) machine.later(e); },
    pointer,
    startSound,
    // The console's text read only when the controls look at it (its writes counted changed).
    state: () => ({
      running, width: machine.state.width, writes: consoleWrites, get console() { return consoleText.textContent; },
      // On the contents (as the screen last at rest showed them): Esc there ends the reader.
      get contents() { const p = place ? place.last() : null; return !!(p && p.contents); },
    }),
  }) : null;

  // --- The reader's place (place.js), the address that follows the screen (history.js), the
  // bookmarks (bookmarks.js), the sound's level (volume.js), the page in another site's
  // (embed.js). While the page is hidden the machine and its sound stand still.
  const reading = {
    machine,
    screen,
    bar: document.getElementById('bar'),
    asked: query.has('at'),
    current: () => current,
    open: (source, link) => load(source, link).catch(() => {}),
    say,
    address: addressOf,
    place: () => (place ? place.last() : null),
    rightClick() {
      if (!running) return;
      machine.send({ kind: 4, values: [1, 1] });
      machine.later({ kind: 4, values: [1, 0] });
    },
    toggleFullScreen,
    startSound,
  };
  const place = window.vorxPlace ? window.vorxPlace(reading) : null;
  if (window.vorxHistory) window.vorxHistory(reading);
  if (window.vorxBookmarks) window.vorxBookmarks(reading);
  const volume = window.vorxVolume ? window.vorxVolume(reading) : null;
  if (window.vorxEmbed) window.vorxEmbed(reading);
  let soundWasOn = false;
  document.addEventListener('visibilitychange', () => {
    const hidden = document.visibilityState === 'hidden';
    machine.pause(hidden);
    if (!audio || !soundAllowed) return;
    if (hidden) {
      soundWasOn = audio.state === 'running';
      audio.suspend().catch(() => {});
    } else if (soundWasOn) {
      audio.resume().catch(() => {});
    }
  });

  const asked = query.get('magazine');
  load(asked || 'sample/').catch(() => {});
})();
