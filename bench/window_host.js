// Measures the window host under a virtual X display (make bench-window): the CPU the reader's
// process and the X server take while the sample's titles play, while the contents wait for a
// key, and during ten back-to-back page turns of an article; and the time from a key to the
// window's pixels that answer it, keys pressed at random moments on the contents (the bar moved
// down and up), its median and 90th percentile; at a few window sizes. A benchmark, not a test:
// it prints figures and checks nothing.
//
// The reader runs a script of its own in the window (--script); the script's `shot` steps mark
// the phases (this side watches for their files and reads both processes' CPU time from /proc
// the moment each appears).
//
// Usage: node bench/window_host.js BUILD [SIZE...], SIZE being `scale=N` (a window of N times
// 640x480) or `size=WxH` (the window made that size with xdotool, on a display of that size, as
// full screen would make it: without a window manager Xvfb leaves a full-screen window at its
// first size); default: scale=2 size=1920x1080.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync, spawn } = require('child_process');

const build = path.resolve(process.argv[2] || 'build');
const sizes = process.argv.length > 3 ? process.argv.slice(3) : ['scale=2', 'size=1920x1080'];
const ticksPerSecond = 100;  // USER_HZ: the unit of /proc/PID/stat's times

const script = (dir) => `
idle
wait 70
shot ${dir}/m0-question.png
press n
idle
shot ${dir}/m1-contents.png
wait 701
shot ${dir}/m2-idle.png
press enter
idle
shot ${dir}/m3-article.png
${Array.from({ length: 10 }, (_, i) => `press ${i % 2 ? 'left' : 'right'}\nidle\n`).join('')}
shot ${dir}/m4-turns.png
quit
`;

// User and system CPU time of a process so far, in seconds.
function cpu(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return (Number(fields[11]) + Number(fields[12])) / ticksPerSecond;
}

function sleep(ms) { return new Promise((resolve) => setTimeout(resolve, ms)); }

// A virtual X server on a display number it picks itself.
async function startX(width, height) {
  const x = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp'],
                  { stdio: ['ignore', 'pipe', 'ignore'] });
  const display = await new Promise((resolve, reject) => {
    let out = '';
    x.stdout.on('data', (d) => {
      out += d;
      if (out.includes('\n')) resolve(':' + out.trim());
    });
    x.on('exit', () => reject(new Error('Xvfb did not start')));
  });
  return { x, display };
}

