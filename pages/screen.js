// The 80x25 screen of a drill as the server sends it (server/PROTOCOL.md:
// screen, runs and cursor messages), drawn as a grid of cells; and the cell
// size that fits it into a box on whole device pixels. The pupil's page and
// the teacher's page both draw a pupil's screen with this, so that the
// teacher sees the very cells the pupil sees.
'use strict';
window.SolnikaScreen = (() => {
  const ROWS = 25;
  const COLS = 80;
  // Box-drawing characters, drawn as lines through the middle of their cell.
  const BOX = {
    '─': 's h', '│': 's v', '┌': 's tl', '┐': 's tr', '└': 's bl', '┘': 's br',
    '═': 'd h', '║': 'd v', '╔': 'd tl', '╗': 'd tr', '╚': 'd bl', '╝': 'd br',
  };

  function readCell(view, at) {
    return {
      ch: view.getUint32(at, true),
      fg: view.getUint8(at + 4) & 15,
      bg: view.getUint8(at + 5) & 15,
      attr: view.getUint8(at + 6),
    };
  }

  // The cells of one screen inside `element` (rows of spans). `onCursor`,
  // if given, hears of each new cursor place (row and column, or -1, -1).
  class Screen {
    constructor(element, onCursor) {
      this.element = element;
      this.onCursor = onCursor || (() => {});
      this.grid = [];  // the cells as the server last sent them
      this.spans = [];  // the elements that show them
      this.cursor = -1;  // index of the cell with the cursor, -1: none
      for (let r = 0; r < ROWS; r++) {
        const row = document.createElement('div');
        row.className = 'row';
        for (let c = 0; c < COLS; c++) {
          const span = document.createElement('span');
          span.textContent = ' ';
          row.appendChild(span);
          this.spans.push(span);
          this.grid.push({ ch: 32, fg: 7, bg: 0, attr: 0 });
        }
        element.appendChild(row);
      }
    }

    paint(i) {
      const grid = this.grid;
      if (i < 0 || i >= grid.length) return;
      const cell = grid[i];
      const span = this.spans[i];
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
      const frame = BOX[text];
      if (frame) cls += ' bx ' + frame;
      if (i === this.cursor) cls += ' cur';
      span.className = cls;
      span.textContent = text;
      // Frames are lines to the eye and nothing to a screen reader.
      if (frame) span.setAttribute('aria-hidden', 'true');
      else if (span.hasAttribute('aria-hidden')) span.removeAttribute('aria-hidden');
    }

    setCursor(row, col) {
      const old = this.cursor;
      this.cursor = row >= 0 && row < ROWS && col >= 0 && col < COLS ? row * COLS + col : -1;
      this.paint(old);
      this.paint(this.cursor);
      this.onCursor(this.cursor >= 0 ? row : -1, this.cursor >= 0 ? col : -1);
    }

    // The cell of the cursor's place, or null.
    cursorSpan() {
      return this.cursor >= 0 ? this.spans[this.cursor] : null;
    }

    // Takes a screen, runs or cursor message; false for any other.
    receive(view) {
      switch (view.getUint8(0)) {
        case 0x81: {  // the whole screen
          const grid = this.grid;
          for (let i = 0; i < grid.length; i++) grid[i] = readCell(view, 3 + 7 * i);
          this.cursor = -1;
          for (let i = 0; i < grid.length; i++) this.paint(i);
          this.setCursor(view.getInt8(1), view.getInt8(2));
          return true;
        }
        case 0x82: {  // changed runs of cells
          const count = view.getUint16(1, true);
          let at = 3;
          for (let k = 0; k < count; k++) {
            const first = view.getUint8(at) * COLS + view.getUint8(at + 1);
            const n = view.getUint8(at + 2);
            at += 3;
            for (let i = 0; i < n; i++, at += 7) this.grid[first + i] = readCell(view, at);
            // The cell before may have changed width with the run's first cell.
            for (let i = first - (first % COLS > 0 ? 1 : 0); i < first + n; i++) this.paint(i);
          }
          return true;
        }
        case 0x83:
          this.setCursor(view.getInt8(1), view.getInt8(2));
          return true;
      }
      return false;
    }
  }

  // The device pixel ratio as set (browsers give 1.1 as 1.100000023841858).
  function ratio() {
    return Math.round((window.devicePixelRatio || 1) * 1000) / 1000;
  }
  // The largest length up to `css` that is whole device pixels and whole
  // layout units (1/64 CSS pixel) both, so that layout puts it where it is meant.
  function wholeDevice(css, dpr) {
    const most = Math.floor(css * dpr + 1e-6);
    for (let device = most; device >= Math.max(0, most - 64); device--) {
      const units = (device * 64) / dpr;
      if (Math.abs(units - Math.round(units)) < 1e-3) return device / dpr;
    }
    return Math.floor(css * 64) / 64;
  }
  // The cell width for a box of width x height: whole device pixels (so
  // that lines stay sharp) that are also whole layout units of 1/64 CSS
  // pixel (so that 80 cells add up to exactly 80 widths at any zoom).
  function cellWidth(width, height) {
    const dpr = ratio();
    const most = Math.max(4, Math.floor(Math.min(width / COLS, height / (2 * ROWS)) * dpr + 1e-6));
    for (let device = most; device >= Math.max(4, most - 64); device--) {
      const units = (device * 64) / dpr;
      if (Math.abs(units - Math.round(units)) < 1e-3) return device / dpr;
    }
    return Math.floor((most / dpr) * 64) / 64;
  }
  // Sizes the screen for a box of width x height CSS pixels: every length
  // is set on `style` (custom properties the styles of screen.css read) in
  // whole device pixels: the cells, the screen's place in the box and the
  // offsets of the frame lines inside a cell, so that lines meet and
  // corners close at any device pixel ratio. False when the box is empty.
  function fit(width, height, style) {
    const dpr = ratio();
    if (width <= 0 || height <= 0) return false;
    const cw = cellWidth(width, height);
    const cellDevice = Math.round(cw * dpr);
    const lwDevice = Math.max(1, Math.round(cellDevice / 9));
    const lw = lwDevice / dpr;
    style.setProperty('--cw', cw + 'px');
    style.setProperty('--ch', 2 * cw + 'px');
    style.setProperty('--lw', lw + 'px');
    style.setProperty('--x', wholeDevice((width - COLS * cw) / 2, dpr) + 'px');
    style.setProperty('--y', wholeDevice((height - 2 * ROWS * cw) / 2, dpr) + 'px');
    // A line of n device pixels across a cell of w: where it starts and
    // where it ends.
    const offsets = (w, n) => {
      const first = Math.floor((w - n) / 2);
      return [first / dpr + 'px', (first + n) / dpr + 'px'];
    };
    style.setProperty('--dp', 1 / dpr + 'px');
    const [sl, sr] = offsets(cellDevice, lwDevice), [st, sb] = offsets(2 * cellDevice, lwDevice);
    const [dl, dr] = offsets(cellDevice, 3 * lwDevice), [dt, db] = offsets(2 * cellDevice, 3 * lwDevice);
    style.setProperty('--ms-l', sl);
    style.setProperty('--ms-r', sr);
    style.setProperty('--ms-t', st);
    style.setProperty('--ms-b', sb);
    style.setProperty('--md-l', dl);
    style.setProperty('--md-r', dr);
    style.setProperty('--md-t', dt);
    style.setProperty('--md-b', db);
    return true;
  }

  // A change of zoom changes the device pixel ratio without a resize:
  // `then` is called at each change.
  function watchRatio(then) {
    if (!window.matchMedia) return;
    const watch = () => {
      const m = matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
      m.addEventListener('change', () => { then(); watch(); }, { once: true });
    };
    watch();
  }

  return { ROWS, COLS, Screen, fit, watchRatio };
})();
