// The web page in headless Chromium, driven by playwright-core, used as a
// person would: it loads with no console error, shows the free ROM's
// prompt, takes keys, LOADs and RUNs a K7 given through its file input,
// saves a state that loads again after a reload and refuses a crafted one,
// warns about a ROM image of the wrong size and keeps it in the browser's
// storage, and plays samples at the machine's rate. Pictures are compared with veska-run's screenshots
// of the same frames.
//
//   node page_test.mjs SITE_DIR VESKA_RUN VESKA_ASM FREE_ROM_IMAGE
// (VESKA_WEB_TEST=TEXT: only the tests whose name holds TEXT)
import { strict as assert } from 'node:assert';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { chromium } from 'playwright-core';
import { serve } from './static_server.mjs';

const [site, veskaRun, veskaAsm, freeRom] = process.argv.slice(2).map((arg) => path.resolve(arg));
if (process.argv.length < 6) {
  console.error('usage: node page_test.mjs SITE_DIR VESKA_RUN VESKA_ASM FREE_ROM_IMAGE');
  process.exit(2);
}
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'veska-web-'));
const WIDTH = 336;
const HEIGHT = 216;

// ---- The page's folder, served.
const server = await serve(site);
const base = server.base;

// ---- Pictures: veska-run's PNG (8-bit RGB) and the page's canvas, both as
// 336 x 216 RGB bytes.
function decodePng(bytes) {
  let at = 8;
  let width = 0;
  let height = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.equal(body[8], 8, 'PNG bit depth');
      assert.equal(body[9], 2, 'PNG colour type RGB');
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * 3;
  const out = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const left = x >= 3 ? out[y * stride + x - 3] : 0;
      const up = y > 0 ? out[(y - 1) * stride + x] : 0;
      const upLeft = x >= 3 && y > 0 ? out[(y - 1) * stride + x - 3] : 0;
      let value = line[x];
      if (filter === 1) value += left;
      else if (filter === 2) value += up;
      else if (filter === 3) value += (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const pa = Math.abs(p - left);
        const pb = Math.abs(p - up);
        const pc = Math.abs(p - upLeft);
        value += pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      out[y * stride + x] = value & 0xFF;
    }
  }
  return { width, height, rgb: out };
}

function runPicture(args) {
  const shot = path.join(scratch, `run-${Math.random().toString(36).slice(2)}.png`);
  execFileSync(veskaRun, ['--rom', freeRom, ...args, '--screenshot', shot], { stdio: ['ignore', 'ignore', 'pipe'] });
  const png = decodePng(fs.readFileSync(shot));
  assert.equal(png.width, WIDTH);
  assert.equal(png.height, HEIGHT);
  return png.rgb;
}

async function canvasPicture(page) {
  const base64 = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 4) text += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
    return btoa(text);
  });
  return Buffer.from(base64, 'base64');
}

// The pixels where two pictures differ, as a bounding box (null: none).
function difference(a, b) {
  let box = null;
  for (let y = 0; y < HEIGHT; y++) {
    for (let x = 0; x < WIDTH; x++) {
      const i = (y * WIDTH + x) * 3;
      if (a[i] === b[i] && a[i + 1] === b[i + 1] && a[i + 2] === b[i + 2]) continue;
      if (!box) box = { left: x, top: y, right: x, bottom: y };
      box.left = Math.min(box.left, x);
      box.right = Math.max(box.right, x);
      box.top = Math.min(box.top, y);
      box.bottom = Math.max(box.bottom, y);
    }
  }
  return box;
}

// Identical, except perhaps one 8 x 8 text cell: the cursor, which blinks
// on the machine's frame count, which a person's typing does not fix.
function assertSameButCursor(actual, expected) {
  const box = difference(actual, expected);
  if (!box) return;
  const cell = (v) => Math.floor((v - 8) / 8);
  assert.ok(cell(box.left) === cell(box.right) && cell(box.top) === cell(box.bottom),
            `pictures differ beyond one cell: ${JSON.stringify(box)}`);
}

// ---- The page.
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
});

async function openPage(query = '', context = null) {
  const owned = context === null;
  const browserContext = context || await browser.newContext({ acceptDownloads: true });
  const page = await browserContext.newPage();
  const errors = [];
  page.on('console', (entry) => { if (entry.type() === 'error') errors.push(entry.text()); });
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.goto(base + query);
  await page.waitForFunction(() => window.veskaPage && window.veskaPage.firstPictureMs !== null);
  return { page, errors, context: browserContext, close: () => (owned ? browserContext.close() : page.close()) };
}

