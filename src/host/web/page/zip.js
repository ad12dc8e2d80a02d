// A magazine packed as a .zip, opened on the page as the native reader opens one (its zip
// files): the magazine's files stand at the root of the zip, or in the one folder inside it that
// holds vorx.AVD. Refused, with the reason (names shown with control characters as \xNN): no zip
// that can be read, a name that leads outside the zip ("../x", "/x", "C:x"), a name twice (in any
// case, a backslash and a slash alike), vorx.AVD in more than one folder, a file of the magazine
// that declares more than the reader takes of it (vorx.cfg 64 KiB, simply.mod 16 MiB, any other
// 64 MiB). A file whose data is broken, or holds more or fewer bytes than it declares, is left
// out, as DOS would find it missing. Stored and deflated entries are read (DecompressionStream).
//
//   const files = await vorxUnzip(bytes);   // Map of the magazine's names to Uint8Array
'use strict';
(function (root) {
  const MiB = 1 << 20;
  function largest(name) {
    const lower = name.toLowerCase();
    if (lower === 'vorx.cfg') return 64 << 10;
    if (lower === 'simply.mod') return 16 * MiB;
    return 64 * MiB;
  }
  function inMiB(bytes) { return bytes % MiB === 0 ? (bytes / MiB) + ' MiB' : bytes + ' bytes'; }
  function shown(name) {
    let out = '';
    for (const c of name) {
      const code = c.charCodeAt(0);
      out += code < 0x20 || (code >= 0x7F && code < 0xA0) ? '\\x' + code.toString(16).toUpperCase().padStart(2, '0') : c;
    }
    return "'" + out + "'";
  }
  const refuse = (why) => { throw new Error(why); };

  function leadsOutside(name) {
    if (name.startsWith('/') || name.startsWith('\\')) return true;
    if (name.length >= 2 && name[1] === ':') return true;  // a drive
    return name.split(/[\\/]/).includes('..');
  }

  // Inflated into the room it declares: one that holds more is stopped a byte past it.
  async function inflate(data, size) {
    const reader = new Blob([data]).stream().pipeThrough(new DecompressionStream('deflate-raw')).getReader();
    const out = new Uint8Array(size + 1);
    let done = 0;
    for (;;) {
      const { value, done: over } = await reader.read();
      if (over) break;
      const n = Math.min(value.length, out.length - done);
      out.set(value.subarray(0, n), done);
      done += n;
      if (done > size) {
        reader.cancel().catch(() => {});
        break;
      }
    }
    return out.subarray(0, done);
  }

  root.vorxUnzip = async function (bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    // The end of the central directory: its record, up to a 64 KiB comment before the end.
    let end = -1;
    for (let i = bytes.length - 22; i >= Math.max(0, bytes.length - 22 - 65535); --i) {
      if (view.getUint32(i, true) === 0x06054b50) { end = i; break; }
    }
    if (end < 0) refuse('is not a zip that can be read (no central directory)');
    const count = view.getUint16(end + 10, true);
    let at = view.getUint32(end + 16, true);
    const entries = [];
    const seen = new Set();
    for (let k = 0; k < count; ++k) {
      if (at + 46 > bytes.length || view.getUint32(at, true) !== 0x02014b50) refuse('is not a zip that can be read (a damaged directory)');
      const method = view.getUint16(at + 10, true);
      const packed = view.getUint32(at + 20, true);
      const size = view.getUint32(at + 24, true);
      const nameLength = view.getUint16(at + 28, true);
      const extra = view.getUint16(at + 30, true);
      const comment = view.getUint16(at + 32, true);
      const local = view.getUint32(at + 42, true);
      const name = String.fromCharCode(...bytes.subarray(at + 46, at + 46 + nameLength));
      at += 46 + nameLength + extra + comment;
      if (leadsOutside(name)) refuse('holds ' + shown(name) + ', a name outside the zip');
      const twin = name.toLowerCase().replace(/\\/g, '/').replace(/\/+$/, '');
      if (seen.has(twin)) refuse('holds the name ' + shown(name) + ' twice');
      seen.add(twin);
      if (!name || name.endsWith('/') || name.endsWith('\\')) continue;  // a folder, or no name
      entries.push({ parts: name.split(/[\\/]/), method, packed, size, local });
    }
    // The magazine stands at the root, or in the one folder that holds vorx.AVD.
    let atRoot = false;
    const folders = [];
    for (const e of entries) {
      if (e.parts[e.parts.length - 1].toLowerCase() !== 'vorx.avd') continue;
      if (e.parts.length === 1) atRoot = true;
      else if (e.parts.length === 2) folders.push(e.parts[0]);
    }
    if (!atRoot && folders.length > 1) {
      refuse('holds vorx.AVD in more than one folder (' + shown(folders[0]) + ', ' + shown(folders[1]) + ')');
    }
    const folder = !atRoot && folders.length === 1 ? folders[0] : null;
    const files = new Map();
    for (const e of entries) {
      const here = folder === null ? e.parts.length === 1 : e.parts.length === 2 && e.parts[0] === folder;
      if (!here) continue;
      const name = e.parts[e.parts.length - 1];
      if (e.size > largest(name)) {
        refuse('holds ' + shown(name) + ' of ' + e.size + ' bytes, more than the ' + inMiB(largest(name)) +
               ' the reader takes of it');
      }
      if (e.local + 30 > bytes.length || view.getUint32(e.local, true) !== 0x04034b50) continue;
      const start = e.local + 30 + view.getUint16(e.local + 26, true) + view.getUint16(e.local + 28, true);
      const data = bytes.subarray(start, start + e.packed);
      let content = null;
      try {
        if (e.method === 0) content = data.slice();
        else if (e.method === 8) content = await inflate(data, e.size);
      } catch (err) {
        content = null;  // broken data: left out
      }
      if (content && content.length === e.size) files.set(name, content);
    }
    return files;
  };
})(typeof self !== 'undefined' ? self : globalThis);
