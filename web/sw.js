// The installed game starts offline: every file of the build is kept in a cache named after the
// build (scripts/web writes its hash below), answered from there first, and a new build's
// worker drops the older caches when it takes over.
"use strict";
const cacheName = "roadbound-@VERSION@";
const files = ["./", "index.html", "manifest.webmanifest", "roadbound.js", "roadbound.wasm", "roadbound.data",
               "icons/icon-192.png", "icons/icon-512.png"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(files)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith("roadbound-") && n !== cacheName).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  event.respondWith(caches.open(cacheName).then((cache) =>
    cache.match(event.request, { ignoreSearch: true }).then((hit) => hit || fetch(event.request))));
});
