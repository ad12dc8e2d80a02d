// The page's zip reader (src/host/web/page/zip.js) under Node.js: the files of the magazine at
// the root of a zip or in its one folder with vorx.AVD, stored or deflated, and the zips the
// native reader refuses refused with its reasons.
// Usage: node tests/host/web/zip_test.js
'use strict';
const assert = require('node:assert');
const test = require('node:test');
const fs = require('fs');
const path = require('path');
const vm = require('vm');
const zlib = require('zlib');

vm.runInThisContext(fs.readFileSync(path.join(__dirname, '../../../src/host/web/page/zip.js'), 'utf8'));
const unzip = globalThis.vorxUnzip;

// A zip of [name, bytes, options] entries: { deflate, size } (size: the size it declares).
function zip(entries) {
  const locals = [];
  const central = [];
  let offset = 0;
  for (const [name, content, options = {}] of entries) {
    const data = Buffer.from(content);
    const packed = options.deflate ? zlib.deflateRawSync(data) : data;
    const nameBytes = Buffer.from(name, 'latin1');
    const size = options.size === undefined ? data.length : options.size;
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(options.deflate ? 8 : 0, 8);
    local.writeUInt32LE(packed.length, 18);
    local.writeUInt32LE(size, 22);
    local.writeUInt16LE(nameBytes.length, 26);
    const c = Buffer.alloc(46);
    c.writeUInt32LE(0x02014b50, 0);
    c.writeUInt16LE(options.deflate ? 8 : 0, 10);
    c.writeUInt32LE(packed.length, 20);
    c.writeUInt32LE(size, 24);
    c.writeUInt16LE(nameBytes.length, 28);
    c.writeUInt32LE(offset, 42);
    locals.push(local, nameBytes, packed);
    central.push(c, nameBytes);
    offset += local.length + nameBytes.length + packed.length;
  }
  const directory = Buffer.concat(central);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return new Uint8Array(Buffer.concat([...locals, directory, end]));
}

const text = (files, name) => Buffer.from(files.get(name)).toString('latin1');

test('the magazine at the root or in its one folder, stored or deflated', async () => {
  const cases = [
    { name: 'at the root', entries: [['vorx.AVD', 'archive'], ['vorx.cfg', 'setup', { deflate: true }]] },
    { name: 'in its folder, beside other folders', entries: [['ISSUE/vorx.AVD', 'archive', { deflate: true }],
      ['ISSUE/vorx.cfg', 'setup'], ['ISSUE/', ''], ['other/readme.txt', 'no'], ['notes.txt', 'no']] },
  ];
  for (const c of cases) {
    const files = await unzip(zip(c.entries));
    assert.deepStrictEqual([...files.keys()].sort(), ['vorx.AVD', 'vorx.cfg'], c.name);
    assert.strictEqual(text(files, 'vorx.AVD'), 'archive', c.name);
    assert.strictEqual(text(files, 'vorx.cfg'), 'setup', c.name);
  }
});

test('a file that holds more or fewer bytes than it declares is left out', async () => {
  const files = await unzip(zip([['vorx.AVD', 'archive'], ['vorx.cfg', 'setup!', { deflate: true, size: 5 }],
                                 ['simply.mod', 'mod', { deflate: true, size: 9 }]]));
  assert.deepStrictEqual([...files.keys()], ['vorx.AVD']);
});

test('the zips the native reader refuses', async () => {
  const cases = [
    [[['../vorx.AVD', 'x']], "holds '../vorx.AVD', a name outside the zip"],
    [[['/vorx.AVD', 'x']], "holds '/vorx.AVD', a name outside the zip"],
    [[['C:vorx.AVD', 'x']], "holds 'C:vorx.AVD', a name outside the zip"],
    [[['vorx.AVD', 'x'], ['VORX.avd', 'y']], "holds the name 'VORX.avd' twice"],
    [[['a/vorx.AVD', 'x'], ['a\\vorx.avd', 'y']], "holds the name 'a\\vorx.avd' twice"],
    [[['a/vorx.AVD', 'x'], ['b/vorx.AVD', 'y']], "holds vorx.AVD in more than one folder ('a', 'b')"],
    [[['vorx.AVD', 'x'], ['vorx.cfg', 'y', { size: 65537 }]],
     "holds 'vorx.cfg' of 65537 bytes, more than the 65536 bytes the reader takes of it"],
    [[['vorx\x1b.AVD', 'x'], ['../x', 'y']], "holds '../x', a name outside the zip"],
    [[['\x1b[2J/../x', 'y']], "holds '\\x1B[2J/../x', a name outside the zip"],
  ];
  for (const [entries, why] of cases) await assert.rejects(unzip(zip(entries)), { message: why });
  await assert.rejects(unzip(new Uint8Array(100)), { message: 'is not a zip that can be read (no central directory)' });
});