const framesRun = (page) => page.evaluate(() => window.veskaPage.module._veska_frames_run());
async function waitForFrames(page, frames) {
  await page.waitForFunction((n) => window.veskaPage.module._veska_frames_run() >= n, frames, { timeout: 30000 });
}
// The picture once the machine has stopped at its frame and been drawn since.
async function stoppedPicture(page, frames) {
  await waitForFrames(page, frames);
  const drawn = await page.evaluate(() => window.veskaPage.module._veska_pictures_drawn());
  await page.waitForFunction((n) => window.veskaPage.module._veska_pictures_drawn() > n, drawn);
  assert.equal(await framesRun(page), frames);
  return canvasPicture(page);
}

// A menu item by its popup and its id (9001-9032 as on the desktop).
async function menu(page, popup, id) {
  await page.click(`#menubar button[data-menu="${popup}"]`);
  await page.click(`#menubar .menu.open li button[data-id="${id}"]`);
}

// The PC keys at the places of the MO5's keys for these characters (the
// MO5 keyboard is AZERTY, laid over the PC's by position).
const PC_CODE = { A: 'KeyQ', Z: 'KeyW', Q: 'KeyA', W: 'KeyZ', M: 'Semicolon', ' ': 'Space', '\n': 'Enter' };
async function typeOnMo5(page, text) {
  for (const c of text) {
    const code = PC_CODE[c] || (/[0-9]/.test(c) ? `Digit${c}` : `Key${c}`);
    await page.keyboard.press(code, { delay: 30 });
  }
}

const tests = [];
const test = (name, body) => tests.push({ name, body });

test('the page loads with no console error and shows the free ROM prompt, as veska-run does', async () => {
  const { page, errors, close } = await openPage('?frames=60');
  const picture = await stoppedPicture(page, 60);
  assert.equal(difference(picture, runPicture(['--frames', '60'])), null);
  // The prompt's screen: the paper is the ROM's blue.
  const paper = picture.subarray((100 * WIDTH + 300) * 3, (100 * WIDTH + 300) * 3 + 3);
  assert.deepEqual([...paper], [0, 0, 255]);
  assert.deepEqual(errors, []);
  await close();
});

test('typing HELP in the page gives veska-run\'s --type HELP picture of the same frames', async () => {
  const { page, errors, close } = await openPage('?type=HELP%0A&frames=130');
  const picture = await stoppedPicture(page, 130);
  const expected = runPicture(['--frames', '130', '--type', 'HELP\\n']);
  assert.notEqual(difference(expected, runPicture(['--frames', '130'])), null, 'HELP changes the screen');
  assert.equal(difference(picture, expected), null);
  assert.deepEqual(errors, []);
  await close();
});

test('keys pressed on the canvas reach the MO5 by position', async () => {
  const { page, errors, close } = await openPage();
  await page.click('#screen');
  await typeOnMo5(page, 'HELP\n');
  await page.waitForTimeout(800);
  assertSameButCursor(await canvasPicture(page), runPicture(['--frames', '200', '--type', 'HELP\\n']));
  // A key held when the canvas loses the focus is released then.
  const keysDown = () => page.evaluate(() => window.veskaPage.module._veska_keys_down());
  await page.keyboard.down('ShiftLeft');
  await page.waitForTimeout(200);
  assert.equal(await keysDown(), 1);
  await page.click('#menubar button[data-menu="Help"]');
  assert.equal(await keysDown(), 0);
  await page.keyboard.up('ShiftLeft');
  // Keys go to the MO5 only while the canvas has the focus.
  await page.keyboard.press('KeyX', { delay: 30 });
  await page.keyboard.press('Escape');
  await page.waitForTimeout(300);
  assertSameButCursor(await canvasPicture(page), runPicture(['--frames', '200', '--type', 'HELP\\n']));
  assert.deepEqual(errors, []);
  await close();
});

// The test program of program.asm on a K7, as veska-asm writes it.
function assembledTape() {
  const source = path.join(scratch, 'program.asm');
  const tape = path.join(scratch, 'program.k7');
  if (fs.existsSync(tape)) return tape;
  fs.copyFileSync(new URL('program.asm', import.meta.url), source);
  execFileSync(veskaAsm, ['--format', 'k7', '-o', tape, source]);
  return tape;
}

