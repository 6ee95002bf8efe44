// The practice page's service worker: the first visit stores every file of
// the page; from then on the page comes from this store at once, with or
// without a network, and each file is fetched again behind it, so that a
// new version is there the next time the page opens.
'use strict';
const STORE = 'solnika-practice';
const FILES = [
  './', 'app.js', 'beside.js', 'app.css', 'screen.js', 'screen.css', 'solnika.svg', 'practice.js', 'practice.wasm',
  'practice_link.js', 'practice_answers.js', 'offline.js', 'manifest.webmanifest',
];

self.addEventListener('install', (e) => {
  e.waitUntil(caches.open(STORE).then((store) => store.addAll(FILES)).then(() => self.skipWaiting()));
});
self.addEventListener('activate', (e) => e.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (e) => {
  if (e.request.method !== 'GET') return;
  e.respondWith(caches.open(STORE).then(async (store) => {
    const kept = await store.match(e.request, { ignoreSearch: true });
    const fresh = fetch(e.request).then((res) => {
      if (res.ok) store.put(e.request, res.clone());
      return res;
    });
    if (kept) {
      e.waitUntil(fresh.catch(() => {}));
      return kept;
    }
    return fresh;
  }));
});
