// The teacher's tools for the class beside its tiles: today's task (a drill,
// a level, how many right answers), hints on or off, a message to the pupil
// whose screen is open; and on each tile the task's progress and the hints
// shown. The class's task stays here as the server last said it
// (SolnikaClassTools.task, null for none), for whatever else of the page
// follows it. server/PROTOCOL.md has the messages.
'use strict';
window.SolnikaClassTools = (() => {
  const TEXTS = /*{{texts}}*/ {};
  const DRILLS = /*{{drills}}*/ {};
  const LEVELS = /*{{levels}}*/ {};

  const $ = (id) => document.getElementById(id);
  const drillChoice = $('task-drill');
  const levelChoice = $('task-level');
  const rightField = $('task-right');
  const taskShown = $('task-shown');
  const hintsBox = $('hints-on');
  const sayOneText = $('say-one-text');
  const sayOneResult = $('say-one-result');
  let send = () => false;
  let watched = null;
  // Whose each say was, the class's or one pupil's, till its answer comes.
  const says = [];

  function wide(n) {
    return String(n).replace(/[0-9]/g, (d) => String.fromCharCode(d.charCodeAt(0) + 0xfee0));
  }
  function option(select, value, text) {
    const o = document.createElement('option');
    o.value = value;
    o.textContent = text;
    select.appendChild(o);
  }
  function offerLevels() {
    const kept = levelChoice.value;
    levelChoice.textContent = '';
    for (let l = 1; l <= (LEVELS[drillChoice.value] || 1); l++) option(levelChoice, String(l), TEXTS.level + wide(l));
    if (Number(kept) <= (LEVELS[drillChoice.value] || 1)) levelChoice.value = kept || '1';
  }
  for (const form of Object.keys(DRILLS)) option(drillChoice, form, DRILLS[form]);
  offerLevels();
  drillChoice.addEventListener('change', offerLevels);

  const tools = {
    task: null,
    hints: false,
    // How the page sends a message on the teacher's socket (false when not connected).
    connect(sender) {
      send = sender;
    },
    // A message to the class went out: its answer is the page's.
    saidToClass() {
      says.push('class');
    },
    // The session whose screen is open, or null.
    watching(session) {
      watched = session;
      sayOneResult.textContent = '';
    },
    // What the tools take from a message of the server's; false for one not theirs.
    receive(message) {
      switch (message.type) {
        case 'roster':
          setTask(message.task || null);
          setHints(!!message.hints);
          return false;  // the page's too
        case 'task':
          setTask(message.task || null);
          return true;
        case 'hints':
          setHints(!!message.on);
          return true;
        case 'said':
          if (says.shift() !== 'one') return false;
          sayOneResult.textContent = message.refused ? TEXTS.teacherSayRefused : message.pupils + TEXTS.teacherSent;
          return true;
      }
      return false;
    },
    // A tile's parts of its own, in its row of counts.
    addParts(counts, part) {
      const parts = { task: part(counts, 'task'), hints: part(counts, 'hints') };
      return parts;
    },
    showTile(tile, parts) {
      const asked = tools.task ? tools.task.right : 0;
      const done = typeof tile.task_right === 'number' ? tile.task_right : null;
      parts.task.hidden = done === null;
      parts.task.textContent = done === null ? '' : TEXTS.teacherTask + ' ' + Math.min(done, asked) + TEXTS.outOf + asked;
      parts.task.dataset.done = done !== null && done >= asked ? 'true' : 'false';
      parts.hints.hidden = !tile.hints;
      parts.hints.textContent = tile.hints ? TEXTS.teacherHintsShown + tile.hints + TEXTS.teacherTimes : '';
    },
  };

  function setTask(task) {
    tools.task = task;
    taskShown.textContent = task
      ? (DRILLS[task.drill] || task.drill) + ' ' + TEXTS.level + wide(task.level) + ' ' + TEXTS.taskRight + ' ' + task.right
      : TEXTS.teacherTaskNone;
    $('task-clear').disabled = !task;
    document.dispatchEvent(new CustomEvent('solnika-task', { detail: task }));
  }
  function setHints(on) {
    tools.hints = on;
    hintsBox.checked = on;
  }

  $('task-set').addEventListener('click', () => {
    const right = Math.round(Number(rightField.value));
    if (!(right >= 1 && right <= 999)) {
      rightField.focus();
      return;
    }
    send({ type: 'task', task: { drill: drillChoice.value, level: Number(levelChoice.value), right } });
  });
  $('task-clear').addEventListener('click', () => send({ type: 'task', task: null }));
  hintsBox.addEventListener('change', () => {
    if (!send({ type: 'hints', on: hintsBox.checked })) hintsBox.checked = tools.hints;
  });

  // A message to the one pupil whose screen is open.
  function sayOne() {
    const text = sayOneText.value.trim();
    if (!text || watched === null) return;
    sayOneResult.textContent = '';
    if (send({ type: 'say', text, session: watched })) {
      says.push('one');
      sayOneText.value = '';
    }
  }
  $('say-one-send').addEventListener('click', sayOne);
  sayOneText.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && !e.isComposing && e.keyCode !== 229) {
      e.preventDefault();
      sayOne();
    }
  });
  return tools;
})();
