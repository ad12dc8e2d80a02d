// The sound's level: a mute button and a volume slider in the bar, the gain of the audio worklet
// (sound.js's "gain" parameter, so that its output is silent when muted), the choice kept in the
// browser's storage (place.js's store) and taken up again at the next visit.
//
// window.vorxVolume(reading): reading as for place.js, with bar (the page's bar). Returns
// { attach(node) } for the worklet's node once the page has made it, and level() { muted, level }.
'use strict';
window.vorxVolume = function (reading) {
  const key = 'sound';
  const mute = document.createElement('button');
  mute.id = 'mute';
  mute.type = 'button';
  mute.setAttribute('aria-pressed', 'false');
  const slider = document.createElement('input');
  slider.id = 'volume';
  slider.type = 'range';
  slider.min = '0';
  slider.max = '100';
  slider.value = '100';
  slider.setAttribute('aria-label', 'Volume');
  const before = reading.bar.querySelector('#sound');
  reading.bar.insertBefore(mute, before);
  reading.bar.insertBefore(slider, before);

  const chosen = { muted: false, level: 100 };
  let node = null;
  function apply() {
    mute.textContent = chosen.muted ? 'Unmute' : 'Mute';
    mute.setAttribute('aria-pressed', String(chosen.muted));
    slider.value = String(chosen.level);
    if (!node) return;
    const gain = node.parameters.get('gain');
    if (gain) gain.value = chosen.muted ? 0 : chosen.level / 100;
  }
  const loaded = window.vorxKept.get(key).then((kept) => {
    if (kept && typeof kept === 'object') {
      chosen.muted = !!kept.muted;
      if (Number.isFinite(kept.level)) chosen.level = Math.max(0, Math.min(100, Math.round(kept.level)));
    }
    apply();
  });
  apply();
  const save = () => window.vorxKept.put(key, { muted: chosen.muted, level: chosen.level });
  mute.addEventListener('click', async (e) => {
    e.currentTarget.blur();
    await loaded;
    chosen.muted = !chosen.muted;
    apply();
    save();
  });
  slider.addEventListener('input', () => {
    chosen.level = Number(slider.value);
    apply();
  });
  slider.addEventListener('change', () => { save(); slider.blur(); });
  return {
    attach(n) {
      node = n;
      apply();
    },
    level: () => loaded.then(() => Object.assign({}, chosen)),
  };
};
