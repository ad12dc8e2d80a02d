// The page's worker: the program, the machine and the web host (vorx.js, vorx.wasm) off the
// page's main thread. The page's first message hands over the canvas (an OffscreenCanvas) and
// what the page was opened with; from then on machine.js speaks for the machine.
'use strict';
self.onmessage = (e) => {
  const m = e.data;
  if (m.type !== 'start') return;
  self.onmessage = null;
  importScripts('drawing.js', 'zip.js', 'machine.js');
  self.vorxMachineSide(self, m.canvas, m.options);
  importScripts('vorx.js');
};
