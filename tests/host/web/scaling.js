// How the page should show a picture (as host/shared/picture_layout.h says for both hosts): the
// largest 4:3 area of a place whose width is a multiple of 80, and each output pixel of an axis as the source pixels it shows,
// with their weights; then the whole picture scaled so, as RGB, to compare the canvas against.
'use strict';

function pictureArea(w, h) {
  let aw = w * 3 <= h * 4 ? w : Math.floor(h * 4 / 3);
  let ah = w * 3 <= h * 4 ? Math.floor(w * 3 / 4) : h;
  if (aw >= 80) {  // a width of whole steps of 80
    aw -= aw % 80;
    ah = aw / 4 * 3;
  }
  return { x: Math.floor((w - aw) / 2), y: Math.floor((h - ah) / 2), w: aw, h: ah };
}

// For each output pixel, [[source pixel, weight], ...], the weights adding up to 1: scaled up by
// the smallest whole factor k that makes the axis at least as large, with nearest neighbour, and
// sampled linearly at each output pixel's centre; scaled down, the average of what it covers.
function axisScale(source, output) {
  const out = [];
  if (output >= source) {
    const k = Math.ceil(output / source), up = k * source;
    for (let o = 0; o < output; ++o) {
      const u = (o + 0.5) * up / output - 0.5;
      const i = Math.floor(u), f = u - i;
      const from = Math.floor(i / k), to = Math.floor(Math.min(i + 1, up - 1) / k);
      out.push(from === to || f === 0 ? [[from, 1]] : [[from, 1 - f], [to, f]]);
    }
  } else {
    for (let o = 0; o < output; ++o) {
      const begin = o * source / output, end = (o + 1) * source / output;
      const taps = [];
      for (let j = Math.floor(begin); j < end; ++j) {
        const w = (Math.min(end, j + 1) - Math.max(begin, j)) / (end - begin);
        if (w > 0) taps.push([j, w]);
      }
      out.push(taps);
    }
  }
  return out;
}

// `picture` ({width, height, data: RGBA}) scaled to w x h: RGB values (not rounded).
function scaled(picture, w, h) {
  const ax = axisScale(picture.width, w), ay = axisScale(picture.height, h);
  const across = new Float64Array(w * picture.height * 3);  // each source row scaled across
  for (let y = 0; y < picture.height; ++y) {
    for (let x = 0; x < w; ++x) {
      const o = (y * w + x) * 3;
      for (const [sx, wx] of ax[x]) {
        const i = (y * picture.width + sx) * 4;
        across[o] += picture.data[i] * wx;
        across[o + 1] += picture.data[i + 1] * wx;
        across[o + 2] += picture.data[i + 2] * wx;
      }
    }
  }
  const rgb = new Float64Array(w * h * 3);
  for (let y = 0; y < h; ++y) {
    for (const [sy, wy] of ay[y]) {
      const from = sy * w * 3, to = y * w * 3;
      for (let i = 0; i < w * 3; ++i) rgb[to + i] += across[from + i] * wy;
    }
  }
  return rgb;
}

module.exports = { pictureArea, axisScale, scaled };
