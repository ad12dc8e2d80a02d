// Measures the window host under a virtual X display (make bench-window): the CPU the reader's
// process and the X server take while the sample's titles play, while the contents wait for a
// key, and during ten back-to-back page turns of an article; at a few window sizes. A benchmark,
// not a test: it prints figures and checks nothing.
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

async function main() {
  for (const size of sizes) {
    const results = await measure(size);
    for (const [k, v] of Object.entries(results))
      console.log(`${k.padEnd(36)} ${typeof v === 'number' ? v.toFixed(3) : v}`);
    console.log('');
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
