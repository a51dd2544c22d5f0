// The web page in headless Chromium, driven by playwright-core, used as a
// person would: it loads with no console error, shows the free ROM's
// prompt, takes keys (by position, by character, on its own MO5 keyboard),
// LOADs and RUNs a K7 given through its file input, runs its programs,
// saves a state that loads again after a reload and refuses a crafted one,
// warns about a ROM image of the wrong size and keeps it in the browser's
// storage, fits phones and narrow windows, takes touches as the light pen,
// opens without the server once visited, and plays samples at the
// machine's rate. Pictures are
// compared with veska-run's screenshots of the same frames.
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
import { assertSameButCursor, decodePng, difference, eventuallySameButCursor, HEIGHT, WIDTH } from './pictures.mjs';

const [site, veskaRun, veskaAsm, freeRom] = process.argv.slice(2).map((arg) => path.resolve(arg));
if (process.argv.length < 6) {
  console.error('usage: node page_test.mjs SITE_DIR VESKA_RUN VESKA_ASM FREE_ROM_IMAGE');
  process.exit(2);
}
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'veska-web-'));

// ---- The page's folder, served.
const server = await serve(site);
const base = server.base;

// ---- Pictures: veska-run's PNG and the page's canvas, both as 336 x 216
// RGB bytes.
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



// ---- The page.
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
});