test('a K7 given through the file input LOADs and RUNs a program written by veska-asm', async () => {
  const tape = assembledTape();
  const { page, errors, close } = await openPage();
  await menu(page, 'File', 9001);
  await page.setInputFiles('.dialog[data-name="open-k7"] input[name="k7-file"]', tape);
  await page.click('.dialog[data-name="open-k7"] button[data-label="Open"]');
  await page.waitForFunction(() => window.veskaPage.tapePath);
  assert.equal(await page.isEnabled('#menubar button[data-id="9004"]'), true, 'Close k7 enabled');
  assert.equal(await page.isEnabled('#menubar button[data-id="9001"]'), false, 'Open k7 grayed');
  await page.click('#screen');
  const typed = 'LOAD\nRUN 4000\nDUMP 4100\n';
  await typeOnMo5(page, typed);
  // Quick taps take turns, 6 frames each: the last has gone in by now.
  await page.waitForTimeout(4000);
  const expected = runPicture(['--frames', '400', '--type-at', '10', '--type', typed.replaceAll('\n', '\\n'),
                               '--k7', tape]);
  assertSameButCursor(await canvasPicture(page), expected);
  assert.deepEqual(errors, []);
  await close();
});

test('a K7 dropped on the page goes in write-protected; the Devices dialog grays the cassette items', async () => {
  const tape = assembledTape();
  const { page, errors, close } = await openPage();
  const bytes = [...fs.readFileSync(tape)];
  const transfer = await page.evaluateHandle((content) => {
    const data = new DataTransfer();
    data.items.add(new File([new Uint8Array(content)], 'dropped.k7'));
    return data;
  }, bytes);
  await page.dispatchEvent('#stage', 'drop', { dataTransfer: transfer });
  await page.waitForFunction(() => window.veskaPage.tapePath === '/k7/dropped.k7');
  assert.equal(await page.evaluate(() => window.veskaPage.module._veska_k7_writable()), 0);
  const enabled = async () => {
    const states = [];
    for (const id of [9001, 9002, 9003, 9004]) states.push(await page.isEnabled(`#menubar button[data-id="${id}"]`));
    return states;
  };
  assert.deepEqual(await enabled(), [false, true, true, true]);
  const devices = async (tapeUnit) => {
    await menu(page, 'Options', 9013);
    await page.setChecked('.dialog[data-name="devices"] input[name="Tape unit"]', tapeUnit);
    await page.click('.dialog[data-name="devices"] button[data-label="OK"]');
  };
  await devices(false);
  assert.deepEqual(await enabled(), [false, false, false, false]);
  await devices(true);
  assert.deepEqual(await enabled(), [false, true, true, true]);
  assert.deepEqual(errors, []);
  await close();
});

test('URL parameters start with a K7 beside the page and text to type, frame for frame as veska-run', async () => {
  const tape = assembledTape();
  const beside = path.join(site, 'web-test-program.k7');
  fs.copyFileSync(tape, beside);
  try {
    const typed = 'LOAD\nRUN 4000\nDUMP 4100\n';
    const { page, errors, close } = await openPage(`?k7=web-test-program.k7&type=${encodeURIComponent(typed)}&frames=400`);
    const picture = await stoppedPicture(page, 400);
    assert.equal(difference(picture, runPicture(['--frames', '400', '--type', typed.replaceAll('\n', '\\n'),
                                                '--k7', tape])), null);
    assert.deepEqual(errors, []);
    await close();
  } finally {
    fs.rmSync(beside, { force: true });
  }
});

