// Keeps the page playable offline. The page installs this worker on its first
// load; the worker fetches every file of the page into a cache named after the
// build, and from the next load on answers each request for them from that
// cache, the network only for anything else. (It does not claim the page that
// installed it: that would put the page out of the browser's back/forward
// cache, and that page has all it needs.) A new build writes a new stamp here,
// so the browser installs the new worker, which fills a cache of its own and,
// once it takes over, deletes the old one.
'use strict';

const Kept = 'zanporu-@ZANPORU_BUILD@';
const Files = [@ZANPORU_FILES@];

self.addEventListener('install', (event) => {
    // Past the browser's HTTP cache, so that the new cache holds this build.
    const requests = Files.map((file) => new Request(file, {cache: 'no-cache'}));
    event.waitUntil(caches.open(Kept)
        .then((cache) => cache.addAll(requests))
        .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
    event.waitUntil(caches.keys()
        .then((names) => Promise.all(names.filter((name) => name !== Kept).map((name) => caches.delete(name)))));
});

self.addEventListener('fetch', (event) => {
    if (event.request.method !== 'GET') {
        return;
    }
    event.respondWith(caches.open(Kept)
        .then((cache) => cache.match(event.request, {ignoreSearch: true, ignoreVary: true}))
        .then((kept) => kept ?? fetch(event.request)));
});
