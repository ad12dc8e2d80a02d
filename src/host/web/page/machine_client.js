// The machine as the page's modules see it: the one way the bar, the controls and anything else
// of the page's DOM reach the program and the machine, wherever those run. In a Web Worker
// (machine_worker.js) drawing on the canvas handed over as an OffscreenCanvas, where the browser
// has both; else on the page's own thread, drawing on the canvas itself (`?worker=0` asks for
// that). Either way the machine's side is machine.js, and the same messages pass.
//
//   const machine = vorxMachineClient({ canvas, webgl, linkAsked, worker });
//     canvas      the page's <canvas>; its drawing is the machine's from here on
//     webgl       '1' or '0' to choose how the picture is drawn (?webgl=), else null
//     linkAsked   a link's value to open the first magazine at (?at=), else null
//     worker      false to keep the machine on the page's thread
//
//   machine.kind                 'worker' or 'page': where the machine runs
//   machine.drawing()            'webgl2' or 'host' (null until the machine has said)
//   machine.send(event)          input for the web host's next frame (its kinds: web_host.cpp's
//                                EventKind): { kind, code } keys, { kind, values } the pointer
//                                and its buttons, { kind: 6 } focus lost
//   machine.later(event)         the same, for the frame after the host's next one
//   machine.area(width, height)  the canvas's size in device pixels as the page laid it out
//   machine.pause(on)            the page is hidden (on) or shown again: the machine stands still
//                                while hidden, its virtual time with it
//   machine.load(source, link)   a magazine: an absolute address of a folder of this site (or of
//                                a zip of its files), or a list of File objects (a zip among them
//                                read as one); opened at the link's screen when a link's value
//                                (or "?at=...") is given; resolves with { key, title, address,
//                                files } (the names found) once its files are read, rejects
//                                with an Error carrying notFound, reached and address
//   machine.picture()            a Promise of the picture at its native size (an ImageData), or
//                                of null before there is one
//   machine.soundPort(port)      a MessagePort to the audio worklet: the samples go there
//   machine.readFile(path)       a Promise of a file of the machine's file system (Uint8Array,
//                                or null), and machine.readdir(path) of a folder's names (or
//                                null): for tests
//   machine.state                the last status, kept up to date: { frame, waiting, presented,
//                                presentedAt (this page's performance.now()), width, height }
//   machine.on(name, handler)    the machine's events, each handler called with one argument:
//     'status'     machine.state, at each of the host's wake-ups that changed it
//     'console'    text the program wrote to its console
//     'screen'     { text, link, place } of the screen come to rest; place, on a screen of the
//                  magazine: { link, contents, title, page, words } (null elsewhere)
//     'link'       { state, why } of the replay of ?at= ('replaying', 'reached', 'missed')
//     'installed'  { key, title } a magazine's files are in place and the program starts on it
//     'ended'      { exitCode, next } the program ended (next: another magazine follows at once)
//     'audio'      { on } sound to be played, or only silence for a while
//     'abort'      { what } the WebAssembly stopped
'use strict';
window.vorxMachineClient = function (options) {
  const canvas = options.canvas;
  const handlers = new Map();
  const emit = (name, value) => { for (const h of handlers.get(name) || []) h(value); };
  const state = { frame: 0, waiting: false, presented: 0, presentedAt: 0, width: 0, height: 0 };
  let drawing = null;
  let port;
  let kind;
  const startOptions = { webgl: options.webgl, linkAsked: options.linkAsked };
  const canWork = options.worker !== false && typeof Worker === 'function' && window.OffscreenCanvas &&
                  typeof canvas.transferControlToOffscreen === 'function';
  if (canWork) {
    kind = 'worker';
    port = new Worker('machine_worker.js');
    const offscreen = canvas.transferControlToOffscreen();
    port.postMessage({ type: 'start', canvas: offscreen, options: startOptions }, [offscreen]);
  } else {
    // The same machine's side on this thread, over a channel of its own, and then the program.
    kind = 'page';
    const channel = new MessageChannel();
    port = channel.port1;  // what is posted before the machine's side listens waits in the channel
    const script = (src) => new Promise((resolve, reject) => {
      const s = document.createElement('script');
      s.src = src;
      s.onload = resolve;
      s.onerror = () => reject(new Error('cannot load ' + src));
      document.body.appendChild(s);
    });
    script('drawing.js').then(() => script('zip.js')).then(() => script('machine.js')).then(() => {
      window.vorxMachineSide(channel.port2, canvas, startOptions);
      return script('vorx.js');
    }).catch((err) => emit('abort', { what: err.message }));
  }

  // Answers awaited by request.
  let nextId = 1;
  const waiting = new Map();
  function ask(message, transfer) {
    const id = nextId++;
    return new Promise((resolve) => {
      waiting.set(id, resolve);
      port.postMessage(Object.assign({ id }, message), transfer || []);
    });
  }
  function answer(m) {
    const resolve = waiting.get(m.id);
    waiting.delete(m.id);
    if (resolve) resolve(m);
  }

  port.onmessage = (e) => {
    const m = e.data;
    switch (m.type) {
    case 'status':
      state.frame = m.frame;
      state.waiting = m.waiting;
      state.presented = m.presented;
      // The machine's clock counts from its own origin (a worker's is not the page's).
      state.presentedAt = m.presentedAt ? m.presentedAt - performance.timeOrigin : 0;
      state.width = m.width;
      state.height = m.height;
      emit('status', state);
      break;
    case 'drawing':
      drawing = m.kind;
      break;
    case 'console': emit('console', m.text); break;
    case 'screen':
      emit('screen', { text: m.text, link: m.link, place: m.place ? Object.assign({ link: m.link }, m.place) : null });
      break;
    case 'link': emit('link', { state: m.state, why: m.why }); break;
    case 'installed': emit('installed', { key: m.key, title: m.title }); break;
    case 'ended': emit('ended', { exitCode: m.exitCode, next: m.next }); break;
    case 'audio': emit('audio', { on: m.on }); break;
    case 'abort': emit('abort', { what: m.what }); break;
    case 'loaded': case 'picture': case 'file': case 'folder': answer(m); break;
    default: break;
    }
  };
  if (kind === 'worker') port.onerror = (e) => emit('abort', { what: e.message || 'the worker failed' });

  return {
    kind,
    state,
    drawing: () => drawing,
    on(name, handler) {
      if (!handlers.has(name)) handlers.set(name, []);
      handlers.get(name).push(handler);
    },
    send(event) { port.postMessage({ type: 'input', event }); },
    pause(on) { port.postMessage({ type: 'pause', on: !!on }); },
    later(event) { port.postMessage({ type: 'input', event, later: true }); },
    area(width, height) { port.postMessage({ type: 'area', width, height }); },
    async load(source, link) {
      const m = await ask({ type: 'load', source, link: link || null });
      if (m.error) throw Object.assign(new Error(m.error.message), m.error);
      return m.magazine;
    },
    async picture() {
      const m = await ask({ type: 'picture' });
      return m.data ? new ImageData(m.data, m.width, m.height) : null;
    },
    soundPort(p) { port.postMessage({ type: 'sound', port: p }, p ? [p] : []); },
    async readFile(path) { return (await ask({ type: 'file', path })).bytes; },
    async readdir(path) { return (await ask({ type: 'folder', path })).names; },
  };
};