test('a K7 opened writable keeps its SAVEs in the browser, to download or open on the next visit', async () => {
  const context = await browser.newContext({ acceptDownloads: true });
  const { page, errors } = await openPage('', context);
  await menu(page, 'File', 9001);
  await page.fill('.dialog[data-name="open-k7"] input[name="new-name"]', 'mine');
  await page.click('.dialog[data-name="open-k7"] button[data-label="Open"]');
  await page.waitForFunction(() => window.veskaPage.tapePath === '/k7/mine.k7');
  await page.click('#screen');
  await typeOnMo5(page, 'SAVE 4000 4010\n');
  await page.waitForTimeout(4000);  // the taps played out, the SAVE done and the tape kept
  const downloading = page.waitForEvent('download');
  await menu(page, 'File', 9101);
  const download = await downloading;
  assert.equal(download.suggestedFilename(), 'mine.k7');
  const saved = path.join(scratch, 'mine.k7');
  await download.saveAs(saved);
  assert.ok(fs.statSync(saved).size > 17, `${fs.statSync(saved).size} bytes on the tape`);
  // The next visit finds the tape kept, and LOADs it.
  await page.reload();
  await page.waitForFunction(() => window.veskaPage && window.veskaPage.firstPictureMs !== null);
  await menu(page, 'File', 9001);
  await page.selectOption('.dialog[data-name="open-k7"] select[name="kept"]', 'mine.k7');
  await page.click('.dialog[data-name="open-k7"] button[data-label="Open"]');
  await page.waitForFunction(() => window.veskaPage.tapePath === '/k7/mine.k7');
  await page.click('#screen');
  await typeOnMo5(page, 'LOAD\n');
  await page.waitForTimeout(2500);
  const expected = runPicture(['--frames', '300', '--type-at', '10', '--type', 'LOAD\\n', '--k7', saved]);
  assertSameButCursor(await canvasPicture(page), expected);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a state saved and downloaded loads again after a reload: same picture', async () => {
  const context = await browser.newContext({ acceptDownloads: true });
  const first = await openPage('?type=HELP%0A&frames=150', context);
  const saved = await stoppedPicture(first.page, 150);
  const downloading = first.page.waitForEvent('download');
  await menu(first.page, 'Tools', 9022);
  const state = path.join(scratch, 'saved.vst');
  await (await downloading).saveAs(state);
  assert.deepEqual(first.errors, []);
  // The page again, its machine afresh with nothing typed.
  await first.page.goto(`${base}?frames=150`);
  await first.page.waitForFunction(() => window.veskaPage && window.veskaPage.firstPictureMs !== null);
  await stoppedPicture(first.page, 150);
  assert.notEqual(difference(await canvasPicture(first.page), saved), null, 'the new page starts afresh');
  const choosing = first.page.waitForEvent('filechooser');
  await menu(first.page, 'Tools', 9023);
  await (await choosing).setFiles(state);
  await first.page.waitForTimeout(500);
  assert.equal(difference(await canvasPicture(first.page), saved), null);
  assert.deepEqual(first.errors, []);
  await context.close();
});

// A state file made to pass the CRC with a bad field and a length past its
// end, or one larger than any state: refused with the desktop's message,
// and the machine runs on.
test('a crafted or oversized state file is refused with a message; the machine runs on', async () => {
  const good = path.join(scratch, 'good.vst');
  execFileSync(veskaRun, ['--rom', freeRom, '--frames', '5', '--save-state', good], { stdio: 'ignore' });
  const crafted = Buffer.from(fs.readFileSync(good));
  let at = 32;
  for (let i = 0; i < crafted.readUInt32LE(28); i++) {
    if (crafted.toString('latin1', at, at + 4) === 'TAPE') {
      crafted[at + 8 + 2] = 0x03;                          // a bit mask of two bits
      crafted.writeUInt32LE(16 << 20, at + 8 + 12);        // a path of 16 MiB
    }
    at += 8 + crafted.readUInt32LE(at + 4);
  }
  crafted.writeUInt32LE(zlib.crc32(crafted.subarray(0, crafted.length - 4)), crafted.length - 4);
  const cases = [
    { name: 'crafted.vst', buffer: crafted, text: "State file error: /states/load.vst: section 'TAPE': bad bit mask" },
    { name: 'huge.vst', buffer: Buffer.alloc((1 << 20) + 1),
      text: 'State file error: /states/load.vst: too large for a state file (1048577 bytes)' },
  ];
  const { page, errors, close } = await openPage();
  const dialog = '.dialog[data-name="message"]';
  for (const { name, buffer, text } of cases) {
    await waitForFrames(page, (await framesRun(page)) + 10);
    const choosing = page.waitForEvent('filechooser');
    await menu(page, 'Tools', 9023);
    await (await choosing).setFiles({ name, mimeType: 'application/octet-stream', buffer });
    await page.waitForSelector(dialog);
    assert.equal(await page.textContent(`${dialog} h2 .caption`), 'VESKA error', name);
    assert.equal(await page.textContent(`${dialog} .text`), text, name);
    await page.click(`${dialog} button`);
    const answered = await framesRun(page);
    await waitForFrames(page, answered + 25);
    assert.equal(await page.locator(dialog).count(), 0, name);
  }
  assert.deepEqual(errors, []);
  await close();
});

