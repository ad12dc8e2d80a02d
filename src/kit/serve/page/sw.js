// The live preview's service worker (vorxkit serve answers the page's sw.js with it): it keeps
// nothing and answers nothing, so that every reload fetches the page and the magazine from the
// server, and it removes the page's caches an offline reader may have left at this address.
'use strict';
self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('vorx-page-')).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});
