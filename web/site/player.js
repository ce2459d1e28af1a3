// The player page: reads the address, starts the saver (zephlume-player,
// on this page's one thread) and is its screen and keyboard. The program
// calls zephlumePage (platform/web/web_backend.cpp): show() with each frame
// (the screen's bytes and the hardware palette, turned into canvas pixels
// here), nextKey() for queued presses, wait() to rest until a time or a key,
// turn() to let the browser paint and take input, picture() at each
// picture's end.
"use strict";

(() => {
  const canvas = document.getElementById("screen");
  const status = document.getElementById("status");
  const message = document.getElementById("message");
  const context = canvas.getContext("2d", { alpha: false });
  const kinds = ["vga256", "truecolour", "vga16"];

  function fail(text) {
    message.textContent = text;
    message.hidden = false;
    canvas.hidden = true;
    status.textContent = "";
    page.failed = text;
  }

  const address = zlAddress.player(location.hash);
  // A new address is a new run.
  addEventListener("hashchange", () => location.reload());

  const keys = [];
  let waiter = null;  // resolves the program's wait early when a key comes
  let image = null;
  let pixels32 = null;
  const lut = new Uint32Array(256);
  const channel = new MessageChannel();
  const turns = [];
  channel.port1.onmessage = () => { const t = turns.shift(); if (t) t(); };

  let runningSince = null;
  const running = () => { runningSince = performance.now(); };
  const ran = () => {
    if (runningSince !== null) page.longestRunMs = Math.max(page.longestRunMs, performance.now() - runningSince);
    runningSince = null;
  };

  const page = {
    // What the tests read: frames shown, and the last frame's screen bytes
    // and palette (palette displays), the pictures finished so far.
    frames: 0,
    lastSlots: null,
    lastPalette: null,
    pictures: [],
    firstFrameMs: null,
    firstColourMs: null,
    failed: null,
    seed: null,
    // How the program shares the thread: time in show(), in turns and in
    // the saver's own waits, and the longest stretch the program ran
    // without giving the browser a turn.
    showMs: 0,
    waitMs: 0,
    turnMs: 0,
    turns: 0,
    longestRunMs: 0,
    show(heap, kind, width, height, slotsPtr, rgbPtr, palettePtr) {
      const started = performance.now();
      if (!image || image.width !== width || image.height !== height) {
        canvas.width = width;
        canvas.height = height;
        image = context.createImageData(width, height);
        pixels32 = new Uint32Array(image.data.buffer);
      }
      const n = width * height;
      let anyColour = page.firstColourMs !== null;
      if (kinds[kind] === "truecolour") {
        const rgb = new Uint32Array(heap.buffer, rgbPtr, n);
        for (let i = 0; i < n; ++i) pixels32[i] = rgb[i] | 0xff000000;
        page.lastSlots = null;
        page.lastPalette = null;
        if (!anyColour) anyColour = rgb.some((v) => (v & 0xffffff) !== 0);
      } else {
        const palette = heap.subarray(palettePtr, palettePtr + 1024);
        for (let i = 0; i < 256; ++i) {
          const p = 4 * i;
          lut[i] = (palette[p] | (palette[p + 1] << 8) | (palette[p + 2] << 16) | 0xff000000) >>> 0;
        }
        const slots = heap.subarray(slotsPtr, slotsPtr + n);
        for (let i = 0; i < n; ++i) pixels32[i] = lut[slots[i]];
        if (!page.lastSlots || page.lastSlots.length !== n) page.lastSlots = new Uint8Array(n);
        page.lastSlots.set(slots);
        page.lastPalette = palette.slice();
        if (!anyColour) anyColour = pixels32.some((v) => (v & 0xffffff) !== 0);
      }
      context.putImageData(image, 0, 0);
      if (page.firstFrameMs === null) page.firstFrameMs = performance.now();
      ++page.frames;
      page.showMs += performance.now() - started;
      if (anyColour && page.firstColourMs === null) page.firstColourMs = performance.now();
    },
    nextKey() {
      return keys.shift() || null;
    },
    wait(ms) {
      ran();
      const started = performance.now();
      return new Promise((resolve) => {
        const done = () => {
          clearTimeout(timer);
          waiter = null;
          page.waitMs += performance.now() - started;
          running();
          resolve();
        };
        const timer = setTimeout(done, Math.max(0, ms));
        waiter = done;
      });
    },
    // Resolves as soon as the browser has had a turn: a message to itself
    // comes after the input and the painting that wait, and without the
    // clamping of timers.
    turn() {
      ran();
      const started = performance.now();
      ++page.turns;
      return new Promise((resolve) => {
        turns.push(() => { page.turnMs += performance.now() - started; running(); resolve(); });
        channel.port2.postMessage(0);
      });
    },
    // A picture ended; it began after the generator gave `after`. The
    // address becomes its link (the first picture's is the run's own).
    picture(number, complete, after) {
      page.pictures.push({ number, complete, after, frame: page.frames, at: performance.now(),
                           waitMs: page.waitMs });
      if (complete) {
        const linkAfter = number === 1 ? address.after : after;
        history.replaceState(null, "", zlAddress.playerHash(address.seed, address.display,
                                                             address.width, address.height, linkAfter));
      }
      showStatus(number, complete);
    },
  };
  globalThis.zephlumePage = page;

  if (!address.ok) {
    fail(address.message);
    return;
  }
  if (address.seed === null) {
    // No seed asked for: a random one, put into the address so that the
    // link shows this run again.
    address.seed = crypto.getRandomValues(new Uint32Array(1))[0];
    history.replaceState(null, "", zlAddress.playerHash(address.seed, address.display,
                                                         address.width, address.height, address.after));
  }
  page.seed = address.seed;
  const sizeNote = address.width !== 640 || address.height !== 480
      ? `, ${address.width}x${address.height}` : "";
  const displayNote = address.display !== "vga256" ? `, ${address.display}` : "";
  function showStatus(number, complete) {
    const what = number === 0 ? "drawing picture 1"
        : complete ? `picture ${number} done, picture ${number + 1} next`
        : `picture ${number} abandoned`;
    const afterNote = address.after !== null ? ` after ${address.after}` : "";
    status.textContent = `seed ${address.seed}${afterNote}${displayNote}${sizeNote}: ${what}`;
  }
  showStatus(0, false);
  canvas.width = address.width;
  canvas.height = address.height;

  // The saver's command keys, as the desktop's keyboard would give them.
  // Other keys and the mouse would end a saver; the page sends none of them.
  function command(event) {
    const k = event.key;
    if (event.ctrlKey || event.metaKey || event.altKey) return null;
    if (k === "F5") return { vk: 0x74, character: 0 };
    if (k === "+") return { vk: event.code === "NumpadAdd" ? 0x6b : 0xbb, character: 43 };
    if (k === "-") return { vk: event.code === "NumpadSubtract" ? 0x6d : 0xbd, character: 45 };
    if (["f", "n", "p"].includes(k)) return { vk: k.toUpperCase().charCodeAt(0), character: k.charCodeAt(0) };
    return null;
  }
  function queueKey(event, down) {
    const c = command(event);
    if (!c) return;
    event.preventDefault();
    keys.push({ ...c, down, shift: event.shiftKey, alt: false });
    if (waiter) waiter();
  }
  addEventListener("keydown", (e) => queueKey(e, true));
  addEventListener("keyup", (e) => queueKey(e, false));
  document.getElementById("new").addEventListener("click", () => {
    keys.push({ vk: 0x46, character: 102, down: true, shift: false, alt: false });
    keys.push({ vk: 0x46, character: 0, down: false, shift: false, alt: false });
    if (waiter) waiter();
  });
  document.getElementById("fullscreen").addEventListener("click", () => {
    if (canvas.requestFullscreen) canvas.requestFullscreen();
  });
  document.getElementById("save").addEventListener("click", () => {
    canvas.toBlob((blob) => {
      const link = document.createElement("a");
      link.href = URL.createObjectURL(blob);
      link.download = `zephlume-${address.seed}-${page.pictures.length + 1}.png`;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    }, "image/png");
  });
  document.getElementById("gallery").href = `gallery.html#from=${address.seed}`;

  globalThis.Module = {
    noInitialRun: true,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onRuntimeInitialized() {
      const args = [address.display, `${address.width}x${address.height}`, String(address.seed)];
      if (address.after !== null) args.push(String(address.after));
      Module.callMain(args);
    },
    onExit(code) {
      if (code !== 0) fail(`The saver ended with code ${code}.`);
      else status.textContent += " (ended)";
    },
    onAbort(what) {
      fail(`The saver stopped: ${what}`);
    },
  };
  const script = document.createElement("script");
  script.src = "zephlume-player.js";
  script.onerror = () => fail("zephlume-player.js could not be loaded: build the site with scripts/build-web and serve its folder.");
  document.body.appendChild(script);
})();
