// How fast the web build draws, against the native renderer on one thread:
// the renderer under node, the renderer in a Chromium worker (as the
// gallery runs it), and the player page (the saver on the real clock, with
// Asyncify, drawing through the canvas) from its first frame to the end of
// the first picture, less the saver's own waits (its pace on the real clock,
// which the renderer's virtual clock skips). Then the player with its
// Workers against the native renderer at the same number of threads (1, 2,
// 4 and the page's own choice, or ZEPHLUME_BENCH_THREADS). Each figure is
// the best of three runs (a shared machine's other work only ever adds
// time; the native workers run at the lowest priority, so on a busy machine
// its figures with threads are its worst). Run by hand through
// scripts/bench-web; prints two tables.
//
// Environment as for tests/web/page.test.mjs, plus ZEPHLUME_WASM_RENDER.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { serveSite } from "../tests/web/site_server.mjs";

const { chromium } = createRequire(process.env.ZEPHLUME_WEB_MODULES + "/")("playwright-core");
const seeds = (process.env.ZEPHLUME_BENCH_SEEDS || "3 12345").split(" ");
const scratch = mkdtempSync(join(tmpdir(), "zephlume-bench-"));

const runs = 3;
async function best(measure) {
  let least = Infinity;
  for (let i = 0; i < runs; ++i) least = Math.min(least, await measure());
  return least;
}
function timed(command, args) {
  const start = process.hrtime.bigint();
  execFileSync(command, args, { stdio: "ignore" });
  return Number(process.hrtime.bigint() - start) / 1e6;
}
const renderArgs = (seed) => ["--seed", seed, "--threads", "1", "--out", join(scratch, seed)];

const site = await serveSite(process.env.ZEPHLUME_WEB_SITE);
const userData = mkdtempSync(join(tmpdir(), "zephlume-chromium-"));
const browser = await chromium.launchPersistentContext(userData, {
  executablePath: process.env.ZEPHLUME_CHROMIUM, headless: true,
  args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync"],
});

console.log("seed    native ms   node ms (x)      worker ms (x)    player ms (x)    longest run ms");
for (const seed of seeds) {
  const native = await best(() => timed(process.env.ZEPHLUME_NATIVE_RENDER, renderArgs(seed)));
  const node = await best(() => timed(process.execPath, [process.env.ZEPHLUME_WASM_RENDER, ...renderArgs(seed)]));
  const worker = await best(async () => {
    const page = await browser.newPage();
    await page.goto(site.url + "gallery.html#from=1");
    const ms = await page.evaluate((seed) => new Promise((resolve) => {
      const w = new Worker("gallery-worker.js");
      const start = performance.now();
      w.onmessage = () => { resolve(performance.now() - start); w.terminate(); };
      w.postMessage({ seed: Number(seed), width: 640, height: 480 });
    }), seed);
    await page.close();
    return ms;
  });
  let longest = 0;
  const player = await best(async () => {
    const page = await browser.newPage();
    await page.goto(site.url + `index.html?workers=0#seed=${seed}`);
    await page.waitForFunction(() => globalThis.zephlumePage.pictures.length > 0, null, { timeout: 300000 });
    const ms = await page.evaluate(() => {
      const p = globalThis.zephlumePage;
      return p.pictures[0].at - p.firstFrameMs - p.pictures[0].waitMs;
    });
    // The longest the program kept the thread from the page without a turn.
    longest = Math.max(longest, await page.evaluate(() => globalThis.zephlumePage.longestRunMs));
    await page.close();
    return ms;
  });
  const x = (ms) => `${ms.toFixed(0)} (${(ms / native).toFixed(2)})`.padEnd(17);
  console.log(`${seed.padEnd(8)}${native.toFixed(0).padEnd(12)}${x(node)}${x(worker)}${x(player)}${longest.toFixed(0)}`);
}
// The player with Workers against the native renderer at the same number
// of threads (the drawing thread and T - 1 Workers; native: --threads T),
// the native renderer both without vector lanes (ZEPHLUME_LANES=1, the
// maths the web build does) and with the lanes its CPU has. The player's
// first colour counts from the page's start; its picture is done as above.
const cores = Number(process.env.ZEPHLUME_BENCH_THREADS || 0) ||
  await (async () => {
    const page = await browser.newPage();
    await page.goto(site.url + "index.html#seed=1");
    const n = await page.evaluate(() => globalThis.zephlumeRows.workers + 1);
    await page.close();
    return n;
  })();
const threadCounts = [...new Set([1, 2, 4, cores].filter((t) => t >= 1))].sort((a, b) => a - b);
console.log();
console.log("seed    threads  native ms  (lanes ms)  player first colour ms  player done ms (x)");
for (const seed of seeds) {
  for (const threads of threadCounts) {
    const args = ["--seed", seed, "--threads", String(threads), "--out", join(scratch, seed)];
    const plain = await best(() => timed("env", ["ZEPHLUME_LANES=1", process.env.ZEPHLUME_NATIVE_RENDER, ...args]));
    const lanes = await best(() => timed(process.env.ZEPHLUME_NATIVE_RENDER, args));
    let firstColour = Infinity;
    const done = await best(async () => {
      const page = await browser.newPage();
      await page.goto(site.url + `index.html?workers=${threads - 1}#seed=${seed}`);
      await page.waitForFunction(() => globalThis.zephlumePage.pictures.length > 0, null, { timeout: 300000 });
      const [first, ms] = await page.evaluate(() => {
        const p = globalThis.zephlumePage;
        return [p.firstColourMs, p.pictures[0].at - p.firstFrameMs - p.pictures[0].waitMs];
      });
      firstColour = Math.min(firstColour, first);
      await page.close();
      return ms;
    });
    console.log(`${seed.padEnd(8)}${String(threads).padEnd(9)}${plain.toFixed(0).padEnd(11)}` +
                `${lanes.toFixed(0).padEnd(12)}${firstColour.toFixed(0).padEnd(24)}` +
                `${done.toFixed(0)} (${(done / plain).toFixed(2)})`);
  }
}
await browser.close();
await site.close();
rmSync(scratch, { recursive: true, force: true });
rmSync(userData, { recursive: true, force: true });
