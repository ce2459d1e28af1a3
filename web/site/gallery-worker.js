// A gallery worker: draws the first picture of a seed with the renderer
// (zephlume-render, the same program as the command, its files in memory)
// and sends its colours back. A fresh instance per picture: the renderer is
// a program that runs once.
"use strict";
importScripts("zephlume-render.js");

onmessage = async (event) => {
  const { seed, width, height } = event.data;
  try {
    const program = await ZephlumeRender({ print() {}, printErr() {} });
    try {
      program.callMain(["--seed", String(seed), "--size", `${width}x${height}`, "--out", "/out", "--raw"]);
    } catch (e) {
      // The program's exit arrives as an exception with EXIT_RUNTIME.
      if (!(e && e.name === "ExitStatus")) throw e;
    }
    let ppm;
    try {
      ppm = program.FS.readFile("/out/picture-001.ppm");
    } catch (e) {
      postMessage({ seed, abandoned: true });
      return;
    }
    // "P6\nW H\n255\n" and the colours.
    let at = 0, lines = 0;
    while (lines < 3) if (ppm[at++] === 10) ++lines;
    const rgba = new Uint8ClampedArray(width * height * 4);
    for (let i = 0, j = at; i < width * height; ++i, j += 3) {
      rgba[4 * i] = ppm[j];
      rgba[4 * i + 1] = ppm[j + 1];
      rgba[4 * i + 2] = ppm[j + 2];
      rgba[4 * i + 3] = 255;
    }
    postMessage({ seed, rgba }, [rgba.buffer]);
  } catch (e) {
    postMessage({ seed, error: String(e) });
  }
};
