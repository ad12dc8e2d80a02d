// The reader on a touch screen: gestures on the picture and buttons for the keys the program asks
// for, as input the page (reader.js) queues for the web host. A tap is a left click where it
// lands (the pointer moves there, the button goes down a frame later and up again); a finger held
// still holds the button down and drags the pointer; a swipe left or right is one press of the
// right or left arrow key; a tap of two fingers is the right button. Under the picture: the
// answers of the setup question being asked, with a line saying in English what it asks, then
// Esc, Enter, the arrows and Back (the right button). Each button's accessible name is its key's
// name. Esc on the contents ends the reader, which a stray tap should not do with nothing to
// undo: there the button asks first ("End reading?", Yes or No); the keyboard's Esc stays the
// program's. reader.js calls window.vorxTouch with what the controls need of it.
'use strict';
window.vorxTouch = function (page) {
  const canvas = page.canvas;
  const keys = document.getElementById('keys');
  const choices = document.getElementById('choices');
  const asked = document.getElementById('asked');
  const screen = document.getElementById('screen');

  // --- Gestures on the picture (touch only: a mouse or a pen is the page's mouse).
  const slop = 12;        // CSS pixels a tapping finger may wander
  const holdMs = 350;     // a finger still this long holds the button
  const swipeMin = 40;    // CSS pixels across for a swipe
  const fingers = new Map();  // pointerId -> { x0, y0, x, y }
  let gesture = null;         // { kind: 'pending' | 'held' | 'swipe' | 'two', id, timer, moved }

  const leftDown = { kind: 4, values: [0, 1] };
  const leftUp = { kind: 4, values: [0, 0] };
  function rightClick() {
    page.push({ kind: 4, values: [1, 1] });
    page.push({ kind: 4, values: [1, 0] });
  }
  function keyPress(code) {
    page.push({ kind: 1, code });
    page.push({ kind: 2, code });
  }
  const at = (f) => ({ clientX: f.x, clientY: f.y });

  function hold() {
    if (!gesture || gesture.kind !== 'pending') return;
    gesture.kind = 'held';
    const f = fingers.get(gesture.id);
    page.pointer(at(f));
    page.later(Object.assign({}, leftDown));
  }

  canvas.addEventListener('pointerdown', (e) => {
    if (e.pointerType !== 'touch') return;
    e.preventDefault();  // no mouse events made up from the touch
    document.body.classList.add('touched');
    page.startSound();
    fingers.set(e.pointerId, { x0: e.clientX, y0: e.clientY, x: e.clientX, y: e.clientY });
    if (fingers.size === 1) {
      gesture = { kind: 'pending', id: e.pointerId, timer: setTimeout(hold, holdMs), moved: false };
    } else if (gesture && (gesture.kind === 'pending' || gesture.kind === 'two')) {
      clearTimeout(gesture.timer);
      gesture = { kind: 'two', moved: gesture.kind === 'two' && gesture.moved };
    }
  });

  canvas.addEventListener('pointermove', (e) => {
    const f = fingers.get(e.pointerId);
    if (!f) return;
    f.x = e.clientX;
    f.y = e.clientY;
    const far = Math.hypot(f.x - f.x0, f.y - f.y0) > slop;
    if (!gesture) return;
    if (gesture.kind === 'pending' && far) {
      clearTimeout(gesture.timer);
      gesture.kind = 'swipe';
    } else if (gesture.kind === 'held' && e.pointerId === gesture.id) {
      page.pointer(e);
    } else if (gesture.kind === 'two' && far) {
      gesture.moved = true;
    }
  });

  function lift(e, cancelled) {
    const f = fingers.get(e.pointerId);
    if (!f) return;
    fingers.delete(e.pointerId);
    f.x = e.clientX;
    f.y = e.clientY;
    if (!gesture) return;
    const g = gesture;
    if (g.kind === 'two') {
      if (fingers.size) return;
      gesture = null;
      if (!g.moved && !cancelled) rightClick();
      return;
    }
    if (e.pointerId !== g.id) return;
    gesture = null;
    clearTimeout(g.timer);
    if (g.kind === 'pending' && !cancelled) {
      // A tap: the pointer moves to it, and the click comes in the frame after.
      page.pointer(at(f));
      page.later(Object.assign({}, leftDown));
      page.later(Object.assign({}, leftUp));
    } else if (g.kind === 'held') {
      if (!cancelled) page.pointer(at(f));
      page.push(Object.assign({}, leftUp));
    } else if (g.kind === 'swipe' && !cancelled) {
      const dx = f.x - f.x0;
      const dy = f.y - f.y0;
      if (Math.abs(dx) >= swipeMin && Math.abs(dx) > 1.5 * Math.abs(dy)) keyPress(dx < 0 ? 'ArrowRight' : 'ArrowLeft');
    }
  }
  canvas.addEventListener('pointerup', (e) => lift(e, false));
  canvas.addEventListener('pointercancel', (e) => lift(e, true));
  canvas.addEventListener('touchstart', (e) => e.preventDefault(), { passive: false });

  // --- Buttons: a key (KeyboardEvent.code) or the right mouse button ('back'), held while the
  // finger or the mouse button is; a click from the keyboard or a screen reader is one press.
  function button(name, code, label) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = label || name;
    if (label) b.setAttribute('aria-label', name);
    b.dataset.code = code;
    let held = null;
    const down = () => (code === 'back' ? { kind: 4, values: [1, 1] } : { kind: 1, code });
    const up = () => (code === 'back' ? { kind: 4, values: [1, 0] } : { kind: 2, code });
    const asksFirst = () => code === 'Escape' && page.state().contents;
    b.addEventListener('pointerdown', (e) => {
      if (e.button !== 0) return;
      e.preventDefault();  // the focus stays where it was
      page.startSound();
      if (held === null && asksFirst()) {
        askEnd();
        return;
      }
      if (held !== null) return;
      held = e.pointerId;
      b.setPointerCapture(e.pointerId);
      b.classList.add('down');
      page.push(down());
    });
    const release = (e) => {
      if (held !== e.pointerId) return;
      held = null;
      b.classList.remove('down');
      page.push(up());
    };
    b.addEventListener('pointerup', release);
    b.addEventListener('pointercancel', release);
    b.addEventListener('lostpointercapture', release);
    b.addEventListener('click', (e) => {
      if (e.detail !== 0) return;  // made by a pointer: pressed and released already
      page.startSound();
      if (asksFirst()) {
        askEnd();
        return;
      }
      page.push(down());
      page.push(up());
    });
    return b;
  }

  const fixed = [['Esc', 'Escape'], ['Enter', 'Enter'], ['Left', 'ArrowLeft', '\u2190'], ['Up', 'ArrowUp', '\u2191'],
                 ['Down', 'ArrowDown', '\u2193'], ['Right', 'ArrowRight', '\u2192'], ['Back', 'back']];
  const row = document.createElement('div');
  row.className = 'row';
  for (const [name, code, label] of fixed) row.appendChild(button(name, code, label));
  keys.appendChild(row);

  // "End reading?": Yes sends Esc, No leaves the contents as they are.
  const ending = document.createElement('div');
  ending.className = 'row';
  ending.id = 'ending';
  ending.hidden = true;
  ending.setAttribute('role', 'group');
  ending.setAttribute('aria-label', 'End reading?');
  const endQuestion = document.createElement('span');
  endQuestion.textContent = 'End reading?';
  const answer = (name, then) => {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = name;
    b.addEventListener('click', () => {
      ending.hidden = true;
      row.hidden = false;
      then();
    });
    return b;
  };
  ending.append(endQuestion, answer('Yes', () => keyPress('Escape')), answer('No', () => {}));
  keys.appendChild(ending);
  function askEnd() {
    ending.hidden = false;
    row.hidden = true;
    ending.querySelector('button').focus();
  }
  // Enter and Space on a focused button activate it; they do not go to the program.
  keys.addEventListener('keydown', (e) => {
    if (e.target instanceof HTMLButtonElement && (e.code === 'Enter' || e.code === 'Space')) e.stopPropagation();
  });
  keys.addEventListener('keyup', (e) => {
    if (e.target instanceof HTMLButtonElement && (e.code === 'Enter' || e.code === 'Space')) e.stopPropagation();
  });

  // --- The setup's questions, known by the lines the program prints for them on the text screen:
  // the keys each accepts and what it asks, in English.
  const questions = [
    { mark: 'Chcesz namieszac w setupie czy nie (t/n)?', keys: 'tn',
      say: 'The reader asks whether you want to change its setup: t = yes, n = no.' },
    { mark: 'Muzyka:', keys: '0123456',
      say: 'The music device: 0 = none, 1 or 2 = Covox on LPT1 or LPT2, 3 = Sound Blaster, 4 = PC speaker, ' +
           '5 = Sound Blaster stereo, 6 = Gravis UltraSound.' },
    { mark: 'Wybierz numer portu', keys: '0123456789ab',
      say: "The sound card's port: 0 = 200h, 1 = 210h, 2 = 220h \u2026 9 = 290h, a = 2A0h, b = 2B0h." },
    { mark: 'Wybierz numer przerwania', keys: '123456789abcdef',
      say: "The sound card's interrupt (IRQ): 1 to 9, a = 10 \u2026 f = 15." },
    { mark: 'Wybierz numer DMA', keys: '013567', say: "The sound card's DMA channel: 0, 1, 3, 5, 6 or 7." },
    { mark: 'Wybierz czestotliwosc:', keys: '01234',
      say: 'The sampling rate: 0 = 4000 Hz, 1 = 8000, 2 = 12000, 3 = 16000, 4 = 22000 Hz.' },
    { mark: 'Wybierz kolor ekranu:', keys: '0123456789',
      say: 'The screen colours: 0 = red (the usual), 1 = brown, 2 = green, 3 = navy, 4 = light green, ' +
           '5 = violet-blue, 6 = grey (for mono monitors), 7 = green-yellow, 8 = purple, 9 = pale green.' },
  ];
  const codeOf = (k) => (k >= '0' && k <= '9' ? 'Digit' + k : 'Key' + k.toUpperCase());

  // The question standing now: the last one printed, while the program runs on the text screen.
  function standing(s) {
    if (!s.running || s.width !== 720) return null;
    let found = null;
    let where = -1;
    for (const q of questions) {
      const i = s.console.lastIndexOf(q.mark);
      if (i > where) {
        where = i;
        found = q;
      }
    }
    return found;
  }

  let shown = null;
  let writes = -1;
  let running = null;
  let width = -1;
  function update() {
    const s = page.state();
    if (s.writes === writes && s.running === running && s.width === width) return;
    writes = s.writes;
    running = s.running;
    width = s.width;
    const q = standing(s);
    if (q === shown) return;
    shown = q;
    const before = screen.clientHeight;
    choices.replaceChildren(...(q ? Array.from(q.keys, (k) => button(k, codeOf(k))) : []));
    choices.hidden = !q;
    asked.textContent = q ? q.say : '';
    asked.hidden = !q;
    // The picture's area changes with the rows of buttons: its layout runs again.
    if (screen.clientHeight !== before) window.dispatchEvent(new Event('resize'));
  }
  update();
  return { update };
};
