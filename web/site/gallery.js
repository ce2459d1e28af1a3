// The gallery: thumbnails of the first picture of a run of seeds, drawn by
// the renderer in workers (gallery-worker.js); a click opens the player on
// that seed.
"use strict";

(() => {
  const count = 24;
  const width = 160, height = 120;
  const grid = document.getElementById("grid");
  const status = document.getElementById("status");
  const message = document.getElementById("message");
  const address = zlAddress.gallery(location.hash);
  addEventListener("hashchange", () => location.reload());
  const page = { done: 0, count, failed: null };
  globalThis.zephlumeGallery = page;
  function fail(text) {
    message.textContent = text;
    message.hidden = false;
    page.failed = text;
  }
  const serveHint = "Serve the site's whole folder over HTTP, for instance with " +
      "\u201cpython3 -m http.server 8000\u201d in that folder, then open http://localhost:8000/gallery.html.";
  if (location.protocol === "file:") {
    fail("This page was opened from a file, and a browser starts no workers from files. " + serveHint);
    return;
  }
  if (!address.ok) {
    fail(address.message);
    return;
  }
  const from = address.from;
  const seeds = [];
  for (let s = from; s < from + count && s <= 4294967295; ++s) seeds.push(s);
  document.getElementById("earlier").href = `#from=${Math.max(-2147483648, from - count)}`;
  document.getElementById("later").href = `#from=${Math.min(4294967295, from + count)}`;

  const cells = new Map();
  for (const seed of seeds) {
    const link = document.createElement("a");
    link.href = `index.html${zlAddress.playerHash({ seed })}`;
    const thumb = document.createElement("canvas");
    thumb.width = width;
    thumb.height = height;
    const label = document.createElement("span");
    label.textContent = `seed ${seed}`;
    link.append(thumb, label);
    grid.append(link);
    cells.set(seed, { thumb, label });
  }

  const queue = seeds.slice();
  const workers = Math.max(1, Math.min(navigator.hardwareConcurrency || 2, 4));
  function showProgress() {
    status.textContent = `seeds ${from} to ${from + seeds.length - 1}: ${page.done} of ${seeds.length} drawn`;
  }
  showProgress();
  for (let i = 0; i < workers; ++i) {
    const worker = new Worker("gallery-worker.js");
    const next = () => {
      const seed = queue.shift();
      if (seed === undefined) { worker.terminate(); return; }
      worker.postMessage({ seed, width, height });
    };
    worker.onerror = (event) => {
      event.preventDefault();
      fail(`A worker could not run the renderer (${event.message || "it failed to load"}). ` + serveHint);
      worker.terminate();
    };
    worker.onmessage = (event) => {
      const { seed, rgba, abandoned, error } = event.data;
      const cell = cells.get(seed);
      if (rgba) cell.thumb.getContext("2d").putImageData(new ImageData(rgba, width, height), 0, 0);
      else cell.label.textContent = `seed ${seed}: ${abandoned ? "abandoned" : error}`;
      ++page.done;
      showProgress();
      next();
    };
    next();
  }
})();
