// A Worker of the player page (rows.js): computes every step-th row of a
// picture from its first with the rows module (zephlume-rows, web/rows.cpp)
// and posts each back. Between rows it gives its messages their turn, so
// that a new picture, an end or a skip is heard within a row.
"use strict";
importScripts("zephlume-rows.js");

const program = ZephlumeRows({ print() {}, printErr() {} });
const channel = new MessageChannel();
let picture = null;  // {serial, next, step, height, width, out}
let scheduled = false;

function schedule() {
  if (scheduled || !picture || picture.next >= picture.height) return;
  scheduled = true;
  channel.port2.postMessage(0);
}

channel.port1.onmessage = () => {
  scheduled = false;
  if (!picture || picture.next >= picture.height) return;
  const m = module;
  const y = picture.next;
  picture.next += picture.step;
  m._zl_rows_compute(y);
  const row = new Int16Array(m.HEAP16.buffer, picture.out, picture.width).slice();
  postMessage({ picture: picture.serial, y, row }, [row.buffer]);
  schedule();
};

let module = null;
const waiting = [];
function handle(message) {
  if (message.picture !== undefined) {
    const { fractal, width, height, first, step } = message;
    module.HEAPU8.set(fractal.subarray(0, module._zl_rows_fractal_size()), module._zl_rows_fractal());
    const out = module._zl_rows_size(width, height);
    picture = { serial: message.picture, next: first, step, height, width, out };
    schedule();
  } else if (message.skip !== undefined) {
    if (picture && picture.serial === message.skip) {
      while (picture.next < message.below) picture.next += picture.step;
    }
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
