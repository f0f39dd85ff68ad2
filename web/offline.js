// Registers the page's service worker (sw.js), which keeps the page and the engine for use
// with no network, and asks it to complete its copies once the page has started. A browser
// without service workers, or a page opened from a file, simply goes without.
if ("serviceWorker" in navigator && location.protocol !== "file:") {
  navigator.serviceWorker
    .register("sw.js")
    .then(async () => {
      const ready = await navigator.serviceWorker.ready;
      ready.active?.postMessage({ type: "keep-files" });
      document.documentElement.dataset.offline = "ready";
    })
    .catch((error) => console.warn(`no offline copy: ${error.message}`));
}
