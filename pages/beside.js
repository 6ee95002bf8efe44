// What the pupil's page shows beside the 80x25 screen, never over it: each
// message from the teacher until the pupil closes it, the class's task with
// the pupil's progress, and a hint. None of it takes the focus, so every
// key still goes to the drill. server/PROTOCOL.md has the messages (0x8B,
// 0x8C, 0x8D); the practice page never gets them.
'use strict';
window.SolnikaBeside = (() => {
  const TEXTS = /*{{texts}}*/ {};
  const DRILLS = /*{{drills}}*/ {};
  // The teacher's messages still open, kept over a reload of the tab.
  const KEPT = 'solnika.messages';

  const beside = document.getElementById('beside');
  const banners = document.getElementById('banners');
  const task = document.getElementById('task');
  const taskText = document.getElementById('task-text');
  const taskBar = document.getElementById('task-bar');
  const hint = document.getElementById('hint');
  const hintText = document.getElementById('hint-text');
  const decoder = new TextDecoder();

  function storage() {
    try { return window.sessionStorage; } catch (e) { return null; }
  }
  function wide(n) {
    return String(n).replace(/[0-9]/g, (d) => String.fromCharCode(d.charCodeAt(0) + 0xfee0));
  }
  function keep() {
    const s = storage();
    if (!s) return;
    const open = Array.from(banners.querySelectorAll('.banner .text'), (t) => t.textContent);
    if (open.length) s.setItem(KEPT, JSON.stringify(open));
    else s.removeItem(KEPT);
  }
  function showBanners() {
    banners.hidden = !banners.firstChild;
    beside.hidden = banners.hidden && task.hidden && hint.hidden;
  }

  // One message: who it is from, what it says, a button that closes it.
  function addBanner(text) {
    const banner = document.createElement('div');
    banner.className = 'banner';
    const from = document.createElement('strong');
    from.className = 'from';
    from.textContent = TEXTS.fromTeacher;
    const said = document.createElement('span');
    said.className = 'text';
    said.textContent = text;  // as text, never as markup
    const close = document.createElement('button');
    close.type = 'button';
    close.className = 'close';
    close.tabIndex = -1;  // the keys stay with the drill
    close.textContent = TEXTS.closeMessage;
    close.addEventListener('click', () => {
      banner.remove();
      keep();
      showBanners();
    });
    banner.append(from, said, close);
    banners.appendChild(banner);
    showBanners();
  }

  function showTask(view) {
    if (view.byteLength < 7) {
      task.hidden = true;
      showBanners();
      return;
    }
    const level = view.getUint8(1);
    const right = view.getUint16(2, true);
    const done = view.getUint16(4, true);
    const drill = decoder.decode(new Uint8Array(view.buffer, view.byteOffset + 6, view.byteLength - 6));
    taskText.textContent = TEXTS.task + ' ' + (DRILLS[drill] || drill) + ' ' + TEXTS.level + wide(level) + ' ' +
      TEXTS.taskRight + ' ' + Math.min(done, right) + TEXTS.outOf + right + (done >= right ? ' ' + TEXTS.taskDone : '');
    taskBar.max = right;
    taskBar.value = Math.min(done, right);
    task.dataset.done = done >= right ? 'true' : 'false';
    task.hidden = false;
    showBanners();
  }

  function showHint(text) {
    hintText.textContent = text;
    hint.hidden = !text;
    showBanners();
  }

  // A press here never takes the focus from the field that types into the drill.
  beside.addEventListener('pointerdown', (e) => e.preventDefault());
  {
    const s = storage();
    let open = [];
    try { open = JSON.parse((s && s.getItem(KEPT)) || '[]'); } catch (e) { open = []; }
    if (Array.isArray(open)) for (const text of open) if (typeof text === 'string') addBanner(text);
    showBanners();
  }

  return {
    // A message of the server's that goes here; false for any other.
    receive(type, view) {
      const text = () => decoder.decode(new Uint8Array(view.buffer, view.byteOffset + 1, view.byteLength - 1));
      if (type === 0x8b) {
        addBanner(text());
        keep();
      } else if (type === 0x8c) {
        showTask(view);
      } else if (type === 0x8d) {
        showHint(text());
      } else {
        return false;
      }
      return true;
    },
    // A new drill: the last one's task and hint are not its own.
    reset() {
      task.hidden = true;
      showHint('');
    },
  };
})();
