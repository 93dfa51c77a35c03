// Keeps the page playable offline. The page installs this worker on its first
// load; the worker fetches every file of the page into a cache named after the
// build, and from the next load on answers each request for them from that
// cache, the network only for anything else. (It does not claim the page that
// installed it: that would put the page out of the browser's back/forward
// cache, and that page has all it needs.) A new build writes a new stamp here,
// so the browser installs the new worker, which fills a cache of its own and
// takes over at once, without waiting for every tab of the game to close: the
// next load of any of them is the new build. Once it has taken over, it
// deletes the old build's cache.
'use strict';

const Build = '@ZANPORU_BUILD@';
const Files = [@ZANPORU_FILES@];

// The origin's caches are shared by every page on it, other copies of the
// game under other paths among them: this copy's caches are those named after
// its scope.
const Prefix = `zanporu ${self.registration.scope} `;
const Kept = Prefix + Build;
// What builds before the scope was in the name called their cache.
const Earlier = /^zanporu-[0-9a-f]{16}$/;

self.addEventListener('install', (event) => {
    // Past the browser's HTTP cache, which a server may let keep the last
    // build's files for a while: the new cache holds this build.
    const requests = Files.map((file) => new Request(file, {cache: 'no-cache'}));
    event.waitUntil(caches.open(Kept)
        .then((cache) => cache.addAll(requests))
        .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
    const old = (name) => name !== Kept && (name.startsWith(Prefix) || Earlier.test(name));
    event.waitUntil(caches.keys()
        .then((names) => Promise.all(names.filter(old).map((name) => caches.delete(name)))));
});

// Any query the page is opened with (a shared link's) names the same files.
self.addEventListener('fetch', (event) => {
    if (event.request.method !== 'GET') {
        return;
    }
    event.respondWith(caches.open(Kept)
        .then((cache) => cache.match(event.request, {ignoreSearch: true, ignoreVary: true}))
        .then((kept) => kept ?? fetch(event.request)));
});
