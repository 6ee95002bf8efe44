// The class map of the teacher's page: the class's pupils against the
// patterns of their wrong answers, live, each cell a count (the server's
// map, map_rows and map_answers messages: server/PROTOCOL.md). A pattern's
// heading marks the pupils who have it, in the map and on their tiles; a
// count lists that pupil's answers with it. A real table, so that a screen
// reader reads each count with its pupil and its pattern.
'use strict';
window.SolnikaMap = (() => {
  const TEXTS = /*{{texts}}*/ {};
  const DRILLS = /*{{drills}}*/ {};
  const MISTAKES = /*{{mistakes}}*/ {};
  const $ = (id) => document.getElementById(id);
  const collator = new Intl.Collator('ja', { numeric: true });

  function create(options) {
    const send = options.send;
    const table = $('map-table');
    const head = table.tHead;
    const body = table.tBodies[0];
    const marked = $('map-marked');
    const answersBox = $('map-answers');
    const answersTitle = $('map-answers-title');
    const answersBody = $('map-answers-table').tBodies[0];
    const rows = new Map();  // pupil key -> row as the server sent it
    let mark = null;         // the pattern whose pupils are marked
    let open = null;         // { pupil, mistake, from }: the cell whose answers are shown
    let scheduled = false;

    function nameOf(row) {
      return row.name || TEXTS.teacherNoName;
    }
    function patternName(id) {
      return MISTAKES[id] ? MISTAKES[id].name : id;
    }
    // Limited to the class's task (teacher_class_tools.js): its drill and level only.
    const taskOnly = $('map-task-only');
    function task() {
      return taskOnly.checked && window.SolnikaClassTools ? window.SolnikaClassTools.task : null;
    }
    function inTask(t, drill, level) {
      return !t || (drill === t.drill && level === t.level);
    }
    function count(row, id) {
      const t = task();
      if (!t) return (row.counts && row.counts[id]) || 0;
      let n = 0;
      for (const [drill, level, mistake, c] of row.by_drill || []) if (mistake === id && inTask(t, drill, level)) n += c;
      return n;
    }
    function total(row) {
      const t = task();
      if (!t) return row.wrong;
      let n = 0;
      for (const [drill, level, , c] of row.by_drill || []) if (inTask(t, drill, level)) n += c;
      return n;
    }
    document.addEventListener('solnika-task', (e) => {
      taskOnly.disabled = !e.detail;
      if (!e.detail) taskOnly.checked = false;
      later();
      if (open) send({ type: 'map_answers', pupil: open.pupil, mistake: open.mistake });
    });
    taskOnly.addEventListener('change', () => {
      render();
      if (open) send({ type: 'map_answers', pupil: open.pupil, mistake: open.mistake });
    });
    // The patterns some pupil has, in the table's order, then any the page does not know.
    function columns() {
      const used = new Set();
      for (const row of rows.values()) for (const id of Object.keys(row.counts || {})) if (count(row, id) > 0) used.add(id);
      const known = Object.keys(MISTAKES).filter((id) => used.has(id));
      return known.concat(Array.from(used).filter((id) => !MISTAKES[id]).sort());
    }
    function shownRows() {
      const list = Array.from(rows.values()).filter((r) => r.wrong > 0 || (r.sessions && r.sessions.length > 0));
      return list.sort((a, b) => {
        if (!a.name !== !b.name) return a.name ? -1 : 1;
        return collator.compare(a.name, b.name) || collator.compare(a.pupil, b.pupil);
      });
    }
    function cell(tag, text, cls) {
      const c = document.createElement(tag);
      if (text !== undefined) c.textContent = text;
      if (cls) c.className = cls;
      return c;
    }

    // The focused control of the table, to be found again once it is drawn anew.
    function focusedKey() {
      const f = document.activeElement;
      if (!f || !table.contains(f)) return null;
      return { pattern: f.dataset.pattern, pupil: f.dataset.pupil, mistake: f.dataset.mistake };
    }
    function refocus(key) {
      if (!key) return;
      for (const b of table.querySelectorAll('button')) {
        if (b.dataset.pattern === key.pattern && b.dataset.pupil === key.pupil && b.dataset.mistake === key.mistake) {
          b.focus({ preventScroll: true });
          return;
        }
      }
    }

    function render() {
      scheduled = false;
      const ids = columns();
      const list = shownRows();
      const focused = focusedKey();
      const anyWrong = ids.length > 0;
      $('map-none').hidden = anyWrong;
      table.hidden = !anyWrong;
      if (mark && !ids.includes(mark)) mark = null;

      const top = document.createElement('tr');
      top.appendChild(cell('th', TEXTS.teacherMapPupil, 'pupil')).scope = 'col';
      for (const id of ids) {
        const th = cell('th', undefined, 'pattern');
        th.scope = 'col';
        const b = cell('button', patternName(id));
        b.type = 'button';
        b.dataset.pattern = id;
        b.title = MISTAKES[id] ? MISTAKES[id].explanation : '';
        b.setAttribute('aria-pressed', mark === id ? 'true' : 'false');
        b.addEventListener('click', () => setMark(mark === id ? null : id));
        th.appendChild(b);
        top.appendChild(th);
      }
      top.appendChild(cell('th', TEXTS.teacherMapTotal, 'total')).scope = 'col';
      head.replaceChildren(top);

      const trs = [];
      let markedPupils = 0;
      for (const row of list) {
        const tr = document.createElement('tr');
        tr.dataset.pupil = row.pupil;
        const th = cell('th', nameOf(row), 'pupil');
        th.scope = 'row';
        if (!row.name) th.classList.add('nameless');
        tr.appendChild(th);
        for (const id of ids) {
          const n = count(row, id);
          const td = cell('td');
          td.dataset.mistake = id;
          if (n > 0) {
            const b = cell('button', String(n));
            b.type = 'button';
            b.dataset.pupil = row.pupil;
            b.dataset.mistake = id;
            b.addEventListener('click', () => showAnswers(row.pupil, id, b));
            td.dataset.heat = n >= 4 ? '3' : n >= 2 ? '2' : '1';
            td.appendChild(b);
          } else {
            td.textContent = '0';
            td.className = 'zero';
          }
          tr.appendChild(td);
        }
        tr.appendChild(cell('td', String(total(row)), 'total'));
        if (mark && count(row, mark) > 0) {
          tr.dataset.marked = 'true';
          markedPupils++;
        }
        trs.push(tr);
      }
      body.replaceChildren(...trs);
      marked.textContent = mark ? patternName(mark) + TEXTS.teacherMapMarked + markedPupils + TEXTS.teacherPeople : '';
      refocus(focused);
      markTiles();
    }
    function later() {
      if (scheduled) return;
      scheduled = true;
      setTimeout(render, 50);
    }

    // The tiles of the marked pupils carry the pattern's name, not a colour alone.
    function markTiles() {
      const bySession = new Map();
      if (mark) for (const row of rows.values()) if (count(row, mark) > 0) for (const s of row.sessions || []) bySession.set(s, row);
      for (const tile of document.querySelectorAll('#tiles .tile')) {
        const on = bySession.has(Number(tile.dataset.session));
        let badge = tile.querySelector('.mark');
        if (!on) {
          if (badge) badge.remove();
          delete tile.dataset.marked;
          continue;
        }
        if (!badge) {
          badge = document.createElement('span');
          badge.className = 'mark';
          tile.appendChild(badge);
        }
        badge.textContent = TEXTS.teacherMapMark + patternName(mark);
        tile.dataset.marked = 'true';
      }
    }
    function setMark(id) {
      mark = id;
      render();
    }

    // A cell's answers, asked of the server; asked again while they are shown
    // and the pupil's row changes.
    function showAnswers(pupil, mistake, from) {
      open = { pupil, mistake, from };
      const row = rows.get(pupil);
      answersTitle.textContent = (row ? nameOf(row) : '') + TEXTS.teacherMapAnswersOf + patternName(mistake);
      $('map-answers-what').textContent = MISTAKES[mistake] ? MISTAKES[mistake].explanation : '';
      answersBody.replaceChildren();
      $('map-answers-none').hidden = true;
      answersBox.hidden = false;
      answersTitle.focus();
      send({ type: 'map_answers', pupil, mistake });
    }
    function closeAnswers() {
      if (!open) return;
      const from = open.from;
      open = null;
      answersBox.hidden = true;
      if (from && from.isConnected) from.focus();
      else refocus({ pattern: undefined, pupil: from && from.dataset.pupil, mistake: from && from.dataset.mistake });
    }
    $('map-answers-close').addEventListener('click', closeAnswers);
    answersBox.addEventListener('keydown', (e) => {
      if (e.key === 'Escape') {
        e.preventDefault();
        closeAnswers();
      }
    });
    function time(ms) {
      const d = new Date(ms);
      return [d.getHours(), d.getMinutes(), d.getSeconds()].map((n) => String(n).padStart(2, '0')).join(':');
    }
    function wrongParts(wrong) {
      const names = [TEXTS.squareCoefficient, TEXTS.xCoefficient, TEXTS.constantTerm];
      return names.filter((_, i) => Array.isArray(wrong) && wrong[i]).join(TEXTS.listSeparator);
    }
    function fillAnswers(message) {
      if (!open || message.pupil !== open.pupil || message.mistake !== open.mistake) return;
      const t = task();
      const all = Array.isArray(message.answers) ? message.answers.slice().reverse() : [];  // the latest first
      const list = all.filter((a) => inTask(t, a.drill, a.level));
      // The drill and level only when they are not all the same.
      const several = new Set(list.map((a) => a.drill + ' ' + a.level)).size > 1;
      const trs = list.map((a) => {
        const tr = document.createElement('tr');
        const drill = several && DRILLS[a.drill] ? DRILLS[a.drill] + ' ' + TEXTS.level + a.level + ' ' : '';
        tr.appendChild(cell('td', time(a.time)));
        tr.appendChild(cell('td', drill + a.problem));
        tr.appendChild(cell('td', a.answer, 'answer'));
        tr.appendChild(cell('td', wrongParts(a.wrong)));
        return tr;
      });
      answersBody.replaceChildren(...trs);
      $('map-answers-none').hidden = trs.length > 0;
    }

    function setRow(row) {
      if (!row || typeof row.pupil !== 'string') return;
      rows.set(row.pupil, row);
      if (open && open.pupil === row.pupil) send({ type: 'map_answers', pupil: open.pupil, mistake: open.mistake });
    }

    return {
      // True when the message was the map's.
      receive(message) {
        switch (message.type) {
          case 'map':
            rows.clear();
            for (const row of message.pupils || []) setRow(row);
            later();
            return true;
          case 'map_rows':
            for (const row of message.pupils || []) setRow(row);
            later();
            return true;
          case 'map_answers':
            fillAnswers(message);
            return true;
        }
        return false;
      },
      // The tiles were drawn or put in another order: their marks again.
      tilesChanged: markTiles,
    };
  }

  return { create };
})();
