// The page's service worker: it keeps a copy of every file the page needs (the list the build
// writes into offline-files.json: the page, its modules, both engine modules with their
// .wasm and .data, the board's pictures), so that after the first visit the page loads and
// plays with no network. Every request goes to the network first, and a good answer
// refreshes the copy; when the network fails, the copy answers. A copy is the whole response,
// its headers included, so that a page loaded offline is cross-origin isolated as it was
// online and starts the engine with the same threads.
"use strict";

const CacheName = "velmo-page";

// The files of the list not kept yet, fetched and kept; those already kept are refreshed by
// the requests that use them.
async function keepListedFiles() {
  const cache = await caches.open(CacheName);
  const listing = await fetch("offline-files.json", { cache: "no-store" });
  if (!listing.ok) throw new Error(`offline-files.json: ${listing.status}`);
  const files = await listing.json();
  for (const file of ["./", ...files]) {
    const url = new URL(file, self.registration.scope).href;
    if (await cache.match(url)) continue;
    const response = await fetch(url, { cache: "no-store" });
    if (response.status === 200) await cache.put(url, response);
  }
}

self.addEventListener("install", (event) => {
  event.waitUntil(keepListedFiles().then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    (async () => {
      for (const name of await caches.keys()) if (name !== CacheName) await caches.delete(name);
      await self.clients.claim();
    })(),
  );
});

// The page's address with its parameters (?threads=N) is the same page: its copy is the one
// kept for the page without them.
function keptUrl(request) {
  const url = new URL(request.url);
  if (request.mode === "navigate") url.search = "";
  url.hash = "";
  return url.href;
}

async function answer(request) {
  const cache = await caches.open(CacheName);
  const url = keptUrl(request);
  try {
    const response = await fetch(request);
    // Whole answers only (a part of a file, 206, cannot be kept).
    if (response.status === 200 && response.type === "basic") {
      cache.put(url, response.clone()).catch(() => {});
    }
    return response;
  } catch (error) {
    const kept = await cache.match(url);
    if (kept) return kept;
    throw error;
  }
}

self.addEventListener("fetch", (event) => {
  const { request } = event;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(answer(request));
});

// The page asks, once it has started, for the files it does not have yet: a build that added
// files since this worker was installed.
self.addEventListener("message", (event) => {
  if (event.data?.type === "keep-files") event.waitUntil(keepListedFiles().catch(() => {}));
});
