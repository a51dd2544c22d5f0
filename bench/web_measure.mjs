// The web page's goals, measured in headless Chromium (a benchmark, not a
// test: it prints figures and asserts nothing about time):
//   - the page's files, gzip-compressed;
//   - the time from navigation to the first picture, over several loads;
//   - the CPU that the page takes at 100 % speed with its sound running,
//     over 10 s: the time in the page's animation-frame callback (frames,
//     pictures, sound hand-over), the renderer's main-thread busy time
//     (Performance.getMetrics' TaskDuration) and the CPU time of every
//     Chromium process (VESKA_MEASURE_DETAIL=1: each one).
//
//   node bench/web_measure.mjs [SITE_DIR]   (build-web by default)
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { chromium } from '../tests/web/node_modules/playwright-core/index.mjs';
import { serve } from '../tests/web/static_server.mjs';

const site = path.resolve(process.argv[2] || 'build-web');
const LOADS = 7;
const CPU_SECONDS = 10;

let gzipBytes = 0;
let rawBytes = 0;
for (const name of fs.readdirSync(site)) {
  const bytes = fs.readFileSync(path.join(site, name));
  rawBytes += bytes.length;
  gzipBytes += zlib.gzipSync(bytes, { level: 9 }).length;
}
console.log(`files: ${rawBytes} bytes, ${gzipBytes} gzip-compressed`);

const server = await serve(site);
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
});

// Time to the first picture, each load in a fresh context (nothing cached).
const firsts = [];
for (let i = 0; i < LOADS; i++) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(server.base);
  await page.waitForFunction(() => window.veskaPage && window.veskaPage.firstPictureMs !== null);
  firsts.push(await page.evaluate(() => window.veskaPage.firstPictureMs));
  await context.close();
}
firsts.sort((a, b) => a - b);
console.log(`first picture: median ${firsts[LOADS >> 1].toFixed(0)} ms after navigation ` +
            `(${firsts[0].toFixed(0)}-${firsts[LOADS - 1].toFixed(0)} ms over ${LOADS} loads)`);

// The CPU time of the browser and each of its processes, in seconds, by pid.
function processTreeSeconds(rootPid) {
  const ticks = 100;  // USER_HZ
  const children = new Map();
  const cpu = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^[0-9]+$/.test(entry)) continue;
    let stat;
    try { stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8'); } catch { continue; }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    const parent = Number(fields[1]);
    cpu.set(Number(entry), (Number(fields[11]) + Number(fields[12])) / ticks);
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(entry));
  }
  const tree = new Map();
  const stack = [rootPid];
  while (stack.length) {
    const pid = stack.pop();
    tree.set(pid, cpu.get(pid) || 0);
    stack.push(...(children.get(pid) || []));
  }
  return tree;
}
// What the processes alive at the end have used since `start`; this
// program's own process (Node.js, which started Chromium) is left out.
function secondsSince(start, end) {
  let total = 0;
  for (const [pid, seconds] of end) if (pid !== process.pid) total += seconds - (start.get(pid) || 0);
  return total;
}

const context = await browser.newContext();
const page = await context.newPage();
const session = await context.newCDPSession(page);
await session.send('Performance.enable');
await page.goto(server.base);
await page.waitForFunction(() => window.veskaPage && window.veskaPage.firstPictureMs !== null);
// The sound starts with the first click (VESKA_MEASURE_SILENT: no click).
if (!process.env.VESKA_MEASURE_SILENT) await page.click('#screen');
await page.waitForTimeout(2000);
const taskSeconds = async () => (await session.send('Performance.getMetrics')).metrics
  .find((metric) => metric.name === 'TaskDuration').value;
const framesRun = () => page.evaluate(() => window.veskaPage.module._veska_frames_run());
const busyMs = () => page.evaluate(() => window.veskaPage.module._veska_busy_ms());
const startTask = await taskSeconds();
const startTree = processTreeSeconds(process.pid);
const startFrames = await framesRun();
const startBusy = await busyMs();
const startWall = Date.now();
await page.waitForTimeout(CPU_SECONDS * 1000);
const wall = (Date.now() - startWall) / 1000;
const frames = await framesRun() - startFrames;
const busy = (await busyMs() - startBusy) / 1000 / wall;
const mainThread = (await taskSeconds() - startTask) / wall;
const tree = secondsSince(startTree, processTreeSeconds(process.pid)) / wall;
if (process.env.VESKA_MEASURE_DETAIL) {
  const end = processTreeSeconds(process.pid);
  for (const [pid, seconds] of end) {
    if (pid === process.pid) continue;
    const used = seconds - (startTree.get(pid) || 0);
    if (used < 0.05) continue;
    let type = 'browser';
    try { type = (/--type=([a-z-]+)/.exec(fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8')) || [0, 'browser'])[1]; } catch { /* gone */ }
    console.log(`  pid ${pid} ${type}: ${(used / wall * 100).toFixed(1)} %`);
  }
}
console.log(`speed: ${(frames / wall).toFixed(1)} MO5 frames a second (50 at 100 %)`);
console.log(`CPU at 100 %: frames, pictures and sound hand-over ${(busy * 100).toFixed(2)} % of one core; ` +
            `renderer main thread ${(mainThread * 100).toFixed(1)} % of one core; ` +
            `all Chromium processes ${(tree * 100).toFixed(1)} %`);

await browser.close();
server.close();
