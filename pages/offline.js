// Keeps the practice page for a tab with no network: its service worker
// (sw.js) stores every file the page needs. Browsers allow one on HTTPS
// and on localhost only; elsewhere the page still plays while it is open.
'use strict';
if ('serviceWorker' in navigator) {
  navigator.serviceWorker.register('sw.js').catch(() => {});
}
