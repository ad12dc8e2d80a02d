// Reduced motion: with the browser's prefers-reduced-motion, ?motion=reduce or the bar's toggle
// (kept), the web host shows the picture only when the program waits for input: the slides and
// fades run in the machine as ever, its time and its music unchanged, but a turn is one change
// of the picture, and every screen at rest is the same as without it.
//
//   const motion = window.vorxMotion({ button, send });   // send(event): to the machine
//   motion.reduced()
'use strict';
window.vorxMotion = function (parts) {
  const { button, send } = parts;
  const key = 'vorx.motion';
  const stored = () => { try { return localStorage.getItem(key); } catch (err) { return null; } };
  const store = (v) => { try { localStorage.setItem(key, v); } catch (err) { /* private mode */ } };
  const asked = new URLSearchParams(location.search).get('motion');
  const media = window.matchMedia ? window.matchMedia('(prefers-reduced-motion: reduce)') : null;
  let reduced = asked === 'reduce' || (asked !== 'full' && (stored() === 'reduce' || (stored() !== 'full' && !!(media && media.matches))));
  function tell() {
    button.setAttribute('aria-pressed', reduced ? 'true' : 'false');
    send({ kind: 7, values: [reduced ? 1 : 0] });
  }
  button.addEventListener('click', (e) => {
    if (e.detail) button.blur();  // a pointer's click: the keys are the magazine's again
    reduced = !reduced;
    store(reduced ? 'reduce' : 'full');
    tell();
  });
  if (media && media.addEventListener) {
    media.addEventListener('change', () => {
      if (asked || stored()) return;  // the reader's own choice stands
      reduced = media.matches;
      tell();
    });
  }
  tell();
  return { reduced: () => reduced, tell };
};