test('a ROM image that is not 16,384 bytes is warned about, kept for the next visit and forgotten', async () => {
  const short = path.join(scratch, 'veska.sys');
  fs.writeFileSync(short, fs.readFileSync(freeRom).subarray(0, 16000));
  const context = await browser.newContext();
  const { page, errors } = await openPage('', context);
  const choosing = page.waitForEvent('filechooser');
  await menu(page, 'File', 9102);
  await (await choosing).setFiles(short);
  const dialog = '.dialog[data-name="message"]';
  await page.waitForSelector(dialog);
  assert.equal(await page.textContent(`${dialog} h2 .caption`), 'Warning');
  assert.equal(await page.textContent(`${dialog} .text`), 'The ROM image veska.sys has 16000 bytes, not 16384');
  await page.click(`${dialog} button`);
  // The next visit starts on the same image, with the same warning.
  await page.reload();
  await page.waitForSelector(dialog);
  assert.equal(await page.textContent(`${dialog} .text`), 'The ROM image veska.sys has 16000 bytes, not 16384');
  await page.click(`${dialog} button`);
  // Reloaded at once after the click: Forget holds all the same.
  await menu(page, 'File', 9103);
  await page.reload();
  await page.waitForFunction(() => window.veskaPage && window.veskaPage.firstPictureMs !== null);
  await page.waitForTimeout(300);
  assert.equal(await page.$(dialog), null, 'no warning with the free ROM');
  assert.deepEqual(errors, []);
  await context.close();
});

test('the sound graph takes the machine\'s samples at their rate and plays at 22,050 a second', async () => {
  const { page, errors, close } = await openPage();
  await page.click('#screen');
  await page.waitForFunction(() => window.veskaPage.audio && window.veskaPage.audio.state === 'running');
  await page.waitForTimeout(500);
  const measure = () => page.evaluate(async () => ({ stats: await window.veskaPage.soundStats(),
                                                      frames: window.veskaPage.module._veska_frames_run(),
                                                      now: performance.now() }));
  const before = await measure();
  await page.waitForTimeout(3000);
  const after = await measure();
  const frames = after.frames - before.frames;
  const received = after.stats.received - before.stats.received;
  // 7,400 instructions a frame in periods of 17 with a sample each: 436 a frame.
  assert.equal(received, frames * 436, `${received} samples for ${frames} frames`);
  const seconds = (after.now - before.now) / 1000;
  const frameRate = frames / seconds;
  assert.ok(frameRate > 45 && frameRate < 55, `${frameRate.toFixed(1)} frames a second`);
  const playRate = (after.stats.played - before.stats.played) / (after.stats.time - before.stats.time);
  assert.ok(Math.abs(playRate - 22050) < 100, `played at ${playRate.toFixed(0)} a second`);
  // The free ROM's prompt leaves the speaker line at rest: silence, at the
  // middle level once through the coupling.
  assert.ok(after.stats.peak < 0.01, `peak ${after.stats.peak} while the speaker rests`);
  const latency = after.stats.queued / 22050 + after.stats.baseLatency + after.stats.outputLatency;
  console.log(`  sound: ${(received / seconds).toFixed(0)} samples a second received, ` +
              `${playRate.toFixed(0)} played, latency ${(latency * 1000).toFixed(0)} ms`);
  // A cartridge that toggles the speaker is heard, centred on the middle.
  const source = path.join(scratch, 'tone.asm');
  const cartridge = path.join(scratch, 'tone.rom');
  fs.copyFileSync(new URL('tone.asm', import.meta.url), source);
  execFileSync(veskaAsm, ['--format', 'rom', '-o', cartridge, source]);
  const choosing = page.waitForEvent('filechooser');
  await menu(page, 'File', 9005);
  await (await choosing).setFiles(cartridge);
  await page.waitForTimeout(1000);
  await measure();
  await page.waitForTimeout(1000);
  const tone = (await measure()).stats;
  assert.ok(tone.peak > 0.3, `peak ${tone.peak} with the speaker toggling`);
  assert.deepEqual(errors, []);
  await close();
});

