// The page's Workers that compute the rows of a picture ahead of the
// player's drawing (engine/ahead_web.cpp calls zephlumeRows). One Worker
// per core beside the page's own thread, at most 8 (the drawing thread's
// own work per pixel leaves little to gain beyond that, and each Worker
// holds its own instance of the program); "?workers=N" in the page's
// address asks for N (0 to 16) instead. Each Worker (rows-worker.js) runs
// the rows module and is given its share of a picture's rows from its
// first, nearest first (see owner below), and posts each row back as it is
// done: messages carry the rows, so no shared memory (nor the cross-origin
// isolation it needs) is asked of the host. The counters say how the rows
// went.
"use strict";

(() => {
  const mostWorkers = 8;
  const asked = new URLSearchParams(location.search).get("workers");
  let count = Math.min(Math.max((navigator.hardwareConcurrency || 1) - 1, 0), mostWorkers);
  if (asked !== null && /^\d+$/.test(asked)) count = Math.min(Number(asked), 16);

  const workers = [];
  const bySerial = new Map();  // picture serial -> its record
  const byId = new Map();      // the program's PixelsAhead -> its record
  let serials = 0;

  const rows = {
    // How many Workers the page runs (fixed when the page loads), and how
    // many have their program started.
    workers: count,
    readyWorkers: 0,
    // Rows the drawing took from the Workers, rows it computed itself
    // although Workers were given them, and rows that came after the
    // drawing had passed them or the picture had ended.
    rowsTaken: 0,
    rowsTakenOver: 0,
    rowsLate: 0,
    rowsArrived: 0,
    waits: 0,
    failed: null,
    // A picture `id` from row `first`: returns how many Workers compute it.
    begin(id, fractal, width, height, first, wanted) {
      const lent = Math.min(wanted, workers.length);
      if (lent === 0) return 0;
      const serial = ++serials;
      // at[i]: the row Worker i computes now (or next); below[i]: the row
      // it was told to skip to.
      const at = [], below = [];
      for (let i = 0; i < lent; ++i) { at.push(first + i); below.push(0); }
      const rounds = roundsFor(lent);
      const record = { rounds, period: rounds * lent + 1, serial, id, lent, first, rows: new Map(), passed: first - 1, at, below, waiter: null,
                       workers: workers.slice(0, lent) };
      bySerial.set(serial, record);
      byId.set(id, record);
      for (let i = 0; i < lent; ++i)
        record.workers[i].postMessage({ picture: serial, fractal, width, height, first, worker: i, workers: lent, rounds });
      return lent;
    },
    // Row y of picture `id` if it has arrived (an Int16Array), else null.
    take(id, y) {
      const record = byId.get(id);
      record.passed = y - 1;
      const row = record.rows.get(y);
      if (!row) return null;
      record.rows.delete(y);
      ++rows.rowsTaken;
      return row;
    },
    // Whether row y of picture `id` is the one its Worker computes now (a
    // Worker whose program is still starting computes nothing yet).
    begun(id, y) {
      const record = byId.get(id);
      const i = owner(record, y);
      return i >= 0 && record.workers[i].ready === true && record.at[i] === y;
    },
    // Resolves when row y of picture `id` arrives or after `ms`, and not
    // while the page is hidden (a hidden page draws nothing).
    arrival(id, y, ms) {
      const record = byId.get(id);
      return new Promise((resolve) => {
        ++rows.waits;
        const done = () => { clearTimeout(timer); record.waiter = null; whenShown(resolve); };
        const timer = setTimeout(done, ms);
        record.waiter = { y, done };
      });
    },
    // The drawing computes row y of picture `id` itself: its Worker skips
    // it unless it has begun it.
    takenOver(id, y) {
      const record = byId.get(id);
      record.passed = y;
      const i = owner(record, y);
      if (i < 0) return;
      ++rows.rowsTakenOver;
      record.below[i] = y + 1;
      record.workers[i].postMessage({ skip: record.serial, below: y + 1 });
    },
    end(id) {
      const record = byId.get(id);
      if (!record) return;
      byId.delete(id);
      bySerial.delete(record.serial);
      rows.rowsLate += record.rows.size;
      for (const worker of record.workers) worker.postMessage({ end: record.serial });
    },
  };

  // Which Worker computes row y of a picture (-1: the drawing itself). The
  // rows go round the Workers `rounds` times, then one is the drawing's:
  // besides its own rows the drawing shows every pixel and gives the
  // browser its turns, so the more Workers, the smaller its share.
  function owner(record, y) {
    const at = (y - record.first) % record.period;
    return at === record.period - 1 ? -1 : at % record.lent;
  }
  const roundsFor = (lent) => (lent <= 2 ? 1 : lent <= 5 ? 2 : 4);

  function whenShown(go) {
    if (!document.hidden) return go();
    const shown = () => {
      if (document.hidden) return;
      document.removeEventListener("visibilitychange", shown);
      go();
    };
    document.addEventListener("visibilitychange", shown);
  }

  function arrived(event) {
    if (event.data.ready) {
      event.target.ready = true;
      ++rows.readyWorkers;
      return;
    }
    const { picture, y, row } = event.data;
    ++rows.rowsArrived;
    const record = bySerial.get(picture);
    if (!record) {
      ++rows.rowsLate;
      return;
    }
    const i = owner(record, y);
    let next = y + 1;
    while (next < record.below[i] || owner(record, next) !== i) ++next;
    record.at[i] = next;
    if (y > record.passed) record.rows.set(y, row);
    else ++rows.rowsLate;
    if (record.waiter && record.waiter.y === y) record.waiter.done();
  }
  try {
    for (let i = 0; i < count; ++i) {
      const worker = new Worker("rows-worker.js");
      worker.onmessage = arrived;
      worker.onerror = (event) => { rows.failed = String(event.message || event); };
      workers.push(worker);
    }
  } catch (e) {
    // A browser that runs no Workers here: the drawing computes every pixel.
    for (const worker of workers) worker.terminate();
    workers.length = 0;
    rows.workers = 0;
    rows.failed = String(e);
  }
  // A hidden page draws nothing: its Workers rest too (each ends the row
  // it is on) and go on when it is shown.
  document.addEventListener("visibilitychange", () => {
    for (const worker of workers) worker.postMessage({ resting: document.hidden });
  });
  globalThis.zephlumeRows = rows;
})();
