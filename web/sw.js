// The offline copy: every file of this build, kept when the worker installs;
// served from the copy first, so the game starts and plays with no network
// (the score board then shows its offline state). The page puts what it has
// just downloaded into the copy itself; the worker fetches only what is still
// missing, through the browser's cache (the server's validators answer 304).
// A new build comes with a new list and replaces the old copy.
'use strict';
const BUILD = '__BUILD__';
const FILES = __FILES__;
const CACHE = 'duskward-' + BUILD;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => Promise.all(FILES.map((file) => {
    const url = new URL(file, self.registration.scope).href;
    return cache.match(url).then((hit) => hit || cache.add(url));
  }))).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('duskward-') && n !== CACHE).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;  // the score server's own
  event.respondWith(caches.open(CACHE).then((cache) =>
    cache.match(request, { ignoreSearch: true }).then((hit) => hit || fetch(request))));
});