test('the mouse is the light pen in MO5 coordinates, at any zoom', async () => {
  const { page, errors, close } = await openPage('?type=PEN%0A');
  await waitForFrames(page, 100);
  const box = await page.locator('#screen').boundingBox();
  // Presses the pen at MO5 point (x, y), the canvas showing the framebuffer
  // at zoom_x x zoom_y.
  const press = async (x, y, zoomX, zoomY) => {
    await page.mouse.move(box.x + (x + 8) * zoomX + zoomX / 2, box.y + (y + 8) * zoomY + zoomY / 2);
    await page.mouse.down();
    await page.waitForTimeout(150);
    await page.mouse.up();
    await page.waitForTimeout(150);
  };
  await press(100, 60, 2, 2);
  // Zoom 3 x 1 from the Zoom dialog: the drawing area is 1008 x 216.
  await menu(page, 'Options', 9014);
  await page.check('.dialog[data-name="zoom"] input[name="zoom-x"][value="3"]');
  await page.check('.dialog[data-name="zoom"] input[name="zoom-y"][value="1"]');
  await page.click('.dialog[data-name="zoom"] button[data-label="OK"]');
  Object.assign(box, await page.locator('#screen').boundingBox());
  assert.deepEqual([box.width, box.height], [1008, 216]);
  await press(250, 150, 3, 1);
  await page.waitForTimeout(300);
  const picture = await canvasPicture(page);
  const at = (x, y) => [...picture.subarray(((y + 8) * WIDTH + x + 8) * 3, ((y + 8) * WIDTH + x + 8) * 3 + 3)];
  const blue = [0, 0, 255];
  assert.notDeepEqual(at(100, 60), blue, 'a dot at (100, 60)');
  assert.notDeepEqual(at(250, 150), blue, 'a dot at (250, 150)');
  assert.deepEqual(at(101, 61), blue);
  assert.deepEqual(at(175, 105), blue, 'nothing between them');
  assert.deepEqual(errors, []);
  await close();
});

test('a gamepad is the first joystick: its d-pad moves JOY\'s block as veska-run\'s joystick key does', async () => {
  // A pad of the standard mapping holding the d-pad's right from the start.
  const context = await browser.newContext();
  await context.addInitScript(() => {
    const buttons = Array.from({ length: 17 }, (_, i) => ({ pressed: i === 15, touched: i === 15, value: i === 15 ? 1 : 0 }));
    const pad = { index: 0, id: 'test pad', connected: true, mapping: 'standard', timestamp: 1,
                  axes: [0, 0, 0, 0], buttons };
    navigator.getGamepads = () => [pad, null, null, null];
  });
  const { page, errors } = await openPage('?type=JOY%0A&frames=160', context);
  const picture = await stoppedPicture(page, 160);
  const expected = runPicture(['--frames', '160', '--type', 'JOY\\n', '--press', '0:joy1-right:200']);
  assert.notEqual(difference(expected, runPicture(['--frames', '160', '--type', 'JOY\\n'])), null, 'the block moved');
  assert.equal(difference(picture, expected), null);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a message raised by frames holds them until answered; one soon again pauses until a key', async () => {
  const cartridge = path.join(scratch, 'undefined.rom');
  fs.writeFileSync(cartridge, Buffer.alloc(16384, 0x4B));  // an undefined opcode everywhere
  const { page, errors, close } = await openPage();
  const choosing = page.waitForEvent('filechooser');
  await menu(page, 'File', 9005);
  await (await choosing).setFiles(cartridge);
  const dialog = '.dialog[data-name="message"]';
  await page.waitForSelector(dialog);
  assert.equal(await page.textContent(`${dialog} h2 .caption`), 'VESKA error');
  assert.match(await page.textContent(`${dialog} .text`), /^Illegal 6809 operation code\nCode = 4b at PC = b0/);
  assert.equal(await page.isEnabled('#menubar button[data-id="9006"]'), true, 'Unload cartridge enabled');
  // The page goes on (its menu opens) while the frames wait for the answer.
  const held = await framesRun(page);
  await page.click('#menubar button[data-menu="Options"]');
  await page.keyboard.press('Escape');
  await page.waitForTimeout(300);
  assert.equal(await framesRun(page), held);
  assert.equal(await page.locator(dialog).count(), 1);
  await page.click(`${dialog} button`);
  // The next frame raises it again, within 2 s of the answer: answered, the
  // machine pauses.
  await page.waitForSelector(dialog);
  await page.click(`${dialog} button`);
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => window.veskaPage.module._veska_paused()), 1);
  const paused = await framesRun(page);
  await page.waitForTimeout(300);
  assert.equal(await framesRun(page), paused);
  assert.equal(await page.locator(dialog).count(), 0);
  // A key for the MO5 goes on.
  await page.focus('#screen');
  await page.keyboard.press('Space');
  await page.waitForSelector(dialog);
  assert.ok(await framesRun(page) > paused);
  assert.deepEqual(errors, []);
  await close();
});

