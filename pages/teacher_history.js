// The class's history on the teacher's page: the record's figures
// (/c/CODE/teacher/history.json, asked for with the teacher's key in a
// header) drawn as charts of our own inline SVG, each beside a real table
// with the same numbers for a screen reader (and on show at a button's
// press). The SVG is hidden from the accessibility tree: the table says it.
'use strict';
const SolnikaHistory = (() => {
  const TEXTS = /*{{texts}}*/ {};
  const DRILLS = /*{{drills}}*/ {};
  const SVG = 'http://www.w3.org/2000/svg';
  const $ = (id) => document.getElementById(id);

  function element(tag, cls, text) {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  }
  function svgElement(tag, attributes) {
    const e = document.createElementNS(SVG, tag);
    for (const [name, value] of Object.entries(attributes || {})) e.setAttribute(name, String(value));
    return e;
  }

  // "2026-12-07" as "12/7"; a week by its Monday, "12/7~".
  function dayLabel(day) {
    const [, m, d] = day.split('-');
    return Number(m) + '/' + Number(d);
  }
  function weekLabel(week) {
    return dayLabel(week) + TEXTS.historyWeekFrom;
  }
  function rate(t) {
    return t.answers ? Math.round((100 * t.right) / t.answers) : null;
  }
  function minutes(t) {
    return Math.round(t.practice_ms / 60000);
  }
  function rateText(t) {
    const r = rate(t);
    return r === null ? '' : r + '%';
  }
  // The highest level answered right in each drill, as "drill Lv.N" between commas.
  function levelsText(t) {
    const parts = [];
    for (const form of Object.keys(DRILLS)) {
      const d = t.drills && t.drills[form];
      if (d && d.top_level > 0) parts.push(DRILLS[form] + ' ' + TEXTS.level + d.top_level);
    }
    return parts.join(', ');
  }
  let patterns = [];  // [{id, name}] in the table's order
  function patternsText(t) {
    return patterns
      .filter((p) => t.mistakes && t.mistakes[p.id])
      .map((p) => p.name + ' ' + t.mistakes[p.id])
      .join(', ');
  }

  // A table: `columns` its heads, `rows` arrays of cell texts; the first
  // cell of each row heads it.
  function table(caption, columns, rows, cls) {
    const t = element('table', cls);
    t.appendChild(element('caption', '', caption));
    const head = t.createTHead().insertRow();
    for (const c of columns) {
      const th = element('th', '', c);
      th.scope = 'col';
      head.appendChild(th);
    }
    const body = t.createTBody();
    for (const cells of rows) {
      const tr = body.insertRow();
      cells.forEach((text, i) => {
        const cell = element(i === 0 ? 'th' : 'td', '', String(text));
        if (i === 0) cell.scope = 'row';
        tr.appendChild(cell);
      });
    }
    return t;
  }

  // A table in a box out of sight (a table's own size is never smaller
  // than its cells), read by a screen reader all the same.
  function outOfSight(tableElement) {
    const box = element('div', 'history-table-box visually-hidden');
    box.appendChild(tableElement);
    return box;
  }

  // A figure: its chart, and its table under a button that shows it in
  // place of the chart (hidden from the eye, never from a screen reader).
  function figure(title, svg, tableElement) {
    const f = element('figure', 'history-figure');
    const caption = element('figcaption');
    caption.appendChild(element('span', 'history-figure-title', title));
    const toggle = element('button', 'history-toggle', TEXTS.historyAsTable);
    toggle.type = 'button';
    toggle.setAttribute('aria-pressed', 'false');
    caption.appendChild(toggle);
    f.appendChild(caption);
    svg.setAttribute('aria-hidden', 'true');
    f.appendChild(svg);
    tableElement.classList.add('history-table');
    const box = outOfSight(tableElement);
    f.appendChild(box);
    toggle.addEventListener('click', () => {
      const shown = toggle.getAttribute('aria-pressed') !== 'true';
      toggle.setAttribute('aria-pressed', shown ? 'true' : 'false');
      toggle.textContent = shown ? TEXTS.historyAsChart : TEXTS.historyAsTable;
      box.classList.toggle('visually-hidden', !shown);
      svg.classList.toggle('history-chart-hidden', shown);
    });
    return f;
  }

  // Answers as bars (the right ones darker, inside them) and the rate of
  // right answers as points joined by a line, over `keys` (days or weeks);
  // a key without answers has neither. `small` draws a pupil's sparkline.
  function rateChart(keys, tallyOf, label, small, most) {
    const width = small ? 180 : 640;
    const height = small ? 44 : 180;
    const left = small ? 2 : 34;
    const right = small ? 2 : 40;
    const top = small ? 3 : 10;
    const bottom = small ? 3 : 24;
    const plotW = width - left - right;
    const plotH = height - top - bottom;
    const svg = svgElement('svg', { viewBox: '0 0 ' + width + ' ' + height, class: small ? 'history-chart small' : 'history-chart' });
    let max = most || 0;
    for (const k of keys) max = Math.max(max, (tallyOf(k) || { answers: 0 }).answers);
    max = Math.max(max, 1);
    const step = plotW / Math.max(keys.length, 1);
    const barW = Math.max(step * 0.7, 1);
    svg.appendChild(svgElement('line', { x1: left, y1: top + plotH, x2: left + plotW, y2: top + plotH, class: 'axis' }));
    if (!small) {
      const scale = (text, x, y, anchor) => {
        const t = svgElement('text', { x, y, 'text-anchor': anchor, class: 'scale' });
        t.textContent = text;
        svg.appendChild(t);
      };
      scale(String(max), left - 4, top + 8, 'end');
      scale('0', left - 4, top + plotH, 'end');
      scale('100%', left + plotW + 4, top + 8, 'start');
      scale('0%', left + plotW + 4, top + plotH, 'start');
    }
    const points = [];
    keys.forEach((k, i) => {
      const t = tallyOf(k);
      const x = left + i * step + (step - barW) / 2;
      if (!small && (i === 0 || (keys.length > 14 ? i % 7 === 0 : true))) {
        const text = svgElement('text', { x: x + barW / 2, y: height - 6, 'text-anchor': 'middle', class: 'scale' });
        text.textContent = label(k);
        svg.appendChild(text);
      }
      if (!t || !t.answers) return;
      const h = (plotH * t.answers) / max;
      svg.appendChild(svgElement('rect', { x, y: top + plotH - h, width: barW, height: h, class: 'bar answers', 'data-key': k, 'data-answers': t.answers }));
      const hr = (plotH * t.right) / max;
      if (hr > 0)
        svg.appendChild(svgElement('rect', { x, y: top + plotH - hr, width: barW, height: hr, class: 'bar right', 'data-key': k, 'data-right': t.right }));
      points.push({ k, x: x + barW / 2, y: top + plotH - (plotH * rate(t)) / 100, rate: rate(t) });
    });
    if (points.length > 1)
      svg.appendChild(svgElement('polyline', { points: points.map((p) => p.x + ',' + p.y).join(' '), class: 'rate' }));
    for (const p of points)
      svg.appendChild(svgElement('circle', { cx: p.x, cy: p.y, r: small ? 1.6 : 3, class: 'rate', 'data-key': p.k, 'data-rate': p.rate }));
    return svg;
  }

  // The keys with answers, as table rows of the columns `cells` gives.
  function rows(keys, tallyOf, label, cells) {
    return keys.filter((k) => tallyOf(k) && tallyOf(k).answers).map((k) => [label(k), ...cells(tallyOf(k))]);
  }
  const countHeads = () => [TEXTS.historyAnswers, TEXTS.historyRight, TEXTS.historyRate];
  const countCells = (t) => [t.answers, t.right, rateText(t)];

  // The class's misconceptions: a stacked bar of each week's wrong answers
  // by pattern, one colour per pattern with its legend.
  function mistakesFigure(h) {
    const used = patterns.filter((p) => h.weeks.some((w) => ((h.whole_class.weeks[w] || {}).mistakes || {})[p.id]));
    if (!used.length) return element('p', 'history-empty', TEXTS.historyNoMistakes);
    const width = 640, height = 180, left = 34, top = 10, bottom = 24;
    const plotW = width - left - 8, plotH = height - top - bottom;
    const svg = svgElement('svg', { viewBox: '0 0 ' + width + ' ' + height, class: 'history-chart' });
    const total = (w) => used.reduce((n, p) => n + (((h.whole_class.weeks[w] || {}).mistakes || {})[p.id] || 0), 0);
    const max = Math.max(1, ...h.weeks.map(total));
    const step = plotW / h.weeks.length;
    const barW = step * 0.7;
    svg.appendChild(svgElement('line', { x1: left, y1: top + plotH, x2: left + plotW, y2: top + plotH, class: 'axis' }));
    const maxText = svgElement('text', { x: left - 4, y: top + 8, 'text-anchor': 'end', class: 'scale' });
    maxText.textContent = String(max);
    svg.appendChild(maxText);
    h.weeks.forEach((w, i) => {
      const x = left + i * step + (step - barW) / 2;
      const label = svgElement('text', { x: x + barW / 2, y: height - 6, 'text-anchor': 'middle', class: 'scale' });
      label.textContent = dayLabel(w);
      if (h.weeks.length <= 14 || i % 2 === 0) svg.appendChild(label);
      let y = top + plotH;
      const counts = (h.whole_class.weeks[w] || {}).mistakes || {};
      for (const p of used) {
        const n = counts[p.id] || 0;
        if (!n) continue;
        const bar = (plotH * n) / max;
        y -= bar;
        svg.appendChild(svgElement('rect', { x, y, width: barW, height: bar, class: 'bar pattern p' + patterns.indexOf(p), 'data-key': w, 'data-pattern': p.id, 'data-count': n }));
      }
    });
    const legend = element('ul', 'history-legend');
    for (const p of used) {
      const item = element('li');
      item.appendChild(element('span', 'swatch p' + patterns.indexOf(p)));
      item.appendChild(document.createTextNode(p.name));
      legend.appendChild(item);
    }
    const tableRows = h.weeks
      .filter((w) => total(w) > 0)
      .map((w) => [weekLabel(w), ...used.map((p) => ((h.whole_class.weeks[w] || {}).mistakes || {})[p.id] || 0)]);
    const f = figure(TEXTS.historyMistakes, svg, table(TEXTS.historyMistakes, [TEXTS.historyWeek, ...used.map((p) => p.name)], tableRows));
    f.insertBefore(legend, f.querySelector('.history-table-box'));
    return f;
  }

  // One card per pupil: the name, the term's counts, answers and the rate
  // per day as a small chart, and the pupil's weeks and days as tables.
  function pupilCard(h, p, most) {
    const card = element('article', 'history-pupil');
    card.dataset.pupil = p.name;
    const name = element('h4', 'history-pupil-name', p.name || TEXTS.teacherNoName);
    card.appendChild(name);
    const all = p.all;
    card.appendChild(element('p', 'history-pupil-counts',
      TEXTS.historyAnswers + ' ' + all.answers + ' / ' + TEXTS.historyRight + ' ' + all.right + ' / ' + TEXTS.historyMinutes + ' ' + minutes(all)));
    // Practice at home, apart from the lessons' counts.
    if (all.home_answers)
      card.appendChild(element('p', 'history-pupil-home',
        TEXTS.historyHomeShort + ' ' + TEXTS.historyAnswers + ' ' + all.home_answers + ' / ' + TEXTS.historyRight + ' ' + all.home_right));
    const dayOf = (d) => p.days[d];
    const svg = rateChart(h.days, dayOf, dayLabel, true, most);
    svg.setAttribute('aria-hidden', 'true');
    card.appendChild(svg);
    const days = table(TEXTS.historyPupilDays, [TEXTS.historyDay, ...countHeads(), TEXTS.historyMinutes],
      rows(h.days, dayOf, dayLabel, (t) => [...countCells(t), minutes(t)]), 'history-table history-pupil-days');
    const daysBox = outOfSight(days);
    card.appendChild(daysBox);
    const more = element('details', 'history-pupil-more');
    more.appendChild(element('summary', '', TEXTS.historyPupilWeeks));
    more.appendChild(table(TEXTS.historyPupilWeeks,
      [TEXTS.historyWeek, ...countHeads(), TEXTS.historyMinutes, TEXTS.historyTopLevel, TEXTS.historyPatterns],
      rows(h.weeks, (w) => p.weeks[w], weekLabel, (t) => [...countCells(t), minutes(t), levelsText(t), patternsText(t)]),
      'history-table history-pupil-weeks'));
    // Opened, the days' table is on show too.
    more.addEventListener('toggle', () => daysBox.classList.toggle('visually-hidden', !more.open));
    card.appendChild(more);
    return card;
  }

  function show(h) {
    const out = $('history-charts');
    out.replaceChildren();
    patterns = Array.isArray(h.patterns) ? h.patterns : [];
    if (!h.whole_class || !(h.whole_class.all.answers || h.whole_class.all.home_answers)) {
      out.appendChild(element('p', 'history-empty', TEXTS.historyNone));
      return;
    }
    const wc = h.whole_class;
    // What the bars and the line of every rate chart are.
    const key = element('ul', 'history-legend history-key');
    for (const [cls, text] of [['answers', TEXTS.historyAnswers], ['right', TEXTS.historyRight], ['rate', TEXTS.historyRate]]) {
      const item = element('li');
      item.appendChild(element('span', 'swatch ' + cls));
      item.appendChild(document.createTextNode(text));
      key.appendChild(item);
    }
    key.setAttribute('aria-hidden', 'true');
    out.appendChild(key);
    const dayOf = (d) => wc.days[d];
    const weekOf = (w) => wc.weeks[w];
    const classDays = figure(TEXTS.historyClassByDay, rateChart(h.days, dayOf, dayLabel),
      table(TEXTS.historyClassByDay, [TEXTS.historyDay, ...countHeads(), TEXTS.historyMinutes],
        rows(h.days, dayOf, dayLabel, (t) => [...countCells(t), minutes(t)])));
    classDays.id = 'history-class-days';
    out.appendChild(classDays);
    const classWeeks = figure(TEXTS.historyClassByWeek, rateChart(h.weeks, weekOf, weekLabel),
      table(TEXTS.historyClassByWeek, [TEXTS.historyWeek, ...countHeads(), TEXTS.historyMinutes, TEXTS.historyTopLevel],
        rows(h.weeks, weekOf, weekLabel, (t) => [...countCells(t), minutes(t), levelsText(t)])));
    classWeeks.id = 'history-class-weeks';
    out.appendChild(classWeeks);
    // The answers given on the practice page at home, by day: a series of
    // their own, in none of the lessons' figures.
    if (wc.all.home_answers) {
      const homeOf = (d) => (wc.days[d] && wc.days[d].home_answers ? { answers: wc.days[d].home_answers, right: wc.days[d].home_right } : undefined);
      const home = figure(TEXTS.historyHome, rateChart(h.days, homeOf, dayLabel),
        table(TEXTS.historyHome, [TEXTS.historyDay, ...countHeads()], rows(h.days, homeOf, dayLabel, countCells)));
      home.id = 'history-class-home';
      out.appendChild(home);
    }

    const drills = element('section', 'history-drills');
    drills.appendChild(element('h3', '', TEXTS.historyDrills));
    for (const form of Object.keys(DRILLS)) {
      if (!wc.all.drills[form]) continue;
      const of = (w) => (wc.weeks[w] ? wc.weeks[w].drills[form] : undefined);
      const f = figure(DRILLS[form], rateChart(h.weeks, of, weekLabel),
        table(DRILLS[form], [TEXTS.historyWeek, ...countHeads(), TEXTS.historyTopLevel],
          rows(h.weeks, of, weekLabel, (d) => [...countCells(d), d.top_level > 0 ? TEXTS.level + d.top_level : ''])));
      f.dataset.drill = form;
      drills.appendChild(f);
    }
    out.appendChild(drills);

    const mistakes = element('section', 'history-mistakes');
    mistakes.appendChild(mistakesFigure(h));
    out.appendChild(mistakes);

    const pupils = element('section', 'history-pupils');
    pupils.appendChild(element('h3', '', TEXTS.historyPupils));
    // One scale for every pupil's chart, so that the cards compare.
    let most = 1;
    for (const p of h.pupils) for (const d of Object.values(p.days)) most = Math.max(most, d.answers);
    const grid = element('div', 'history-pupil-grid');
    const collator = new Intl.Collator('ja', { numeric: true });
    const sorted = h.pupils.slice().sort((a, b) => (!a.name !== !b.name ? (a.name ? -1 : 1) : collator.compare(a.name, b.name)));
    for (const p of sorted) grid.appendChild(pupilCard(h, p, most));
    pupils.appendChild(grid);
    pupils.appendChild(element('p', 'history-note', TEXTS.historyMinutesNote));
    out.appendChild(pupils);
  }

  // Asked for again at each press, so the figures are as of now.
  function start(key) {
    const button = $('history-show');
    const status = $('history-status');
    const box = $('history');
    if (!button || !box) return;
    box.hidden = false;
    button.addEventListener('click', async () => {
      status.textContent = TEXTS.historyLoading;
      box.dataset.state = 'loading';
      let res;
      try {
        res = await fetch(location.pathname.replace(/\/?$/, '/history.json') + '?days=' + $('history-days').value, {
          headers: { Authorization: 'Bearer ' + key },
          cache: 'no-store',
        });
      } catch (e) {
        res = null;
      }
      if (!res || !res.ok) {
        status.textContent = res && res.status === 404 ? TEXTS.teacherRecordsNone : TEXTS.teacherRecordsFailed;
        box.dataset.state = 'failed';
        return;
      }
      let h;
      try {
        h = await res.json();
      } catch (e) {
        status.textContent = TEXTS.teacherRecordsFailed;
        box.dataset.state = 'failed';
        return;
      }
      show(h);
      status.textContent = '';
      box.dataset.state = 'shown';
    });
  }

  return { start };
})();
