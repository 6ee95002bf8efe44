// The teacher's view of a class: one tile per pupil, live, with what the
// pupil's last answer got wrong; a pupil's screen full size on a click
// (drawn by screen.js as the pupil's page draws it) beside its last answer;
// the class summary, lessons and a message to the class. The tiles' order
// is kept still while the teacher is at them (teacher_order.js). server/PROTOCOL.md has the
// messages of the teacher's WebSocket.
'use strict';
(() => {
  const SUBPROTOCOL = 'solnika-teacher.1';
  const FORBIDDEN = 4403;  // the close code of a wrong key
  // The page's texts and the drills' names, from texts/texts.h and the start menu: filled in at build time.
  const TEXTS = /*{{texts}}*/ {};
  const DRILLS = /*{{drills}}*/ {};
  const MISTAKES = /*{{mistakes}}*/ {};
  const RETRY = [500, 1000, 2000, 4000, 8000, 15000];
  const KEY_STORE = 'solnika.teacher';

  const $ = (id) => document.getElementById(id);
  const view = $('view');
  const tilesBox = $('tiles');
  const watchBox = $('watch');
  const watchTitle = $('watch-title');
  const watchStage = $('watch-stage');
  const watchScreen = $('watch-screen');
  const state = $('state');
  const alerts = $('alerts');
  const tools = window.SolnikaClassTools;  // the task, hints, a message to one pupil
  // The class map and how pupils join the class (teacher_map.js, teacher_join.js).
  let classCode = '';
  let classTitle = '';
  const classMap = SolnikaMap.create({ send });
  const join = SolnikaJoin.create({ send, view, onTitle: (title) => {
    classTitle = title;
    showClassName(title);
  } });
  function showClassName(title) {
    const text = TEXTS.teacherClass + (classCode || TEXTS.teacherDefaultClass) + (title ? ' ' + title : '');
    $('class-name').textContent = text;
    document.title = TEXTS.teacherTitle + ' ' + text;
    join.setHeading(text);
  }

  // The key: in the address's fragment, which never reaches a server or a
  // proxy's log. Taken out of the address bar at once, so that it is not
  // on show on a projector; kept in the tab's own storage so that a reload
  // still works, and gone with the tab.
  function tabStorage() {
    try { return window.sessionStorage; } catch (e) { return null; }
  }
  let key = '';
  {
    const fromAddress = location.hash.slice(1).toLowerCase();
    const s = tabStorage();
    const kept = s ? s.getItem(KEY_STORE) || '' : '';
    // An address with a fragment is taken at its word, a wrong one too.
    const given = location.hash ? fromAddress : kept;
    if (location.hash) history.replaceState(null, '', location.pathname + location.search);
    if (/^[0-9a-f]{32}$/.test(given)) {
      key = given;
      if (s) s.setItem(KEY_STORE, key);
    }
  }

  // Opened over plain HTTP from another machine, the key and the pupils'
  // names cross the school's network as they are: said at the top.
  {
    const loopback = /^(localhost|127\.\d+\.\d+\.\d+|\[::1\])$/i;
    if (location.protocol === 'http:' && !loopback.test(location.hostname)) $('plain-http').hidden = false;
  }

  // A wrong or missing key: the message, and nothing else of the page.
  function forbidden() {
    const s = tabStorage();
    if (s) s.removeItem(KEY_STORE);
    view.remove();
    watchBox.remove();
    $('join-big').remove();
    state.remove();
    $('forbidden').hidden = false;
    document.title = TEXTS.teacherTitle;
  }

  // Numbers as the drill writes them on its screen (full width).
  function wide(n) {
    return String(n).replace(/[0-9]/g, (d) => String.fromCharCode(0xff10 + Number(d)));
  }
  // The server's clock now: its last `now` and the time passed here since.
  let serverNow = 0;
  let serverNowAt = 0;
  function now() {
    return serverNow + (performance.now() - serverNowAt);
  }
  function setNow(ms) {
    if (typeof ms !== 'number') return;
    serverNow = ms;
    serverNowAt = performance.now();
  }
  function ago(ms) {
    if (typeof ms !== 'number') return TEXTS.teacherNever;
    const s = Math.max(0, Math.floor((now() - ms) / 1000));
    if (s < 2) return TEXTS.teacherNow;
    if (s < 60) return s + TEXTS.teacherSecondsAgo;
    if (s < 3600) return Math.floor(s / 60) + TEXTS.teacherMinutesAgo;
    return Math.floor(s / 3600) + TEXTS.teacherHoursAgo;
  }
  function drillName(tile) {
    return DRILLS[tile.drill] || '';
  }
  function pupilName(tile) {
    // A pupil of the class list by their number and the list's name.
    if (typeof tile.number === 'number') return tile.number + TEXTS.numberAfter + ' ' + tile.name;
    return tile.name || TEXTS.teacherNoName;
  }

  // The tiles, by session; each is a button (Enter or a click opens the
  // pupil's screen). Every text is set as text, never as markup: a name is
  // whatever a pupil typed.
  const tiles = new Map();  // session -> { tile, element, parts }
  function part(element, cls) {
    const span = document.createElement('span');
    span.className = cls;
    element.appendChild(span);
    return span;
  }
  function makeTile(session) {
    const element = document.createElement('button');
    element.type = 'button';
    element.className = 'tile';
    element.dataset.session = session;
    const parts = {};
    const head = part(element, 'head');
    parts.name = part(head, 'name');
    parts.help = part(head, 'help');
    parts.help.textContent = TEXTS.teacherHelp;
    const where = part(element, 'where');
    parts.drill = part(where, 'drill');
    parts.question = part(where, 'question');
    const counts = part(element, 'counts');
    parts.right = part(counts, 'right');
    parts.wrong = part(counts, 'wrong');
    parts.recent = part(counts, 'recent');
    parts.tools = tools.addParts(counts, part);
    parts.problem = part(element, 'problem');
    parts.answer = part(element, 'answer');
    parts.mistake = part(element, 'mistake');
    parts.last = part(element, 'last');
    parts.key = part(element, 'key');
    parts.away = part(element, 'away');
    parts.away.textContent = TEXTS.teacherAway;
    element.addEventListener('click', () => watch(session));
    return { element, parts, tile: null };
  }
  function showTimes(entry) {
    const t = entry.tile;
    const verdict = t.last === 'right' ? TEXTS.teacherRight : t.last === 'wrong' ? TEXTS.teacherWrong : '';
    entry.parts.last.textContent = TEXTS.teacherLast + (verdict ? verdict + ' ' + ago(t.last_ms) : TEXTS.teacherNever);
    entry.parts.key.textContent = TEXTS.teacherLastKey + ago(t.key_ms);
  }
  // What a wrong answer got wrong: its pattern by name, the coefficients
  // after it; the pattern's explanation too when `explained`.
  const TERMS = { x2: TEXTS.termX2, x: TEXTS.termX, constant: TEXTS.termConstant };
  function mistakeText(answer, explained) {
    if (!answer || !answer.mistake) return '';
    const m = MISTAKES[answer.mistake];
    const terms = (answer.wrong || []).map((w) => TERMS[w]).filter(Boolean).join(TEXTS.listSeparator);
    let text = (m ? m.name : answer.mistake) + (terms ? TEXTS.teacherTermsOpen + terms + TEXTS.teacherTermsClose : '');
    if (explained && m) text += ' ' + m.explanation;
    return text;
  }
  function showWork(entry) {
    const t = entry.tile;
    const p = entry.parts;
    p.problem.textContent = t.problem ? TEXTS.teacherProblem + t.problem : '';
    p.answer.textContent = t.answer ? TEXTS.teacherAnswer + t.answer.answer : '';
    p.mistake.textContent = mistakeText(t.answer, false);
    p.mistake.title = mistakeText(t.answer, true);
    entry.element.dataset.mistake = (t.answer && t.answer.mistake) || '';
    p.recent.textContent = t.recent_answers ? TEXTS.teacherRecent + t.recent_right + TEXTS.outOf + t.recent_answers : '';
  }
  function showTile(entry) {
    const t = entry.tile;
    const p = entry.parts;
    const e = entry.element;
    p.name.textContent = pupilName(t);
    e.classList.toggle('nameless', !t.name);
    const drill = drillName(t);
    p.drill.textContent = drill ? drill + ' ' + TEXTS.level + wide(t.level) : TEXTS.teacherNoDrill;
    p.question.textContent = drill ? TEXTS.questionBefore + wide(t.question) + TEXTS.questionAfter : '';
    p.right.textContent = TEXTS.teacherRight + ' ' + t.right;
    p.wrong.textContent = TEXTS.teacherWrong + ' ' + t.wrong;
    e.dataset.help = t.help ? 'true' : 'false';
    e.dataset.last = t.last || '';
    e.dataset.connected = t.connected ? 'true' : 'false';
    p.help.hidden = !t.help;
    p.away.hidden = !!t.connected;
    tools.showTile(t, p.tools);
    showWork(entry);
    showTimes(entry);
  }
  function setTile(t) {
    if (!t || typeof t.session !== 'number') return;
    let entry = tiles.get(t.session);
    if (!entry) {
      entry = makeTile(t.session);
      tiles.set(t.session, entry);
    }
    // A pupil who comes to need help is said in the live region too, for a screen reader.
    if (t.help && entry.tile && !entry.tile.help) alerts.textContent = pupilName(t) + ' ' + TEXTS.teacherHelp;
    entry.tile = t;
    showTile(entry);
    if (watching === t.session) {
      showWatchTitle();
      showWatchLast();
    }
  }
  function dropTile(session) {
    const entry = tiles.get(session);
    if (!entry) return;
    tiles.delete(session);
    entry.element.remove();
    if (watching === session) {
      watchGone = true;
      showWatchTitle();
    }
  }

  // Sorted by name (those without one last), or by need: who needs help
  // first, then whose last answer was wrong, then the longest without a key.
  let sortBy = 'name';
  const collator = new Intl.Collator('ja', { numeric: true });
  function byName(a, b) {
    if (!a.name !== !b.name) return a.name ? -1 : 1;
    return collator.compare(a.name, b.name) || a.session - b.session;
  }
  function byNeed(a, b) {
    if (a.help !== b.help) return a.help ? -1 : 1;
    if ((a.last === 'wrong') !== (b.last === 'wrong')) return a.last === 'wrong' ? -1 : 1;
    return byName(a, b);
  }
  // Puts the tiles in order when the teacher is not at them (`now`: at
  // once); the heading counts the pupils connected.
  const order = SolnikaOrder.create(tilesBox, now);
  function arrange(atOnce) {
    const list = Array.from(tiles.values()).sort((x, y) => (sortBy === 'need' ? byNeed : byName)(x.tile, y.tile));
    order.place(list.map((entry) => entry.element), sortBy === 'need', !!atOnce);
    $('nobody').hidden = list.length > 0;
    $('count').textContent = list.filter((entry) => entry.tile.connected).length + TEXTS.teacherPeople;
    classMap.tilesChanged();
  }
  function setSort(by) {
    sortBy = by;
    $('sort-name').setAttribute('aria-pressed', by === 'name' ? 'true' : 'false');
    $('sort-need').setAttribute('aria-pressed', by === 'need' ? 'true' : 'false');
    arrange(true);
  }
  $('sort-name').addEventListener('click', () => setSort('name'));
  $('sort-need').addEventListener('click', () => setSort('need'));
  $('sort-now').addEventListener('click', () => arrange(true));
  order.onPending((p) => { $('sort-now').dataset.pending = p ? 'true' : 'false'; });
  // An order that waits is put in place once the teacher leaves the tiles, or its ten seconds are up.
  tilesBox.addEventListener('pointerleave', () => arrange());
  tilesBox.addEventListener('focusout', () => setTimeout(() => arrange(), 0));
  setInterval(() => { if (order.pending()) arrange(); }, 1000);

  // A lesson: the counts start from it; the header says since when.
  let lessonMs = null;
  function showLesson(ms) {
    lessonMs = typeof ms === 'number' ? ms : null;
    const since = $('lesson-since');
    if (lessonMs === null) {
      since.textContent = '';
    } else {
      const d = new Date(lessonMs);
      since.textContent = TEXTS.teacherLessonSince + d.getHours() + ':' + String(d.getMinutes()).padStart(2, '0');
    }
    $('summary-title').textContent = lessonMs === null ? TEXTS.teacherSummary : TEXTS.teacherSummaryLesson;
  }
  $('lesson-start').addEventListener('click', () => send({ type: 'lesson' }));

  // Right answers per drill and level, as rows of the table.
  function showSummary(summary) {
    const rows = summary && Array.isArray(summary.by_drill) ? summary.by_drill : [];
    const body = $('summary-table').tBodies[0];
    body.replaceChildren();
    for (const r of rows) {
      const tr = document.createElement('tr');
      for (const text of [DRILLS[r.drill] || '', TEXTS.level + wide(r.level), String(r.right), String(r.answers)]) {
        const td = document.createElement('td');
        td.textContent = text;
        tr.appendChild(td);
      }
      body.appendChild(tr);
    }
    $('summary-table').hidden = rows.length === 0;
    $('summary-none').hidden = rows.length > 0;
    // Answers wait for the record's file: said until they are in it.
    $('record-behind').hidden = !(summary && summary.record_behind);
  }

  // A pupil's screen, live and read-only, over the tiles: the same cells as
  // the pupil's page, from the same messages.
  const screen = new SolnikaScreen.Screen(watchScreen);
  let watching = null;   // the session asked for
  let showing = null;    // the session whose screen messages now come
  let watchGone = false;
  let watchFrom = null;  // the tile to give the focus back to
  function showWatchTitle() {
    const entry = tiles.get(watching);
    const t = entry ? entry.tile : null;
    const name = t ? pupilName(t) : watchTitle.dataset.name || '';
    watchTitle.dataset.name = name;
    const drill = t && drillName(t) ? ' ' + drillName(t) + ' ' + TEXTS.level + wide(t.level) : '';
    watchTitle.textContent = name + TEXTS.teacherWatching + drill + (watchGone ? TEXTS.teacherWatchGone : '');
  }
  // The pupil's last checked answer beside its screen: the screen may show a new problem already.
  function showWatchLast() {
    const entry = tiles.get(watching);
    const t = entry ? entry.tile : null;
    const a = t && t.answer;
    const line = $('watch-last');
    if (!a) {
      line.textContent = '';
      return;
    }
    const verdict = t.last === 'right' ? TEXTS.teacherRight : TEXTS.teacherWrong;
    const mistake = mistakeText(a, true);
    line.textContent = TEXTS.teacherLast + a.problem + TEXTS.teacherAnswered + a.answer + ' ' + verdict + (mistake ? ' ' + mistake : '');
    line.dataset.last = t.last || '';
  }
  function fitWatch() {
    if (watchBox.hidden) return;
    SolnikaScreen.fit(watchStage.clientWidth, watchStage.clientHeight, watchScreen.style);
  }
  function watch(session) {
    watching = session;
    showing = null;
    watchGone = false;
    watchFrom = tiles.has(session) ? tiles.get(session).element : null;
    watchScreen.dataset.session = session;
    watchScreen.dataset.state = 'waiting';
    watchBox.hidden = false;
    view.inert = true;
    tools.watching(session);
    showWatchTitle();
    showWatchLast();
    fitWatch();
    $('watch-close').focus();
    send({ type: 'watch', session });
  }
  function unwatch() {
    if (watching === null) return;
    watching = null;
    showing = null;
    watchBox.hidden = true;
    view.inert = false;
    tools.watching(null);
    send({ type: 'unwatch' });
    if (watchFrom && watchFrom.isConnected) watchFrom.focus();
    watchFrom = null;
  }
  $('watch-close').addEventListener('click', unwatch);
  $('watch-remove').addEventListener('click', () => {
    const session = watching;
    unwatch();
    send({ type: 'remove', session });
  });
  // Escape closes the screen; Tab goes round its own controls.
  document.addEventListener('keydown', (e) => {
    if (watchBox.hidden || !watchBox.isConnected) return;
    if (e.key === 'Escape') {
      e.preventDefault();
      unwatch();
    } else if (e.key === 'Tab') {
      e.preventDefault();
      const stops = Array.from(watchBox.querySelectorAll('button, input'));
      const at = stops.indexOf(document.activeElement);
      stops[(at + (e.shiftKey ? stops.length - 1 : 1) + stops.length) % stops.length].focus();
    }
  });
  window.addEventListener('resize', fitWatch);
  if (window.ResizeObserver) new ResizeObserver(fitWatch).observe(watchStage);
  SolnikaScreen.watchRatio(fitWatch);

  // A message to the class.
  const sayText = $('say-text');
  const sayResult = $('say-result');
  function say() {
    const text = sayText.value.trim();
    if (!text) return;
    sayResult.textContent = '';
    if (send({ type: 'say', text })) {
      tools.saidToClass();
      sayText.value = '';
    }
  }
  $('say-send').addEventListener('click', say);
  sayText.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && !e.isComposing && e.keyCode !== 229) {
      e.preventDefault();
      say();
    }
  });

  // The record as a CSV file to save: fetched with the key in a header (never
  // in an address, which proxies log), saved through a link to its bytes.
  const recordsResult = $('records-result');
  async function saveRecords(scope) {
    recordsResult.textContent = '';
    let res;
    try {
      res = await fetch(location.pathname.replace(/\/?$/, '/records.csv') + '?scope=' + scope, {
        headers: { Authorization: 'Bearer ' + key },
        cache: 'no-store',
      });
    } catch (e) {
      recordsResult.textContent = TEXTS.teacherRecordsFailed;
      return;
    }
    if (!res.ok) {
      recordsResult.textContent = res.status === 404 ? TEXTS.teacherRecordsNone : TEXTS.teacherRecordsFailed;
      return;
    }
    const blob = await res.blob();
    const named = /filename="([A-Za-z0-9_.-]+)"/.exec(res.headers.get('Content-Disposition') || '');
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = named ? named[1] : 'solnika-' + scope + '.csv';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }
  $('records-today').addEventListener('click', () => saveRecords('today'));
  $('records-all').addEventListener('click', () => saveRecords('all'));

  let historyStarted = false;
  function receive(message) {
    if (tools.receive(message)) {
      // The task's progress on every tile follows the task.
      if (message.type === 'task') for (const entry of tiles.values()) if (entry.tile) showTile(entry);
      return;
    }
    switch (message.type) {
      case 'roster':
        setNow(message.now);
        classCode = message['class'] || '';
        showClassName(classTitle);
        for (const session of Array.from(tiles.keys())) dropTile(session);
        for (const t of message.tiles || []) setTile(t);
        showSummary(message.summary);
        showLesson(message.lesson_ms);
        arrange(true);
        view.hidden = false;
        state.textContent = '';
        // The record's history, asked for with the same key (teacher_history.js).
        if (!historyStarted && typeof SolnikaHistory !== 'undefined') SolnikaHistory.start(key);
        historyStarted = true;
        // Watching again after a new connection.
        if (watching !== null) send({ type: 'watch', session: watching });
        break;
      case 'tile':
        setNow(message.now);
        setTile(message.tile);
        arrange();
        break;
      case 'gone':
        dropTile(message.session);
        arrange();
        break;
      case 'lesson':
        showLesson(message.lesson_ms);
        break;
      case 'summary':
        setNow(message.now);
        showSummary(message.summary);
        break;
      case 'watching':
        showing = message.session === watching ? watching : null;
        if (message.session === null && watching !== null) {
          watchGone = true;
          showWatchTitle();
        }
        break;
      case 'said':
        sayResult.textContent = message.refused ? TEXTS.teacherSayRefused : message.pupils + TEXTS.teacherSent;
        break;
      default:
        if (!classMap.receive(message)) join.receive(message);
    }
    // The class list's part of the page (teacher_list.js) hears every message too.
    for (const listener of listeners) listener(message);
  }
  const listeners = [];
  window.SolnikaTeacher = { send: (message) => send(message), listen: (fn) => listeners.push(fn) };

  // The socket: beside the page (/teacher/ws for /teacher, /c/CODE/teacher/ws
  // for a class's), the key as its first message.
  let socket = null;
  let retries = 0;
  function send(message) {
    if (!socket || socket.readyState !== WebSocket.OPEN) return false;
    socket.send(JSON.stringify(message));
    return true;
  }
  tools.connect(send);
  function connect() {
    const scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
    const path = location.pathname.replace(/\/?$/, '/ws');
    const ws = new WebSocket(scheme + location.host + path, SUBPROTOCOL);
    ws.binaryType = 'arraybuffer';
    socket = ws;
    ws.onopen = () => {
      retries = 0;
      ws.send(JSON.stringify({ type: 'hello', key }));
    };
    ws.onmessage = (e) => {
      if (ws !== socket) return;
      if (e.data instanceof ArrayBuffer) {
        // The watched pupil's screen.
        if (showing === null || e.data.byteLength < 1) return;
        if (screen.receive(new DataView(e.data))) watchScreen.dataset.state = 'live';
        return;
      }
      let message;
      try {
        message = JSON.parse(e.data);
      } catch (err) {
        return;
      }
      if (message && typeof message.type === 'string') receive(message);
    };
    ws.onclose = (e) => {
      if (ws !== socket) return;
      socket = null;
      if (e.code === FORBIDDEN) {
        forbidden();
        return;
      }
      state.textContent = TEXTS.reconnecting;
      const wait = RETRY[Math.min(retries, RETRY.length - 1)];
      retries++;
      setTimeout(connect, wait);
    };
  }

  // "How long ago" moves on by itself.
  setInterval(() => {
    for (const entry of tiles.values()) showTimes(entry);
  }, 1000);

  if (!key) {
    forbidden();
    return;
  }
  state.textContent = TEXTS.teacherConnecting;
  connect();
})();
