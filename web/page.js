// The page around the MO5: the menu bar with the desktop's commands and
// texts, the dialogs (messages among them, none of which blocks the page),
// the files (pickers, drops, the browser's storage, URL parameters) and the
// sound. The machine itself runs in veska.wasm, paced by animation frames.
'use strict';

(() => {
  const MENU = [
    ['&File', [
      [9001, '&Open k7', true], [9002, '&Rewind k7', false], [9003, '&Go to k7 end', false],
      [9004, '&Close k7', false], [9101, 'Download k7', false], null,
      [9005, '&Load cartridge', true], [9006, '&Unload cartridge', false], null,
      [9007, '&Init program', true], [9008, '&Hard reset', true], null,
      [9102, 'Use my veska.sys...', true], [9103, 'Forget my veska.sys', false]]],
    ['&Options', [
      [9011, '&Speed', true], [9012, '&Keyboard', true], [9013, '&Devices', true], [9014, '&Zoom', true],
      [9015, 'Cycle timing', true, 'check']]],
    ['&Tools', [[9021, '&Debug', false], [9022, 'Save state...', true], [9023, 'Load state...', true]]],
    ['&Help', [[9031, '&About', true], [9032, '&Help', false]]],
  ];
  const PRODUCT_WEB_ADDRESS = 'https://github.com/veska-emulator/veska';
  const ROM_PATH = '/veska/veska.sys';

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const stage = document.getElementById('stage');
  const dialogs = document.getElementById('dialogs');
  const fileInput = document.getElementById('file-input');
  const menuButtons = new Map();
  let veska = null;          // the machine's module once it has started
  let picture = null;        // ImageData of the framebuffer
  let zoom = { x: 2, y: 2, fit: false };
  const status = { started: performance.now(), firstPictureMs: null, audio: null, messages: [] };
  window.veskaPage = status;

  // ---- Browser storage: the user's veska.sys and the writable K7 files.
  const storage = (() => {
    let database = null;
    const open = () => database || (database = new Promise((resolve, reject) => {
      const request = indexedDB.open('veska', 1);
      request.onupgradeneeded = () => request.result.createObjectStore('files');
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    }));
    const run = async (mode, action) => {
      const db = await open();
      return new Promise((resolve, reject) => {
        const transaction = db.transaction('files', mode);
        const request = action(transaction.objectStore('files'));
        transaction.oncomplete = () => resolve(request.result);
        transaction.onerror = () => reject(transaction.error);
      });
    };
    return {
      get: (key) => run('readonly', (store) => store.get(key)),
      put: (key, bytes) => run('readwrite', (store) => store.put(bytes, key)),
      remove: (key) => run('readwrite', (store) => store.delete(key)),
      keys: () => run('readonly', (store) => store.getAllKeys()),
    };
  })();

  // ---- Menu bar.
  const plainText = (text) => text.replace('&', '');
  function labelled(element, text) {
    const at = text.indexOf('&');
    if (at < 0) { element.textContent = text; return; }
    element.append(text.slice(0, at));
    const key = document.createElement('u');
    key.textContent = text[at + 1];
    element.append(key, text.slice(at + 2));
  }

  function closeMenus() {
    for (const menu of document.querySelectorAll('.menu.open')) menu.classList.remove('open');
  }

  function buildMenu() {
    const bar = document.getElementById('menubar');
    for (const [title, items] of MENU) {
      const menu = document.createElement('div');
      menu.className = 'menu';
      const opener = document.createElement('button');
      labelled(opener, title);
      opener.dataset.menu = plainText(title);
      opener.addEventListener('click', () => {
        const wasOpen = menu.classList.contains('open');
        closeMenus();
        if (!wasOpen) menu.classList.add('open');
      });
      opener.addEventListener('mouseenter', () => {
        if (document.querySelector('.menu.open') && !menu.classList.contains('open')) {
          closeMenus();
          menu.classList.add('open');
        }
      });
      const list = document.createElement('ul');
      for (const item of items) {
        const entry = document.createElement('li');
        if (item === null) {
          entry.className = 'separator';
        } else {
          const [id, text, enabled, kind] = item;
          const button = document.createElement('button');
          labelled(button, text);
          button.dataset.label = plainText(text);
          button.dataset.id = id;
          button.disabled = !enabled;
          if (kind === 'check') button.setAttribute('aria-checked', 'false');
          button.addEventListener('click', () => { closeMenus(); command(id); });
          menuButtons.set(id, button);
          entry.append(button);
        }
        list.append(entry);
      }
      menu.append(opener, list);
      bar.append(menu);
    }
    document.addEventListener('mousedown', (event) => {
      if (!event.target.closest('.menu')) closeMenus();
    });
  }

  function enableItem(id, enabled) {
    const button = menuButtons.get(id);
    if (button) button.disabled = !enabled;
  }

  // ---- Dialogs. Each is a box over the page; the page and the machine go
  // on while it is open, except that a message raised inside a frame holds
  // the frames until it is answered.
  function element(tag, attributes = {}, ...children) {
    const node = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes)) {
      if (name === 'text') node.textContent = value;
      else if (name === 'class') node.className = value;
      else node.setAttribute(name, value);
    }
    node.append(...children);
    return node;
  }

  function button(text, action, isDefault = false) {
    const node = element('button', { type: 'button', 'data-label': plainText(text) });
    labelled(node, text);
    if (isDefault) node.dataset.default = 'true';
    node.addEventListener('click', action);
    return node;
  }

  let openDialogs = 0;
  function showDialog(caption, body, { owner = null, name = '' } = {}) {
    const box = element('div', { class: 'dialog', role: 'dialog', 'aria-label': caption });
    if (name) box.dataset.name = name;
    const title = element('h2', {}, element('span', { class: 'caption', text: caption }));
    // The close box: Cancel where the dialog has it, else its only button.
    const closeBox = element('button', { type: 'button', class: 'close', 'aria-label': 'Close', text: '\u00d7' });
    closeBox.addEventListener('click', () => {
      const target = box.querySelector('[data-cancel]') || box.querySelector('.buttons button');
      if (target) target.click();
    });
    title.append(closeBox);
    const content = element('div', { class: 'body' }, ...body);
    box.append(title, content);
    dialogs.append(box);
    openDialogs++;
    // Placed 30, 20 dialog units (about 60, 40 pixels) from the owner's
    // top-left corner: the screen, or the dialog that raised it.
    const anchor = (owner || canvas).getBoundingClientRect();
    box.style.left = `${Math.max(0, anchor.left + 60)}px`;
    box.style.top = `${Math.max(0, anchor.top + 40)}px`;
    draggable(box, title);
    box.addEventListener('keydown', (event) => {
      event.stopPropagation();
      if (event.key === 'Escape') { const cancel = box.querySelector('[data-cancel]'); if (cancel) cancel.click(); }
      if (event.key === 'Enter' && event.target.tagName !== 'BUTTON') {
        const ok = box.querySelector('[data-default]');
        if (ok) { event.preventDefault(); ok.click(); }
      }
    });
    const first = content.querySelector('input, select, [data-default], button');
    if (first) first.focus();
    return {
      box,
      close() {
        box.remove();
        openDialogs--;
        if (openDialogs === 0) canvas.focus();
      },
    };
  }

  function draggable(box, handle) {
    handle.addEventListener('pointerdown', (event) => {
      const startX = event.clientX - box.offsetLeft;
      const startY = event.clientY - box.offsetTop;
      const move = (e) => { box.style.left = `${e.clientX - startX}px`; box.style.top = `${e.clientY - startY}px`; };
      const up = () => { document.removeEventListener('pointermove', move); document.removeEventListener('pointerup', up); };
      document.addEventListener('pointermove', move);
      document.addEventListener('pointerup', up);
    });
  }

  // Messages of the machine: one dialog at a time, in the order raised.
  const messageQueue = [];
  let messageShowing = false;
  function message(caption, text, detail, fromFrame, fatal, owner = null) {
    status.messages.push({ caption, text });
    if (detail) console.info(`${caption}: ${text} (${detail})`);
    messageQueue.push({ caption, text, fromFrame, fatal, owner });
    if (!messageShowing) showNextMessage();
  }

  function showNextMessage() {
    const next = messageQueue.shift();
    if (!next) { messageShowing = false; return; }
    messageShowing = true;
    let dialog = null;
    const ok = button('OK', () => {
      dialog.close();
      if (veska) veska._veska_message_answered(next.fromFrame ? 1 : 0);
      showNextMessage();
    }, true);
    ok.dataset.cancel = 'true';
    dialog = showDialog(next.caption, [element('div', { class: 'text', text: next.text }),
      element('div', { class: 'buttons' }, ok)], { owner: next.owner, name: 'message' });
    ok.focus();
  }

  function warning(owner, text) { message('Warning', text, '', false, false, owner); }

  function readUnsigned(text) {
    const match = /^ *([0-9]+)/.exec(text);
    if (!match) return 0;
    const value = Number(match[1]);
    return value > 0xFFFFFFFF ? 0 : value;
  }

  function speedDialog() {
    const display = element('input', { type: 'text', inputmode: 'numeric', name: 'display', size: '4' });
    const speed = element('input', { type: 'text', inputmode: 'numeric', name: 'speed', size: '4' });
    display.value = String(veska._veska_display_fps());
    speed.value = String(veska._veska_speed_percent());
    for (const field of [display, speed]) {
      field.addEventListener('input', () => { field.value = field.value.replace(/[^0-9]/g, ''); });
    }
    let dialog = null;
    const ok = button('&OK', () => {
      const speedValue = readUnsigned(speed.value);
      const displayValue = readUnsigned(display.value);
      // The speed first: with both out of range only its warning shows.
      if (speedValue < 10 || speedValue > 999) { warning(dialog.box, 'Emulator speed range = 10-999'); return; }
      if (displayValue < 1 || displayValue > 50) { warning(dialog.box, 'Display speed range = 1-50'); return; }
      veska._veska_set_speed(speedValue, displayValue);
      dialog.close();
    }, true);
    const cancel = button('&Cancel', () => dialog.close());
    cancel.dataset.cancel = 'true';
    const restore = button('&Restore default', () => { veska._veska_set_speed(100, 10); dialog.close(); });
    dialog = showDialog('Speed tuning', [
      element('div', { class: 'field' }, element('span', { text: 'Display speed  =' }), display,
              element('span', { text: 'frames per second' })),
      element('div', { class: 'field' }, element('span', { text: 'Emulator speed =' }), speed,
              element('span', { text: '% of the MO5 speed' })),
      element('div', { class: 'centre', text: 'Warning : Actual speed is limited by computer\u2019s' }),
      element('div', { class: 'centre', text: 'performance. It may be slower than shown.' }),
      element('div', { class: 'buttons' }, ok, cancel, restore)], { name: 'speed' });
  }

  function devicesDialog() {
    const flags = veska._veska_devices();
    const names = ['Speaker', 'Joysticks', 'Lightpen', 'Tape unit'];
    const boxes = names.map((name, bit) => {
      const box = element('input', { type: 'checkbox', name });
      box.checked = (flags & (1 << bit)) !== 0;
      return box;
    });
    let dialog = null;
    const ok = button('&OK', () => {
      let value = 0;
      boxes.forEach((box, bit) => { if (box.checked) value |= 1 << bit; });
      veska._veska_set_devices(value);
      dialog.close();
    }, true);
    const cancel = button('&Cancel', () => dialog.close());
    cancel.dataset.cancel = 'true';
    dialog = showDialog('Devices', [
      element('fieldset', {}, element('legend', { text: 'Connected devices' }),
              ...boxes.map((box, i) => element('label', {}, box, ` ${names[i]}`))),
      element('div', { class: 'buttons' }, ok, cancel)], { name: 'devices' });
  }

  function zoomDialog() {
    const row = (legend, name, value) => {
      const radios = [1, 2, 3, 4].map((factor) => {
        const radio = element('input', { type: 'radio', name, value: String(factor) });
        radio.checked = factor === value;
        return radio;
      });
      return [radios, element('fieldset', { class: 'row' }, element('legend', { text: legend }),
        ...radios.map((radio) => element('label', {}, radio, ` ${radio.value}`)))];
    };
    const [horizontal, horizontalBox] = row('Horizontal zoom factor', 'zoom-x', zoom.x);
    const [vertical, verticalBox] = row('Vertical zoom factor', 'zoom-y', zoom.y);
    const fit = element('input', { type: 'checkbox', name: 'fit' });
    fit.checked = zoom.fit;
    let dialog = null;
    const ok = button('&OK', () => {
      const x = Number(horizontal.find((radio) => radio.checked).value);
      const y = Number(vertical.find((radio) => radio.checked).value);
      setZoom(x, y, fit.checked);
      dialog.close();
    }, true);
    const cancel = button('&Cancel', () => dialog.close());
    cancel.dataset.cancel = 'true';
    dialog = showDialog('Zoom', [horizontalBox, verticalBox, element('label', {}, fit, ' Fit to page'),
      element('div', { class: 'buttons' }, ok, cancel)], { name: 'zoom' });
  }

  function aboutDialog() {
    let dialog = null;
    const ok = button('&OK', () => dialog.close(), true);
    ok.dataset.cancel = 'true';
    const address = element('a', { href: PRODUCT_WEB_ADDRESS, target: '_blank', rel: 'noopener', text: PRODUCT_WEB_ADDRESS });
    dialog = showDialog('About VESKA', [
      element('fieldset', { class: 'centred' }, element('legend', { text: 'VESKA - Thomson MO5 emulator' }),
              element('div', { class: 'centre', text: 'Version 7.0' }),
              element('div', { class: 'centre', text: 'Visit VESKA web page at' }),
              element('div', { class: 'centre' }, address)),
      element('div', { class: 'buttons' }, ok)], { name: 'about' });
  }

  // The keyboard picture, in dialog units as the desktop lays it out:
  // [text, x, y, width, height]; keys are 10 x 10 unless given.
  const KEYBOARD_LAYOUT = [
    ...[['\u00e9', 92], ['\u00e8', 104], ['\u00f9', 116], ['\u00e7', 128], ['\u00e0', 140]].map(([t, x]) => ['label', t, x, 2, 10, 8]),
    ['key', 'Stop', 10, 10, 20, 10], ...'1234567890-+'.split('').map((t, i) => ['key', t, 32 + 12 * i, 10]),
    ['key', 'ins', 208, 10, 12, 10], ['key', 'ho', 222, 10, 12, 10], ['key', '^', 266, 10],
    ['key', 'Cnt', 10, 22, 20, 10], ...'AZERTYUIOP'.split('').map((t, i) => ['key', t, 38 + 12 * i, 22]),
    ['key', 'ac', 170, 22], ['key', 'Ent', 184, 22, 14, 22], ['key', 'eff', 208, 22, 12, 10],
    ['key', '< ', 254, 22], ['key', 'v', 266, 22], ['key', ' >', 278, 22], ['key', '\u00b0', 290, 22, 10, 22],
    ['key', 'Raz', 10, 34, 20, 10], ...'QSDFGHJKLM'.split('').map((t, i) => ['key', t, 40 + 12 * i, 34]),
    ['key', '*', 172, 34], ['key', '^', 266, 34],
    ['key', 'Shift', 10, 46, 20, 10], ...'WXCVBN,./@'.split('').map((t, i) => ['key', t, 46 + 12 * i, 46]),
    ['key', 'Basic', 166, 46, 32, 10], ['key', '^', 222, 46], ['key', '< ', 254, 46], ['key', 'v', 266, 46],
    ['key', ' >', 278, 46], ['key', '\u00b0', 290, 46, 10, 22],
    ['key', 'Space', 76, 58, 48, 10], ['key', '< ', 210, 58], ['key', 'v', 222, 58], ['key', ' >', 234, 58],
    ['label', 'Joysticks', 254, 58, 34, 10],
    ['label', 'This dialog box is under construction...', 10, 80, 290, 10],
  ];

  function keyboardDialog() {
    const picture = element('div', { class: 'keyboard' });
    const unit = 2;
    for (const [kind, text, x, y, width = 10, height = 10] of KEYBOARD_LAYOUT) {
      const node = element(kind === 'key' ? 'button' : 'span', { text });
      if (kind === 'key') node.type = 'button';
      Object.assign(node.style, { left: `${x * unit}px`, top: `${y * unit}px`, width: `${width * unit}px`,
                                  height: `${height * unit}px` });
      picture.append(node);
    }
    let dialog = null;
    const close = button('&Cancel', () => dialog.close());
    close.dataset.cancel = 'true';
    close.hidden = true;  // the dialog has no buttons of its own: Escape closes it
    dialog = showDialog('Keyboard layout', [picture, close], { name: 'keyboard' });
    dialog.box.tabIndex = -1;
    dialog.box.focus();
  }

  // ---- Files.
  function pickFile(accept) {
    return new Promise((resolve) => {
      fileInput.value = '';
      fileInput.accept = accept;
      fileInput.onchange = () => resolve(fileInput.files[0] || null);
      fileInput.oncancel = () => resolve(null);
      fileInput.click();
    });
  }

  // A file's bytes, or its first `limit` where no more are ever used.
  const bytesOf = async (file, limit = file.size) => new Uint8Array(await file.slice(0, limit).arrayBuffer());
  // A cartridge fills 0xB000-0xEFFF at most: the rest of a larger file is never read.
  const CARTRIDGE_BYTES = 16384;
  const safeName = (name) => name.replace(/[^A-Za-z0-9._-]/g, '_') || 'file';

  function writeFile(directory, name, bytes) {
    const FS = veska.FS;
    try { FS.mkdir(directory); } catch (error) { /* already there */ }
    const path = `${directory}/${safeName(name)}`;
    FS.writeFile(path, bytes);
    return path;
  }

  function download(name, bytes) {
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    const link = element('a', { href: url, download: name });
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  }

  // The K7 in the drive, kept in browser storage while it is writable.
  const tape = { path: '', key: '', stamp: 0 };
  function tapeInserted(path, writable) {
    tape.path = path;
    status.tapePath = path;
    tape.key = writable ? `k7/${path.split('/').pop()}` : '';
    tape.stamp = writable ? veska.FS.stat(path).mtime.getTime() : 0;
    enableItem(9101, true);
  }

  async function keepTape() {
    if (!tape.key || !veska || !veska._veska_k7_writable()) return;
    const stamp = veska.FS.stat(tape.path).mtime.getTime();
    if (stamp === tape.stamp) return;
    tape.stamp = stamp;
    await storage.put(tape.key, veska.FS.readFile(tape.path));
  }

  function openTape(path, readOnly, create) {
    const inserted = veska.ccall('veska_open_k7', 'number', ['string', 'number', 'number'],
                                 [path, readOnly ? 1 : 0, create ? 1 : 0]) !== 0;
    if (inserted) tapeInserted(path, !readOnly);
    return inserted;
  }

  async function openTapeDialog() {
    // Without browser storage (a private window may refuse it) nothing is kept.
    const keys = await storage.keys().catch(() => []);
    const kept = keys.filter((key) => key.startsWith('k7/')).map((key) => key.slice(3));
    const file = element('input', { type: 'file', accept: '.k7', name: 'k7-file' });
    const keptList = element('select', { name: 'kept' }, element('option', { value: '', text: '(none)' }),
      ...kept.map((name) => element('option', { value: name, text: name })));
    const newName = element('input', { type: 'text', name: 'new-name', placeholder: 'name.k7' });
    const readOnly = element('input', { type: 'checkbox', name: 'read-only' });
    readOnly.checked = true;
    let dialog = null;
    const ok = button('&Open', async () => {
      let path = '';
      let create = false;
      if (file.files[0]) {
        path = writeFile('/k7', file.files[0].name, await bytesOf(file.files[0]));
      } else if (keptList.value) {
        path = writeFile('/k7', keptList.value, await storage.get(`k7/${keptList.value}`));
      } else if (newName.value.trim()) {
        let name = safeName(newName.value.trim());
        if (!/\.[^.]+$/.test(name)) name += '.k7';
        try { veska.FS.mkdir('/k7'); } catch (error) { /* already there */ }
        path = `/k7/${name}`;
        create = true;
      } else {
        return;
      }
      dialog.close();
      // A new tape is asked for by name: it is created empty, and is writable.
      openTape(path, create ? false : readOnly.checked, create);
      if (create) await keepTape();
    }, true);
    const cancel = button('&Cancel', () => dialog.close());
    cancel.dataset.cancel = 'true';
    dialog = showDialog('Open', [
      element('label', {}, 'K7 file: ', file),
      element('label', {}, 'or one kept in this browser: ', keptList),
      element('label', {}, 'or a new empty tape: ', newName),
      element('label', {}, readOnly, ' Open as read-only'),
      element('div', { class: 'buttons' }, ok, cancel)], { name: 'open-k7' });
  }

  const loadCartridgeFile = (path) => veska.ccall('veska_load_cartridge', 'number', ['string'], [path]);

  async function loadCartridge(file) {
    if (!file) return;
    loadCartridgeFile(writeFile('/cartridges', file.name, await bytesOf(file, CARTRIDGE_BYTES)));
  }

  async function loadState(file) {
    if (!file) return;
    // Larger than any state: refused before it is read, as on the desktop.
    if (file.size > veska._veska_state_file_max_bytes()) {
      veska.ccall('veska_refuse_large_state', null, ['string', 'number'], ['/states/load.vst', file.size]);
      return;
    }
    veska.ccall('veska_load_state', 'number', ['string'], [writeFile('/states', 'load.vst', await bytesOf(file))]);
  }

  function saveState() {
    const path = '/states/save.vst';
    try { veska.FS.mkdir('/states'); } catch (error) { /* already there */ }
    if (veska.ccall('veska_save_state', 'number', ['string'], [path]) === 0) return;
    download('veska.vst', veska.FS.readFile(path));
  }

  // "Forget my veska.sys" is written down at once where a reload cannot
  // undo it (the browser's local storage is synchronous), then the kept
  // image is deleted; a visit that finds the note deletes it before start.
  const FORGET_ROM_NOTE = 'veska.forget-rom';
  const forgetRomNoted = () => { try { return localStorage.getItem(FORGET_ROM_NOTE) === '1'; } catch (error) { return false; } };
  const noteForgetRom = (on) => {
    try { if (on) localStorage.setItem(FORGET_ROM_NOTE, '1'); else localStorage.removeItem(FORGET_ROM_NOTE); } catch (error) { /* no local storage */ }
  };
  async function deleteKeptRom() {
    await storage.remove('rom');
    noteForgetRom(false);
  }
  // The kept veska.sys for this visit, after any Forget still to finish.
  const keptRom = () => (forgetRomNoted() ? deleteKeptRom().then(() => undefined) : storage.get('rom'));

  async function useRom(file) {
    if (!file) return;
    const bytes = await bytesOf(file);
    // Kept before the page says so: the item is enabled once it is stored.
    await storage.put('rom', bytes).then(() => noteForgetRom(false))
      .catch((error) => console.warn(`veska.sys not kept: ${error}`));
    veska.FS.writeFile(ROM_PATH, bytes);
    veska._veska_change_rom(1);
    enableItem(9103, true);
  }

  async function forgetRom() {
    noteForgetRom(true);
    veska._veska_change_rom(0);
    enableItem(9103, false);
    await deleteKeptRom().catch((error) => console.warn(error));
  }

  async function openDropped(files) {
    for (const file of files) {
      const name = file.name.toLowerCase();
      if (name.endsWith('.k7')) {
        // As on the desktop: a dropped K7 goes in write-protected.
        openTape(writeFile('/k7', file.name, await bytesOf(file)), true, false);
      } else if (name.endsWith('.rom')) {
        await loadCartridge(file);
      } else if (name.endsWith('.vst')) {
        await loadState(file);
      } else if (name.endsWith('.sys')) {
        await useRom(file);
      }
    }
  }

  function setZoom(x, y, fit) {
    zoom = { x, y, fit };
    veska._veska_set_zoom(x, y);
    layoutScreen();
  }

  function layoutScreen() {
    let width = 336 * zoom.x;
    let height = 216 * zoom.y;
    stage.classList.toggle('fit', zoom.fit);
    if (zoom.fit) {
      const scale = Math.min((stage.clientWidth - 16) / width, (stage.clientHeight - 16) / height);
      width = Math.max(1, Math.floor(width * scale));
      height = Math.max(1, Math.floor(height * scale));
    }
    canvas.style.width = `${width}px`;
    canvas.style.height = `${height}px`;
  }

  // ---- Commands of the menu.
  async function command(id) {
    if (!veska) return;
    switch (id) {
      case 9001: await openTapeDialog(); break;
      case 9004:
        await keepTape();
        veska._veska_command(id);
        tape.path = '';
        status.tapePath = '';
        tape.key = '';
        enableItem(9101, false);
        break;
      case 9005: await loadCartridge(await pickFile('.rom')); break;
      case 9011: veska._veska_command(0); speedDialog(); break;
      case 9012: veska._veska_command(0); keyboardDialog(); break;
      case 9013: veska._veska_command(0); devicesDialog(); break;
      case 9014: veska._veska_command(0); zoomDialog(); break;
      case 9015: {
        const checked = veska._veska_command(id) !== 0;
        menuButtons.get(id).setAttribute('aria-checked', String(checked));
        break;
      }
      case 9022: saveState(); break;
      case 9023: await loadState(await pickFile('.vst')); break;
      case 9031: veska._veska_command(0); aboutDialog(); break;
      case 9101: if (tape.path) { await keepTape(); download(tape.path.split('/').pop(), veska.FS.readFile(tape.path)); } break;
      case 9102: await useRom(await pickFile('')); break;
      case 9103: await forgetRom(); break;
      default: veska._veska_command(id); break;
    }
    if (openDialogs === 0) canvas.focus();
  }

  // ---- Sound: started by the first click or key, as browsers require.
  async function startSound() {
    if (status.audio) return;
    status.audio = { state: 'starting' };
    try {
      const audio = new AudioContext({ sampleRate: 22050, latencyHint: 'interactive' });
      await audio.audioWorklet.addModule('sound-worklet.js');
      const node = new AudioWorkletNode(audio, 'veska-speaker', { numberOfInputs: 0, outputChannelCount: [1] });
      node.connect(audio.destination);
      if (audio.state !== 'running') await audio.resume();
      status.audio = { state: 'running', context: audio, node };
    } catch (error) {
      status.audio = { state: 'failed' };
      message('VESKA error', 'Audio device opening failed', String(error), false, false);
    }
  }

  status.soundStats = () => new Promise((resolve) => {
    const audio = status.audio;
    if (!audio || !audio.node) { resolve(null); return; }
    audio.node.port.onmessage = (event) => resolve({ ...event.data,
      baseLatency: audio.context.baseLatency, outputLatency: audio.context.outputLatency || 0 });
    audio.node.port.postMessage({ type: 'stats' });
  });

  // ---- What the machine tells the page.
  const calls = {
    message,
    menuItem: enableItem,
    picture(rgba, width, height) {
      if (!picture) picture = context.createImageData(width, height);
      picture.data.set(rgba);
      context.putImageData(picture, 0, 0);
      if (status.firstPictureMs === null) status.firstPictureMs = performance.now();
    },
    sound(samples, speakerChanged) {
      const audio = status.audio;
      if (!audio || !audio.node) return;
      audio.node.port.postMessage({ samples: samples.slice(), speakerChanged });
    },
  };

  // ---- Start-up.
  async function fetchBeside(name) {
    const response = await fetch(new URL(name, document.baseURI));
    if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
    return new Uint8Array(await response.arrayBuffer());
  }

  async function start() {
    buildMenu();
    layoutScreen();
    window.addEventListener('resize', layoutScreen);
    const parameters = new URLSearchParams(location.search);
    const romPromise = keptRom().catch(() => undefined);
    veska = await createVeska({ veskaPage: calls, printErr: (text) => console.warn(text) });
    status.module = veska;
    const rom = await romPromise;
    try { veska.FS.mkdir('/veska'); } catch (error) { /* already there */ }
    if (rom) { veska.FS.writeFile(ROM_PATH, rom); enableItem(9103, true); }
    const stopAt = Number(parameters.get('frames') || 0);
    if (stopAt > 0) veska._veska_stop_at(stopAt);
    veska._veska_start(rom ? 1 : 0);
    canvas.focus();

    // Files beside the page, then text to type, as the URL asks.
    const k7 = parameters.get('k7');
    const cartridge = parameters.get('cartridge');
    try {
      if (k7) openTape(writeFile('/k7', k7.split('/').pop(), await fetchBeside(k7)), true, false);
      if (cartridge) loadCartridgeFile(writeFile('/cartridges', cartridge.split('/').pop(), await fetchBeside(cartridge)));
    } catch (error) {
      message('VESKA error', String(error.message || error), '', false, false);
    }
    const text = parameters.get('type');
    if (text) {
      const start = Math.max(50, veska._veska_frames_run() + 1);
      veska.ccall('veska_type', 'number', ['string', 'number'], [text, start]);
    }
    setInterval(() => { keepTape().catch((error) => console.warn(error)); }, 250);
  }

  for (const type of ['mousedown', 'keydown', 'touchstart']) {
    document.addEventListener(type, () => { startSound(); }, { capture: true });
  }
  canvas.addEventListener('mousedown', () => canvas.focus());
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') closeMenus();
  });
  document.addEventListener('dragover', (event) => { event.preventDefault(); event.dataTransfer.dropEffect = 'copy'; });
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    if (veska) openDropped([...event.dataTransfer.files]);
  });
  document.addEventListener('focusin', (event) => {
    // The keyboard left the screen for the menu or a dialog.
    if (event.target !== canvas && veska) veska._veska_release_keys();
  });

  start().catch((error) => {
    console.error(error);
    message('VESKA fatal error', String(error.message || error), '', false, true);
  });
})();
