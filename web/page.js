// The page around the MO5: the menu bar with the desktop's commands and
// texts, the dialogs (messages among them, none of which blocks the page),
// the on-screen MO5 keyboard, the programs to run, the help, the files
// (pickers, drops, the browser's storage, URL parameters), the remembered
// settings and the sound. The machine itself runs in veska.wasm, paced by
// animation frames.
'use strict';

(() => {
  // The session's tables (the menu, the keyboard picture, the message
  // texts, the version), read from the machine's module once it is there.
  let tables = null;
  const ROM_PATH = '/veska/veska.sys';
  // The folders of the page's files in the machine's memory: a visitor
  // knows a file by its own name, never by these.
  const PAGE_FOLDERS = /\/(?:veska|k7|cartridges|programs|states|gallery)\//g;

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const stage = document.getElementById('stage');
  const dialogs = document.getElementById('dialogs');
  const fileInput = document.getElementById('file-input');
  const statusLine = document.getElementById('status');
  const keyboardPanel = document.getElementById('keyboard');
  const programsPanel = document.getElementById('programs');
  const menuButtons = new Map();
  const menuChecked = new Map();
  let veska = null;          // the machine's module once it has started
  let picture = null;        // ImageData of the framebuffer
  const status = { started: performance.now(), startedMs: null, firstPictureMs: null, audio: null, messages: [] };
  window.veskaPage = status;

  // A promise that gives up after `ms` with `reason`: nothing waits for ever
  // on a browser service that does not answer.
  const withTimeout = (promise, ms, reason) => Promise.race([promise, new Promise((resolve, reject) => {
    setTimeout(() => reject(new Error(reason)), ms);
  })]);
  const STORAGE_SILENT = 'the browser\u2019s storage did not answer';

  // ---- Remembered settings: the zoom, the fit, the speed, the timing, Keys
  // by character and the panels, in the browser's local storage, which
  // writes at once (a reload right after a change keeps it).
  const SETTINGS_KEY = 'veska.settings';
  const settings = (() => {
    try { return JSON.parse(localStorage.getItem(SETTINGS_KEY) || '{}') || {}; } catch (error) { return {}; }
  })();
  function remember(change) {
    Object.assign(settings, change);
    try { localStorage.setItem(SETTINGS_KEY, JSON.stringify(settings)); } catch (error) { /* not kept */ }
  }
  let zoom = { x: 2, y: 2, fit: true, smooth: false, ...(settings.zoom || {}) };

  // ---- Browser storage: the user's veska.sys, the writable K7 files and
  // the quick-save slots. Every operation gives up after a few seconds.
  const storage = (() => {
    let database = null;
    const open = () => database || (database = new Promise((resolve, reject) => {
      const request = indexedDB.open('veska', 1);
      request.onupgradeneeded = () => request.result.createObjectStore('files');
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    }));
    const run = (mode, action) => withTimeout((async () => {
      const db = await open();
      return new Promise((resolve, reject) => {
        const transaction = db.transaction('files', mode);
        const request = action(transaction.objectStore('files'));
        transaction.oncomplete = () => resolve(request.result);
        transaction.onerror = () => reject(transaction.error);
        transaction.onabort = () => reject(transaction.error);
      });
    })(), 5000, STORAGE_SILENT);
    return {
      get: (key) => run('readonly', (store) => store.get(key)),
      put: (key, value) => run('readwrite', (store) => store.put(value, key)),
      remove: (key) => run('readwrite', (store) => store.delete(key)),
      keys: () => run('readonly', (store) => store.getAllKeys()),
    };
  })();

  // ---- Menu bar: the session's menu, with the roles and keys of a
  // desktop's: Alt with an underlined letter or F10 opens it, the arrows
  // move, Enter chooses, Escape goes back to the screen.
  const plainText = (text) => text.replace('&', '');
  const mnemonic = (text) => { const at = text.indexOf('&'); return at < 0 ? '' : text[at + 1].toLowerCase(); };
  function labelled(element, text) {
    const at = text.indexOf('&');
    if (at < 0) { element.textContent = text; return; }
    element.append(text.slice(0, at));
    const key = document.createElement('u');
    key.textContent = text[at + 1];
    element.append(key, text.slice(at + 2));
  }

  const openMenu = () => document.querySelector('.menu.open');
  function closeMenus(focusScreen = false) {
    for (const menu of document.querySelectorAll('.menu.open')) {
      menu.classList.remove('open');
      menu.querySelector('[aria-haspopup]').setAttribute('aria-expanded', 'false');
    }
    if (focusScreen && openDialogs === 0) canvas.focus();
  }
  const menuItems = (menu) => [...menu.querySelectorAll('ul button')].filter((item) => !item.disabled);
  function showMenu(menu, focusItem = true) {
    closeMenus();
    menu.classList.add('open');
    const opener = menu.querySelector('[aria-haspopup]');
    opener.setAttribute('aria-expanded', 'true');
    const first = menuItems(menu)[0];
    (focusItem && first ? first : opener).focus();
  }

  // The menu's popups in order, each with its entries (null: a separator).
  function menuPopups() {
    const popups = [];
    for (const entry of tables.menu) {
      let popup = popups.find(([title]) => title === entry.popup);
      if (!popup) { popup = [entry.popup, []]; popups.push(popup); }
      popup[1].push(entry.command ? entry : null);
    }
    return popups;
  }

  function buildMenu() {
    const bar = document.getElementById('menubar');
    for (const [title, items] of menuPopups()) {
      const menu = document.createElement('div');
      menu.className = 'menu';
      menu.dataset.key = mnemonic(title);
      const opener = document.createElement('button');
      labelled(opener, title);
      opener.dataset.menu = plainText(title);
      opener.setAttribute('role', 'menuitem');
      opener.setAttribute('aria-haspopup', 'true');
      opener.setAttribute('aria-expanded', 'false');
      opener.addEventListener('click', () => {
        if (menu.classList.contains('open')) closeMenus(); else showMenu(menu, false);
      });
      opener.addEventListener('mouseenter', () => {
        if (openMenu() && !menu.classList.contains('open')) showMenu(menu, false);
      });
      const list = document.createElement('ul');
      list.setAttribute('role', 'menu');
      list.setAttribute('aria-label', plainText(title));
      for (const item of items) {
        const entry = document.createElement('li');
        entry.setAttribute('role', 'none');
        if (item === null) {
          entry.className = 'separator';
          entry.setAttribute('role', 'separator');
        } else {
          const { command: name, text, check } = item;
          const button = document.createElement('button');
          labelled(button, text);
          button.dataset.label = plainText(text);
          button.dataset.command = name;
          button.dataset.key = mnemonic(text);
          button.disabled = true;
          button.setAttribute('role', check ? 'menuitemcheckbox' : 'menuitem');
          if (check) button.setAttribute('aria-checked', 'false');
          button.addEventListener('click', () => { closeMenus(); command(name); });
          menuButtons.set(name, button);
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

  // Keys of the menu bar. Alt and F10 never reach the MO5 (the session
  // leaves them to the page).
  function menuKey(event) {
    const menus = [...document.querySelectorAll('#menubar .menu')];
    if (menus.length === 0) return false;
    const current = openMenu();
    if (event.key === 'F10' && !event.altKey && !event.ctrlKey && !event.shiftKey) {
      if (current) closeMenus(true); else showMenu(menus[0]);
      return true;
    }
    if (event.altKey && !event.ctrlKey && !event.metaKey && /^Key[A-Z]$/.test(event.code)) {
      const menu = menus.find((m) => m.dataset.key === event.code.slice(3).toLowerCase());
      if (menu) { showMenu(menu); return true; }
      return false;
    }
    if (!current) return false;
    const items = menuItems(current);
    const at = items.indexOf(document.activeElement);
    const move = (list, index) => { if (list.length) list[(index + list.length) % list.length].focus(); };
    switch (event.key) {
      case 'ArrowDown': move(items, at + 1); return true;
      case 'ArrowUp': move(items, at < 0 ? items.length - 1 : at - 1); return true;
      case 'Home': move(items, 0); return true;
      case 'End': move(items, items.length - 1); return true;
      case 'ArrowRight':
      case 'ArrowLeft': {
        const index = menus.indexOf(current) + (event.key === 'ArrowRight' ? 1 : -1);
        showMenu(menus[(index + menus.length) % menus.length]);
        return true;
      }
      case 'Escape': closeMenus(true); return true;
      case 'Tab': closeMenus(); return false;
      default: {
        if (event.ctrlKey || event.metaKey || event.key.length !== 1) return false;
        const item = items.find((button) => button.dataset.key === event.key.toLowerCase());
        if (item) { item.click(); return true; }
        return false;
      }
    }
  }

  // The items whose state is the page's own: whether a veska.sys is kept,
  // full screen.
  const pageItems = { 'use-rom': () => true, 'forget-rom': () => romKept };
  const pageChecks = { 'full-screen': () => Boolean(document.fullscreenElement) };
  let romKept = false;
  function menuItem(name, enabled, checked) {
    const button = menuButtons.get(name);
    if (!button) return;
    button.disabled = !(pageItems[name] ? pageItems[name]() : enabled);
    const on = pageChecks[name] ? pageChecks[name]() : checked;
    menuChecked.set(name, on);
    if (button.hasAttribute('aria-checked')) button.setAttribute('aria-checked', String(on));
  }
  function setRomKept(kept) {
    romKept = kept;
    menuItem('forget-rom', kept, false);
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
    // top-left corner (the screen, or the dialog that raised it), and kept
    // inside the window whatever its size.
    const anchor = (owner || canvas).getBoundingClientRect();
    const left = Math.min(anchor.left + 60, window.innerWidth - box.offsetWidth);
    const top = Math.min(anchor.top + 40, window.innerHeight - box.offsetHeight);
    box.style.left = `${Math.max(0, left)}px`;
    box.style.top = `${Math.max(0, top)}px`;
    draggable(box, title);
    box.addEventListener('keydown', (event) => {
      event.stopPropagation();
      if (event.key === 'Escape') { const cancel = box.querySelector('[data-cancel]'); if (cancel) cancel.click(); }
      if (event.key === 'Enter' && event.target.tagName !== 'BUTTON' && event.target.tagName !== 'A') {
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
      if (event.target.closest('button')) return;
      const startX = event.clientX - box.offsetLeft;
      const startY = event.clientY - box.offsetTop;
      const move = (e) => { box.style.left = `${e.clientX - startX}px`; box.style.top = `${e.clientY - startY}px`; };
      const up = () => { document.removeEventListener('pointermove', move); document.removeEventListener('pointerup', up); };
      document.addEventListener('pointermove', move);
      document.addEventListener('pointerup', up);
    });
  }

  // Messages of the machine: one dialog at a time, in the order raised. A
  // message about a file shows the file (by its own name) and the reason
  // under its text, as the desktop's boxes do.
  const messageQueue = [];
  let messageShowing = false;
  const visitorsName = (text) => String(text || '').replace(PAGE_FOLDERS, '');
  function message(caption, text, detail, fromFrame, fatal, owner = null, extra = null) {
    const shown = { caption, text: visitorsName(text), detail: visitorsName(detail) };
    status.messages.push(shown);
    messageQueue.push({ ...shown, fromFrame, fatal, owner, extra });
    if (!messageShowing) showNextMessage();
    updatePaused();
  }

  // A frame's error on the visitor's own veska.sys: it may be the cause, on
  // every visit, and Forget cures it.
  let romHintShown = false;
  function keptRomHint() {
    if (!romKept || romHintShown) return null;
    romHintShown = true;
    const forget = button('Forget my veska.sys', () => { forget.disabled = true; command('forget-rom'); });
    return element('div', { class: 'hint' },
      element('p', { text: 'The machine runs on your veska.sys, kept in this browser. If this error comes back on ' +
                             'every visit, that ROM image may be the cause: File > \u201cForget my veska.sys\u201d ' +
                             'goes back to the free ROM.' }), forget);
  }

  function showNextMessage() {
    const next = messageQueue.shift();
    if (!next) { messageShowing = false; return; }
    messageShowing = true;
    let dialog = null;
    const ok = button('OK', () => {
      dialog.close();
      if (veska) veska._veska_message_answered(next.fromFrame ? 1 : 0);
      updatePaused();
      showNextMessage();
    }, true);
    ok.dataset.cancel = 'true';
    const body = [element('div', { class: 'text', text: next.text })];
    if (next.detail) body.push(element('div', { class: 'detail', text: next.detail }));
    if (next.extra) body.push(next.extra);
    if (next.fromFrame && next.caption === 'VESKA error') {
      const hint = keptRomHint();
      if (hint) body.push(hint);
    }
    body.push(element('div', { class: 'buttons' }, ok));
    dialog = showDialog(next.caption, body, { owner: next.owner, name: 'message' });
    ok.focus();
  }

  // A dialog's warning, by its code in the session's table of messages.
  function warning(owner, code) {
    const form = tables.messages[code];
    message(form.caption, form.text, '', false, false, owner);
  }

  // The pause after repeated errors, told in the status line and the title
  // (" - paused", as the desktop's).
  const TITLE = document.title;
  function updatePaused() {
    if (!veska) return;
    const paused = veska._veska_paused() !== 0;
    status.paused = paused;
    document.title = paused ? `${TITLE} - paused` : TITLE;
    showStatus(paused ? 'Paused after repeated errors: a menu command or a key for the MO5 goes on.' : '', 'paused');
  }
  let statusKind = '';
  let statusTimer = 0;
  function showStatus(text, kind, forMs = 0) {
    if (!text && statusKind !== kind) return;
    clearTimeout(statusTimer);
    statusLine.textContent = text;
    statusKind = text ? kind : '';
    statusLine.dataset.kind = statusKind;
    if (forMs > 0) statusTimer = setTimeout(() => showStatus('', kind), forMs);
  }

  function readUnsigned(text) {
    const match = /^ *([0-9]+)/.exec(text);
    if (!match) return 0;
    const value = Number(match[1]);
    return value > 0xFFFFFFFF ? 0 : value;
  }

  function rememberSpeed() {
    remember({ speed: veska._veska_speed_percent(), fps: veska._veska_display_fps() });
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
      if (speedValue < 10 || speedValue > 999) { warning(dialog.box, tables.codes.speedRange); return; }
      if (displayValue < 1 || displayValue > 50) { warning(dialog.box, tables.codes.displayRange); return; }
      veska._veska_set_speed(speedValue, displayValue, 0);
      rememberSpeed();
      dialog.close();
    }, true);
    const cancel = button('&Cancel', () => dialog.close());
    cancel.dataset.cancel = 'true';
    const restore = button('&Restore default', () => { veska._veska_set_speed(0, 0, 1); rememberSpeed(); dialog.close(); });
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
    const smooth = element('input', { type: 'checkbox', name: 'smooth' });
    smooth.checked = zoom.smooth;
    let dialog = null;
    const ok = button('&OK', () => {
      const x = Number(horizontal.find((radio) => radio.checked).value);
      const y = Number(vertical.find((radio) => radio.checked).value);
      setZoom({ x, y, fit: fit.checked, smooth: smooth.checked });
      dialog.close();
    }, true);
    const cancel = button('&Cancel', () => dialog.close());
    cancel.dataset.cancel = 'true';
    dialog = showDialog('Zoom', [horizontalBox, verticalBox,
      element('label', {}, fit, ' Fit to page (whole pixels where they fit)'),
      element('label', {}, smooth, ' Smooth scaling (fill the page)'),
      element('div', { class: 'buttons' }, ok, cancel)], { name: 'zoom' });
  }

  function aboutDialog() {
    let dialog = null;
    const ok = button('&OK', () => dialog.close(), true);
    ok.dataset.cancel = 'true';
    const address = element('a', { href: tables.webAddress, target: '_blank', rel: 'noopener', text: tables.webAddress });
    dialog = showDialog('About VESKA', [
      element('fieldset', { class: 'centred' }, element('legend', { text: 'VESKA - Thomson MO5 emulator' }),
              element('div', { class: 'centre', text: `Version ${tables.version}` }),
              element('div', { class: 'centre', text: 'Visit VESKA web page at' }),
              element('div', { class: 'centre' }, address)),
      element('div', { class: 'buttons' }, ok)], { name: 'about' });
  }

  // The help: the keys, what the free ROM does, how to bring your own
  // programs and ROM.
  const HELP = [
    ['Keys', [
      'Click or tap the screen to give it the keyboard; Tab and Shift+Tab leave it, as on any page.',
      'Options > \u201cKeys by character\u201d types what each of your keys shows (on where your keyboard is not ' +
      'French: the MO5 is AZERTY); unchecked, keys go by position, the PC keyboard laid over the MO5\u2019s.',
      'Whatever the choice, the key left of 1 is Stop, Caps Lock is Raz, left Shift is Shift, right Shift is ' +
      'Basic, Ctrl is Cnt; the arrows, Insert, Delete and Home are the MO5\u2019s own; the keypad\u2019s 5, 1, 2, 3 ' +
      'and Enter are the first joystick, its /, 7, 8, 9 and + the second. Gamepads are joysticks too.',
      'Alt with an underlined letter, or F10, opens the menu; Ctrl with a key, F11 and the other function keys ' +
      'stay the browser\u2019s.',
      'The Keyboard button shows the MO5\u2019s keyboard on the page: click or touch its keys; Shift, Basic and ' +
      'Cnt stay down for the next key.',
      'The mouse, or a finger, on the screen is the light pen.',
    ]],
    ['The free ROM', [
      'The machine starts on VESKA\u2019s own free ROM: a text screen that takes a few commands (HELP lists ' +
      'them): LOAD and SAVE on the cassette, RUN a program, DUMP memory, PEN to draw with the light pen, JOY to ' +
      'move a block with the joysticks, COLOR and CLS. It has no BASIC.',
      'Programs to run shows programs written for it; each starts with a click, or from its link.',
    ]],
    ['Your own programs and ROM', [
      'File > Run program... (or a .bin dropped on the page) runs a program file in the MO5\u2019s LOADM format, ' +
      'as cmoc --thommo or veska-asm --format bin write it.',
      'File > Open k7 takes a cassette image; LOAD then reads it. A K7 opened writable keeps what the MO5 ' +
      'SAVEs in this browser; File > Download k7 saves it.',
      'File > Load cartridge takes a .rom image, loaded at 0xB000.',
      'File > Use my veska.sys... runs the MO5\u2019s own ROM if you have an image of it (16,384 bytes); it is kept ' +
      'in this browser until File > Forget my veska.sys.',
      'Tools > Quick save... keeps the whole machine in this browser, with the K7 it reads; Save state... downloads ' +
      'it as a file.',
      'Links: index.html?program=FILE runs a program file beside the page, ?k7=FILE&autostart=1 opens a K7 and ' +
      'types what starts it, ?type=TEXT types text.',
    ]],
  ];
  function helpDialog() {
    let dialog = null;
    const ok = button('&OK', () => dialog.close(), true);
    ok.dataset.cancel = 'true';
    const sections = HELP.map(([heading, lines]) => element('section', {}, element('h3', { text: heading }),
      ...lines.map((line) => element('p', { text: line }))));
    dialog = showDialog('Help', [element('div', { class: 'help' }, ...sections),
      element('div', { class: 'buttons' }, ok)], { name: 'help' });
  }

  // ---- Panels under the screen: the MO5's keyboard and the programs to
  // run, each opened by its button and remembered.
  const panels = { keyboard: keyboardPanel, programs: programsPanel };
  function setPanel(name, open, { keep = true } = {}) {
    const panel = panels[name];
    if (open && name === 'keyboard' && !panel.firstChild) buildKeyboard();
    if (open && name === 'programs' && !panel.firstChild) buildPrograms();
    panel.hidden = !open;
    const tool = document.querySelector(`#toolbar [data-tool="${name}"]`);
    if (tool) tool.setAttribute('aria-pressed', String(open));
    if (keep) remember({ [`${name}Open`]: open });
    layoutScreen();
  }
  const touchScreen = () => window.matchMedia('(pointer: coarse)').matches;

  // The keyboard picture, placed as the desktop's dialog lays it out, scaled
  // to the panel's width. A key goes down while pressed (as long as the
  // session's minimum at least); Shift, Basic and Cnt stay down until the
  // next key has been pressed and released, or until pressed again.
  const latched = new Map();  // MO5 key -> its button
  function releaseLatched() {
    for (const [key, node] of latched) {
      node.setAttribute('aria-pressed', 'false');
      if (veska) veska._veska_mo5_key(key, 0);
    }
    latched.clear();
  }
  function buildKeyboard() {
    const places = [...tables.keyboardLabels.map((label) => ({ kind: 'label', ...label })),
                    ...tables.keyboard.map((key) => ({ kind: 'key', text: key.legend, ...key }))];
    const right = Math.max(...places.map((p) => p.x + p.width)) + 10;
    const bottom = Math.max(...places.map((p) => p.y + p.height)) + 4;
    const picture = element('div', { class: 'keyboard' });
    picture.style.aspectRatio = `${right} / ${bottom}`;
    const percent = (value, whole) => `${(value / whole) * 100}%`;
    for (const place of places) {
      const { kind, text, x, y, width, height } = place;
      const node = element(kind === 'key' ? 'button' : 'span', { text });
      Object.assign(node.style, { left: percent(x, right), top: percent(y, bottom), width: percent(width, right),
                                  height: percent(height, bottom) });
      if (kind === 'key') {
        node.type = 'button';
        node.dataset.key = String(place.key);
        node.setAttribute('aria-label', `${text.trim() || text} (${place.pc})`);
        if (tables.latching.includes(place.key)) node.setAttribute('aria-pressed', 'false');
        keyEvents(node, place.key);
      }
      picture.append(node);
    }
    const close = button('Close', () => setPanel('keyboard', false));
    close.classList.add('close-panel');
    keyboardPanel.append(picture, close);
  }

  function keyEvents(node, key) {
    const latching = tables.latching.includes(key);
    const joystick = key >= 58;
    const press = () => {
      if (!veska) return;
      if (latching) {
        if (latched.has(key)) {
          latched.delete(key);
          node.setAttribute('aria-pressed', 'false');
          veska._veska_mo5_key(key, 0);
        } else {
          latched.set(key, node);
          node.setAttribute('aria-pressed', 'true');
          veska._veska_mo5_key(key, 1);
        }
        return;
      }
      node.classList.add('down');
      veska._veska_mo5_key(key, 1);
    };
    const release = () => {
      if (latching || !node.classList.contains('down')) return;
      node.classList.remove('down');
      veska._veska_mo5_key(key, 0);
      if (!joystick) releaseLatched();
    };
    // The pointer (mouse, finger, pen) presses it; the screen keeps the
    // keyboard focus, so that the PC's keys go on reaching the MO5.
    node.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      node.setPointerCapture(event.pointerId);
      beginSound();
      press();
    });
    node.addEventListener('pointerup', release);
    node.addEventListener('pointercancel', release);
    node.addEventListener('lostpointercapture', release);
    // Enter or Space on a focused key: a press and its release.
    node.addEventListener('click', (event) => {
      if (event.detail !== 0) return;
      press();
      release();
    });
    node.addEventListener('contextmenu', (event) => event.preventDefault());
  }

  // ---- Programs to run: written for the free ROM with veska-asm (their
  // sources are in web/gallery/), each started by a click or its link.
  const GALLERY = [
    { file: 'gallery/colours.bin', title: 'Colours', text: 'The sixteen colours of the MO5, a line of each.' },
    { file: 'gallery/lines.bin', title: 'Lines',
      text: 'A star of lines in turning colours, drawn by the monitor\u2019s DRAW call. A key ends it.' },
    { file: 'gallery/tune.bin', title: 'A tune',
      text: '\u201cAu clair de la lune\u201d on the one-bit speaker, note by note. A key stops it.' },
    { file: 'gallery/keys.bin', title: 'Keys',
      text: 'The code of each key typed, on your keyboard or the MO5\u2019s on the page. Stop ends it.' },
    { file: 'gallery/bounce.k7', title: 'Bounce',
      text: 'A ball round the screen, from a cassette: LOAD and RUN 4000 are typed for you. A key ends it.' },
  ];
  const galleryLink = (item) => (item.file.endsWith('.k7') ? `?k7=${item.file}&autostart=1` : `?program=${item.file}`);
  function buildPrograms() {
    const list = element('ul', { class: 'gallery' });
    for (const item of GALLERY) {
      const run = button(`Run ${item.title}`, () => runGalleryItem(item));
      run.dataset.program = item.file;
      const link = element('a', { href: galleryLink(item), text: 'link' });
      list.append(element('li', {}, element('h3', { text: item.title }), element('p', { text: item.text }),
                          element('div', { class: 'actions' }, run, link)));
    }
    const close = button('Close', () => setPanel('programs', false));
    close.classList.add('close-panel');
    programsPanel.append(element('h2', { text: 'Programs to run' }), list, close);
  }

  async function runGalleryItem(item) {
    if (!veska) return;
    beginSound();
    try {
      const name = item.file.split('/').pop();
      const bytes = await fetchBeside(item.file);
      if (name.endsWith('.k7')) {
        if (veska.UTF8ToString(veska._veska_k7_path())) command('close-k7');
        const path = writeFile('/k7', name, bytes);
        if (openTape(path, true, false)) startTape(path);
      } else {
        runProgramFile(writeFile('/programs', name, bytes));
      }
    } catch (error) {
      message('VESKA error', String(error.message || error), '', false, false);
    }
    canvas.focus();
  }

  // What starts the tape's first program, typed once the ROM is ready.
  function startTape(path) {
    const start = veska.ccall('veska_tape_start_command', 'string', ['string'], [path]);
    if (start) typeText(start);
  }

  // Text typed on the MO5's keyboard, from frame 50 at the earliest (the
  // ROM is ready for keys); the characters it cannot type are told.
  function typeText(text) {
    const bytes = new TextEncoder().encode(text);
    const start = Math.max(50, veska._veska_frames_run() + 1);
    const skipped = veska.ccall('veska_type', 'number', ['array', 'number', 'number'], [bytes, bytes.length, start]);
    if (skipped === 0) return;
    const first = veska._veska_typing_first_skipped();
    const shown = first < 0x20 || first === 0x7F ? '' : ` \u201c${String.fromCodePoint(first)}\u201d`;
    const code = `U+${first.toString(16).toUpperCase().padStart(4, '0')}`;
    message('Warning', skipped === 1 ? '1 character could not be typed on the MO5 and was skipped.'
      : `${skipped} characters could not be typed on the MO5 and were skipped.`, `The first: ${code}${shown}`,
      false, false);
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

  function makeFolder(directory) {
    try { veska.FS.mkdir(directory); } catch (error) { /* already there */ }
  }
  function writeFile(directory, name, bytes) {
    makeFolder(directory);
    const path = `${directory}/${safeName(name)}`;
    veska.FS.writeFile(path, bytes);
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
        makeFolder('/k7');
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

  // `fileBytes`: the whole file's size where only its first 16 KiB were written.
  const loadCartridgeFile = (path, fileBytes = -1) =>
    veska.ccall('veska_load_cartridge', 'number', ['string', 'number'], [path, fileBytes]);

  async function loadCartridge(file) {
    if (!file) return;
    loadCartridgeFile(writeFile('/cartridges', file.name, await bytesOf(file, CARTRIDGE_BYTES)), file.size);
  }

  // A program file (the MO5's LOADM format), started once the ROM reads the keyboard.
  const runProgramFile = (path) => veska.ccall('veska_run_program', 'number', ['string'], [path]);

  async function runProgram(file) {
    if (!file) return;
    runProgramFile(writeFile('/programs', file.name, await bytesOf(file)));
  }

  // A state file, by its own name: a message about it names it so.
  function loadStateFile(path) {
    const loaded = veska.ccall('veska_load_state', 'number', ['string'], [path]) !== 0;
    // The state's K7, if it could be opened again, is in the drive write-protected.
    const k7 = veska.UTF8ToString(veska._veska_k7_path());
    if (k7) tapeInserted(k7, false); else { tape.path = ''; status.tapePath = ''; tape.key = ''; }
    return loaded;
  }

  async function loadState(file) {
    if (!file) return;
    // Larger than any state: refused before it is read, as on the desktop.
    if (file.size > veska._veska_state_file_max_bytes()) {
      veska.ccall('veska_refuse_large_state', null, ['string', 'number'], [`/states/${safeName(file.name)}`, file.size]);
      return;
    }
    loadStateFile(writeFile('/states', file.name, await bytesOf(file)));
  }

  function saveStateBytes() {
    makeFolder('/states');
    const path = '/states/veska.vst';
    if (veska.ccall('veska_save_state', 'number', ['string'], [path]) === 0) return null;
    return veska.FS.readFile(path);
  }

  function saveState() {
    const bytes = saveStateBytes();
    if (bytes) download('veska.vst', bytes);
  }

  // ---- Quick save and load: states kept in the browser, four slots, each
  // with the bytes of the K7 that the state refers to, so that the tape is
  // there again when the state is loaded on a later visit.
  const SLOTS = 4;
  const slotKey = (number) => `slot/${number}`;
  function slotText(number, entry) {
    if (!entry) return `Slot ${number}: empty`;
    const when = new Date(entry.saved).toLocaleString();
    return `Slot ${number}: ${when}${entry.k7 ? `, with ${entry.k7.path.split('/').pop()}` : ''}`;
  }
  async function quickDialog(saving) {
    const entries = [];
    let failure = '';
    for (let number = 1; number <= SLOTS; number++) {
      entries.push(await storage.get(slotKey(number)).catch((error) => { failure = String(error.message || error); }));
    }
    let dialog = null;
    const slots = entries.map((entry, index) => {
      const number = index + 1;
      const slot = button(slotText(number, entry), async () => {
        slot.disabled = true;
        const done = saving ? await quickSave(number) : await quickLoad(number, entry);
        if (done) dialog.close(); else slot.disabled = false;
      });
      slot.dataset.slot = String(number);
      slot.classList.add('slot');
      if (!saving && !entry) slot.disabled = true;
      return slot;
    });
    const cancel = button('&Cancel', () => dialog.close());
    cancel.dataset.cancel = 'true';
    const body = [element('div', { class: 'slots' }, ...slots)];
    if (failure) body.unshift(element('div', { class: 'detail', text: `The slots could not be read: ${failure}` }));
    body.push(element('div', { class: 'buttons' }, cancel));
    dialog = showDialog(saving ? 'Quick save' : 'Quick load', body, { name: saving ? 'quick-save' : 'quick-load' });
  }

  async function quickSave(number) {
    const state = saveStateBytes();
    if (!state) return true;
    const entry = { state, saved: Date.now(), k7: null };
    const k7 = veska.UTF8ToString(veska._veska_k7_path());
    if (k7) entry.k7 = { path: k7, bytes: veska.FS.readFile(k7) };
    try {
      // Kept before the page says so.
      await storage.put(slotKey(number), entry);
    } catch (error) {
      message('VESKA error', `The state could not be kept in slot ${number}`, String(error.message || error), false, false);
      return true;
    }
    showStatus(`Saved in slot ${number}`, 'slot', 5000);
    return true;
  }

  async function quickLoad(number, entry) {
    if (!entry) return false;
    if (entry.k7) {
      const folder = entry.k7.path.slice(0, entry.k7.path.lastIndexOf('/'));
      if (folder) makeFolder(folder);
      veska.FS.writeFile(entry.k7.path, entry.k7.bytes);
    }
    makeFolder('/states');
    veska.FS.writeFile('/states/quick.vst', entry.state);
    if (loadStateFile('/states/quick.vst')) showStatus(`Loaded slot ${number}`, 'slot', 5000);
    return true;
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
  // At the start it may take a second at most: the machine starts on the
  // free ROM when the browser's storage does not answer by then.
  const KEPT_ROM_WAIT_MS = 1000;
  async function readKeptRom() {
    try {
      return { rom: await withTimeout(keptRom(), KEPT_ROM_WAIT_MS, STORAGE_SILENT) };
    } catch (error) {
      return { rom: undefined, failure: String(error.message || error) };
    }
  }

  async function useRom(file) {
    if (!file) return;
    const bytes = await bytesOf(file);
    // Kept before the page says so: the item is enabled once it is stored.
    let kept = true;
    await storage.put('rom', bytes).then(() => noteForgetRom(false)).catch((error) => {
      kept = false;
      message('Warning', 'Your veska.sys could not be kept in this browser: it is used for this visit only',
              String(error.message || error), false, false);
    });
    veska.FS.writeFile(ROM_PATH, bytes);
    veska._veska_change_rom(1);
    setRomKept(kept);
  }

  async function forgetRom() {
    noteForgetRom(true);
    veska._veska_change_rom(0);
    setRomKept(false);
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
      } else if (name.endsWith('.bin')) {
        await runProgram(file);
      } else if (name.endsWith('.vst')) {
        await loadState(file);
      } else if (name.endsWith('.sys')) {
        await useRom(file);
      }
    }
  }

  // ---- The screen's size: the zoom as chosen, or (Fit to page, the
  // default) the largest whole number of pixels for each MO5 pixel that
  // fits the room, at the zoom's proportions; a fraction only where not
  // even one fits, or with Smooth scaling, which fills the room.
  function setZoom(change) {
    zoom = { ...zoom, ...change };
    remember({ zoom });
    if (veska) veska._veska_set_zoom(zoom.x, zoom.y);
    layoutScreen();
  }

  const gcd = (a, b) => (b ? gcd(b, a % b) : a);
  function layoutScreen() {
    const common = gcd(zoom.x, zoom.y);
    const across = zoom.x / common;
    const down = zoom.y / common;
    let width = 336 * zoom.x;
    let height = 216 * zoom.y;
    stage.classList.toggle('fit', zoom.fit);
    canvas.classList.toggle('smooth', zoom.smooth);
    if (zoom.fit) {
      const style = getComputedStyle(stage);
      const roomWidth = stage.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      const roomHeight = stage.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
      const room = Math.min(roomWidth / (336 * across), roomHeight / (216 * down));
      const scale = zoom.smooth || room < 1 ? room : Math.floor(room);
      width = Math.max(1, Math.floor(336 * across * scale));
      height = Math.max(1, Math.floor(216 * down * scale));
    }
    canvas.style.width = `${width}px`;
    canvas.style.height = `${height}px`;
  }

  async function toggleFullScreen() {
    try {
      if (document.fullscreenElement) await document.exitFullscreen();
      else await document.documentElement.requestFullscreen({ navigationUI: 'hide' });
    } catch (error) {
      message('VESKA error', 'The browser does not show this page in full screen', String(error.message || error),
              false, false);
    }
  }
  document.addEventListener('fullscreenchange', () => {
    menuItem('full-screen', true, false);
    const tool = document.querySelector('#toolbar [data-tool="full-screen"]');
    tool.setAttribute('aria-pressed', String(Boolean(document.fullscreenElement)));
    layoutScreen();
  });

  // ---- Commands of the menu.
  async function command(name) {
    if (!veska) return;
    const plain = () => veska.ccall('veska_command', null, ['string'], [name]);
    switch (name) {
      case 'open-k7': plain(); await openTapeDialog(); break;
      case 'close-k7':
        await keepTape().catch((error) => console.warn(error));
        plain();
        tape.path = '';
        status.tapePath = '';
        tape.key = '';
        break;
      case 'load-cartridge': plain(); await loadCartridge(await pickFile('.rom')); break;
      case 'run-program': plain(); await runProgram(await pickFile('.bin')); break;
      case 'speed': plain(); speedDialog(); break;
      case 'keyboard': plain(); setPanel('keyboard', keyboardPanel.hidden); break;
      case 'devices': plain(); devicesDialog(); break;
      case 'zoom': plain(); zoomDialog(); break;
      case 'full-screen': plain(); await toggleFullScreen(); break;
      case 'save-state': plain(); saveState(); break;
      case 'load-state': plain(); await loadState(await pickFile('.vst')); break;
      case 'quick-save': plain(); await quickDialog(true); break;
      case 'quick-load': plain(); await quickDialog(false); break;
      case 'about': plain(); aboutDialog(); break;
      case 'help': plain(); helpDialog(); break;
      case 'programs': plain(); setPanel('programs', true); break;
      case 'download-k7':
        plain();
        if (tape.path) { await keepTape().catch((error) => console.warn(error)); download(tape.path.split('/').pop(), veska.FS.readFile(tape.path)); }
        break;
      case 'use-rom': plain(); await useRom(await pickFile('')); break;
      case 'forget-rom': plain(); await forgetRom(); break;
      // The session's own: the tape's place, unloading, the resets, the
      // timing, the keys' mode (the last two remembered).
      default:
        plain();
        if (name === 'keys-by-character') remember({ keysByCharacter: menuChecked.get(name) });
        if (name === 'cycle-timing') remember({ cycleTiming: menuChecked.get(name) });
        break;
    }
    updatePaused();
    if (openDialogs === 0) canvas.focus();
  }

  // ---- Sound: started by the first click or key, as browsers require.
  async function startSound() {
    if (status.audio) return;
    status.audio = { state: 'starting' };
    try {
      // At the device's own rate: the worklet resamples the machine's samples to it.
      const audio = new AudioContext({ latencyHint: 'interactive' });
      await audio.audioWorklet.addModule('sound-worklet.js');
      const node = new AudioWorkletNode(audio, 'veska-speaker', { numberOfInputs: 0, outputChannelCount: [1] });
      node.connect(audio.destination);
      if (audio.state !== 'running') await audio.resume();
      status.audio = { state: 'running', context: audio, node };
    } catch (error) {
      status.audio = { state: 'failed' };
      const form = tables.messages[tables.codes.audioOpenFailed];
      message(form.caption, form.text, String(error), false, false);
    }
  }

  status.soundStats = () => new Promise((resolve) => {
    const audio = status.audio;
    if (!audio || !audio.node) { resolve(null); return; }
    audio.node.port.onmessage = (event) => resolve({ ...event.data,
      baseLatency: audio.context.baseLatency, outputLatency: audio.context.outputLatency || 0 });
    audio.node.port.postMessage({ type: 'stats' });
  });

  // The sound that does not start: said after a few seconds, with why.
  const SOUND_START_WAIT_MS = 3000;
  function watchSound() {
    setTimeout(() => {
      if (!status.audio || status.audio.state !== 'starting') return;
      status.audio = { state: 'failed' };
      const form = tables.messages[tables.codes.audioOpenFailed];
      message(form.caption, form.text, `the browser\u2019s sound did not start within ${SOUND_START_WAIT_MS / 1000} seconds`,
              false, false);
    }, SOUND_START_WAIT_MS);
  }

  // The first click, key or touch starts the sound, watched.
  function beginSound() {
    const first = !status.audio;
    startSound();
    if (first) watchSound();
  }

  // ---- What the machine tells the page.
  const loading = document.getElementById('loading');
  const calls = {
    message,
    menuItem,
    picture(rgba, width, height) {
      if (!picture) picture = context.createImageData(width, height);
      picture.data.set(rgba);
      context.putImageData(picture, 0, 0);
      if (status.firstPictureMs === null) {
        status.firstPictureMs = performance.now();
        loading.hidden = true;
      }
    },
    sound(samples, periodMs) {
      const audio = status.audio;
      if (!audio || !audio.node) return;
      audio.node.port.postMessage({ samples: samples.slice(), periodMs });
    },
  };

  // ---- Start-up.
  async function fetchBeside(name) {
    const response = await fetch(new URL(name, document.baseURI));
    if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
    return new Uint8Array(await response.arrayBuffer());
  }

  // Keys by character on a first visit: from what the PC's Q place types,
  // where the browser tells the layout, else from the language (the
  // session's choice).
  async function keysByCharacterAtFirstStart() {
    let keyQ = 0;
    try {
      if (navigator.keyboard && navigator.keyboard.getLayoutMap) {
        const layout = await withTimeout(navigator.keyboard.getLayoutMap(), 300, 'no layout');
        const typed = layout.get('KeyQ');
        if (typed) keyQ = typed.codePointAt(0);
      }
    } catch (error) { /* no layout: the language decides */ }
    const language = (navigator.languages && navigator.languages[0]) || navigator.language || '';
    return veska.ccall('veska_keys_by_character_at_first_start', 'number', ['number', 'string'], [keyQ, language]) !== 0;
  }

  // The remembered settings, given to the machine once it runs.
  async function applySettings() {
    if (Number.isInteger(settings.speed) && Number.isInteger(settings.fps) && settings.speed >= 10 &&
        settings.speed <= 999 && settings.fps >= 1 && settings.fps <= 50) {
      veska._veska_set_speed(settings.speed, settings.fps, 0);
    }
    veska._veska_set_zoom(zoom.x, zoom.y);
    if (typeof settings.cycleTiming === 'boolean') veska._veska_set_cycle_timing(settings.cycleTiming ? 1 : 0);
    const byCharacter = typeof settings.keysByCharacter === 'boolean' ? settings.keysByCharacter
      : await keysByCharacterAtFirstStart();
    veska._veska_set_keys_by_character(byCharacter ? 1 : 0);
  }

  async function start() {
    zoom.x = [1, 2, 3, 4].includes(zoom.x) ? zoom.x : 2;
    zoom.y = [1, 2, 3, 4].includes(zoom.y) ? zoom.y : 2;
    layoutScreen();
    new ResizeObserver(() => layoutScreen()).observe(stage);
    const parameters = new URLSearchParams(location.search);
    const romPromise = readKeptRom();
    veska = await createVeska({ veskaPage: calls, printErr: (text) => console.warn(text) });
    status.module = veska;
    tables = JSON.parse(veska.UTF8ToString(veska._veska_session_tables()));
    buildMenu();
    const { rom, failure } = await romPromise;
    makeFolder('/veska');
    if (rom) veska.FS.writeFile(ROM_PATH, rom);
    romKept = Boolean(rom);
    const stopAt = Number(parameters.get('frames') || 0);
    if (stopAt > 0) veska._veska_stop_at(stopAt);
    veska._veska_start(rom ? 1 : 0);
    status.startedMs = performance.now();
    if (failure === STORAGE_SILENT) {
      message('Warning', 'Your veska.sys kept in this browser could not be read: the machine started on the free ROM',
              `${failure} within ${KEPT_ROM_WAIT_MS / 1000} second`, false, false);
    } else if (failure) {
      console.warn(`kept veska.sys: ${failure}`);
    }
    await applySettings();
    for (const tool of document.querySelectorAll('#toolbar [data-tool]')) tool.disabled = false;
    setPanel('keyboard', typeof settings.keyboardOpen === 'boolean' ? settings.keyboardOpen : touchScreen(), { keep: false });
    setPanel('programs', typeof settings.programsOpen === 'boolean' ? settings.programsOpen : true, { keep: false });
    canvas.focus();

    // Files beside the page, then text to type, as the URL asks.
    const k7 = parameters.get('k7');
    const cartridge = parameters.get('cartridge');
    const program = parameters.get('program');
    try {
      if (k7) {
        const path = writeFile('/k7', k7.split('/').pop(), await fetchBeside(k7));
        if (openTape(path, true, false) && parameters.has('autostart')) startTape(path);
      }
      if (cartridge) loadCartridgeFile(writeFile('/cartridges', cartridge.split('/').pop(), await fetchBeside(cartridge)));
      if (program) runProgramFile(writeFile('/programs', program.split('/').pop(), await fetchBeside(program)));
    } catch (error) {
      message('VESKA error', String(error.message || error), '', false, false);
    }
    const text = parameters.get('type');
    if (text) typeText(text);
    // Everything the start-up does is done (the tests look at it).
    status.ready = true;
    setInterval(() => {
      keepTape().catch((error) => console.warn(error));
      updatePaused();
    }, 250);
    // Installable, and there without the network after a first visit.
    if ('serviceWorker' in navigator && window.isSecureContext) {
      navigator.serviceWorker.register('sw.js').catch((error) => console.warn(`no offline copy: ${error}`));
    }
  }

  for (const type of ['mousedown', 'keydown', 'touchstart']) {
    document.addEventListener(type, () => { beginSound(); }, { capture: true });
  }
  canvas.addEventListener('mousedown', () => canvas.focus());
  canvas.addEventListener('touchstart', () => canvas.focus(), { passive: true });
  document.addEventListener('keydown', (event) => {
    if (menuKey(event)) event.preventDefault();
    // A key for the MO5 ends a pause after repeated errors.
    updatePaused();
  });
  document.getElementById('toolbar').addEventListener('click', (event) => {
    const tool = event.target.closest('[data-tool]');
    if (!tool || !veska) return;
    const name = tool.dataset.tool;
    // The screen keeps the keyboard: the PC's keys go on reaching the MO5.
    if (name === 'keyboard' || name === 'programs') {
      setPanel(name, panels[name].hidden);
      canvas.focus();
    } else {
      command(name);
    }
  });
  document.addEventListener('dragover', (event) => { event.preventDefault(); event.dataTransfer.dropEffect = 'copy'; });
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    if (veska) openDropped([...event.dataTransfer.files]);
  });
  document.addEventListener('focusin', (event) => {
    // The keyboard left the screen for the menu, a dialog or another part
    // of the page (but the MO5's keyboard, whose keys are pressed with Enter
    // or Space): every key held for the MO5 goes up.
    if (event.target !== canvas && !keyboardPanel.contains(event.target) && veska) {
      veska._veska_release_keys();
      releaseLatched();
    }
  });

  start().catch((error) => {
    console.error(error);
    message('VESKA fatal error', String(error.message || error), '', false, true);
  });
})();
