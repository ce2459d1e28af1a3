// The player page: reads the address, starts the saver (zephlume-player,
// on this page's one thread) and is its screen and keyboard. The program
// calls zephlumePage (platform/web/web_backend.cpp, web/player.cpp): show()
// with each frame (the screen's bytes and the hardware palette, turned into
// canvas pixels here), nextKey() for queued presses, wait() to rest until a
// time or a key, turn() to let the browser paint and take input, and
// pictureBegins(), picture() and cut() as the run goes on, from which the
// address becomes the link of the picture on screen.
"use strict";

(() => {
  const canvas = document.getElementById("screen");
  const stage = document.getElementById("stage");
  const header = document.querySelector("header");
  const status = document.getElementById("status");
  const message = document.getElementById("message");
  const context = canvas.getContext("2d", { alpha: false });
  const kinds = ["vga256", "truecolour", "vga16"];

  function fail(text) {
    message.textContent = text;
    message.hidden = false;
    stage.hidden = true;
    status.textContent = "";
    page.failed = text;
  }
  const serveHint = "Serve the site's whole folder over HTTP, for instance with " +
      "\u201cpython3 -m http.server 8000\u201d in that folder, then open http://localhost:8000/.";

  const address = zlAddress.player(location.hash);
  // A new address is a new run.
  addEventListener("hashchange", () => location.reload());

  let program = null;  // the Module once the program runs
  const keys = [];
  let waiter = null;  // resolves the program's wait early when a key comes
  let image = null;
  let pixels32 = null;
  const lut = new Uint32Array(256);
  const channel = new MessageChannel();
  const turns = [];
  channel.port1.onmessage = () => { const t = turns.shift(); if (t) t(); };

  // While the tab is hidden the program gets no turn: its turns and waits
  // resolve once the tab is shown again, and the time hidden is handed back
  // so that the program's clock leaves it out (the hold and the cycling go
  // on where they were).
  let hiddenSince = document.hidden ? performance.now() : null;
  let hiddenMs = 0;
  const whenShown = [];
  document.addEventListener("visibilitychange", () => {
    if (document.hidden) {
      if (hiddenSince === null) hiddenSince = performance.now();
      return;
    }
    if (hiddenSince !== null) hiddenMs += performance.now() - hiddenSince;
    hiddenSince = null;
    while (whenShown.length) whenShown.shift()();
  });
  const shown = (go) => { if (document.hidden) whenShown.push(go); else go(); };
  // The time hidden since the program last asked, in whole milliseconds.
  function takeHiddenMs() {
    const ms = Math.floor(hiddenMs);
    hiddenMs -= ms;
    return ms;
  }

  let runningSince = null;
  const running = () => { runningSince = performance.now(); };
  const ran = () => {
    if (runningSince !== null) page.longestRunMs = Math.max(page.longestRunMs, performance.now() - runningSince);
    runningSince = null;
  };

  const page = {
    // What the tests read: frames shown, and the last frame's screen bytes
    // and palette (palette displays), the pictures shown so far (each
    // {number, complete, frame, at, link}), the pictures of the run cut
    // short, and whether earlier pictures are being drawn unseen.
    frames: 0,
    lastSlots: null,
    lastPalette: null,
    pictures: [],
    cuts: [],
    noCycling: [],
    number: 0,
    replaying: false,
    link: null,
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
    // The program's waits and turns so far, and their count when it last
    // took a key: once it yields again it has handled that key.
    yields: 0,
    yieldsAtKey: 0,
    keysWaiting: () => keys.length,
    show(heap, kind, width, height, slotsPtr, rgbPtr, palettePtr) {
      // Pictures drawn again for a link are not seen.
      if (page.replaying) return;
      const started = performance.now();
      if (!image || image.width !== width || image.height !== height) {
        canvas.width = width;
        canvas.height = height;
        image = context.createImageData(width, height);
        pixels32 = new Uint32Array(image.data.buffer);
        fit();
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
      showState();
    },
    // Keys wait while earlier pictures are drawn unseen: they are for the
    // picture the user will see.
    nextKey() {
      if (page.replaying || keys.length === 0) return null;
      page.yieldsAtKey = page.yields;
      return keys.shift();
    },
    hiddenMs: takeHiddenMs,
    // The saver's state as web/player.cpp gives it: {pause, searching, row,
    // cycleDir, cyclePeriod}; null before the program runs.
    state() {
      if (!program) return null;
      const [pause, searching, row, cycleDir, cyclePeriod] = [0, 1, 2, 3, 4].map((i) => program._zl_player_state(i));
      return { pause, searching: searching !== 0, row, cycleDir, cyclePeriod };
    },
    wait(ms) {
      ran();
      ++page.yields;
      const started = performance.now();
      return new Promise((resolve) => {
        const done = () => {
          clearTimeout(timer);
          waiter = null;
          shown(() => {
            page.waitMs += performance.now() - started;
            running();
            resolve();
          });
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
      ++page.yields;
      const started = performance.now();
      ++page.turns;
      return new Promise((resolve) => {
        turns.push(() => shown(() => { page.turnMs += performance.now() - started; running(); resolve(); }));
        channel.port2.postMessage(0);
      });
    },
    // Picture `number` of the run begins; while `replaying` it is one drawn
    // unseen for a link to a later picture. The address becomes this
    // picture's link.
    // `cyclingOff`: new cycling was turned off ("n") as it began, which
    // its link must say (it decides the picture).
    pictureBegins(number, replaying, cyclingOff) {
      page.number = number;
      page.replaying = replaying;
      if (!replaying) {
        page.noCycling = page.noCycling.filter((n) => n < number);
        if (cyclingOff && number >= 2) page.noCycling.push(number);
        page.link = zlAddress.playerHash({ ...address, picture: number, cuts: page.cuts, noCycling: page.noCycling });
        history.replaceState(null, "", page.link);
        document.title = `Zephlume: seed ${address.seed}` + (number > 1 ? `, picture ${number}` : "");
      }
      showState();
    },
    // The picture drawn now ended: complete, or its search gave up.
    picture(number, complete) {
      page.pictures.push({ number, complete, frame: page.frames, at: performance.now(),
                           waitMs: page.waitMs, link: page.link });
      showState();
    },
    // Picture `number` was ended after `pixel` pixels, or in its search
    // after `tries` tries had begun (a new picture asked for while it was
    // made): the links of the pictures after it say so.
    cut(number, pixel, tries) {
      page.cuts.push({ picture: number, pixel, tries });
    },
  };
  globalThis.zephlumePage = page;

  // The largest whole scale at which the picture fits the room under the
  // header (all of the screen in full screen, with black around), in the
  // device's own pixels; a picture larger than the room shows at a half, a
  // third and so on.
  function fit() {
    const full = document.fullscreenElement === stage;
    const dpr = devicePixelRatio || 1;
    const roomW = Math.floor(innerWidth * dpr);
    const roomH = Math.floor((innerHeight - (full ? 0 : header.offsetHeight)) * dpr);
    const w = canvas.width, h = canvas.height;
    let scale = Math.min(Math.floor(roomW / w), Math.floor(roomH / h));
    if (scale < 1) scale = 1 / Math.max(Math.ceil(w / Math.max(1, roomW)), Math.ceil(h / Math.max(1, roomH)));
    canvas.style.width = `${(w * scale) / dpr}px`;
    canvas.style.height = `${(h * scale) / dpr}px`;
    page.scale = scale;
  }
  addEventListener("resize", fit);
  document.addEventListener("fullscreenchange", fit);
  new ResizeObserver(fit).observe(header);

  // The saver's state in words: what the picture is doing, its cycling,
  // a pause.
  let lastState = "";
  function showState() {
    if (page.failed) return;
    const run = `seed ${address.seed}`;
    let what;
    if (page.replaying) {
      what = `making picture ${address.picture}: drawing pictures 1 to ${address.picture - 1} of the run first (${page.number})`;
    } else {
      const state = page.state();
      const n = page.number || address.picture;
      const last = page.pictures[page.pictures.length - 1];
      const ended = last && last.number === n;
      if (!state) {
        what = `picture ${n}: starting`;
      } else {
        const { pause, searching, row, cycleDir: dir, cyclePeriod: period } = state;
        if (pause === 2) what = `picture ${n}: paused (p or F5 goes on)`;
        else if (ended && !last.complete) what = `picture ${n}: no fractal found, the next follows`;
        else if (ended) what = `picture ${n}: done`;
        else if (searching) what = `picture ${n}: searching for a fractal`;
        else what = `picture ${n}: drawing, row ${row} of ${canvas.height}`;
        if (pause === 1) what += ", pausing after it";
        if (kinds.indexOf(address.display) === 0 && pause !== 2)
          what += dir === 0 ? ", colours still" : `, colours cycling (period ${period}${period === 0 ? ", the fastest" : ""})`;
      }
    }
    const text = `${run}: ${what}`;
    if (text !== lastState) status.textContent = lastState = text;
  }

  if (location.protocol === "file:") {
    fail("This page was opened from a file, and a browser loads no WebAssembly from files. " + serveHint);
    return;
  }
  if (!address.ok) {
    fail(address.message);
    return;
  }
  if (address.seed === null) {
    // No seed asked for: a random one, put into the address so that the
    // link shows this run again.
    address.seed = crypto.getRandomValues(new Uint32Array(1))[0];
    history.replaceState(null, "", zlAddress.playerHash(address));
  }
  page.seed = address.seed;
  page.cuts = address.cuts.slice();
  page.noCycling = address.noCycling.slice();
  document.title = `Zephlume: seed ${address.seed}` + (address.picture > 1 ? `, picture ${address.picture}` : "");
  canvas.width = address.width;
  canvas.height = address.height;
  fit();
  showState();
  // A still picture shows no frames: its state is looked at all the same.
  setInterval(() => { if (!document.hidden) showState(); }, 250);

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
  // Only presses reach the program: a release means nothing to the saver,
  // and each message it gets costs the drawing a turn.
  function queuePress(c, shift = false) {
    keys.push({ ...c, down: true, shift, alt: false });
    if (waiter) waiter();
  }
  addEventListener("keydown", (event) => {
    const c = command(event);
    if (!c) return;
    event.preventDefault();
    queuePress(c, event.shiftKey);
  });
  addEventListener("keyup", (event) => { if (command(event)) event.preventDefault(); });
  const presses = {
    new: { vk: 0x46, character: 102 },
    faster: { vk: 0xbb, character: 43 },
    slower: { vk: 0xbd, character: 45 },
    pause: { vk: 0x50, character: 112 },
  };
  for (const [id, c] of Object.entries(presses))
    document.getElementById(id).addEventListener("click", () => queuePress(c, id === "faster"));
  document.getElementById("fullscreen").addEventListener("click", () => {
    if (stage.requestFullscreen) stage.requestFullscreen();
  });
  // A saved picture is named by its own link.
  function fileName() {
    const hash = (page.link || zlAddress.playerHash(address)).slice(1);
    return `zephlume_${hash.replaceAll("&", "_")}.png`;
  }
  page.fileName = fileName;
  document.getElementById("save").addEventListener("click", () => {
    const name = fileName();
    canvas.toBlob((blob) => {
      const link = document.createElement("a");
      link.href = URL.createObjectURL(blob);
      link.download = name;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    }, "image/png");
  });
  const copied = document.getElementById("copied");
  document.getElementById("copy").addEventListener("click", async () => {
    try {
      await navigator.clipboard.writeText(location.href);
      copied.textContent = "link copied";
    } catch (e) {
      copied.textContent = "copy this page's address to share the picture";
    }
    setTimeout(() => { copied.textContent = ""; }, 3000);
  });
  document.getElementById("gallery").href = `gallery.html#from=${address.seed}`;

  globalThis.Module = {
    noInitialRun: true,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onRuntimeInitialized() {
      program = Module;
      const args = [address.display, `${address.width}x${address.height}`, String(address.seed),
                    address.after !== null ? String(address.after) : "-", String(address.picture),
                    zlAddress.cutsText(address.cuts), address.noCycling.join(",")];
      Module.callMain(args);
    },
    onExit(code) {
      if (code !== 0) fail(`The saver ended with code ${code}.`);
      else status.textContent += " (ended)";
    },
    onAbort(what) {
      fail(/fetch|NetworkError|Failed to/i.test(String(what))
        ? "The program (zephlume-player.wasm) could not be fetched from this server. " +
          "Build the site with scripts/build-web. " + serveHint
        : `The saver stopped: ${what}`);
    },
  };
  const script = document.createElement("script");
  script.src = "zephlume-player.js";
  script.onerror = () => fail("The program (zephlume-player.js) could not be loaded from this server. " +
                              "Build the site with scripts/build-web. " + serveHint);
  document.body.appendChild(script);
})();
