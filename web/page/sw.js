// Keeps this build's files so that the game starts with no network. Each build has its own cache.
//
// The page registers this worker only once it has downloaded what it needs, so the files are in
// the browser's HTTP cache by then: the install takes them from there (a build's program files sit
// in a folder named after the build and never change) and downloads nothing the page already did.
// A new build's worker waits; the page lets it take over when no game is under way (at the next
// start, or when the player restarts for it), never in the middle of a level.
'use strict';
const BUILD = '@BUILD@';
const FILES = @FILES@;
const CACHE = 'convoy-' + BUILD;

// The page that belongs to this build: any other is an older or newer build's.
async function thisBuildsPage(mode) {
  const response = await fetch(new Request('./', { cache: mode }));
  if (!response.ok) return null;
  const text = await response.clone().text();
  return text.includes("'" + BUILD + "'") ? response : null;
}

async function fill() {
  const cache = await caches.open(CACHE);
  for (const file of FILES) {
    if (await cache.match(file)) continue;
    let response;
    if (file === './') {
      response = (await thisBuildsPage('force-cache')) || (await thisBuildsPage('no-cache'));
      if (!response) throw new Error('the server has another build now');
    } else {
      response = await fetch(new Request(file, { cache: 'force-cache' }));
      if (!response.ok) throw new Error(file + ': ' + response.status);
    }
    await cache.put(file, response);
  }
}

self.addEventListener('install', (event) => {
  event.waitUntil(fill().then(async () => {
    // The first worker has no build to replace: it takes over at once.
    if (!self.registration.active) await self.skipWaiting();
  }));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith('convoy-') && n !== CACHE).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

// The page asks this (waiting) worker to take over when no level is under way.
self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // The page is the same whatever its address says (?autopilot=1 and the like).
  const lookup = request.mode === 'navigate' ? caches.match('./', { cacheName: CACHE })
                                             : caches.match(request, { cacheName: CACHE, ignoreSearch: true });
  event.respondWith(lookup.then((hit) => hit || fetch(request)));
});
