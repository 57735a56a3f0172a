// Keeps this build's files so that the game starts with no network. Each build has its own cache;
// a new build's worker fills its cache, takes over and drops the older ones.
'use strict';
const BUILD = '@BUILD@';
const FILES = @FILES@;
const CACHE = 'convoy-' + BUILD;

self.addEventListener('install', (event) => {
  // Past the browser's HTTP cache, or a new build could be cached with an old file.
  event.waitUntil(
    caches.open(CACHE)
      .then((cache) => cache.addAll(FILES.map((file) => new Request(file, { cache: 'reload' }))))
      .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith('convoy-') && n !== CACHE).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // The page is the same whatever its address says (?autopilot=1 and the like).
  const lookup = request.mode === 'navigate' ? caches.match('./', { cacheName: CACHE })
                                             : caches.match(request, { cacheName: CACHE, ignoreSearch: true });
  event.respondWith(lookup.then((hit) => hit || fetch(request)));
});