test('the Speed dialog takes 10-999 % and 1-50 pictures a second, with the desktop\'s warnings', async () => {
  const { page, errors, close } = await openPage();
  const speed = '.dialog[data-name="speed"]';
  const settings = () => page.evaluate(() => [window.veskaPage.module._veska_speed_percent(),
                                               window.veskaPage.module._veska_display_fps()]);
  const cases = [
    // speed, display rate, the warning shown (null: accepted), the settings
    // after (the display rate starts at 50, the MO5's own, as on the desktop)
    ['9', '10', 'Emulator speed range = 10-999', [100, 50]],
    ['1000', '10', 'Emulator speed range = 10-999', [100, 50]],
    ['100', '0', 'Display speed range = 1-50', [100, 50]],
    ['100', '51', 'Display speed range = 1-50', [100, 50]],
    ['5', '0', 'Emulator speed range = 10-999', [100, 50]],
    ['', '10', 'Emulator speed range = 10-999', [100, 50]],
    ['10', '1', null, [10, 1]],
    ['999', '50', null, [999, 50]],
  ];
  for (const [percent, rate, warning, after] of cases) {
    await menu(page, 'Options', 9011);
    await page.fill(`${speed} input[name="speed"]`, percent);
    await page.fill(`${speed} input[name="display"]`, rate);
    await page.click(`${speed} button[data-label="OK"]`);
    if (warning) {
      const box = '.dialog[data-name="message"]';
      assert.equal(await page.textContent(`${box} h2 .caption`), 'Warning');
      assert.equal(await page.textContent(`${box} .text`), warning);
      await page.click(`${box} button[data-label="OK"]`);
      assert.equal(await page.locator(speed).count(), 1, 'the dialog stays open');
      await page.click(`${speed} button[data-label="Cancel"]`);
    }
    assert.equal(await page.locator(speed).count(), 0);
    assert.deepEqual(await settings(), after, `${percent} % at ${rate}`);
    if (!warning) {
      // The machine runs on at the new speed: 5 frames a second at 10 %.
      const before = await framesRun(page);
      await page.waitForTimeout(1200);
      assert.ok(await framesRun(page) > before + 1, `frames run at ${percent} %`);
    }
  }
  await menu(page, 'Options', 9011);
  await page.click(`${speed} button[data-label="Restore default"]`);
  assert.deepEqual(await settings(), [100, 10]);
  assert.deepEqual(errors, []);
  await close();
});

test('the page\'s files are under 1 MB compressed', async () => {
  let total = 0;
  for (const name of fs.readdirSync(site)) total += zlib.gzipSync(fs.readFileSync(path.join(site, name)), { level: 9 }).length;
  console.log(`  size: ${total} bytes gzip-compressed`);
  assert.ok(total < 1024 * 1024, `${total} bytes`);
});

// VESKA_WEB_TEST=TEXT runs only the tests whose name holds TEXT.
const only = process.env.VESKA_WEB_TEST || '';
let failed = 0;
const selected = tests.filter((t) => t.name.includes(only));
for (const { name, body } of selected) {
  try {
    await body();
    console.log(`ok - ${name}`);
  } catch (error) {
    failed++;
    console.log(`not ok - ${name}\n  ${String(error.stack || error).replaceAll('\n', '\n  ')}`);
  }
}
await browser.close();
server.close();
fs.rmSync(scratch, { recursive: true, force: true });
console.log(failed === 0 ? `all ${selected.length} web tests passed` : `${failed} of ${selected.length} web tests failed`);
process.exit(failed === 0 ? 0 : 1);
