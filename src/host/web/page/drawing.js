// The picture drawn on its canvas, where the machine runs (machine.js: in the page's worker on
// the OffscreenCanvas the page handed over, or on the page's own canvas where the page has no
// worker for it): the machine's colour indices and palettes as the web host gives them, only the
// rows that changed, drawn at the size the page laid the canvas out to (picture.js), sharp as in
// the window (host/shared/picture_layout.h): each axis scaled up with nearest neighbour by the
// smallest whole factor that makes the picture at least as large as the area, then down to the
// area with linear filtering; an area average where the area is smaller. With WebGL 2 on a
// graphics processor the colours are looked up and the picture scaled there, at most once a
// display frame. Without one (no WebGL, or WebGL drawn by the CPU, whose every frame the browser
// would read back) the web host scales the picture itself, only the rows that changed
// (host/shared/scaled_picture.h), and those are put on a 2D context (`webgl` '1' and '0' choose).
// picture() is the picture at its native size, unscaled. `wake` is called when the canvas
// changed size and the host should draw it again; `presented(put)` after each display frame that
// had a picture to draw (put: whether it did), and after each picture drawn at once.
'use strict';
self.vorxDrawing = function (canvas, webgl, wake, presented) {
  let width = 0, height = 0;
  let indices = null;            // width * height colour indices
  let palettes = null;           // 768 bytes (red, green, blue of index 0, 1, ...) a palette
  let firstRows = [0];           // the row each palette begins at
  let dirtyFirst = 0, dirtyEnd = 0, coloursDirty = false;  // not yet drawn
  let image = null;              // picture() as last made, until the picture changes
  let areaWidth = 0, areaHeight = 0;
  let scheduled = false;

  // A canvas of its own: in a worker there is no document to make one.
  function blankCanvas(w, h) {
    if (typeof OffscreenCanvas === 'function') return new OffscreenCanvas(w, h);
    const c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    return c;
  }
  // Once a display frame where the browser offers it here (a worker's requestAnimationFrame
  // comes with OffscreenCanvas in Chromium and Firefox), else at a display's usual rate.
  const nextFrame = typeof requestAnimationFrame === 'function' ? (f) => requestAnimationFrame(f)
                                                                : (f) => setTimeout(f, 16);

  // --- The canvas's size in device pixels, as the page laid it out.
  function area(aw, ah) {
    if (aw === areaWidth && ah === areaHeight) return;
    areaWidth = aw;
    areaHeight = ah;
    canvas.width = aw;   // clears the canvas: drawn again at once
    canvas.height = ah;
    if (gl && width && draw() && presented) presented(true);
    if (!gl && width) {
      // The host scales it anew at its next frame; till then (and for good once the program
      // has ended) the picture smoothed to the new size.
      provisional();
      if (wake) wake();
    }
  }

  // --- The rows first..end-1 of a new picture, with its palettes when they changed.
  function show(rows, w, h, first, end, newPalettes, newFirstRows) {
    if (w !== width || h !== height || !indices) {
      width = w;
      height = h;
      indices = new Uint8Array(w * h);
      dirtyFirst = 0;
      dirtyEnd = h;
      coloursDirty = true;
      if (gl) sizeTextures();
    }
    if (end > first) {
      indices.set(rows, first * w);
      dirtyFirst = dirtyEnd > dirtyFirst ? Math.min(dirtyFirst, first) : first;
      dirtyEnd = Math.max(dirtyEnd, end);
    }
    if (newPalettes) {
      palettes = new Uint8Array(newPalettes);
      firstRows = Array.from(newFirstRows);
      coloursDirty = true;
    }
    image = null;
    if (gl) schedule();
  }

  // The picture at its native size, as RGBA (an ImageData).
  function picture() {
    if (!indices || !palettes) return null;
    if (!image) {
      image = new ImageData(width, height);
      const out = image.data;
      for (let p = 0; p < firstRows.length; ++p) {
        const end = p + 1 < firstRows.length ? firstRows[p + 1] : height;
        const base = p * 768;
        for (let i = firstRows[p] * width, j = i * 4; i < end * width; ++i, j += 4) {
          const c = base + indices[i] * 3;
          out[j] = palettes[c];
          out[j + 1] = palettes[c + 1];
          out[j + 2] = palettes[c + 2];
          out[j + 3] = 255;
        }
      }
    }
    return image;
  }

  // A canvas of its own with the picture at its native size.
  function nativeCanvas() {
    const p = picture();
    if (!p) return null;
    const c = blankCanvas(p.width, p.height);
    c.getContext('2d').putImageData(p, 0, 0);
    return c;
  }

  // The smallest whole factor that makes `source` at least `area` (1 where the area is smaller).
  function factor(source, area) { return area > source ? Math.ceil(area / source) : 1; }

  // --- WebGL 2: the indices, a texture of the palettes and one of which palette each row takes;
  // the first pass looks the colours up into a texture of the picture's own size, the second
  // scales that to the canvas.
  let gl = null;
  let lookUp = null, scale = null;  // the two passes' programs
  let indexTexture, paletteTexture, rowTexture, colourTexture, colourFrame;
  const vertexShader = `#version 300 es
    void main() {
      vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
      gl_Position = vec4(p, 0.0, 1.0);
    }`;
  const lookUpShader = `#version 300 es
    precision highp float;
    precision highp int;
    precision highp usampler2D;
    uniform usampler2D indices;
    uniform usampler2D rows;
    uniform highp sampler2D palettes;
    out vec4 colour;
    void main() {
      ivec2 p = ivec2(gl_FragCoord.xy);
      uint index = texelFetch(indices, p, 0).r;
      uint palette = texelFetch(rows, ivec2(p.y, 0), 0).r;
      colour = vec4(texelFetch(palettes, ivec2(int(index), int(palette)), 0).rgb, 1.0);
    }`;
  // Per axis: scaled up, one sample between two source pixels (the linear filter blends them)
  // where output pixel o, on the axis scaled up k times, falls across an edge; scaled down, the
  // source pixels the output pixel covers, each by its share.
  const scaleShader = `#version 300 es
    precision highp float;
    precision highp int;
    uniform highp sampler2D picture;
    uniform vec2 source;
    uniform vec2 area;
    uniform vec2 factor;
    out vec4 colour;
    const int most = 8;
    // The sample position on an axis scaled up (in source pixels).
    float sharp(float o, float s, float a, float k) {
      float u = (o + 0.5) * k * s / a - 0.5;
      float i = floor(u);
      float from = floor(i / k), to = floor(min(i + 1.0, k * s - 1.0) / k);
      return from == to ? from + 0.5 : from + 0.5 + (u - i);
    }
    void main() {
      vec2 o = vec2(gl_FragCoord.x - 0.5, area.y - gl_FragCoord.y - 0.5);
      vec2 at = vec2(sharp(o.x, source.x, area.x, factor.x), sharp(o.y, source.y, area.y, factor.y));
      bvec2 down = lessThan(area, source);
      if (!any(down)) {
        colour = texture(picture, at / source);
        return;
      }
      // Averaged where scaled down: [o, o + 1) * source / area.
      vec2 begin = o * source / area, end = (o + 1.0) * source / area;
      vec4 sum = vec4(0.0);
      for (int j = 0; j < most; ++j) {
        float y = down.y ? floor(begin.y) + float(j) : at.y;
        float wy = down.y ? min(end.y, y + 1.0) - max(begin.y, y) : 1.0;
        if (wy <= 0.0 || (!down.y && j > 0)) break;
        for (int i = 0; i < most; ++i) {
          float x = down.x ? floor(begin.x) + float(i) : at.x;
          float wx = down.x ? min(end.x, x + 1.0) - max(begin.x, x) : 1.0;
          if (wx <= 0.0 || (!down.x && i > 0)) break;
          sum += texture(picture, vec2(down.x ? x + 0.5 : x, down.y ? y + 0.5 : y) / source) * wx * wy;
        }
      }
      colour = sum / ((down.x ? end.x - begin.x : 1.0) * (down.y ? end.y - begin.y : 1.0));
    }`;

  function program(fragment) {
    const p = gl.createProgram();
    for (const [type, text] of [[gl.VERTEX_SHADER, vertexShader], [gl.FRAGMENT_SHADER, fragment]]) {
      const s = gl.createShader(type);
      gl.shaderSource(s, text);
      gl.compileShader(s);
      if (!gl.getShaderParameter(s, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(s));
      gl.attachShader(p, s);
    }
    gl.linkProgram(p);
    if (!gl.getProgramParameter(p, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(p));
    return p;
  }

  function texture(filter) {
    const t = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, t);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, filter);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, filter);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    return t;
  }

  // Whether WebGL 2 runs on a graphics processor: asked of a context of its own (a canvas keeps the
  // first kind of context it gives), by the renderer's name where the browser tells it.
  function graphicsProcessor() {
    const probe = blankCanvas(1, 1).getContext('webgl2');
    if (!probe) return false;
    const info = probe.getExtension('WEBGL_debug_renderer_info');
    const name = info ? String(probe.getParameter(info.UNMASKED_RENDERER_WEBGL)) : '';
    const lose = probe.getExtension('WEBGL_lose_context');
    if (lose) lose.loseContext();
    return !/SwiftShader|llvmpipe|softpipe|Software/i.test(name);
  }

  function startGl() {
    gl = canvas.getContext('webgl2', { alpha: false, antialias: false, depth: false, stencil: false,
                                       premultipliedAlpha: false, preserveDrawingBuffer: false });
    if (!gl) return false;
    try {
      lookUp = program(lookUpShader);
      scale = program(scaleShader);
    } catch (err) {
      console.warn('vorx: WebGL 2 shaders: ' + err.message);
      gl = null;
      return false;
    }
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
    indexTexture = texture(gl.NEAREST);
    paletteTexture = texture(gl.NEAREST);
    rowTexture = texture(gl.NEAREST);
    colourTexture = texture(gl.LINEAR);
    colourFrame = gl.createFramebuffer();
    gl.useProgram(lookUp);
    gl.uniform1i(gl.getUniformLocation(lookUp, 'indices'), 0);
    gl.uniform1i(gl.getUniformLocation(lookUp, 'rows'), 1);
    gl.uniform1i(gl.getUniformLocation(lookUp, 'palettes'), 2);
    gl.useProgram(scale);
    gl.uniform1i(gl.getUniformLocation(scale, 'picture'), 3);
    if (width) sizeTextures();
    return true;
  }

  function sizeTextures() {
    gl.activeTexture(gl.TEXTURE0);
    gl.bindTexture(gl.TEXTURE_2D, indexTexture);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.R8UI, width, height, 0, gl.RED_INTEGER, gl.UNSIGNED_BYTE, null);
    gl.activeTexture(gl.TEXTURE3);
    gl.bindTexture(gl.TEXTURE_2D, colourTexture);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, width, height, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
    gl.bindFramebuffer(gl.FRAMEBUFFER, colourFrame);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, colourTexture, 0);
    gl.bindFramebuffer(gl.FRAMEBUFFER, null);
  }

  function drawGl() {
    if (dirtyEnd > dirtyFirst) {
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, indexTexture);
      gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, dirtyFirst, width, dirtyEnd - dirtyFirst, gl.RED_INTEGER,
                       gl.UNSIGNED_BYTE, indices.subarray(dirtyFirst * width, dirtyEnd * width));
    }
    if (coloursDirty) {
      gl.activeTexture(gl.TEXTURE1);
      gl.bindTexture(gl.TEXTURE_2D, rowTexture);
      const rows = new Uint16Array(height);
      for (let p = 0; p < firstRows.length; ++p) rows.fill(p, firstRows[p]);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.R16UI, height, 1, 0, gl.RED_INTEGER, gl.UNSIGNED_SHORT, rows);
      gl.activeTexture(gl.TEXTURE2);
      gl.bindTexture(gl.TEXTURE_2D, paletteTexture);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGB8, 256, firstRows.length, 0, gl.RGB, gl.UNSIGNED_BYTE, palettes);
    }
    if (dirtyEnd > dirtyFirst || coloursDirty) {
      // The colours of the rows that changed (every row when the colours did).
      const first = coloursDirty ? 0 : dirtyFirst, end = coloursDirty ? height : dirtyEnd;
      gl.bindFramebuffer(gl.FRAMEBUFFER, colourFrame);
      gl.viewport(0, 0, width, height);
      gl.enable(gl.SCISSOR_TEST);
      gl.scissor(0, first, width, end - first);
      gl.useProgram(lookUp);
      gl.drawArrays(gl.TRIANGLES, 0, 3);
      gl.disable(gl.SCISSOR_TEST);
      gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    }
    gl.viewport(0, 0, areaWidth, areaHeight);
    gl.useProgram(scale);
    gl.uniform2f(gl.getUniformLocation(scale, 'source'), width, height);
    gl.uniform2f(gl.getUniformLocation(scale, 'area'), areaWidth, areaHeight);
    gl.uniform2f(gl.getUniformLocation(scale, 'factor'), factor(width, areaWidth), factor(height, areaHeight));
    gl.drawArrays(gl.TRIANGLES, 0, 3);
  }

  // --- Without a graphics processor: the picture as the host scaled it, a view of the host's
  // memory (not copied: the host leaves it as it is until the page has put it), what changed in
  // rows first..end-1 and columns left..right-1 of the canvas; that rectangle alone put on the
  // 2D context, at most once a display frame.
  let context2d = null, scaledRows = null, scaledWidth = 0, scaledHeight = 0;
  let scaledFirst = 0, scaledEnd = 0, scaledLeft = 0, scaledRight = 0;
  function showScaled(rgba, w, h, first, end, left, right) {
    scaledRows = rgba;
    if (w !== scaledWidth || h !== scaledHeight) {
      scaledWidth = w;
      scaledHeight = h;
      scaledFirst = scaledLeft = 0;
      scaledEnd = h;
      scaledRight = w;
    } else if (scaledEnd > scaledFirst) {
      scaledFirst = Math.min(scaledFirst, first);
      scaledEnd = Math.max(scaledEnd, end);
      scaledLeft = Math.min(scaledLeft, left);
      scaledRight = Math.max(scaledRight, right);
    } else {
      [scaledFirst, scaledEnd, scaledLeft, scaledRight] = [first, end, left, right];
    }
    schedule();
  }
  // Whether a picture the host scaled waits to be put on the canvas (from memory still the host's:
  // where that grew, the host's next picture brings a view of it anew).
  function scaledWaiting() {
    return !gl && scaledEnd > scaledFirst && scaledWidth === areaWidth && scaledHeight === areaHeight &&
           scaledRows.buffer.byteLength > 0;
  }
  function drawScaled() {
    if (!scaledRows || scaledEnd <= scaledFirst || scaledWidth !== areaWidth || scaledHeight !== areaHeight) return false;
    if (!scaledRows.buffer.byteLength) return false;  // the host's memory grew: its next frame brings the rows again
    if (!context2d) context2d = canvas.getContext('2d', { alpha: false });
    if (!context2d) return false;
    const all = new ImageData(new Uint8ClampedArray(scaledRows.buffer, scaledRows.byteOffset, scaledRows.length),
                              scaledWidth, scaledHeight);
    context2d.putImageData(all, 0, 0, scaledLeft, scaledFirst, scaledRight - scaledLeft, scaledEnd - scaledFirst);
    scaledFirst = scaledEnd = 0;
    return true;
  }
  function provisional() {
    const native = nativeCanvas();
    if (!context2d) context2d = canvas.getContext('2d', { alpha: false });
    if (!native || !context2d) return;
    context2d.imageSmoothingEnabled = true;
    context2d.drawImage(native, 0, 0, areaWidth, areaHeight);
  }
  // The size the host is to scale the picture to: the canvas's, when the host scales it.
  function scaledArea() { return gl ? null : [areaWidth, areaHeight]; }

  // Draws what waits; true when it put anything on the canvas.
  function draw() {
    if (!gl) return drawScaled();
    if (!width || !palettes || !areaWidth) return false;
    if (!gl.isContextLost()) drawGl();
    dirtyFirst = dirtyEnd = 0;
    coloursDirty = false;
    return true;
  }
  function schedule() {
    if (scheduled) return;
    scheduled = true;
    nextFrame(() => {
      scheduled = false;
      const put = draw();
      if (presented) presented(put);
    });
  }

  // A lost WebGL context (the graphics processor reset) is made again, and the picture with it.
  canvas.addEventListener('webglcontextlost', (e) => e.preventDefault());
  canvas.addEventListener('webglcontextrestored', () => {
    if (!startGl()) return;
    dirtyFirst = 0;
    dirtyEnd = height;
    coloursDirty = true;
    if (draw() && presented) presented(true);
  });

  // '1' draws with WebGL even where the CPU would draw it, '0' never (to compare them).
  if (webgl === '1' || (webgl !== '0' && graphicsProcessor())) startGl();
  return {
    area,
    show,
    showScaled,
    scaledArea,
    scaledWaiting,
    // Whether a picture waits for the display frame that draws it.
    pending: () => scheduled,
    picture,
    width: () => width,
    // How the picture is scaled: 'webgl2' on the canvas, or 'host' by the web host.
    drawing: () => (gl ? 'webgl2' : 'host'),
  };
};
