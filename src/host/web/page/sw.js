// The page's service worker: the reader offline. The page, its scripts, the wasm and the icon are
// kept in a cache named by the build (the web build writes this file with a digest of them, so a
// build that changes any of them makes a new worker, whose cache replaces the old one) and
// served from it. Each magazine the page opens is kept by the page itself in 'vorx-magazines'
// (it outlives builds); its files are fetched from the network first and from there only when
// the network fails. Everything else of the site passes by untouched.
'use strict';
const build = '@VORX_WEB_BUILD@';
const pageCache = 'vorx-page-' + build;
const magazineCache = 'vorx-magazines';
const pageFiles = [@VORX_WEB_SHELL@];
const magazineFile = /\/(vorx\.AVD|vorx\.cfg|simply\.mod)$/;

const scope = new URL(self.registration.scope);
const kept = new Set(pageFiles.map((f) => new URL(f, scope).pathname));

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(pageCache)
    .then((cache) => cache.addAll(pageFiles.map((f) => new Request(new URL(f, scope), { cache: 'no-cache' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('vorx-page-') && n !== pageCache).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

async function fromPageCache(request, url) {
  const cache = await caches.open(pageCache);
  // The reader's page whatever its query (?magazine=, ?debug).
  const found = await cache.match(url.pathname === scope.pathname ? new URL('./', scope) : url, { ignoreSearch: true });
  return found || fetch(request);
}

async function magazine(request) {
  try {
    return await fetch(request);
  } catch (err) {
    const found = await (await caches.open(magazineCache)).match(request, { ignoreSearch: true });
    return found || Response.error();
  }
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== scope.origin) return;
  if (magazineFile.test(url.pathname)) event.respondWith(magazine(request));
  else if (kept.has(url.pathname)) event.respondWith(fromPageCache(request, url));
});
