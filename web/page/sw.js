// SPDX-License-Identifier: GPL-3.0-or-later
// The page's own files, kept on the phone so that it opens without the station: then it shows
// every channel as unknown with the reason. The band, the board and the live push never come
// from here: /api/* and /ws go to the station or fail.
"use strict";

const CACHE = "wellix-page-1";
const FILES =
    ["/", "/style.css", "/app.js", "/manifest.webmanifest", "/icon-192.png", "/icon-512.png"];

// One file after another: a phone may hold only a few connections to the station at a time,
// and its live band needs one of them. A file the station does not give now comes later.
self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    for (const file of FILES) {
      try {
        const response = await fetch(file, {cache: "no-store"});
        if (response.ok) await cache.put(file, response);
      } catch (e) {
        // Kept at the next visit.
      }
    }
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
      caches.keys()
          .then(
              (names) => Promise.all(names.filter((n) => n !== CACHE).map((n) => caches.delete(n))))
          .then(() => self.clients.claim()));
});

// The station first, so that a new page comes at once; the kept copy only when it is not there.
self.addEventListener("fetch", (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== "GET" || url.origin !== self.location.origin) return;
  const path = url.pathname === "/index.html" ? "/" : url.pathname;
  if (!FILES.includes(path)) return;
  event.respondWith(fetch(event.request)
                        .then((response) => {
                          if (response.ok) {
                            const copy = response.clone();
                            caches.open(CACHE).then((cache) => cache.put(path, copy));
                          }
                          return response;
                        })
                        .catch(() => caches.match(path)));
});
