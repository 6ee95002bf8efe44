// Each 展開 of the practice page, kept in the browser (IndexedDB), so that
// it can join the class record later. A record is the module's answer
// (practice/answer_json.h) with its id. The answers go to the class's
// server (POST answers, beside the page) only for a pupil of the class
// list: the device holds that pupil's join code, from their card or the
// class's page. Without a code nothing leaves the tablet. An answer the
// server took is marked sent and not sent again; one sent twice all the
// same (a response lost on the way) is still one row of the record, by its id.
'use strict';
(function (root) {
  const DB = 'solnika-practice';
  const STORE = 'answers';
  const BATCH = 100;  // answers in one upload, as the server takes them
  const RETRY_MS = 30000;
  let opened = null;
  function db() {
    if (!opened) {
      opened = new Promise((resolve, reject) => {
        const req = root.indexedDB.open(DB, 1);
        req.onupgradeneeded = () => req.result.createObjectStore(STORE, { keyPath: 'id' });
        req.onsuccess = () => resolve(req.result);
        req.onerror = () => reject(req.error);
      });
    }
    return opened;
  }
  function written(change) {
    return db().then((d) => new Promise((resolve, reject) => {
      const t = d.transaction(STORE, 'readwrite');
      change(t.objectStore(STORE));
      t.oncomplete = () => resolve();
      t.onerror = () => reject(t.error);
    }));
  }
  // Kept once by its id: the same answer given again is the same row.
  function keep(answer) {
    return written((s) => s.put(answer)).then(() => sync(), () => {});
  }
  function all() {
    return db().then((d) => new Promise((resolve, reject) => {
      const req = d.transaction(STORE).objectStore(STORE).getAll();
      req.onsuccess = () => resolve(req.result);
      req.onerror = () => reject(req.error);
    }));
  }

  // The class of the page: /c/CODE/practice/, or the default class at /practice/.
  const classCode = (/\/c\/([A-Za-z0-9_-]{1,32})\/practice\/[^/]*$/.exec(root.location.pathname) || [])[1] || '';
  function joinCode() {
    try {
      return root.localStorage.getItem('solnika.code.' + classCode);
    } catch (e) {
      return null;
    }
  }
  // Sends what the server has not taken yet, oldest first, in batches;
  // `options.again` sends the ones it took as well. Resolves to how many
  // the server took; rejects when it could not be reached or refused them.
  let running = null;
  let retry = 0;
  function sync(options) {
    const code = joinCode();
    if (!code) return Promise.resolve(0);
    if (running) return running.then(() => sync(options));
    const again = !!(options && options.again);
    running = (async () => {
      const waiting = (await all()).filter((a) => again || !a.sent).sort((x, y) => x.unix_ms - y.unix_ms);
      let taken = 0;
      for (let at = 0; at < waiting.length; at += BATCH) {
        const batch = waiting.slice(at, at + BATCH);
        const res = await root.fetch('answers', {
          method: 'POST',
          headers: { 'Content-Type': 'application/json' },
          body: JSON.stringify({ code, answers: batch.map(({ sent, ...a }) => a) }),
          cache: 'no-store',
        });
        if (!res.ok) throw new Error('upload refused: ' + res.status);
        const kept = new Set((await res.json()).kept);
        await written((s) => {
          for (const a of batch) if (kept.has(a.id)) s.put(Object.assign({}, a, { sent: true }));
        });
        taken += kept.size;
      }
      return taken;
    })();
    const done = running.finally(() => {
      running = null;
    });
    running = done;
    // Tried again later while anything waits: the server may be back.
    done.catch(() => {
      clearTimeout(retry);
      retry = setTimeout(() => sync().catch(() => {}), RETRY_MS);
    });
    return done;
  }
  if (root.addEventListener) root.addEventListener('online', () => sync().catch(() => {}));
  if (root.document) sync().catch(() => {});
  root.SolnikaAnswers = { keep, all, sync };
})(self);
