// A small PNG decoder for the pictures the headless host writes (8-bit grey, RGB, RGBA, and
// palette pictures of 1 to 8 bits, not interlaced): the picture as RGB bytes, row after row.
'use strict';
const zlib = require('zlib');

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

function decodePng(buffer) {
  if (buffer.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
  let offset = 8;
  let width = 0, height = 0, depth = 0, colour = 0, interlace = 0;
  let palette = null;
  const data = [];
  while (offset < buffer.length) {
    const length = buffer.readUInt32BE(offset);
    const type = buffer.toString('latin1', offset + 4, offset + 8);
    const body = buffer.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      depth = body[8];
      colour = body[9];
      interlace = body[12];
    } else if (type === 'PLTE') {
      palette = body;
    } else if (type === 'IDAT') {
      data.push(body);
    } else if (type === 'IEND') {
      break;
    }
    offset += 12 + length;
  }
  if (interlace) throw new Error('interlaced PNGs are not read');
  const channels = { 0: 1, 2: 3, 3: 1, 6: 4 }[colour];
  if (!channels || (colour !== 3 && colour !== 0 && depth !== 8)) throw new Error(`PNG colour type ${colour} depth ${depth}`);
  const raw = zlib.inflateSync(Buffer.concat(data));
  const bitsPerPixel = channels * depth;
  const stride = Math.ceil(width * bitsPerPixel / 8);
  const step = Math.max(1, bitsPerPixel >> 3);
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = rows.subarray(y * stride, (y + 1) * stride);
    const up = y > 0 ? rows.subarray((y - 1) * stride, y * stride) : null;
    for (let i = 0; i < stride; ++i) {
      const a = i >= step ? out[i - step] : 0;
      const b = up ? up[i] : 0;
      const c = up && i >= step ? up[i - step] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) v += paeth(a, b, c);
      out[i] = v & 255;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; ++y) {
    const row = rows.subarray(y * stride, (y + 1) * stride);
    for (let x = 0; x < width; ++x) {
      const o = (y * width + x) * 3;
      if (colour === 3 || colour === 0) {
        const bit = x * depth;
        const v = (row[bit >> 3] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
        if (colour === 3) {
          rgb[o] = palette[v * 3];
          rgb[o + 1] = palette[v * 3 + 1];
          rgb[o + 2] = palette[v * 3 + 2];
        } else {
          const g = depth === 8 ? v : Math.round(v * 255 / ((1 << depth) - 1));
          rgb[o] = rgb[o + 1] = rgb[o + 2] = g;
        }
      } else {
        rgb[o] = row[x * channels];
        rgb[o + 1] = row[x * channels + 1];
        rgb[o + 2] = row[x * channels + 2];
      }
    }
  }
  return { width, height, rgb };
}

module.exports = { decodePng };