async function measure(size) {
  const [kind, value] = size.split('=');
  const sized = kind === 'size';
  const [sw, sh] = sized ? value.split('x').map(Number) : [1920, 1200];
  const { x, display } = await startX(sw, sh);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vorx-bench-window-'));
  fs.cpSync(path.join(build, 'sample'), path.join(dir, 'magazine'), { recursive: true });
  fs.writeFileSync(path.join(dir, 'script'), script(dir));
  const args = ['--dir', path.join(dir, 'magazine'), '--script', path.join(dir, 'script')];
  args.push('--scale', sized ? '2' : value);
  const started = performance.now();
  const reader = spawn(path.join(build, 'vorx'), args, {
    env: Object.assign({}, process.env, { DISPLAY: display, SDL_AUDIODRIVER: 'dummy' }),
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  let ended = false;
  reader.on('exit', () => { ended = true; });
  if (sized) {
    // The window at the display's corner and size while the question stands (the script waits a
    // second there before its first mark).
    const env = Object.assign({}, process.env, { DISPLAY: display });
    const id = execFileSync('xdotool', ['search', '--sync', '--name', '^vorx$'], { env }).toString().split('\n')[0];
    execFileSync('xdotool', ['windowmove', '--sync', id, '0', '0'], { env });
    execFileSync('xdotool', ['windowsize', '--sync', id, String(sw), String(sh)], { env });
  }

  // Each marker: the wall clock and both processes' CPU the moment its file appears.
  const marks = [];
  for (const name of ['m0-question', 'm1-contents', 'm2-idle', 'm3-article', 'm4-turns']) {
    const file = path.join(dir, name + '.png');
    while (!fs.existsSync(file)) {
      if (ended) throw new Error(`the reader ended before ${name}`);
      await sleep(2);
    }
    marks.push({ wall: (performance.now() - started) / 1000, reader: cpu(reader.pid), x: cpu(x.pid) });
  }
  while (!ended) await sleep(10);
  x.kill();
  fs.rmSync(dir, { recursive: true, force: true });

  const phase = (name, from, to) => {
    const a = marks[from], b = marks[to];
    const wall = b.wall - a.wall;
    return {
      [`${name}_wall_s`]: wall,
      [`${name}_reader_percent`]: 100 * (b.reader - a.reader) / wall,
      [`${name}_x_server_percent`]: 100 * (b.x - a.x) / wall,
    };
  };
  return Object.assign({ size }, phase('titles', 0, 1), phase('idle', 1, 2), phase('turns', 3, 4));
}

// The picture's area in a window of w x h (host::picture_area, with or without its steps of 80:
// the strip looked at lies at a quarter of the area's width, on the contents' left page, either
// way).
function area(w, h) {
  let aw = w * 3 <= h * 4 ? w : Math.floor(h * 4 / 3);
  let ah = w * 3 <= h * 4 ? Math.floor(w * 3 / 4) : h;
  return { x: Math.floor((w - aw) / 2), y: Math.floor((h - ah) / 2), w: aw, h: ah };
}

const keyCount = Number(process.env.KEYS || 30);

// Keys at random moments: the reader on the contents (its own script answers the question and
// then waits), each key pressed through XTEST 150 to 650 ms after the last answer, the bar moving
// down, then up; the time from the key to the first change of a column of the window's pixels
// through the bar (read back over and over).
async function keyLatency(size) {
  const [kind, value] = size.split('=');
  const sized = kind === 'size';
  const [sw, sh] = sized ? value.split('x').map(Number) : [1920, 1200];
  const [ww, wh] = sized ? [sw, sh] : [640 * Number(value), 480 * Number(value)];
  const { x, display } = await startX(sw, sh);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vorx-bench-window-'));
  fs.cpSync(path.join(build, 'sample'), path.join(dir, 'magazine'), { recursive: true });
  fs.writeFileSync(path.join(dir, 'script'), `idle\nwait 70\npress n\nidle\nshot ${dir}/contents.png\nwait 100000\n`);
  const args = ['--dir', path.join(dir, 'magazine'), '--script', path.join(dir, 'script'), '--scale', sized ? '2' : value];
  const env = Object.assign({}, process.env, { DISPLAY: display, SDL_AUDIODRIVER: 'dummy' });
  const reader = spawn(path.join(build, 'vorx'), args, { env, stdio: ['ignore', 'ignore', 'inherit'] });
  const id = Number(execFileSync('xdotool', ['search', '--sync', '--name', '^vorx$'], { env }).toString().split('\n')[0]);
  if (sized) {
    execFileSync('xdotool', ['windowmove', '--sync', String(id), '0', '0'], { env });
    execFileSync('xdotool', ['windowsize', '--sync', String(id), String(sw), String(sh)], { env });
  }
  while (!fs.existsSync(path.join(dir, 'contents.png'))) await sleep(5);
  await sleep(1500);
  const { XDisplay } = require('./x_display');
  const xd = await XDisplay.open(display);
  const a = area(ww, wh);
  const column = () => xd.image(id, a.x + Math.floor(a.w / 4), a.y, 1, a.h);
  const latencies = [];
  let missed = 0;
  for (let i = 0; i < keyCount; ++i) {
    await sleep(150 + Math.random() * 500);
    const before = await column();
    const start = performance.now();
    await xd.key(i % 2 === 0 ? 'Down' : 'Up');
    let answered = false;
    while (performance.now() - start < 1000) {
      const now = await column();
      if (!now.equals(before)) {
        latencies.push(performance.now() - start);
        answered = true;
        break;
      }
    }
    if (!answered) ++missed;
  }
  xd.close();
  reader.kill();
  await new Promise((resolve) => reader.on('exit', resolve));
  x.kill();
  fs.rmSync(dir, { recursive: true, force: true });
  latencies.sort((p, q) => p - q);
  const at = (f) => latencies[Math.min(latencies.length - 1, Math.floor(f * latencies.length))];
  return {
    key_to_pixels_median_ms: at(0.5),
    key_to_pixels_p90_ms: at(0.9),
    key_to_pixels_min_ms: latencies[0],
    key_to_pixels_max_ms: latencies[latencies.length - 1],
    keys_unanswered: missed,
  };
}

async function main() {
  for (const size of sizes) {
    const results = Object.assign(await measure(size), await keyLatency(size));
    for (const [k, v] of Object.entries(results))
      console.log(`${k.padEnd(36)} ${typeof v === 'number' ? v.toFixed(3) : v}`);
    console.log('');
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
