// A Worker of the player page (rows.js): computes its share of a picture's
// rows from the first, in order, with the rows module (zephlume-rows,
// web/rows.cpp) and posts each back. Between rows it gives its messages their turn, so
// that a new picture, an end or a skip is heard within a row.
"use strict";
importScripts("zephlume-rows.js");

const program = ZephlumeRows({ print() {}, printErr() {} });
const channel = new MessageChannel();
let picture = null;  // {serial, next, worker, workers, period, first, height, width, out}
let scheduled = false;
let resting = false;  // the page is hidden

function schedule() {
  if (scheduled || resting || !picture || picture.next >= picture.height) return;
  scheduled = true;
  channel.port2.postMessage(0);
}

channel.port1.onmessage = () => {
  scheduled = false;
  if (resting || !picture || picture.next >= picture.height) return;
  const m = module;
  const y = picture.next;
  picture.next = nextRow(picture, y + 1);
  m._zl_rows_compute(y);
  const row = new Int16Array(m.HEAP16.buffer, picture.out, picture.width).slice();
  postMessage({ picture: picture.serial, y, row }, [row.buffer]);
  schedule();
};

// This Worker's first row from y on: the rows of a picture go round the
// Workers `rounds` times, then one is the drawing's (rows.js).
function nextRow(p, y) {
  for (;; ++y) {
    const at = (y - p.first) % p.period;
    if (at !== p.period - 1 && at % p.workers === p.worker) return y;
  }
}

let module = null;
const waiting = [];
function handle(message) {
  if (message.picture !== undefined) {
    const { fractal, width, height, first, worker, workers, rounds } = message;
    module.HEAPU8.set(fractal.subarray(0, module._zl_rows_fractal_size()), module._zl_rows_fractal());
    const out = module._zl_rows_size(width, height);
    picture = { serial: message.picture, first, worker, workers, period: rounds * workers + 1, height, width, out };
    picture.next = nextRow(picture, first);
    schedule();
  } else if (message.skip !== undefined) {
    if (picture && picture.serial === message.skip) {
      if (picture.next < message.below) picture.next = nextRow(picture, message.below);
    }
  } else if (message.resting !== undefined) {
    resting = message.resting;
    schedule();
  } else if (message.end !== undefined) {
    if (picture && picture.serial === message.end) picture = null;
  }
}

onmessage = (event) => {
  if (module) handle(event.data);
  else waiting.push(event.data);
};
program.then((m) => {
  module = m;
  while (waiting.length) handle(waiting.shift());
  postMessage({ ready: true });
});
