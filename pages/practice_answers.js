// Each 展開 of the practice page, kept in the browser (IndexedDB), so that
// it can join the class record later; nothing leaves the tablet from here.
// A record is the module's answer (practice/answer_json.h) with its id.
'use strict';
(function (root) {
  const DB = 'solnika-practice';
  const STORE = 'answers';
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
  // Kept once by its id: the same answer given again is the same row.
  function keep(answer) {
    return db().then((d) => new Promise((resolve, reject) => {
      const t = d.transaction(STORE, 'readwrite');
      t.objectStore(STORE).put(answer);
      t.oncomplete = () => resolve();
      t.onerror = () => reject(t.error);
    })).catch(() => {});
  }
  function all() {
    return db().then((d) => new Promise((resolve, reject) => {
      const req = d.transaction(STORE).objectStore(STORE).getAll();
      req.onsuccess = () => resolve(req.result);
      req.onerror = () => reject(req.error);
    }));
  }
  root.SolnikaAnswers = { keep, all };
})(self);
