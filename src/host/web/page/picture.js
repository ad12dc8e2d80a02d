// Where the picture stands on the page: the canvas laid out at the largest 4:3 area of its place
// in device pixels (host/shared/picture_layout.h), centred, at whole CSS pixels, following the page
// when it is resized, zoomed or moved to another screen. The picture itself is drawn where the
// machine runs (drawing.js); `sized(width, height)` tells it the canvas's new size in device
// pixels.
'use strict';
window.vorxPicture = function (canvas, place, sized) {
  let areaWidth = 0, areaHeight = 0;

  // --- Where the picture stands: the largest 4:3 area of the place of whole steps across, in
  // whole device pixels (as host::picture_area), centred.
  let placeWidth = 0, placeHeight = 0;  // device pixels
  const gcd = (a, b) => (b ? gcd(b, a % b) : a);
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    // The observer's exact size where it agrees with devicePixelRatio (an emulated ratio, as in
    // a browser's device mode, leaves it at the real screen's).
    const box = place.getBoundingClientRect();
    const cssWidth = box.width * ratio, cssHeight = box.height * ratio;
    const exact = Math.abs(placeWidth - cssWidth) <= 2 && Math.abs(placeHeight - cssHeight) <= 2;
    const w = exact ? placeWidth : Math.floor(cssWidth + 0.01);
    const h = exact ? placeHeight : Math.floor(cssHeight + 0.01);
    let aw, ah;
    if (w * 3 <= h * 4) {
      aw = w;
      ah = Math.floor(w * 3 / 4);
    } else {
      ah = h;
      aw = Math.floor(h * 4 / 3);
    }
    // A width of whole steps of 80 device pixels (as host::picture_area): a byte of the 640-pixel
    // screen is then whole output pixels, and a view that pans moves what was drawn of it.
    const step = Number.isInteger(ratio) ? 80 * ratio / gcd(80, ratio) : 80;
    if (aw >= step) {
      aw -= aw % step;
      ah = aw / 4 * 3;
    }
    // At a whole devicePixelRatio the area is whole CSS pixels too: browsers size and place a
    // canvas at whole CSS pixels, and half of one would stretch it over one device pixel more.
    if (Number.isInteger(ratio)) {
      aw -= aw % ratio;
      ah -= ah % ratio;
    }
    aw = Math.max(aw, 1);
    ah = Math.max(ah, 1);
    // Centred at whole CSS pixels, which is where browsers put a canvas (a half would move it).
    canvas.style.position = 'absolute';
    canvas.style.left = Math.floor((w - aw) / 2 / ratio) + 'px';
    canvas.style.top = Math.floor((h - ah) / 2 / ratio) + 'px';
    canvas.style.width = (aw / ratio) + 'px';
    canvas.style.height = (ah / ratio) + 'px';
    if (aw !== areaWidth || ah !== areaHeight) {
      areaWidth = aw;
      areaHeight = ah;
      sized(aw, ah);
    }
  }
  // The place's size in device pixels where the browser tells it exactly (a ResizeObserver's
  // device-pixel box), else from CSS pixels.
  if (window.ResizeObserver) {
    const observer = new ResizeObserver((entries) => {
      const e = entries[entries.length - 1];
      const box = e.devicePixelContentBoxSize && e.devicePixelContentBoxSize[0];
      placeWidth = box ? box.inlineSize : 0;
      placeHeight = box ? box.blockSize : 0;
      layout();
    });
    try {
      observer.observe(place, { box: 'device-pixel-content-box' });
    } catch (err) {
      observer.observe(place);
    }
  }
  // Also at every resize, and when devicePixelRatio changes (a page zoomed, a window moved to
  // another screen), where the observer may not see it.
  window.addEventListener('resize', layout);
  (function watchRatio() {
    if (!window.matchMedia) return;
    matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)')
      .addEventListener('change', () => { layout(); watchRatio(); }, { once: true });
  })();

  layout();
  return {
    layout,
    // The canvas's size in device pixels, as last laid out.
    area: () => [areaWidth, areaHeight],
  };
};
