// A small client of an X display's own protocol, for benchmarks of the window (bench/window_host.js):
// keys pressed through the XTEST extension, as a keyboard would press them, and a rectangle of a
// window's pixels read back (GetImage), each in one round trip on the display's socket, so that
// the time from a key to the pixels that answer it is measured without a process started between.
// Only what those two need: no authorisation (a virtual display started by the benchmark), one
// request in flight at a time.
'use strict';
const net = require('net');

const keysyms = { Down: 0xff54, Up: 0xff52, Left: 0xff51, Right: 0xff53, Return: 0xff0d };

function pad4(n) { return (n + 3) & ~3; }

class XDisplay {
  // display: ':N'
  static async open(display) {
    const x = new XDisplay();
    await x.connect(Number(display.replace(/^.*:/, '').split('.')[0]));
    return x;
  }

  connect(number) {
    this.buffer = Buffer.alloc(0);
    this.waiting = null;
    this.socket = net.createConnection(`/tmp/.X11-unix/X${number}`);
    this.socket.on('data', (d) => {
      this.buffer = Buffer.concat([this.buffer, d]);
      this.pump();
    });
    return new Promise((resolve, reject) => {
      this.socket.on('error', reject);
      this.socket.on('connect', async () => {
        const setup = Buffer.alloc(12);
        setup.write('l', 0);
        setup.writeUInt16LE(11, 2);
        this.socket.write(setup);
        const head = await this.read(8);
        if (head[0] !== 1) return reject(new Error('the X server refused the connection'));
        const rest = await this.read(head.readUInt16LE(6) * 4);
        const vendorLength = rest.readUInt16LE(16), formats = rest[21];
        this.minKeycode = rest[26];
        this.maxKeycode = rest[27];
        const screen = 32 + pad4(vendorLength) + 8 * formats;
        this.root = rest.readUInt32LE(screen);
        await this.loadKeymap();
        this.xtest = await this.extension('XTEST');
        resolve();
      });
    });
  }

  // Reads `n` bytes as they arrive, in order.
  read(n) {
    return new Promise((resolve) => {
      this.waiting = { n, resolve };
      this.pump();
    });
  }
  pump() {
    if (!this.waiting || this.buffer.length < this.waiting.n) return;
    const { n, resolve } = this.waiting;
    this.waiting = null;
    const out = this.buffer.subarray(0, n);
    this.buffer = this.buffer.subarray(n);
    resolve(Buffer.from(out));
  }

  // Sends a request and reads its reply (skipping events); an error throws.
  async request(bytes) {
    this.socket.write(bytes);
    for (;;) {
      const head = await this.read(32);
      if (head[0] === 0) throw new Error(`X error ${head[1]} for request ${head[10]}`);
      if (head[0] !== 1) continue;  // an event
      const more = head.readUInt32LE(4) * 4;
      return more ? Buffer.concat([head, await this.read(more)]) : head;
    }
  }

  async extension(name) {
    const n = Buffer.from(name);
    const q = Buffer.alloc(8 + pad4(n.length));
    q[0] = 98;  // QueryExtension
    q.writeUInt16LE(q.length / 4, 2);
    q.writeUInt16LE(n.length, 4);
    n.copy(q, 8);
    const r = await this.request(q);
    if (!r[8]) throw new Error(`no ${name} extension`);
    return r[9];
  }

  async loadKeymap() {
    const count = this.maxKeycode - this.minKeycode + 1;
    const q = Buffer.alloc(8);
    q[0] = 101;  // GetKeyboardMapping
    q.writeUInt16LE(2, 2);
    q[4] = this.minKeycode;
    q[5] = count;
    const r = await this.request(q);
    const per = r[1];
    this.keycodes = new Map();
    for (let k = 0; k < count; ++k)
      for (let i = 0; i < per; ++i) {
        const sym = r.readUInt32LE(32 + 4 * (k * per + i));
        if (sym && !this.keycodes.has(sym)) this.keycodes.set(sym, this.minKeycode + k);
      }
  }

  // Presses and releases a key (Down, Up, Left, Right, Return) through XTEST; resolves when the
  // server has taken both (a round trip after them).
  async key(name) {
    const code = this.keycodes.get(keysyms[name]);
    if (!code) throw new Error(`no key ${name}`);
    const fake = (type) => {
      const q = Buffer.alloc(36);
      q[0] = this.xtest;
      q[1] = 2;  // FakeInput
      q.writeUInt16LE(9, 2);
      q[4] = type;  // 2 KeyPress, 3 KeyRelease
      q[5] = code;
      return q;
    };
    this.socket.write(Buffer.concat([fake(2), fake(3)]));
    await this.sync();
  }

  // A round trip: everything sent before it has been carried out.
  async sync() {
    const q = Buffer.alloc(4);
    q[0] = 43;  // GetInputFocus
    q.writeUInt16LE(1, 2);
    await this.request(q);
  }

  // The pixels of a rectangle of a window (ZPixmap), as the server holds them.
  async image(window, x, y, w, h) {
    const q = Buffer.alloc(20);
    q[0] = 73;  // GetImage
    q[1] = 2;   // ZPixmap
    q.writeUInt16LE(5, 2);
    q.writeUInt32LE(window, 4);
    q.writeInt16LE(x, 8);
    q.writeInt16LE(y, 10);
    q.writeUInt16LE(w, 12);
    q.writeUInt16LE(h, 14);
    q.writeUInt32LE(0xffffffff, 16);
    const r = await this.request(q);
    return r.subarray(32);
  }

  close() { this.socket.destroy(); }
}

module.exports = { XDisplay };
