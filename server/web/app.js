// The drill in a browser tab: draws the 80x25 screen the server sends, sends
// keys, text, clicks and taps, plays the notes. server/PROTOCOL.md has the
// messages.
'use strict';
(() => {
  const ROWS = 25;
  const COLS = 80;
  const SUBPROTOCOL = 'solnika.v1';
  const MAX_TEXT = 32;  // characters in one text message
  // The page's texts, from texts/texts.h: filled in at build time.
  const TEXTS = /*{{texts}}*/ {};
  // A text of TEXTS with its {why} filled in (as it is: no $ patterns).
  const fill = (text, why) => text.replace('{why}', () => why);
  const KEY = {
    Tab: 1, BackTab: 2, Enter: 3, Backspace: 4, Delete: 5, ArrowLeft: 6, ArrowRight: 7,
    ArrowUp: 8, ArrowDown: 9, Home: 10, End: 11, Escape: 12, Redraw: 13, Alt: 14,
  };
  // Box-drawing characters, drawn as lines through the middle of their cell.
  const BOX = {
    '─': 's h', '│': 's v', '┌': 's tl', '┐': 's tr', '└': 's bl', '┘': 's br',
    '═': 'd h', '║': 'd v', '╔': 'd tl', '╗': 'd tr', '╚': 'd bl', '╝': 'd br',
  };

  const screen = document.getElementById('screen');
  const keys = document.getElementById('keys');
  const said = document.getElementById('said');
  const notice = document.getElementById('notice');

  // The cells as the server last sent them, and the elements that show them.
  const grid = [];
  const spans = [];
  for (let r = 0; r < ROWS; r++) {
    const row = document.createElement('div');
    row.className = 'row';
    for (let c = 0; c < COLS; c++) {
      const span = document.createElement('span');
      span.textContent = ' ';
      row.appendChild(span);
      spans.push(span);
      grid.push({ ch: 32, fg: 7, bg: 0, attr: 0 });
    }
    screen.appendChild(row);
  }
  let cursor = -1;  // index of the cell with the cursor, -1: none
  let ended = false;

  function paint(i) {
    if (i < 0 || i >= grid.length) return;
    const cell = grid[i];
    const span = spans[i];
    if (cell.ch === 0) {  // the right half of a wide character
      span.className = 't';
      span.textContent = '';
      return;
    }
    let fg = cell.fg;
    let bg = cell.bg;
    if (cell.attr & 2) [fg, bg] = [bg, fg];
    let cls = 'f' + fg + ' b' + bg;
    if (cell.attr & 1) cls += ' u';
    if (cell.attr & 4) cls += ' bd';
    if (i % COLS < COLS - 1 && grid[i + 1].ch === 0) cls += ' w';
    const text = String.fromCodePoint(cell.ch);
    if (BOX[text]) cls += ' bx ' + BOX[text];
    if (i === cursor) cls += ' cur';
    span.className = cls;
    span.textContent = text;
  }

  function readCell(view, at) {
    return {
      ch: view.getUint32(at, true),
      fg: view.getUint8(at + 4) & 15,
      bg: view.getUint8(at + 5) & 15,
      attr: view.getUint8(at + 6),
    };
  }

  function setCursor(row, col) {
    const old = cursor;
    cursor = row >= 0 && row < ROWS && col >= 0 && col < COLS ? row * COLS + col : -1;
    paint(old);
    paint(cursor);
    if (cursor >= 0) {
      const box = spans[cursor].getBoundingClientRect();
      keys.style.left = box.left + 'px';
      keys.style.top = box.top + 'px';
    } else if (keys.dataset.touch === '1') {
      keys.blur();  // no box to type into: the on-screen keyboard goes away
    }
  }

  // Sound: the notes the run time plays, on Web Audio, once a key or a tap
  // has unlocked it.
  let audio = null;
  let queueEnd = 0;
  let playing = [];  // [oscillator, gain] of the notes scheduled and not yet over
  function unlockAudio() {
    if (audio || ended) return;
    try {
      audio = new AudioContext();
      audio.resume();
    } catch (e) {
      return;
    }
    send(new Uint8Array([5]));
  }
  function playNote(hz, at, sounding) {
    if (!(hz > 0) || !(sounding > 0)) return;
    const osc = audio.createOscillator();
    const gain = audio.createGain();
    osc.type = 'square';
    osc.frequency.value = hz;
    gain.gain.setValueAtTime(0, at);
    gain.gain.linearRampToValueAtTime(0.08, at + 0.004);
    gain.gain.setValueAtTime(0.08, at + Math.max(0.004, sounding - 0.004));
    gain.gain.linearRampToValueAtTime(0, at + sounding);
    osc.connect(gain).connect(audio.destination);
    osc.start(at);
    osc.stop(at + sounding + 0.01);
    const pair = [osc, gain];
    playing.push(pair);
    osc.onended = () => { playing = playing.filter((p) => p !== pair); };
  }
  // A new event's sound replaces what still sounds: a short fade, no click.
  function hush() {
    if (!audio) return;
    const now = audio.currentTime;
    for (const [osc, gain] of playing) {
      gain.gain.cancelScheduledValues(now);
      gain.gain.setValueAtTime(gain.gain.value, now);
      gain.gain.linearRampToValueAtTime(0, now + 0.01);
      try { osc.stop(now + 0.02); } catch (e) { /* not started yet: it never will */ }
    }
    playing = [];
    queueEnd = 0;
  }
  function playNotes(view) {
    if (!audio) return;
    const count = view.getUint16(2, true);
    const begin = Math.max(audio.currentTime + 0.02, queueEnd);
    let end = begin;
    for (let i = 0, at = 4; i < count; i++, at += 16) {
      const hz = view.getFloat32(at, true);
      const start = view.getFloat32(at + 4, true);
      const length = view.getFloat32(at + 8, true);
      const sounding = view.getFloat32(at + 12, true);
      playNote(hz, begin + start, Math.min(sounding, length));
      end = Math.max(end, begin + start + length);
    }
    queueEnd = end;
  }
  function bell() {
    if (audio) playNote(880, audio.currentTime + 0.01, 0.06);
  }

  function announce(text) {
    // Emptied first, so that the same words twice are said twice.
    said.textContent = '';
    setTimeout(() => { said.textContent = text; }, 30);
  }

  function showNotice(text) {
    notice.textContent = text;
    notice.hidden = false;
  }

  function receive(data) {
    const view = new DataView(data);
    if (view.byteLength < 1) return;
    switch (view.getUint8(0)) {
      case 0x81: {  // the whole screen
        for (let i = 0; i < grid.length; i++) grid[i] = readCell(view, 3 + 7 * i);
        cursor = -1;
        for (let i = 0; i < grid.length; i++) paint(i);
        setCursor(view.getInt8(1), view.getInt8(2));
        break;
      }
      case 0x82: {  // changed runs of cells
        const count = view.getUint16(1, true);
        let at = 3;
        for (let k = 0; k < count; k++) {
          const first = view.getUint8(at) * COLS + view.getUint8(at + 1);
          const n = view.getUint8(at + 2);
          at += 3;
          for (let i = 0; i < n; i++, at += 7) grid[first + i] = readCell(view, at);
          // The cell before may have changed width with the run's first cell.
          for (let i = first - (first % COLS > 0 ? 1 : 0); i < first + n; i++) paint(i);
        }
        break;
      }
      case 0x83:
        setCursor(view.getInt8(1), view.getInt8(2));
        break;
      case 0x84:
        playNotes(view);
        break;
      case 0x85:
        bell();
        break;
      case 0x86:
        announce(new TextDecoder().decode(new Uint8Array(data, 1)));
        break;
      case 0x88:
        hush();
        break;
      case 0x87: {
        ended = true;
        screen.dataset.state = 'ended';
        const text = new TextDecoder().decode(new Uint8Array(data, 2));
        showNotice(fill(TEXTS.ended, text));
        announce(text);
        break;
      }
    }
  }

  let socket = null;
  function send(bytes) {
    if (socket && socket.readyState === WebSocket.OPEN && !ended) socket.send(bytes);
  }
  function sendKey(code, letter) {
    send(new Uint8Array([1, code, letter ? letter.charCodeAt(0) : 0]));
  }
  // The characters the server takes as typed, the same table as its own
  // (server/PROTOCOL.md lists it): others are dropped before sending.
  const TYPABLE = [
    [0x0020, 0x007e], [0x2010, 0x2011], [0x2013, 0x2013], [0x2212, 0x2212], [0x3000, 0x3029],
    [0x3030, 0x303e], [0x3041, 0x3096], [0x309b, 0x30ff], [0x3400, 0x4dbf], [0x4e00, 0x9fff],
    [0xf900, 0xfa6d], [0xfa70, 0xfad9], [0xfe63, 0xfe63], [0xff01, 0xff60], [0xff61, 0xff9f],
    [0xffe0, 0xffe6], [0x20000, 0x2fffd],
  ];
  function typable(cp) {
    return TYPABLE.some(([first, last]) => cp >= first && cp <= last);
  }
  function sendText(text) {
    const chars = [...text].filter((ch) => typable(ch.codePointAt(0))).slice(0, MAX_TEXT);
    if (chars.length === 0) return;
    const bytes = new TextEncoder().encode(chars.join(''));
    const message = new Uint8Array(bytes.length + 1);
    message[0] = 2;
    message.set(bytes, 1);
    send(message);
  }

  function connect() {
    const scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
    socket = new WebSocket(scheme + location.host + '/ws', SUBPROTOCOL);
    socket.binaryType = 'arraybuffer';
    socket.onopen = () => { screen.dataset.state = 'open'; };
    socket.onmessage = (e) => { if (e.data instanceof ArrayBuffer) receive(e.data); };
    socket.onclose = (e) => {
      if (ended) return;
      ended = true;
      screen.dataset.state = 'ended';
      showNotice(fill(TEXTS.disconnected, e.code + (e.reason ? ' ' + e.reason : '')));
    };
  }

  // Keys: Tab and Shift-Tab are kept from the browser, Alt+letter goes by
  // the key's place (so any layout works), Ctrl+L paints again; the
  // browser's own shortcuts (copy, find, zoom) stay the browser's.
  document.addEventListener('keydown', (e) => {
    if (ended || e.isComposing || e.keyCode === 229) return;
    unlockAudio();
    const altGr = e.getModifierState && e.getModifierState('AltGraph');
    if (e.key === 'Tab') {
      e.preventDefault();
      sendKey(e.shiftKey ? KEY.BackTab : KEY.Tab);
      return;
    }
    if (e.ctrlKey && !e.altKey && !e.metaKey && e.code === 'KeyL') {
      e.preventDefault();
      sendKey(KEY.Redraw);
      return;
    }
    if (e.altKey && !e.ctrlKey && !e.metaKey && !altGr) {
      const m = /^(?:Key([A-Z])|Digit([0-9]))$/.exec(e.code);
      if (m) {
        e.preventDefault();
        sendKey(KEY.Alt, (m[1] || m[2]).toLowerCase());
      }
      return;
    }
    if ((e.ctrlKey || e.metaKey) && !altGr) return;
    if (KEY[e.key] && e.key !== 'Alt') {
      e.preventDefault();
      sendKey(KEY[e.key]);
      return;
    }
    if ([...e.key].length === 1) {
      e.preventDefault();
      sendText(e.key);
    }
  }, true);

  // Input methods and on-screen keyboards: what a composition ends with, or
  // what is inserted without one, goes in as typed text.
  let composing = false;
  keys.addEventListener('compositionstart', () => {
    composing = true;
    keys.classList.add('composing');
  });
  keys.addEventListener('compositionend', (e) => {
    composing = false;
    keys.classList.remove('composing');
    if (e.data) sendText(e.data);
    setTimeout(() => { keys.value = ''; }, 0);
  });
  keys.addEventListener('input', (e) => {
    if (composing || e.isComposing) return;
    if (e.inputType === 'insertText' && e.data) sendText(e.data);
    keys.value = '';
  });
  keys.addEventListener('paste', (e) => {
    e.preventDefault();
    sendText(e.clipboardData ? e.clipboardData.getData('text/plain') : '');
  });

  // Clicks and taps: the cell under the pointer. A tap opens the on-screen
  // keyboard, for digits; it closes again when no box took the focus.
  screen.addEventListener('pointerdown', (e) => {
    if (ended || e.button !== 0) return;
    unlockAudio();
    const box = screen.getBoundingClientRect();
    const col = Math.floor(((e.clientX - box.left) / box.width) * COLS);
    const row = Math.floor(((e.clientY - box.top) / box.height) * ROWS);
    if (row < 0 || row >= ROWS || col < 0 || col >= COLS) return;
    if (e.pointerType === 'touch') {
      keys.dataset.touch = '1';
      keys.inputMode = 'numeric';
      keys.focus({ preventScroll: true });
    } else {
      keys.dataset.touch = '';
      keys.inputMode = 'text';
    }
    send(new Uint8Array([3, row, col]));
  });
  // After a click the keys go to the field again, unless text was selected for copying.
  screen.addEventListener('pointerup', () => {
    const sel = window.getSelection();
    if (!sel || sel.isCollapsed) keys.focus({ preventScroll: true });
  });

  // The cell size follows the window, in whole device pixels (so that lines
  // stay sharp) that are also whole layout units of 1/64 CSS pixel (so that
  // 80 cells add up to exactly 80 widths at any zoom).
  let resizeTimer = 0;
  function cellWidth() {
    const dpr = window.devicePixelRatio || 1;
    const most = Math.max(4, Math.floor(Math.min(innerWidth / COLS, innerHeight / (2 * ROWS)) * dpr));
    for (let device = most; device >= Math.max(4, most - 64); device--) {
      const units = (device * 64) / dpr;
      if (Math.abs(units - Math.round(units)) < 1e-6) return device / dpr;
    }
    return Math.floor((most / dpr) * 64) / 64;
  }
  function fit() {
    const dpr = window.devicePixelRatio || 1;
    const cw = cellWidth();
    const lw = Math.max(1, Math.round((cw * dpr) / 9)) / dpr;
    const root = document.documentElement.style;
    root.setProperty('--cw', cw + 'px');
    root.setProperty('--ch', 2 * cw + 'px');
    root.setProperty('--lw', lw + 'px');
  }
  window.addEventListener('resize', () => {
    fit();
    clearTimeout(resizeTimer);
    resizeTimer = setTimeout(() => {
      const w = Math.min(32767, Math.max(1, Math.round(innerWidth)));
      const h = Math.min(32767, Math.max(1, Math.round(innerHeight)));
      send(new Uint8Array([4, w & 255, w >> 8, h & 255, h >> 8]));
    }, 200);
  });

  fit();
  connect();
  keys.focus({ preventScroll: true });
})();
