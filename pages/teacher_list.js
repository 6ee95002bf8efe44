// The class list on the teacher's page: seat number and name, typed in or read
// from a CSV file (UTF-8, with or without a byte order mark, or Shift_JIS as
// Japanese spreadsheets write it), each pupil's join code, the switch that
// keeps pupils not on the list out, and the join cards printed on A4 (the
// print style sheet is cards.css). The list lives on the server, which
// tells every teacher of the class each change; server/PROTOCOL.md has the
// messages. Every text is set as text, never as markup.
'use strict';
(() => {
  const TEXTS = /*{{texts}}*/ {};
  const $ = (id) => document.getElementById(id);
  if (!window.SolnikaTeacher || !$('class-list')) return;
  const send = window.SolnikaTeacher.send;
  const result = $('list-result');
  const table = $('list-table');
  const cardsBox = $('cards');
  let pupils = [];
  let className = '';
  let pendingRead = 0;  // rows of a file sent, said once the list comes back

  // Digits typed in full width, as a Japanese input method gives them.
  function halfWidth(text) {
    return String(text).replace(/[\uFF10-\uFF19]/g, (d) => String.fromCharCode(d.charCodeAt(0) - 0xfee0));
  }
  function numberOf(text) {
    let t = halfWidth(text).trim();
    if (t.endsWith(TEXTS.numberAfter)) t = t.slice(0, -TEXTS.numberAfter.length);
    return /^[0-9]{1,4}$/.test(t) && Number(t) >= 1 ? Number(t) : null;
  }

  function cell(tr, text) {
    const td = document.createElement('td');
    td.textContent = text;
    tr.appendChild(td);
    return td;
  }
  function button(parent, text, onClick) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = text;
    b.addEventListener('click', onClick);
    parent.appendChild(b);
    return b;
  }
  function showList() {
    const body = table.tBodies[0];
    body.replaceChildren();
    for (const p of pupils) {
      const tr = document.createElement('tr');
      tr.dataset.pupil = p.pupil;
      cell(tr, String(p.number));
      cell(tr, p.name);
      cell(tr, $('list-codes').checked ? p.code : TEXTS.teacherListCodeHidden).className = 'code';
      const actions = cell(tr, '');
      const who = p.number + TEXTS.numberAfter + ' ' + p.name;
      const renew = button(actions, TEXTS.teacherListRenew, () => send({ type: 'list_renew', pupil: p.pupil }));
      renew.className = 'renew';
      renew.setAttribute('aria-label', who + ' ' + TEXTS.teacherListRenew);
      // Taken off by mistake, a pupil would need a new card: asked first.
      const remove = button(actions, TEXTS.teacherListRemove, () => {
        if (window.confirm(who + TEXTS.teacherListRemoveAsk)) send({ type: 'list_remove', pupil: p.pupil });
      });
      remove.className = 'remove';
      remove.setAttribute('aria-label', who + ' ' + TEXTS.teacherListRemove);
      body.appendChild(tr);
    }
    table.hidden = pupils.length === 0;
    $('list-none').hidden = pupils.length > 0;
    $('cards-print').disabled = pupils.length === 0;
  }

  // Typed in: a number already on the list takes the new name.
  $('list-add').addEventListener('submit', (e) => {
    e.preventDefault();
    const number = numberOf($('list-number').value);
    const name = $('list-name').value.trim();
    if (number === null || !name) {
      result.textContent = TEXTS.teacherListRefused;
      return;
    }
    result.textContent = '';
    if (send({ type: 'list_put', pupils: [{ number, name }] })) {
      $('list-number').value = '';
      $('list-name').value = '';
      $('list-number').focus();
    }
  });

  // A CSV file's text: UTF-8 when it is that (a byte order mark or not),
  // else Shift_JIS.
  function decoded(bytes) {
    try {
      return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
    } catch (e) {
      return new TextDecoder('shift_jis').decode(bytes);
    }
  }
  // Rows of cells: quoted cells with "" inside, CRLF or LF between rows.
  function csvRows(text) {
    const rows = [];
    let row = [];
    let value = '';
    let quoted = false;
    for (let i = 0; i < text.length; i++) {
      const c = text[i];
      if (quoted) {
        if (c === '"' && text[i + 1] === '"') {
          value += '"';
          i++;
        } else if (c === '"') {
          quoted = false;
        } else {
          value += c;
        }
      } else if (c === '"') {
        quoted = true;
      } else if (c === ',') {
        row.push(value);
        value = '';
      } else if (c === '\n' || c === '\r') {
        if (c === '\r' && text[i + 1] === '\n') i++;
        row.push(value);
        rows.push(row);
        row = [];
        value = '';
      } else {
        value += c;
      }
    }
    if (value !== '' || row.length) {
      row.push(value);
      rows.push(row);
    }
    return rows;
  }
  // The number and the name of each row: the columns a header names (the
  // words of TEXTS.teacherCsvNumberHeads and teacherCsvNameHeads), else the
  // first two. Rows without a number (a header, a blank line) are left out.
  const heads = (words) => new Set(words.split(',').map((w) => w.toLowerCase()));
  const numberHeads = heads(TEXTS.teacherCsvNumberHeads);
  const nameHeads = heads(TEXTS.teacherCsvNameHeads);
  function listRows(rows) {
    let numberAt = 0;
    let nameAt = 1;
    for (const r of rows.slice(0, 3)) {
      const cells = r.map((c) => c.trim().toLowerCase());
      const n = cells.findIndex((c) => numberHeads.has(c));
      const m = cells.findIndex((c) => nameHeads.has(c));
      if (n >= 0 && m >= 0) {
        numberAt = n;
        nameAt = m;
        break;
      }
    }
    const out = [];
    for (const r of rows) {
      const number = numberOf(r[numberAt] || '');
      const name = (r[nameAt] || '').trim().replace(/[\s\u3000]+/g, ' ');
      if (number !== null && name) out.push({ number, name });
    }
    return out;
  }
  $('list-file').addEventListener('change', async (e) => {
    const file = e.target.files && e.target.files[0];
    e.target.value = '';
    if (!file) return;
    result.textContent = '';
    const bytes = new Uint8Array(await file.arrayBuffer());
    const rows = listRows(csvRows(decoded(bytes).replace(/^\uFEFF/, '')));
    if (rows.length === 0) {
      result.textContent = TEXTS.teacherListUnreadable;
      return;
    }
    pendingRead = rows.length;
    send({ type: 'list_put', pupils: rows });
  });

  $('list-only').addEventListener('change', (e) => send({ type: 'list_only', on: e.target.checked }));
  // The codes are secrets and the page may be on a projector: shown only when asked for.
  $('list-codes').addEventListener('change', showList);

  // The cards: the server draws each pupil's QR code (of the class's page
  // with the pupil's code after '#join='), the page lays them out and prints.
  function pupilsPage() {
    return location.origin + location.pathname.replace(/teacher\/?$/, '');
  }
  $('cards-address').value = pupilsPage();
  // A loopback address on a card opens nothing on a pupil's tablet.
  function checkAddress() {
    let host = '';
    try {
      host = new URL($('cards-address').value.trim()).hostname;
    } catch (e) { /* not an address yet */ }
    $('cards-loopback').hidden = !/^(localhost|127\.\d+\.\d+\.\d+|\[::1\])$/i.test(host);
  }
  $('cards-address').addEventListener('input', checkAddress);
  checkAddress();
  $('cards-print').addEventListener('click', () => {
    let address = $('cards-address').value.trim() || pupilsPage();
    if (!address.endsWith('/')) address += '/';
    cardsBox.dataset.state = 'waiting';
    send({ type: 'cards', address });
  });
  const SVG = 'http://www.w3.org/2000/svg';
  function qrPicture(rows) {
    const quiet = 4;
    const size = rows.length + 2 * quiet;
    const svg = document.createElementNS(SVG, 'svg');
    svg.setAttribute('viewBox', '0 0 ' + size + ' ' + size);
    svg.setAttribute('class', 'qr');
    svg.setAttribute('shape-rendering', 'crispEdges');
    svg.setAttribute('aria-hidden', 'true');
    const light = document.createElementNS(SVG, 'rect');
    light.setAttribute('width', size);
    light.setAttribute('height', size);
    light.setAttribute('fill', '#fff');
    svg.appendChild(light);
    let d = '';
    rows.forEach((row, y) => {
      for (let x = 0; x < row.length; x++) if (row[x] === '1') d += 'M' + (x + quiet) + ' ' + (y + quiet) + 'h1v1h-1z';
    });
    const dark = document.createElementNS(SVG, 'path');
    dark.setAttribute('d', d);
    dark.setAttribute('fill', '#000');
    svg.appendChild(dark);
    return svg;
  }
  function part(parent, cls, text) {
    const e = document.createElement('div');
    e.className = cls;
    e.textContent = text;
    parent.appendChild(e);
    return e;
  }
  function showCards(cards) {
    cardsBox.replaceChildren();
    const byPupil = new Map(pupils.map((p) => [p.pupil, p]));
    for (const c of cards) {
      const p = byPupil.get(c.pupil);
      if (!p || !Array.isArray(c.qr) || c.qr.length === 0) continue;
      const card = document.createElement('article');
      card.className = 'card';
      card.dataset.pupil = c.pupil;
      card.dataset.address = c.address;
      part(card, 'card-class', className);
      part(card, 'card-who', p.number + TEXTS.numberAfter + ' ' + p.name);
      card.appendChild(qrPicture(c.qr));
      const code = part(card, 'card-code', '');
      part(code, 'card-code-label', TEXTS.teacherCardCode);
      part(code, 'card-code-value', p.code);
      part(card, 'card-address', c.address.replace(/#.*$/, ''));
      part(card, 'card-how', TEXTS.teacherCardHow);
      cardsBox.appendChild(card);
    }
    cardsBox.dataset.state = 'ready';
    window.print();
  }

  window.SolnikaTeacher.listen((message) => {
    switch (message.type) {
      case 'roster':
        className = TEXTS.teacherClass + (message['class'] || TEXTS.teacherDefaultClass);
        break;
      case 'class_list':
        pupils = Array.isArray(message.pupils) ? message.pupils : [];
        $('list-only').checked = !!message.list_only;
        showList();
        if (pendingRead) {
          result.textContent = pendingRead + TEXTS.teacherListRead;
          pendingRead = 0;
        }
        break;
      case 'list_refused':
        pendingRead = 0;
        result.textContent = message.why === 'not_kept' ? TEXTS.teacherListNotKept : TEXTS.teacherListRefused;
        break;
      case 'cards':
        showCards(Array.isArray(message.cards) ? message.cards : []);
        break;
    }
  });
})();
