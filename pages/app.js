// The drill in a browser tab: draws the 80x25 screen the server sends, sends
// keys, text, clicks and taps, plays the notes. server/PROTOCOL.md has the
// messages.
'use strict';
(() => {
  const { ROWS, COLS } = SolnikaScreen;
  const SUBPROTOCOL = 'solnika.v1';
  const MAX_TEXT = 32;  // characters in one text message
  // The page's texts, from texts/texts.h: filled in at build time.
  const TEXTS = /*{{texts}}*/ {};
  const KEY = {
    Tab: 1, BackTab: 2, Enter: 3, Backspace: 4, Delete: 5, ArrowLeft: 6, ArrowRight: 7,
    ArrowUp: 8, ArrowDown: 9, Home: 10, End: 11, Escape: 12, Redraw: 13, Alt: 14,
  };

  // The resume key of this tab's session, kept in the tab's own storage so
  // that a reload or a new connection gets the same drill back.
  const RESUME = 'solnika.resume';
  // Waits before each new try after a dropped connection, in milliseconds.
  const RETRY = [500, 1000, 2000, 4000, 8000, 15000];
  // Key repeat goes out at most this often; the rest is dropped here.
  const REPEAT_MS = 50;
  // What the page says when a session ends, by the reason the server gives.
  const ENDED = { 1: TEXTS.ended, 2: TEXTS.serverStopped, 3: TEXTS.idle, 4: TEXTS.refused, 5: TEXTS.gone };

  const stage = document.getElementById('stage');
  const screen = document.getElementById('screen');
  const keys = document.getElementById('keys');
  const said = document.getElementById('said');
  const where = document.getElementById('where');
  const notice = document.getElementById('notice');
  const noticeText = document.getElementById('notice-text');
  const refusedText = document.getElementById('refused');
  const again = document.getElementById('again');
  const pad = document.getElementById('pad');
  const muteButton = document.getElementById('mute');
  const fullButton = document.getElementById('full');
  const contrastButton = document.getElementById('contrast');

  function storage() {
    try { return window.sessionStorage; } catch (e) { return null; }
  }
  function resumeKey() {
    const s = storage();
    const hex = s ? s.getItem(RESUME) : null;
    return hex && /^[0-9a-f]{64}$/.test(hex) ? hex : null;
  }
  function setResumeKey(bytes) {
    const s = storage();
    if (!s) return;
    if (bytes) s.setItem(RESUME, Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join(''));
    else s.removeItem(RESUME);
  }

  // The screen's cells (screen.js draws them); the typing field follows the cursor.
  const cells = new SolnikaScreen.Screen(screen, (row) => {
    const span = cells.cursorSpan();
    if (span) {
      const box = span.getBoundingClientRect();
      keys.style.left = box.left + 'px';
      keys.style.top = box.top + 'px';
    } else if (row < 0 && keys.dataset.touch === '1') {
      keys.blur();  // no box to type into: the on-screen keyboard goes away
    }
  });
  let ended = false;

  // Sound: the notes the run time plays, on Web Audio, once a gesture the
  // browser counts (a key, a tap's end, a click) has unlocked it; a context
  // the browser suspended is resumed on each gesture. The server hears
  // audio-ready only once the context runs, on each connection.
  let audio = null;
  let audioSaid = false;  // audio-ready sent on this connection
  let muted = false;
  let queueEnd = 0;
  let playing = [];  // [oscillator, gain] of the notes scheduled and not yet over
  // The body says how the tab's sound stands: "on" once the server was told
  // it may send notes, "muted" by the switch, nothing while still locked.
  function audioRunning() {
    document.body.dataset.sound = muted ? 'muted' : audio && audio.state === 'running' ? 'on' : '';
    if (!audio || audio.state !== 'running' || audioSaid || muted) return;
    if (send(new Uint8Array([5]))) audioSaid = true;
  }
  function unlockAudio() {
    if (muted) return;
    if (!audio) {
      try {
        audio = new AudioContext();
      } catch (e) {
        return;
      }
      audio.onstatechange = audioRunning;
    }
    if (audio.state !== 'running') audio.resume().then(audioRunning, () => {});
    audioRunning();
  }
  function setMuted(on) {
    muted = on;
    muteButton.setAttribute('aria-pressed', on ? 'true' : 'false');
    muteButton.textContent = on ? TEXTS.unmute : TEXTS.mute;
    const s = storage();
    if (s) s.setItem('solnika.muted', on ? '1' : '0');
    if (on) hush();
    else unlockAudio();
    audioRunning();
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
    if (!audio || muted) return;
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
    if (audio && !muted) playNote(880, audio.currentTime + 0.01, 0.06);
  }

  function announce(text) {
    // Emptied first, so that the same words twice are said twice.
    said.textContent = '';
    setTimeout(() => { said.textContent = text; }, 30);
  }

  // A notice over the screen; with `offerAgain`, the button to start afresh.
  function showNotice(text, offerAgain) {
    noticeText.textContent = text;
    again.hidden = !offerAgain;
    notice.hidden = false;
  }
  function hideNotice() {
    notice.hidden = true;
    refusedText.hidden = true;
    notice.classList.remove('refused');
  }
  // How the link stands ('connecting', 'open', 'reconnecting', 'ended'): on
  // the screen, and on the keypad, which looks and says it is inactive
  // while there is no link.
  function setState(state) {
    screen.dataset.state = state;
    document.body.dataset.link = state;
    const inactive = state !== 'open';
    for (const b of pad.querySelectorAll('button')) b.setAttribute('aria-disabled', inactive ? 'true' : 'false');
  }

  function receive(data) {
    const view = new DataView(data);
    if (view.byteLength < 1) return;
    const type = view.getUint8(0);
    // Resuming: what the server sends before it names the session is the
    // fresh start it made meanwhile, not this tab's drill.
    if (resuming && type !== 0x89 && type !== 0x87) return;
    if (cells.receive(view)) return;  // the screen, its runs, the cursor
    switch (type) {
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
      case 0x8a: {  // the control with the focus, in words
        // Emptied first, as the same words are told again after a reload or
        // a new connection, and are to be said again.
        const text = new TextDecoder().decode(new Uint8Array(data, 1));
        where.textContent = '';
        setTimeout(() => { where.textContent = text; }, 30);
        break;
      }
      case 0x8b:  // beside the screen: the teacher's message, the task, a hint
      case 0x8c:
      case 0x8d:
        SolnikaBeside.receive(type, view);
        break;
      case 0x8e:  // who the pupil is to the class: joined by code, or why not
        pupilState(view);
        break;
      case 0x89:  // this tab's session and its resume key
        if (view.byteLength !== 33) break;
        setResumeKey(new Uint8Array(data, 1));
        sessionTaken();
        break;
      case 0x87: {
        const reason = view.getUint8(1);
        // The server stops: the page keeps trying, and once the server is
        // back it starts a fresh drill by itself (the pupil may start at once).
        if (reason === 2 && !window.SolnikaPractice) {
          serverAway = true;
          setState('reconnecting');
          showNotice(TEXTS.serverStopped, true);
          announce(TEXTS.serverStopped);
          break;
        }
        // The drill did not outlive the server: a new one, as if asked for.
        if (reason === 5 && serverAway) {
          startAgain();
          break;
        }
        ended = true;
        setState('ended');
        setResumeKey(null);
        const text = ENDED[reason] || TEXTS.lost;
        showNotice(text, true);
        announce(text);
        break;
      }
    }
  }

  let socket = null;
  let resuming = false;  // asked for the session of the resume key, not yet answered
  let retries = 0;       // tries since the connection dropped
  let retryTimer = 0;
  let everOpen = false;  // this tab had a session (so a drop is worth retrying)
  let serverAway = false;  // the server said it stops: waiting for it to come back
  // Sends when connected (and not waiting for a resumed session); true if sent.
  function send(bytes) {
    if (!socket || socket.readyState !== WebSocket.OPEN || ended || resuming) return false;
    socket.send(bytes);
    return true;
  }
  // The pupil's own input: while the link is down it is refused where the
  // pupil sees it, never dropped unseen (sent later, it would land on a
  // screen the pupil no longer sees).
  function sendInput(bytes) {
    if (send(bytes) || ended) return;
    notice.classList.remove('refused');
    void notice.offsetWidth;  // the notice flashes again on each refused tap
    notice.classList.add('refused');
    refusedText.textContent = TEXTS.waitForLink;
    refusedText.hidden = false;
    notice.hidden = false;
    announce(TEXTS.waitForLink);
  }
  function sendKey(code, letter) {
    sendInput(new Uint8Array([1, code, letter ? letter.charCodeAt(0) : 0]));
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
    sendInput(message);
  }

  // The session is this tab's: keys go out, the name and the sound's state with them.
  function sessionTaken() {
    resuming = false;
    serverAway = false;
    retries = 0;
    hideNotice();
    setState('open');
    audioRunning();
    sendName();
  }
  // The first message names the session: the resume key this tab holds, or
  // nothing for a new one; the server answers with the key (0x89). The
  // drill in the tab's own module has no session to name or resume.
  function hello(ws) {
    if (ws.local) {
      sessionTaken();
      return;
    }
    const hex = resumeKey();
    const message = new Uint8Array(hex ? 33 : 1);
    message[0] = 6;
    if (hex) for (let i = 0; i < 32; i++) message[1 + i] = parseInt(hex.substr(2 * i, 2), 16);
    resuming = !!hex;
    ws.send(message);
  }
  // The server's WebSocket, or on the practice page the module in this tab
  // (practice_link.js), which answers to the same members.
  function openLink() {
    if (window.SolnikaPractice) return window.SolnikaPractice.open();
    const scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
    // Beside the page: /ws for the page at /, /c/CODE/ws for a class's page.
    return new WebSocket(scheme + location.host + new URL('ws', location.href).pathname, SUBPROTOCOL);
  }
  // The class's name as its teacher set it, over the screen: asked of the
  // server beside the page on each connection, so that a name set
  // meanwhile shows once the page reconnects or is loaded again.
  const classTitle = document.getElementById('class-title');
  const pageTitle = document.title;
  async function showClassTitle() {
    if (window.SolnikaPractice) return;
    let title = '';
    try {
      const res = await fetch(new URL('class.json', location.href).pathname, { cache: 'no-store' });
      if (!res.ok) return;
      const got = await res.json();
      title = got && typeof got.title === 'string' ? got.title : '';
    } catch (e) {
      return;
    }
    classTitle.textContent = title;
    classTitle.hidden = !title;
    document.title = title ? title + ' ' + pageTitle : pageTitle;
    fit();
  }
  function connect() {
    const ws = openLink();
    socket = ws;
    audioSaid = false;
    ws.binaryType = 'arraybuffer';
    ws.onopen = () => {
      if (ws !== socket) return;
      everOpen = true;
      hello(ws);
      showClassTitle();
      if (!resuming) {
        hideNotice();
        setState('open');
      }
    };
    ws.onmessage = (e) => { if (ws === socket && e.data instanceof ArrayBuffer) receive(e.data); };
    ws.onclose = () => {
      if (ws !== socket || ended) return;
      socket = null;
      resuming = false;
      // Never connected and nothing to resume: the server is full or away.
      if (!everOpen && !resumeKey()) {
        ended = true;
        setState('ended');
        showNotice(TEXTS.unreachable, true);
        return;
      }
      setState('reconnecting');
      if (!serverAway) showNotice(TEXTS.reconnecting, false);
      const wait = RETRY[Math.min(retries, RETRY.length - 1)];
      retries++;
      retryTimer = setTimeout(connect, wait);
    };
  }
  // Starts afresh: a new session from the start menu.
  function startAgain() {
    clearTimeout(retryTimer);
    setResumeKey(null);
    if (socket) {
      const old = socket;
      socket = null;
      old.close();
    }
    ended = false;
    everOpen = false;
    serverAway = false;
    retries = 0;
    hideNotice();
    SolnikaBeside.reset();
    setState('connecting');
    connect();
    keys.focus({ preventScroll: true });
  }
  again.addEventListener('click', startAgain);

  // Keys: Tab and Shift-Tab are kept from the browser, Alt+letter goes by
  // the key's place (so any layout works), Ctrl+L paints again; the
  // browser's own shortcuts (copy, find, zoom) stay the browser's.
  let lastRepeat = 0;
  document.addEventListener('keydown', (e) => {
    unlockAudio();  // input-method keys unlock the sound too
    if (ended || e.isComposing || e.keyCode === 229 || asking()) return;
    // A held key repeats faster than anyone types: only some of it goes out.
    if (e.repeat) {
      const now = performance.now();
      if (now - lastRepeat < REPEAT_MS) {
        e.preventDefault();
        return;
      }
      lastRepeat = now;
    }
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

  // Gestures the browser counts as the pupil's own unlock the sound.
  document.addEventListener('touchend', unlockAudio, true);
  document.addEventListener('click', unlockAudio, true);

  // Clicks and taps: the cell under the pointer.
  screen.addEventListener('pointerdown', (e) => {
    if (ended || e.button !== 0) return;
    const box = screen.getBoundingClientRect();
    const col = Math.floor(((e.clientX - box.left) / box.width) * COLS);
    const row = Math.floor(((e.clientY - box.top) / box.height) * ROWS);
    if (row < 0 || row >= ROWS || col < 0 || col >= COLS) return;
    if (e.pointerType === 'touch') {
      keys.dataset.touch = '1';
      keys.inputMode = 'numeric';
      showPad();
    } else {
      keys.dataset.touch = '';
      keys.inputMode = 'text';
    }
    sendInput(new Uint8Array([3, row, col]));
  });
  // A tap's end focuses the field, so the on-screen keyboard opens and stays
  // (it closes again when no box took the focus); the mouse events the
  // browser would send after a tap are cancelled, as they would take the
  // focus away again.
  screen.addEventListener('touchend', (e) => {
    if (ended) return;
    e.preventDefault();
    keys.focus({ preventScroll: true });
  }, { passive: false });
  // After a click the keys go to the field again, unless text was selected for copying.
  screen.addEventListener('pointerup', (e) => {
    if (e.pointerType === 'touch') return;
    const sel = window.getSelection();
    if ((!sel || sel.isCollapsed) && !asking()) keys.focus({ preventScroll: true });
  });

  // The keypad of a touch device: the same messages as the keys. Its buttons
  // never take the focus, so the field keeps it and the keyboard stays.
  function showPad() {
    if (!pad.hidden) return;
    pad.hidden = false;
    fit();
  }
  pad.addEventListener('pointerdown', (e) => e.preventDefault());
  pad.addEventListener('click', (e) => {
    const b = e.target.closest('button');
    if (!b || ended) return;
    if (b.dataset.text) sendText(b.dataset.text);
    else if (b.dataset.key) sendKey(Number(b.dataset.key));
  });

  // The pupil's name or seat number, for the teacher's page: asked once
  // (it may be left out), kept in the browser for this class's page, so a
  // reload neither loses it nor asks again; the button in the bar changes
  // it. Sent after each session message the server answers, and on a change.
  const NAME_MESSAGE = 7;
  const MAX_NAME = 20;  // characters, as the server takes them
  // The class's page /c/CODE/, or its practice page /c/CODE/practice/: the
  // same name and join code on both.
  const classCode = (/\/c\/([A-Za-z0-9_-]{1,32})\/(?:practice\/)?[^/]*$/.exec(location.pathname) || [])[1] || '';
  const nameKey = 'solnika.name.' + classCode;
  const ask = document.getElementById('ask');
  const nameField = document.getElementById('name-field');
  const nameButton = document.getElementById('name');
  let givenName = null;  // what was given on this page, for a browser that keeps nothing
  function keptStorage() {
    try { return window.localStorage; } catch (e) { return null; }
  }
  // The name kept for this class: '' when the pupil went on without one,
  // null when never asked.
  function storedName() {
    const s = keptStorage();
    let name = givenName;
    try {
      if (s) name = s.getItem(nameKey);
    } catch (e) { /* storage refused: the name given here */ }
    return name === null ? givenName : cleanName(name);
  }
  // Blanks trimmed, none of the characters the server refuses in a name
  // (controls, format, private use, unassigned, the object replacement) or
  // drops from it (those that draw nothing: variation selectors, fillers),
  // at most MAX_NAME characters.
  function cleanName(text) {
    const refused = /[\p{Cc}\p{Cf}\p{Co}\p{Cn}\p{Cs}\p{Zl}\p{Zp}\uFFFC]/gu;
    const invisible = /[\p{Variation_Selector}\u034F\u115F\u1160\u17B4\u17B5\u3164\uFFA0]/gu;
    const chars = [...text.replace(refused, '').replace(invisible, '').trim()];
    return chars.slice(0, MAX_NAME).join('').trim();
  }
  function showName() {
    if (listedAs) {
      nameButton.textContent = TEXTS.nameShown + listedAs.number + TEXTS.numberAfter + ' ' + listedAs.name;
      return;
    }
    const name = storedName();
    nameButton.textContent = name ? TEXTS.nameShown + name : TEXTS.nameGive;
  }

  // The pupil's own join code (teacher's card): from the card's address,
  // where it comes after '#join=' (a fragment, which no server or proxy
  // sees), or typed. Kept in the browser for this class, so that the
  // device is that pupil's till another code is given; taken out of the
  // address bar at once.
  const JOIN_MESSAGE = 8;
  const codeKey = 'solnika.code.' + classCode;
  const codeField = document.getElementById('code-field');
  const nameSaid = document.getElementById('name-said');
  let givenCode = null;
  let listedAs = null;  // {number, name} once the server took the code
  function storedCode() {
    const s = keptStorage();
    try {
      if (s) return s.getItem(codeKey) || givenCode;
    } catch (e) { /* storage refused */ }
    return givenCode;
  }
  function keepCode(code) {
    givenCode = code;
    const s = keptStorage();
    try {
      if (s) {
        if (code) s.setItem(codeKey, code);
        else s.removeItem(codeKey);
      }
    } catch (e) { /* kept for this page only */ }
  }
  // The practice page has no class list to join: no code is asked there;
  // the code the device holds (from the card or the class's page) takes
  // its answers home (practice_answers.js).
  if (window.SolnikaPractice)
    for (const id of ['code-label', 'code-field', 'code-hint']) document.getElementById(id).hidden = true;
  {
    const fromCard = /^#join=([A-Za-z0-9-]{1,40})$/.exec(location.hash);
    if (fromCard) {
      keepCode(fromCard[1]);
      history.replaceState(null, '', location.pathname + location.search);
    }
  }
  // The server's word on who the pupil is (0x8b): 0 the pupil of the list,
  // their number and name after; 1 the code names nobody (mistyped, or the
  // teacher gave the card a new one); 2 the class takes only its list's pupils.
  function pupilState(view) {
    const state = view.byteLength > 1 ? view.getUint8(1) : -1;
    if (state === 0 && view.byteLength >= 4) {
      const name = new TextDecoder().decode(new Uint8Array(view.buffer, view.byteOffset + 4, view.byteLength - 4));
      listedAs = { number: view.getUint16(2, true), name };
      if (asking()) {
        ask.hidden = true;
        setInert(false);
        keys.focus({ preventScroll: true });
      }
      showName();
    } else if (state === 1) {
      keepCode(null);
      listedAs = null;
      showName();
      askName(true, TEXTS.codeWrong);
    } else if (state === 2 && !asking()) {
      listedAs = null;
      showName();
      askName(true, TEXTS.codeNeeded);
    }
  }
  function sendName() {
    // A pupil of the class list joins by their code, the list names them.
    const code = storedCode();
    if (code) {
      const bytes = new TextEncoder().encode(code);
      const message = new Uint8Array(bytes.length + 1);
      message[0] = JOIN_MESSAGE;
      message.set(bytes, 1);
      send(message);
      return;
    }
    const name = storedName();
    if (name === null) return;
    const bytes = new TextEncoder().encode(name);
    const message = new Uint8Array(bytes.length + 1);
    message[0] = NAME_MESSAGE;
    message.set(bytes, 1);
    send(message);
  }
  function asking() {
    return !ask.hidden;
  }
  // While the prompt shows, the rest of the page takes neither focus nor clicks.
  function setInert(on) {
    for (const element of [stage, document.getElementById('bar'), keys]) element.inert = on;
  }
  function askName(first, why) {
    ask.dataset.first = first ? '1' : '';
    nameSaid.textContent = why || '';
    nameSaid.hidden = !why;
    nameField.value = storedName() || '';
    codeField.value = '';
    setInert(true);
    ask.hidden = false;
    nameField.focus();
    nameField.select();
  }
  // Keeps what the pupil gave ('' for none) and goes back to the drill; a
  // code typed is the pupil's own from now on, on this device.
  function setName(name) {
    givenName = cleanName(name);
    const s = keptStorage();
    try {
      if (s) s.setItem(nameKey, givenName);
    } catch (e) { /* full or refused: kept for this page only */ }
    const code = codeField.value.trim();
    if (code) keepCode(code);
    codeField.value = '';
    ask.hidden = true;
    setInert(false);
    showName();
    sendName();
    keys.focus({ preventScroll: true });
  }
  document.getElementById('name-ok').addEventListener('click', () => setName(nameField.value));
  document.getElementById('name-skip').addEventListener('click', () => setName(''));
  for (const field of [nameField, codeField])
    field.addEventListener('keydown', (e) => {
      if (e.key === 'Enter' && !e.isComposing && e.keyCode !== 229) {
        e.preventDefault();
        setName(nameField.value);
      }
    });
  ask.addEventListener('keydown', (e) => {
    if (e.key !== 'Escape') return;
    e.preventDefault();
    // The first time Escape goes on without a name; later it keeps the one there was.
    if (ask.dataset.first) setName('');
    else setName(storedName() || '');
  });
  nameButton.addEventListener('click', () => askName(false));
  showName();

  // The switches under the screen: sound of this tab, the high-contrast
  // palette (kept for the tab), full screen.
  function setContrast(on) {
    document.body.classList.toggle('contrast', on);
    contrastButton.setAttribute('aria-pressed', on ? 'true' : 'false');
    contrastButton.textContent = on ? TEXTS.contrastOn : TEXTS.contrast;
    const s = storage();
    if (s) s.setItem('solnika.contrast', on ? '1' : '0');
  }
  contrastButton.addEventListener('click', () => setContrast(!document.body.classList.contains('contrast')));
  document.getElementById('switches').addEventListener('pointerdown', (e) => e.preventDefault());
  muteButton.addEventListener('click', () => setMuted(!muted));
  fullButton.addEventListener('click', () => {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (document.documentElement.requestFullscreen)
      document.documentElement.requestFullscreen().catch(() => {});
  });
  document.addEventListener('fullscreenchange', () => {
    fullButton.textContent = document.fullscreenElement ? TEXTS.leaveFullScreen : TEXTS.fullScreen;
    fullButton.setAttribute('aria-pressed', document.fullscreenElement ? 'true' : 'false');
  });
  if (!document.fullscreenEnabled) fullButton.hidden = true;

  // The cell size follows the stage (the window but the bar), on whole
  // device pixels (screen.js). The stage is measured, not the window: a
  // phone's browser may report a window wider than the screen it has.
  let resizeTimer = 0;
  function fit() {
    if (!SolnikaScreen.fit(stage.clientWidth, stage.clientHeight, document.documentElement.style)) return;
    if (cells.cursor >= 0) cells.setCursor(Math.floor(cells.cursor / COLS), cells.cursor % COLS);
  }
  function sendSize() {
    const w = Math.min(32767, Math.max(1, Math.round(innerWidth)));
    const h = Math.min(32767, Math.max(1, Math.round(innerHeight)));
    send(new Uint8Array([4, w & 255, w >> 8, h & 255, h >> 8]));
  }
  function resized() {
    fit();
    clearTimeout(resizeTimer);
    // Laid out again once the window has settled: the device pixel ratio of
    // a zoom or of another screen may come after the resize itself.
    resizeTimer = setTimeout(() => {
      fit();
      sendSize();
    }, 200);
  }
  window.addEventListener('resize', resized);
  if (window.ResizeObserver) new ResizeObserver(() => fit()).observe(stage);
  SolnikaScreen.watchRatio(resized);

  {
    const s = storage();
    if (s && s.getItem('solnika.muted') === '1') setMuted(true);
    if (s && s.getItem('solnika.contrast') === '1') setContrast(true);
  }
  if (navigator.maxTouchPoints > 0 || (window.matchMedia && matchMedia('(any-pointer: coarse)').matches)) pad.hidden = false;
  fit();
  connect();
  if (storedName() === null && !storedCode()) askName(true);
  else keys.focus({ preventScroll: true });
})();