// The page in a new context, or a new page in `context`. Its keys go by
// position unless the test asks for the page's own choice (`keys:
// 'default'`): most tests type the MO5's keys at their PC places.
async function openPage(query = '', context = null, { keys = 'position' } = {}) {
  const owned = context === null;
  const browserContext = context || await browser.newContext({ acceptDownloads: true });
  if (keys === 'position') {
    await browserContext.addInitScript(() => {
      if (!localStorage.getItem('veska.settings')) localStorage.setItem('veska.settings', '{"keysByCharacter":false}');
    });
  }
  const page = await browserContext.newPage();
  const errors = [];
  page.on('console', (entry) => { if (entry.type() === 'error') errors.push(entry.text()); });
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.goto(base + query);
  await page.waitForFunction(() => window.veskaPage && window.veskaPage.firstPictureMs !== null && window.veskaPage.ready);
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

// A menu item by its popup and its command's name.
async function menu(page, popup, id) {
  await page.click(`#menubar button[data-menu="${popup}"]`);
  await page.click(`#menubar .menu.open li button[data-command="${id}"]`);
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
  await menu(page, 'File', 'open-k7');
  await page.setInputFiles('.dialog[data-name="open-k7"] input[name="k7-file"]', tape);
  await page.click('.dialog[data-name="open-k7"] button[data-label="Open"]');
  await page.waitForFunction(() => window.veskaPage.tapePath);
  assert.equal(await page.isEnabled('#menubar button[data-command="close-k7"]'), true, 'Close k7 enabled');
  assert.equal(await page.isEnabled('#menubar button[data-command="open-k7"]'), false, 'Open k7 grayed');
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

// A program file written by veska-asm: prints a line through the monitor
// and returns to the free ROM's prompt.
function assembledProgram() {
  const source = path.join(scratch, 'hello.asm');
  const program = path.join(scratch, 'hello.bin');
  if (fs.existsSync(program)) return program;
  fs.writeFileSync(source, [' ORG $2800', 'start LDX #text', 'loop LDB ,X+', ' BEQ done', ' SWI', ' FCB $02',
                            ' BRA loop', 'done RTS', 'text FCC "PRINTED BY A PROGRAM"', ' FCB 13,10,0',
                            ' END start', ''].join('\n'));
  execFileSync(veskaAsm, ['--format', 'bin', '-o', program, source]);
  return program;
}

test('a program from the URL, picked or dropped runs on the free ROM and prints as with veska-run --program', async () => {
  const program = assembledProgram();
  const expected = runPicture(['--frames', '200', '--program', program]);
  const beside = path.join(site, 'web-test-program.bin');
  fs.copyFileSync(program, beside);
  try {
    const fromUrl = await openPage('?program=web-test-program.bin&frames=200');
    assertSameButCursor(await stoppedPicture(fromUrl.page, 200), expected);
    assert.deepEqual(fromUrl.errors, []);
    await fromUrl.close();
  } finally {
    fs.rmSync(beside, { force: true });
  }
  const picked = await openPage();
  const choosing = picked.page.waitForEvent('filechooser');
  await menu(picked.page, 'File', 'run-program');
  await (await choosing).setFiles(program);
  await waitForFrames(picked.page, 200);
  assertSameButCursor(await canvasPicture(picked.page), expected);
  assert.deepEqual(picked.errors, []);
  await picked.close();

  const dropped = await openPage();
  const transfer = await dropped.page.evaluateHandle((content) => {
    const data = new DataTransfer();
    data.items.add(new File([new Uint8Array(content)], 'dropped.bin'));
    return data;
  }, [...fs.readFileSync(program)]);
  await dropped.page.dispatchEvent('#stage', 'drop', { dataTransfer: transfer });
  await waitForFrames(dropped.page, 200);
  assertSameButCursor(await canvasPicture(dropped.page), expected);
  assert.deepEqual(dropped.errors, []);
  await dropped.close();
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
    for (const id of ['open-k7', 'rewind-k7', 'k7-end', 'close-k7']) states.push(await page.isEnabled(`#menubar button[data-command="${id}"]`));
    return states;
  };
  assert.deepEqual(await enabled(), [false, true, true, true]);
  const devices = async (tapeUnit) => {
    await menu(page, 'Options', 'devices');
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
  await menu(page, 'File', 'open-k7');
  await page.fill('.dialog[data-name="open-k7"] input[name="new-name"]', 'mine');
  await page.click('.dialog[data-name="open-k7"] button[data-label="Open"]');
  await page.waitForFunction(() => window.veskaPage.tapePath === '/k7/mine.k7');
  await page.click('#screen');
  await typeOnMo5(page, 'SAVE 4000 4010\n');
  await page.waitForTimeout(4000);  // the taps played out, the SAVE done and the tape kept
  const downloading = page.waitForEvent('download');
  await menu(page, 'File', 'download-k7');
  const download = await downloading;
  assert.equal(download.suggestedFilename(), 'mine.k7');
  const saved = path.join(scratch, 'mine.k7');
  await download.saveAs(saved);
  assert.ok(fs.statSync(saved).size > 17, `${fs.statSync(saved).size} bytes on the tape`);
  // The next visit finds the tape kept, and LOADs it.
  await page.reload();
  await page.waitForFunction(() => window.veskaPage && window.veskaPage.firstPictureMs !== null && window.veskaPage.ready);
  await menu(page, 'File', 'open-k7');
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
  await menu(first.page, 'Tools', 'save-state');
  const state = path.join(scratch, 'saved.vst');
  await (await downloading).saveAs(state);
  assert.deepEqual(first.errors, []);
  // The page again, its machine afresh with nothing typed.
  await first.page.goto(`${base}?frames=150`);
  await first.page.waitForFunction(() => window.veskaPage && window.veskaPage.firstPictureMs !== null && window.veskaPage.ready);
  await stoppedPicture(first.page, 150);
  assert.notEqual(difference(await canvasPicture(first.page), saved), null, 'the new page starts afresh');
  const choosing = first.page.waitForEvent('filechooser');
  await menu(first.page, 'Tools', 'load-state');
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
    { name: 'crafted.vst', buffer: crafted, text: "State file error: crafted.vst: section 'TAPE': bad bit mask" },
    { name: 'huge.vst', buffer: Buffer.alloc((1 << 20) + 1),
      text: 'State file error: huge.vst: too large for a state file (1048577 bytes)' },
  ];
  const { page, errors, close } = await openPage();
  const dialog = '.dialog[data-name="message"]';
  for (const { name, buffer, text } of cases) {
    await waitForFrames(page, (await framesRun(page)) + 10);
    const choosing = page.waitForEvent('filechooser');
    await menu(page, 'Tools', 'load-state');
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
  await menu(page, 'File', 'use-rom');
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
  await menu(page, 'File', 'forget-rom');
  await page.reload();
  await page.waitForFunction(() => window.veskaPage && window.veskaPage.firstPictureMs !== null && window.veskaPage.ready);
  await page.waitForTimeout(300);
  assert.equal(await page.$(dialog), null, 'no warning with the free ROM');
  assert.deepEqual(errors, []);
  await context.close();
});

test('the sound graph takes the machine\'s coupled samples at their rate and plays them at the context\'s', async () => {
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
  // Everything the context played, resampled from the machine's 21,800 a
  // second to its own rate, nothing silent (stalled) once started.
  const rendered = (after.stats.played + after.stats.silent - before.stats.played - before.stats.silent) /
                   (after.stats.time - before.stats.time);
  assert.ok(Math.abs(rendered / after.stats.sampleRate - 1) < 0.05, `${rendered.toFixed(0)} a second rendered`);
  assert.equal(after.stats.silent, before.stats.silent, 'nothing silent once started');
  assert.equal(after.stats.inputRate, 21800);
  assert.ok(Math.abs(after.stats.correction) <= 0.005, `ratio trimmed by ${after.stats.correction}`);
  // The free ROM's prompt leaves the speaker line at rest: silence, at the
  // middle level once through the coupling.
  assert.ok(after.stats.peak < 0.01, `peak ${after.stats.peak} while the speaker rests`);
  const latency = after.stats.queued / after.stats.inputRate + after.stats.baseLatency + after.stats.outputLatency;
  console.log(`  sound: ${(received / seconds).toFixed(0)} samples a second received, ` +
              `${rendered.toFixed(0)} rendered at ${after.stats.sampleRate}, latency ${(latency * 1000).toFixed(0)} ms, ` +
              `${after.stats.stalls} stalls`);
  // A cartridge that toggles the speaker is heard, centred on the middle, at
  // the level of the desktop and veska-run's WAV: the line's quarter swing
  // through the same coupling (0x40 to 0xC0 at most, a peak near 0.25).
  const source = path.join(scratch, 'tone.asm');
  const cartridge = path.join(scratch, 'tone.rom');
  fs.copyFileSync(new URL('tone.asm', import.meta.url), source);
  execFileSync(veskaAsm, ['--format', 'rom', '-o', cartridge, source]);
  const choosing = page.waitForEvent('filechooser');
  await menu(page, 'File', 'load-cartridge');
  await (await choosing).setFiles(cartridge);
  await page.waitForTimeout(1000);
  await measure();
  await page.waitForTimeout(1000);
  const tone = (await measure()).stats;
  // The desktop's level: the line swings by a quarter of the range, so the
  // coupled wave peaks near a quarter of full scale.
  assert.ok(tone.peak > 0.2 && tone.peak < 0.4, `peak ${tone.peak} with the speaker toggling`);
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
  // The page fits its window at whole pixels: 2 x 2 in this one.
  assert.deepEqual([box.width, box.height], [672, 432]);
  await press(100, 60, 2, 2);
  // Zoom 3 x 1 from the Zoom dialog, not fitted to the page: the drawing
  // area is 1008 x 216.
  await menu(page, 'Options', 'zoom');
  await page.check('.dialog[data-name="zoom"] input[name="zoom-x"][value="3"]');
  await page.check('.dialog[data-name="zoom"] input[name="zoom-y"][value="1"]');
  await page.uncheck('.dialog[data-name="zoom"] input[name="fit"]');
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
  await menu(page, 'File', 'load-cartridge');
  await (await choosing).setFiles(cartridge);
  const dialog = '.dialog[data-name="message"]';
  await page.waitForSelector(dialog);
  assert.equal(await page.textContent(`${dialog} h2 .caption`), 'VESKA error');
  assert.match(await page.textContent(`${dialog} .text`), /^Illegal 6809 operation code\nCode = 4b at PC = b0/);
  assert.equal(await page.isEnabled('#menubar button[data-command="unload-cartridge"]'), true, 'Unload cartridge enabled');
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
  // Said in the status line and the title, as the desktop's title says it.
  await page.waitForFunction(() => document.title.endsWith(' - paused'));
  assert.match(await page.textContent('#status'), /^Paused after repeated errors/);
  const paused = await framesRun(page);
  await page.waitForTimeout(300);
  assert.equal(await framesRun(page), paused);
  assert.equal(await page.locator(dialog).count(), 0);
  // A key for the MO5 goes on.
  await page.focus('#screen');
  await page.keyboard.press('Space');
  await page.waitForSelector(dialog);
  assert.ok(await framesRun(page) > paused);
  await page.waitForFunction(() => !document.title.endsWith(' - paused'));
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
    await menu(page, 'Options', 'speed');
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
  await menu(page, 'Options', 'speed');
  await page.click(`${speed} button[data-label="Restore default"]`);
  assert.deepEqual(await settings(), [100, 50], "the defaults: 100 % and 50 pictures a second, as on the desktop");
  assert.deepEqual(errors, []);
  await close();
});

// ---- Phones, narrow windows and touch.
const PHONE = { viewport: { width: 360, height: 640 }, isMobile: true, hasTouch: true, deviceScaleFactor: 2 };

// Where on the page (CSS pixels) the framebuffer's pixel (x, y) is shown.
async function screenPoint(page, x, y) {
  const box = await page.locator('#screen').boundingBox();
  return { x: box.x + (x + 0.5) * box.width / WIDTH, y: box.y + (y + 0.5) * box.height / HEIGHT };
}
const isBlue = (picture, x, y) => {
  const i = ((y + 8) * WIDTH + x + 8) * 3;
  return picture[i] === 0 && picture[i + 1] === 0 && picture[i + 2] === 255;
};

test('phones and narrow windows show the whole screen and keyboard: scroll positions and a screenshot', async () => {
  const cases = [
    // name, context options, the zoom dialog's choice (null: the page's default, fitted)
    ['360 x 640 phone', PHONE, null],
    ['320 x 568 phone', { ...PHONE, viewport: { width: 320, height: 568 } }, null],
    ['1024 x 768, zoom 4 not fitted', { viewport: { width: 1024, height: 768 } }, { zoom: 4, fit: false }],
    ['1024 x 768, fitted', { viewport: { width: 1024, height: 768 } }, null],
  ];
  for (const [name, options, choice] of cases) {
    const context = await browser.newContext(options);
    const { page, errors } = await openPage('?frames=60', context);
    await stoppedPicture(page, 60);
    if (choice) {
      await menu(page, 'Options', 'zoom');
      await page.check(`.dialog[data-name="zoom"] input[name="zoom-x"][value="${choice.zoom}"]`);
      await page.check(`.dialog[data-name="zoom"] input[name="zoom-y"][value="${choice.zoom}"]`);
      await page.setChecked('.dialog[data-name="zoom"] input[name="fit"]', choice.fit);
      await page.click('.dialog[data-name="zoom"] button[data-label="OK"]');
    }
    const layout = await page.evaluate(() => {
      const rect = (node) => { const r = node.getBoundingClientRect(); return { left: r.left, right: r.right, top: r.top, width: r.width, height: r.height }; };
      const stage = document.getElementById('stage');
      stage.scrollLeft = 0;
      stage.scrollTop = 0;
      const atStart = rect(document.getElementById('screen'));
      stage.scrollLeft = stage.scrollWidth;
      const atEnd = rect(document.getElementById('screen'));
      stage.scrollLeft = 0;
      const keys = [...document.querySelectorAll('#keyboard button')].filter((key) => key.offsetParent).map(rect);
      return { width: innerWidth, pageWidth: document.scrollingElement.scrollWidth, pageLeft: scrollX,
               stage: rect(stage), atStart, atEnd, keys,
               keyboard: Boolean(document.getElementById('keyboard') && !document.getElementById('keyboard').hidden) };
    });
    // Nothing is off the page's left or right: no sideways scrolling of
    // the page, the screen's left edge at the stage's once scrolled there,
    // its right edge reachable.
    assert.ok(layout.pageWidth <= layout.width, `${name}: the page is ${layout.pageWidth} wide in ${layout.width}`);
    assert.equal(layout.pageLeft, 0, name);
    assert.ok(layout.atStart.left >= layout.stage.left - 0.5, `${name}: screen's left ${layout.atStart.left} at the start`);
    assert.ok(layout.atEnd.right <= layout.stage.right + 0.5, `${name}: screen's right ${layout.atEnd.right} at the end`);
    if (!choice) {
      assert.ok(layout.atStart.right <= layout.width, `${name}: the fitted screen is all in the window`);
      // Whole pixels where they fit, a fraction below 336 pixels.
      const scale = layout.atStart.width / WIDTH;
      assert.ok(layout.width < 352 ? scale < 1 : Number.isInteger(scale), `${name}: scale ${scale}`);
      assert.ok(Math.abs(layout.atStart.height - scale * HEIGHT) < 1, `${name}: proportions`);
    } else {
      assert.equal(layout.atStart.width, WIDTH * choice.zoom, name);
    }
    // On a touch screen the MO5's keyboard is open, every key on the page.
    assert.equal(layout.keyboard, Boolean(options.hasTouch), name);
    for (const key of layout.keys) assert.ok(key.left >= 0 && key.right <= layout.width, `${name}: a key at ${key.left}-${key.right}`);
    // The screenshot shows the framebuffer's left: the title bar's first
    // cells, where the canvas has them.
    const shot = decodePng(await page.screenshot());
    const canvas = await canvasPicture(page);
    const ratio = shot.width / layout.width;
    for (const [x, y] of [[4, 12], [12, 12], [20, 100]]) {
      const point = await screenPoint(page, x, y);
      const i = (Math.floor(point.y * ratio) * shot.width + Math.floor(point.x * ratio)) * 3;
      const j = (y * WIDTH + x) * 3;
      assert.deepEqual([...shot.rgb.subarray(i, i + 3)], [...canvas.subarray(j, j + 3)], `${name}: pixel ${x}, ${y} on the page`);
    }
    // A dialog stays inside the window.
    await menu(page, 'Help', 'about');
    const dialog = await page.locator('.dialog[data-name="about"]').boundingBox();
    assert.ok(dialog.x >= 0 && dialog.x + dialog.width <= layout.width + 0.5, `${name}: the About box at ${dialog.x}`);
    assert.deepEqual(errors, [], name);
    await context.close();
  }
});

test('a tap of one frame draws with PEN, and a swipe over the screen draws and stays on the page', async () => {
  const context = await browser.newContext(PHONE);
  const { page, errors } = await openPage('?type=PEN%0A', context);
  await waitForFrames(page, 100);
  const href = page.url();
  const history = await page.evaluate(() => history.length);
  // A tap: the touch starts and ends before the next frame.
  const tap = await screenPoint(page, 100 + 8, 60 + 8);
  const cdp = await context.newCDPSession(page);
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
  await touch('touchStart', [{ x: tap.x, y: tap.y }]);
  await touch('touchEnd', []);
  await page.waitForTimeout(300);
  assert.ok(!isBlue(await canvasPicture(page), 100, 60), 'a dot where the finger tapped');
  // A swipe from the left across the screen: a line, and the page goes
  // nowhere (no scroll, no navigation back).
  await page.evaluate(() => {
    window.swipeSeen = { moves: 0, prevented: 0 };
    document.addEventListener('touchmove', (event) => {
      window.swipeSeen.moves++;
      if (event.defaultPrevented) window.swipeSeen.prevented++;
    });
  });
  const from = await screenPoint(page, 40 + 8, 150 + 8);
  const to = await screenPoint(page, 280 + 8, 150 + 8);
  await touch('touchStart', [{ x: from.x, y: from.y }]);
  for (let step = 1; step <= 12; step++) {
    await touch('touchMove', [{ x: from.x + (to.x - from.x) * step / 12, y: from.y }]);
    await page.waitForTimeout(30);
  }
  await touch('touchEnd', []);
  await page.waitForTimeout(300);
  const picture = await canvasPicture(page);
  for (const x of [60, 160, 260]) assert.ok(!isBlue(picture, x, 150), `the swipe drew at ${x}, 150`);
  const after = await page.evaluate(() => ({ seen: window.swipeSeen, scroll: [scrollX, scrollY], length: history.length,
                                             action: getComputedStyle(document.getElementById('screen')).touchAction }));
  assert.ok(after.seen.moves > 0 && after.seen.prevented === after.seen.moves, JSON.stringify(after.seen));
  assert.deepEqual(after.scroll, [0, 0]);
  assert.equal(after.action, 'none');
  assert.equal(after.length, history);
  assert.equal(page.url(), href);
  // The MO5's keyboard by touch: Stop ends PEN (which clears the screen),
  // then H, E, L, P and Ent type HELP.
  for (const key of ['Stop', 'H', 'E', 'L', 'P', 'Ent']) {
    await page.locator(`#keyboard button[aria-label^="${key} ("]`).tap();
    await page.waitForTimeout(200);
  }
  const pressed = ['200:Stop', '240:H', '250:E', '260:L', '270:P', '280:Ent'].flatMap((press) => ['--press', press]);
  await eventuallySameButCursor(() => canvasPicture(page), runPicture(['--frames', '400', '--type', 'PEN\\n', ...pressed]));
  assert.deepEqual(errors, []);
  await context.close();
});

// ---- The keyboard's way around the page.
test('Tab leaves the screen; F1, F11 and F12 stay the browser\'s; Ctrl alone is the MO5\'s Cnt', async () => {
  const { page, errors, close } = await openPage();
  await page.click('#screen');
  await page.evaluate(() => {
    window.keysSeen = [];
    window.addEventListener('keydown', (event) => window.keysSeen.push([event.code, event.defaultPrevented]));
  });
  const focused = () => page.evaluate(() => document.activeElement && (document.activeElement.id || document.activeElement.dataset.tool || document.activeElement.tagName));
  await page.keyboard.press('Tab');
  assert.notEqual(await focused(), 'screen', 'Tab moved the focus off the screen');
  await page.focus('#screen');
  await page.keyboard.press('Shift+Tab');
  assert.notEqual(await focused(), 'screen', 'Shift+Tab too');
  await page.focus('#screen');
  for (const key of ['F1', 'F11', 'F12', 'Control+KeyK']) await page.keyboard.press(key);
  await page.keyboard.press('KeyH');
  const seen = await page.evaluate(() => window.keysSeen);
  const prevented = Object.fromEntries(seen.map(([code, was]) => [code, was]));
  assert.deepEqual(prevented, { Tab: false, ShiftLeft: true, F1: false, F11: false, F12: false, ControlLeft: true,
                                KeyK: false, KeyH: true }, JSON.stringify(seen));
  // Ctrl held alone is Cnt, down for the MO5.
  const keysDown = () => page.evaluate(() => window.veskaPage.module._veska_keys_down());
  await page.waitForTimeout(300);
  await page.keyboard.down('ControlLeft');
  await page.waitForTimeout(200);
  assert.equal(await keysDown(), 1);
  await page.keyboard.up('ControlLeft');
  await page.waitForTimeout(300);
  assert.equal(await keysDown(), 0);
  assert.deepEqual(errors, []);
  await close();
});

test('the menu opens with Alt and its letter or F10, the arrows move in it, Escape gives the screen back', async () => {
  const { page, errors, close } = await openPage();
  await page.click('#screen');
  const roles = await page.evaluate(() => ({
    bar: document.getElementById('menubar').getAttribute('role'),
    popups: [...document.querySelectorAll('#menubar [aria-haspopup]')].map((b) => b.getAttribute('role')),
    lists: [...document.querySelectorAll('#menubar ul')].map((list) => list.getAttribute('role')),
    checks: [...document.querySelectorAll('#menubar [role="menuitemcheckbox"]')].map((b) => b.dataset.command),
  }));
  assert.equal(roles.bar, 'menubar');
  assert.deepEqual(roles.popups, ['menuitem', 'menuitem', 'menuitem', 'menuitem']);
  assert.deepEqual(roles.lists, ['menu', 'menu', 'menu', 'menu']);
  assert.deepEqual(roles.checks, ['cycle-timing', 'full-screen', 'keys-by-character']);
  const active = () => page.evaluate(() => document.activeElement.dataset.command || document.activeElement.dataset.menu || document.activeElement.id);
  const openPopup = () => page.evaluate(() => { const open = document.querySelector('.menu.open'); return open ? open.querySelector('[data-menu]').dataset.menu : null; });
  await page.keyboard.press('Alt+KeyO');
  assert.equal(await openPopup(), 'Options');
  assert.equal(await active(), 'speed');
  await page.keyboard.press('ArrowDown');
  assert.equal(await active(), 'keyboard');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowUp');
  assert.equal(await active(), 'keys-by-character', 'round to the last');
  await page.keyboard.press('ArrowRight');
  assert.equal(await openPopup(), 'Tools');
  await page.keyboard.press('Escape');
  assert.equal(await openPopup(), null);
  assert.equal(await active(), 'screen');
  // F10 opens the first popup; Enter chooses: Options > Keyboard shows
  // the MO5's keyboard.
  await page.keyboard.press('F10');
  assert.equal(await openPopup(), 'File');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowDown');
  assert.equal(await active(), 'keyboard');
  await page.keyboard.press('Enter');
  assert.equal(await page.isVisible('#keyboard'), true);
  assert.equal(await active(), 'screen');
  // A letter with Alt is no MO5 key.
  assert.equal(await page.evaluate(() => window.veskaPage.module._veska_keys_down()), 0);
  assert.deepEqual(errors, []);
  await close();
});

test('the full-screen button and Options > Full screen show the page in full screen', async () => {
  const { page, errors, close } = await openPage();
  await page.click('#toolbar [data-tool="full-screen"]');
  await page.waitForFunction(() => document.fullscreenElement !== null);
  await page.waitForSelector('#toolbar [data-tool="full-screen"][aria-pressed="true"]');
  assert.equal(await page.getAttribute('#menubar [data-command="full-screen"]', 'aria-checked'), 'true');
  assert.equal(await page.getAttribute('#toolbar [data-tool="full-screen"]', 'aria-pressed'), 'true');
  await menu(page, 'Options', 'full-screen');
  await page.waitForFunction(() => document.fullscreenElement === null);
  await page.waitForSelector('#toolbar [data-tool="full-screen"][aria-pressed="false"]');
  assert.equal(await page.getAttribute('#menubar [data-command="full-screen"]', 'aria-checked'), 'false');
  assert.deepEqual(errors, []);
  await close();
});

// ---- Storage that does not answer.
test('storage that never answers: the machine starts on the free ROM within a second and says why', async () => {
  const context = await browser.newContext();
  // IndexedDB that takes every request and answers none.
  await context.addInitScript(() => {
    const silent = () => ({});
    Object.defineProperty(window.indexedDB, 'open', { value: silent });
  });
  const { page, errors } = await openPage('?frames=60', context);
  const timing = await page.evaluate(() => ({ started: window.veskaPage.startedMs - window.veskaPage.started }));
  // The page waits 1 s for the storage; the rest is the machine's own
  // start on a busy host.
  assert.ok(timing.started < 1000 + 3000, `started ${timing.started.toFixed(0)} ms after the page`);
  assert.equal(difference(await stoppedPicture(page, 60), runPicture(['--frames', '60'])), null, 'the free ROM');
  const dialog = '.dialog[data-name="message"]';
  await page.waitForSelector(dialog);
  assert.equal(await page.textContent(`${dialog} .text`),
               'Your veska.sys kept in this browser could not be read: the machine started on the free ROM');
  assert.equal(await page.textContent(`${dialog} .detail`), 'the browser\u2019s storage did not answer within 1 second');
  assert.deepEqual(errors, []);
  await context.close();
});

// ---- Typing for everyone.
test('Keys by character: on where the layout is not French (the layout, else the language), remembered', async () => {
  const cases = [
    // name, context options, init script, checked at the start
    ['this browser\'s own layout and language', {}, null, true],
    ['an AZERTY layout', { locale: 'en-US' },
     () => { navigator.keyboard.getLayoutMap = async () => new Map([['KeyQ', 'a']]); }, false],
    ['no layout known, French', { locale: 'fr-FR' },
     () => { Object.defineProperty(navigator, 'keyboard', { value: undefined }); }, false],
    ['no layout known, Canadian French', { locale: 'fr-CA' },
     () => { Object.defineProperty(navigator, 'keyboard', { value: undefined }); }, true],
  ];
  for (const [name, options, script, on] of cases) {
    const context = await browser.newContext(options);
    if (script) await context.addInitScript(script);
    const { page, errors } = await openPage('', context, { keys: 'default' });
    const checked = () => page.getAttribute('#menubar [data-command="keys-by-character"]', 'aria-checked');
    assert.equal(await checked(), String(on), name);
    if (name.startsWith('this browser')) {
      // DUMP 4000 as the keys show it (by position the M key is the MO5's ",").
      await page.click('#screen');
      await page.keyboard.type('DUMP 4000', { delay: 30 });
      await page.keyboard.press('Enter');
      await eventuallySameButCursor(() => canvasPicture(page), runPicture(['--frames', '300', '--type', 'DUMP 4000\\n']));
      // The visitor's choice is kept for the next visit.
      await menu(page, 'Options', 'keys-by-character');
      assert.equal(await checked(), 'false');
      await page.reload();
      await page.waitForFunction(() => window.veskaPage && window.veskaPage.firstPictureMs !== null && window.veskaPage.ready);
      assert.equal(await checked(), 'false', 'remembered');
    }
    assert.deepEqual(errors, [], name);
    await context.close();
  }
});

test('the MO5\'s keyboard on the page: its button opens it, its keys type, Shift and Basic stay down for one key', async () => {
  const { page, errors, close } = await openPage();
  assert.equal(await page.isVisible('#keyboard'), false, 'closed on a screen without touch');
  await page.click('#toolbar [data-tool="keyboard"]');
  assert.equal(await page.isVisible('#keyboard'), true);
  const key = (legend) => page.locator(`#keyboard button[aria-label^="${legend} ("]`);
  const pressed = async (legend) => key(legend).getAttribute('aria-pressed');
  for (const legend of ['H', 'E', 'L', 'P', 'Ent']) {
    await key(legend).click();
    await page.waitForTimeout(150);
  }
  await key('Shift').click();
  assert.equal(await pressed('Shift'), 'true');
  await key('A').click();
  await page.waitForTimeout(150);
  assert.equal(await pressed('Shift'), 'false', 'Shift went up with the key after it');
  await key('Basic').click();
  await key('B').click();
  await page.waitForTimeout(150);
  assert.equal(await pressed('Basic'), 'false');
  // Pressed twice, Shift goes up without typing anything.
  await key('Shift').click();
  await key('Shift').click();
  await key('C').click();
  // Basic is a second Shift on the free ROM.
  await eventuallySameButCursor(() => canvasPicture(page), runPicture(['--frames', '400', '--type', 'HELP\\nabC']));
  // The screen keeps the keyboard: the PC's keys still reach the MO5.
  assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
  assert.deepEqual(errors, []);
  await close();
});

test('typing from the URL: characters the MO5 cannot type, a NUL among them, are skipped and told; a key stops it', async () => {
  const { page, errors, close } = await openPage(`?type=${encodeURIComponent('H\u00c9LP\0\n')}&frames=130`);
  const picture = await stoppedPicture(page, 130);
  assert.equal(difference(picture, runPicture(['--frames', '130', '--type', 'HLP\\n'])), null);
  const dialog = '.dialog[data-name="message"]';
  assert.equal(await page.textContent(`${dialog} .text`), '2 characters could not be typed on the MO5 and were skipped.');
  assert.equal(await page.textContent(`${dialog} .detail`), 'The first: U+00C9 \u201c\u00c9\u201d');
  await close();
  // A long text stops at the visitor's first key.
  const long = await openPage(`?type=${'HELP '.repeat(40)}`);
  await waitForFrames(long.page, 80);
  assert.equal(await long.page.evaluate(() => window.veskaPage.module._veska_typing_active()), 1);
  await long.page.focus('#screen');
  await long.page.keyboard.press('Space');
  assert.equal(await long.page.evaluate(() => window.veskaPage.module._veska_typing_active()), 0);
  const stopped = await canvasPicture(long.page);
  await long.page.waitForTimeout(500);
  assertSameButCursor(await canvasPicture(long.page), stopped);
  assert.deepEqual([...errors, ...long.errors], []);
  await long.close();
});

// ---- Something to run at once.
const GALLERY_PROGRAMS = ['colours.bin', 'lines.bin', 'tune.bin', 'keys.bin'];

test('the programs to run start from their links frame for frame as veska-run, and from their buttons', async () => {
  const frames = 300;
  for (const name of GALLERY_PROGRAMS) {
    const file = path.join(site, 'gallery', name);
    const { page, errors, close } = await openPage(`?program=gallery/${name}&frames=${frames}`);
    assert.equal(difference(await stoppedPicture(page, frames), runPicture(['--frames', String(frames), '--program', file])),
                 null, name);
    assert.deepEqual(errors, [], name);
    await close();
  }
  // The K7 one: LOAD and RUN 4000 typed by the page, as veska-run --type does.
  const tape = path.join(site, 'gallery', 'bounce.k7');
  const typed = ['--type', 'LOAD\\nRUN 4000\\n', '--k7', tape];
  const fromLink = await openPage(`?k7=gallery/bounce.k7&autostart=1&frames=${frames}`);
  const bounced = runPicture(['--frames', String(frames), ...typed]);
  assert.notEqual(difference(bounced, runPicture(['--frames', String(frames), '--k7', tape])), null, 'it ran');
  assert.equal(difference(await stoppedPicture(fromLink.page, frames), bounced), null, 'bounce.k7');
  assert.deepEqual(fromLink.errors, []);
  await fromLink.close();
  // On the page, each with a line that says what it does, and its link.
  const { page, errors, close } = await openPage();
  assert.equal(await page.isVisible('#programs'), true, 'shown on a first visit');
  const items = await page.evaluate(() => [...document.querySelectorAll('#programs li')].map((item) => ({
    title: item.querySelector('h3').textContent, text: item.querySelector('p').textContent,
    link: item.querySelector('a').getAttribute('href'), run: item.querySelector('button').dataset.program })));
  assert.ok(items.length >= 4, `${items.length} programs`);
  for (const item of items) {
    assert.ok(item.title && item.text.length > 20, JSON.stringify(item));
    assert.ok(fs.existsSync(path.join(site, item.run)), item.run);
    assert.ok(item.link === `?program=${item.run}` || item.link === `?k7=${item.run}&autostart=1`, item.link);
  }
  await page.click('#programs button[data-program="gallery/colours.bin"]');
  await eventuallySameButCursor(() => canvasPicture(page), runPicture(['--frames', '300', '--program',
                                                                       path.join(site, 'gallery', 'colours.bin')]));
  // The help, from the Help menu and the tool bar.
  await menu(page, 'Help', 'help');
  const help = await page.textContent('.dialog[data-name="help"]');
  for (const words of ['Keys by character', 'The free ROM', 'HELP', 'Run program', 'Use my veska.sys', 'Tab']) {
    assert.ok(help.includes(words), words);
  }
  await page.click('.dialog[data-name="help"] button[data-label="OK"]');
  await page.click('#programs .close-panel');
  assert.equal(await page.isVisible('#programs'), false);
  await menu(page, 'Help', 'programs');
  assert.equal(await page.isVisible('#programs'), true);
  assert.deepEqual(errors, []);
  await close();
});

// ---- Remembered.
test('zoom, fit, smoothing, speed, display rate, timing and the panels are remembered for the next visit', async () => {
  const context = await browser.newContext();
  const { page, errors } = await openPage('', context);
  await menu(page, 'Options', 'zoom');
  await page.check('.dialog[data-name="zoom"] input[name="zoom-x"][value="3"]');
  await page.check('.dialog[data-name="zoom"] input[name="zoom-y"][value="1"]');
  await page.uncheck('.dialog[data-name="zoom"] input[name="fit"]');
  await page.check('.dialog[data-name="zoom"] input[name="smooth"]');
  await page.click('.dialog[data-name="zoom"] button[data-label="OK"]');
  await menu(page, 'Options', 'speed');
  await page.fill('.dialog[data-name="speed"] input[name="speed"]', '50');
  await page.fill('.dialog[data-name="speed"] input[name="display"]', '25');
  await page.click('.dialog[data-name="speed"] button[data-label="OK"]');
  await menu(page, 'Options', 'cycle-timing');
  await page.click('#toolbar [data-tool="keyboard"]');
  await page.click('#programs .close-panel');
  const now = () => page.evaluate(() => ({
    size: [document.getElementById('screen').style.width, document.getElementById('screen').style.height],
    smooth: document.getElementById('screen').classList.contains('smooth'),
    speed: [window.veskaPage.module._veska_speed_percent(), window.veskaPage.module._veska_display_fps()],
    timing: document.querySelector('#menubar [data-command="cycle-timing"]').getAttribute('aria-checked'),
    byCharacter: document.querySelector('#menubar [data-command="keys-by-character"]').getAttribute('aria-checked'),
    keyboard: !document.getElementById('keyboard').hidden, programs: !document.getElementById('programs').hidden }));
  const chosen = await now();
  assert.deepEqual(chosen, { size: ['1008px', '216px'], smooth: true, speed: [50, 25], timing: 'true', byCharacter: 'false',
                             keyboard: true, programs: false });
  // Reloaded at once: every choice holds.
  await page.reload();
  await page.waitForFunction(() => window.veskaPage && window.veskaPage.firstPictureMs !== null && window.veskaPage.ready);
  assert.deepEqual(await now(), chosen);
  assert.deepEqual(errors, []);
  await context.close();
});

test('quick save keeps the machine and its K7 in the browser: loaded after a reload, the tape is there again', async () => {
  const tape = assembledTape();
  const context = await browser.newContext({ acceptDownloads: true });
  const { page, errors } = await openPage('', context);
  await menu(page, 'File', 'open-k7');
  await page.setInputFiles('.dialog[data-name="open-k7"] input[name="k7-file"]', tape);
  await page.click('.dialog[data-name="open-k7"] button[data-label="Open"]');
  await page.waitForFunction(() => window.veskaPage.tapePath === '/k7/program.k7');
  await page.click('#screen');
  await typeOnMo5(page, 'LOAD\n');
  await eventuallySameButCursor(() => canvasPicture(page), runPicture(['--frames', '300', '--type-at', '10', '--k7', tape,
                                                                       '--type', 'LOAD\\n']));
  const saved = await canvasPicture(page);
  await menu(page, 'Tools', 'quick-save');
  await page.waitForSelector('.dialog[data-name="quick-save"]');
  assert.equal(await page.locator('.dialog[data-name="quick-save"] button.slot').count(), 4);
  await page.click('.dialog[data-name="quick-save"] button[data-slot="2"]');
  await page.waitForSelector('#status:has-text("Saved in slot 2")');
  // Reloaded at once after the page said so.
  await page.reload();
  await page.waitForFunction(() => window.veskaPage && window.veskaPage.firstPictureMs !== null && window.veskaPage.ready);
  assert.equal(await page.evaluate(() => window.veskaPage.module.UTF8ToString(window.veskaPage.module._veska_k7_path())), '');
  await menu(page, 'Tools', 'quick-load');
  const slot = '.dialog[data-name="quick-load"] button[data-slot="2"]';
  await page.waitForSelector(slot);
  assert.match(await page.textContent(slot), /^Slot 2: .*, with program\.k7$/);
  assert.equal(await page.isDisabled('.dialog[data-name="quick-load"] button[data-slot="1"]'), true, 'an empty slot');
  await page.click(slot);
  await page.waitForSelector('#status:has-text("Loaded slot 2")');
  await eventuallySameButCursor(() => canvasPicture(page), saved);
  // The tape is in the drive again, write-protected, at its place: RUN and
  // DUMP go on as after the LOAD.
  assert.equal(await page.evaluate(() => window.veskaPage.tapePath), '/k7/program.k7');
  assert.equal(await page.isEnabled('#menubar button[data-command="close-k7"]'), true);
  await page.click('#screen');
  await typeOnMo5(page, 'RUN 4000\nDUMP 4100\n');
  await eventuallySameButCursor(() => canvasPicture(page), runPicture(['--frames', '400', '--type-at', '10', '--k7', tape,
                                                                       '--type', 'LOAD\\nRUN 4000\\nDUMP 4100\\n']));
  assert.deepEqual(await page.evaluate(() => window.veskaPage.messages), []);
  assert.deepEqual(errors, []);
  await context.close();
});

// ---- Messages that keep what matters.
test('messages name files as the visitor knows them, with the reason: a state\'s missing K7, bad files, cartridge sizes', async () => {
  const context = await browser.newContext({ acceptDownloads: true });
  const { page, errors } = await openPage('', context);
  const dialog = '.dialog[data-name="message"]';
  const answer = async () => {
    await page.waitForSelector(dialog);
    const shown = { caption: await page.textContent(`${dialog} h2 .caption`), text: await page.textContent(`${dialog} .text`),
                    detail: (await page.locator(`${dialog} .detail`).count()) ? await page.textContent(`${dialog} .detail`) : '' };
    await page.click(`${dialog} button[data-label="OK"]`);
    return shown;
  };
  // A state whose K7 is gone by the next visit.
  const gone = path.join(scratch, 'gone.k7');
  fs.copyFileSync(assembledTape(), gone);
  await menu(page, 'File', 'open-k7');
  await page.setInputFiles('.dialog[data-name="open-k7"] input[name="k7-file"]', gone);
  await page.click('.dialog[data-name="open-k7"] button[data-label="Open"]');
  await page.waitForFunction(() => window.veskaPage.tapePath === '/k7/gone.k7');
  const downloading = page.waitForEvent('download');
  await menu(page, 'Tools', 'save-state');
  const state = path.join(scratch, 'with-tape.vst');
  await (await downloading).saveAs(state);
  await page.reload();
  await page.waitForFunction(() => window.veskaPage && window.veskaPage.firstPictureMs !== null && window.veskaPage.ready);
  const loadFile = async (item, file) => {
    const choosing = page.waitForEvent('filechooser');
    await menu(page, item[0], item[1]);
    await (await choosing).setFiles(file);
    return answer();
  };
  assert.deepEqual(await loadFile(['Tools', 'load-state'], state),
                   { caption: 'VESKA error', text: 'K7 file open error', detail: 'gone.k7: No such file or directory' });
  const broken = path.join(scratch, 'broken.vst');
  fs.writeFileSync(broken, 'not a state');
  const bad = await loadFile(['Tools', 'load-state'], broken);
  assert.match(bad.text, /^State file error: broken\.vst: /);
  // Cartridges of no bytes and of 10 MB: loaded as they are, with a warning.
  const empty = path.join(scratch, 'empty.rom');
  fs.writeFileSync(empty, Buffer.alloc(0));
  assert.deepEqual(await loadFile(['File', 'load-cartridge'], empty),
                   { caption: 'Warning', text: 'The cartridge image empty.rom has 0 bytes, not 1 to 16384', detail: 'empty.rom' });
  await menu(page, 'File', 'unload-cartridge');
  const large = path.join(scratch, 'large.rom');
  fs.writeFileSync(large, Buffer.alloc(10 * 1024 * 1024, 0x12));
  assert.deepEqual(await loadFile(['File', 'load-cartridge'], large),
                   { caption: 'Warning', text: 'The cartridge image large.rom has 10485760 bytes, not 1 to 16384', detail: 'large.rom' });
  for (const shown of await page.evaluate(() => window.veskaPage.messages)) {
    assert.ok(!/\/(k7|states|cartridges|veska)\//.test(shown.text + shown.detail), JSON.stringify(shown));
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test('a kept veska.sys that stops the machine at every visit: the message says it may be the cause, and Forget cures it', async () => {
  // A ROM whose reset runs into an undefined opcode.
  const rom = Buffer.alloc(16384, 0x4B);
  rom.writeUInt16BE(0xF000, 0x3FFE);
  const crashing = path.join(scratch, 'crashing.sys');
  fs.writeFileSync(crashing, rom);
  const context = await browser.newContext();
  const { page, errors } = await openPage('', context);
  const choosing = page.waitForEvent('filechooser');
  await menu(page, 'File', 'use-rom');
  await (await choosing).setFiles(crashing);
  const dialog = '.dialog[data-name="message"]';
  // Shown once the image is kept; the next visit starts on it again.
  await page.waitForSelector(`${dialog} .hint`);
  await page.reload();
  await page.waitForSelector(`${dialog} .hint`);
  assert.match(await page.textContent(`${dialog} .text`), /^Illegal 6809 operation code/);
  assert.match(await page.textContent(`${dialog} .hint`), /your veska\.sys, kept in this browser.*Forget my veska\.sys/);
  await page.click(`${dialog} .hint button`);
  await page.click(`${dialog} button[data-label="OK"]`);
  // Reloaded at once: the free ROM, and nothing to say.
  await page.reload();
  await page.waitForFunction(() => window.veskaPage && window.veskaPage.firstPictureMs !== null && window.veskaPage.ready);
  await page.waitForTimeout(500);
  assert.equal(await page.locator(dialog).count(), 0);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the sound that cannot start says why, and one that never starts is told after 3 s', async () => {
  const cases = [
    ['no AudioContext', () => { window.AudioContext = function NoSound() { throw new Error('no sound device here'); }; },
     'Error: no sound device here'],
    ['a worklet that never loads', () => {
      const Real = window.AudioContext;
      window.AudioContext = function Stalled(...args) {
        const audio = new Real(...args);
        Object.defineProperty(audio, 'audioWorklet', { value: { addModule: () => new Promise(() => {}) } });
        return audio;
      };
    }, 'the browser\u2019s sound did not start within 3 seconds'],
  ];
  for (const [name, script, detail] of cases) {
    const context = await browser.newContext();
    await context.addInitScript(script);
    const { page, errors } = await openPage('', context);
    await page.click('#screen');
    const dialog = '.dialog[data-name="message"]';
    await page.waitForSelector(dialog, { timeout: 8000 });
    assert.equal(await page.textContent(`${dialog} .text`), 'Audio device opening failed', name);
    assert.equal(await page.textContent(`${dialog} .detail`), detail, name);
    assert.deepEqual(errors, [], name);
    await context.close();
  }
});

// ---- Installable, and there without the network.
test('installable and offline: a manifest, a service worker, and a second load with the server stopped', async () => {
  const own = await serve(site);
  const context = await browser.newContext();
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.goto(own.base);
  await page.waitForFunction(() => window.veskaPage && window.veskaPage.firstPictureMs !== null && window.veskaPage.ready);
  const cdp = await context.newCDPSession(page);
  const manifest = await cdp.send('Page.getAppManifest');
  assert.deepEqual(manifest.errors, []);
  assert.equal(JSON.parse(manifest.data).short_name, 'VESKA');
  // Controlled once its worker has kept every file.
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 15000 });
  const kept = await page.evaluate(async () => {
    const names = await caches.keys();
    const cache = await caches.open(names.find((name) => name.startsWith('veska-')));
    return (await cache.keys()).map((request) => new URL(request.url).pathname);
  });
  for (const file of ['/', '/index.html', '/veska.wasm', '/veska.js', '/page.js', '/gallery/colours.bin']) {
    assert.ok(kept.includes(file), `${file} kept`);
  }
  // Nothing keeps it from being installed, but the test browser's private
  // profile (a person's browser has none).
  const installability = await cdp.send('Page.getInstallabilityErrors');
  assert.deepEqual(installability.installabilityErrors.filter((error) => error.errorId !== 'in-incognito'), []);
  own.close();
  await page.reload();
  await page.waitForFunction(() => window.veskaPage && window.veskaPage.firstPictureMs !== null && window.veskaPage.ready);
  await page.click('#programs button[data-program="gallery/colours.bin"]');
  await eventuallySameButCursor(() => canvasPicture(page), runPicture(['--frames', '300', '--program',
                                                                       path.join(site, 'gallery', 'colours.bin')]));
  assert.deepEqual(await page.evaluate(() => window.veskaPage.messages), []);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the page\'s files, the programs to run included, are under 1 MB as served, uncompressed', async () => {
  let total = 0;
  let compressed = 0;
  for (const entry of fs.readdirSync(site, { recursive: true, withFileTypes: true })) {
    if (!entry.isFile()) continue;
    const bytes = fs.readFileSync(path.join(entry.parentPath || entry.path, entry.name));
    total += bytes.length;
    compressed += zlib.gzipSync(bytes, { level: 9 }).length;
  }
  console.log(`  size: ${total} bytes, ${compressed} gzip-compressed`);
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
