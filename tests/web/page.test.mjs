// The player page in headless Chromium, served from a local static server
// as any static host would serve it: a seed in the address draws the native
// renderer's picture, its colours cycle, "f" brings the next picture and
// only "f" ends a held one, the address is a link that draws the screen it
// came from, the picture fits the window at a whole scale, a hidden tab
// stops drawing, and a bad address, a file:// page or a missing program
// get a message instead of a picture.
//
// Environment: ZEPHLUME_WEB_SITE (the built site), ZEPHLUME_NATIVE_RENDER
// (the native zephlume-render), ZEPHLUME_WEB_MODULES (node_modules with
// playwright-core), ZEPHLUME_CHROMIUM (the browser), ZEPHLUME_E2E_SLOWDOWN
// (scales every wait and time promise).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { execFileSync } from "node:child_process";
import { mkdtempSync, mkdirSync, readFileSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { serveSite } from "./site_server.mjs";

const { chromium } = createRequire(process.env.ZEPHLUME_WEB_MODULES + "/")("playwright-core");
const slowdown = Number(process.env.ZEPHLUME_E2E_SLOWDOWN || "1");
const scaled = (ms) => ms * slowdown;

// Seed 19: a quick first picture that cycles, and a quick second one.
const seed = 19;

let site, browser, scratch, userData;

before(async () => {
  scratch = mkdtempSync(join(tmpdir(), "zephlume-page-"));
  userData = mkdtempSync(join(tmpdir(), "zephlume-chromium-"));
  site = await serveSite(process.env.ZEPHLUME_WEB_SITE);
  browser = await chromium.launchPersistentContext(userData, {
    executablePath: process.env.ZEPHLUME_CHROMIUM,
    headless: true,
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
});

after(async () => {
  await browser?.close();
  await site?.close();
  rmSync(scratch, { recursive: true, force: true });
  rmSync(userData, { recursive: true, force: true });
});

// The native renderer's pictures of a run: the body of each picture's PGM
// (slot numbers) or PPM (colours shown).
function nativePictures(args, count, extension = "pgm") {
  const out = mkdtempSync(join(scratch, "native-"));
  execFileSync(process.env.ZEPHLUME_NATIVE_RENDER,
               [...args, "--pictures", String(count), "--raw", "--out", out], { stdio: "ignore" });
  const pictures = [];
  for (let i = 1; i <= count; ++i) {
    const file = readFileSync(join(out, `picture-${String(i).padStart(3, "0")}.${extension}`));
    // "P5\nW H\n255\n" (or P6), then the pixels.
    let at = 0;
    for (let lines = 0; lines < 3; ) if (file[at++] === 10) ++lines;
    pictures.push(file.subarray(at));
  }
  return pictures;
}
const nativeSlots = (args, count) => nativePictures(args, count, "pgm");

// The native renderer's picture `number` of a run that begins there
// (--picture): the body of its PGM (slots) or PPM (colours shown).
function nativeSlotsFrom(args, number, extension = "pgm") {
  const out = mkdtempSync(join(scratch, "native-"));
  execFileSync(process.env.ZEPHLUME_NATIVE_RENDER, [...args, "--raw", "--out", out], { stdio: "ignore" });
  const file = readFileSync(join(out, `picture-${String(number).padStart(3, "0")}.${extension}`));
  let at = 0;
  for (let lines = 0; lines < 3; ) if (file[at++] === 10) ++lines;
  return [file.subarray(at)];
}

// The RGBA of an RGB picture.
function opaque(rgb) {
  const rgba = Buffer.alloc((rgb.length / 3) * 4);
  for (let i = 0, j = 0; j < rgb.length; i += 4, j += 3) {
    rgba[i] = rgb[j];
    rgba[i + 1] = rgb[j + 1];
    rgba[i + 2] = rgb[j + 2];
    rgba[i + 3] = 255;
  }
  return rgba;
}

const sha = (bytes) => createHash("sha256").update(bytes).digest("hex");

// The canvas pixels that slots show under a palette (256 entries of red,
// green, blue, flags), as RGBA.
function shownUnder(slots, palette) {
  const rgba = Buffer.alloc(slots.length * 4);
  for (let i = 0; i < slots.length; ++i) {
    const p = 4 * slots[i];
    rgba[4 * i] = palette[p];
    rgba[4 * i + 1] = palette[p + 1];
    rgba[4 * i + 2] = palette[p + 2];
    rgba[4 * i + 3] = 255;
  }
  return rgba;
}

// What the page shows now, read in one go: hashes of the canvas pixels and
// of the screen bytes of the frame they came from, and that frame's palette.
async function snapshot(page) {
  const s = await page.evaluate(async () => {
    const hex = async (bytes) => Array.from(new Uint8Array(await crypto.subtle.digest("SHA-256", bytes)))
        .map((b) => b.toString(16).padStart(2, "0")).join("");
    const canvas = document.getElementById("screen");
    const rgba = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    const p = globalThis.zephlumePage;
    const slots = p.lastSlots || new Uint8Array(0), frames = p.frames;
    const palette = p.lastPalette ? Array.from(p.lastPalette) : [];
    const pictures = p.pictures.slice();
    return { canvas: await hex(rgba), slots: await hex(slots), palette, frames, pictures };
  });
  return { ...s, palette: Buffer.from(s.palette) };
}

async function open(hash, url = site.url) {
  const page = await browser.newPage();
  await page.goto(url + "index.html" + hash);
  return page;
}

// Waits for the page's `count`th picture (the first it shows is 1) to be
// finished and a frame shown after it.
async function pictureShown(page, count) {
  await page.waitForFunction((n) => {
    const p = globalThis.zephlumePage;
    return p.failed || (p.pictures.length >= n && p.frames > p.pictures[n - 1].frame);
  }, count, { timeout: scaled(60000) });
  assert.equal(await page.evaluate(() => globalThis.zephlumePage.failed), null);
}

// Waits until the program has taken every key pressed and yielded since:
// it has handled them.
async function keysHandled(page) {
  await page.waitForFunction(() => {
    const p = globalThis.zephlumePage;
    return p.keysWaiting() === 0 && p.yields > p.yieldsAtKey;
  }, null, { timeout: scaled(10000) });
}

test("a seed in the address draws the native picture, and its colours cycle", async () => {
  const [native] = nativeSlots(["--seed", String(seed)], 1);
  const page = await open(`#seed=${seed}`);
  await pictureShown(page, 1);
  const first = await snapshot(page);
  assert.equal(first.pictures.length, 1);
  assert.ok(first.pictures[0].frame >= 3, "frames were shown while the picture was drawn");
  assert.equal(first.slots, sha(native), "the screen holds the native picture");
  assert.equal(first.canvas, sha(shownUnder(native, first.palette)),
               "the canvas shows the native picture in the palette of its frame");
  // A later frame of the hold: the same picture, other colours.
  await page.waitForFunction((shown) => globalThis.zephlumePage.frames > shown, first.frames,
                             { timeout: scaled(10000) });
  let second;
  for (;;) {
    second = await snapshot(page);
    if (!second.palette.equals(first.palette)) break;
    await page.waitForFunction((shown) => globalThis.zephlumePage.frames > shown, second.frames,
                               { timeout: scaled(10000) });
  }
  assert.equal(second.pictures.length, 1, "still the first picture");
  assert.equal(second.slots, first.slots, "cycling changes no screen byte");
  assert.notEqual(second.canvas, first.canvas, "the canvas colours changed");
  assert.equal(second.canvas, sha(shownUnder(native, second.palette)));
  await page.close();
});

test("the first colour comes within a second of opening the page", async () => {
  const page = await open(`#seed=${seed}`);
  await page.waitForFunction(() => globalThis.zephlumePage.firstColourMs !== null,
                             null, { timeout: scaled(10000) });
  const ms = await page.evaluate(() => globalThis.zephlumePage.firstColourMs);
  console.log(`first colour ${ms.toFixed(0)} ms after opening the page`);
  assert.ok(ms <= scaled(1000), `first colour after ${ms} ms`);
  await page.close();
});

test("f brings the next picture of the run at once, and the address names it", async () => {
  const natives = nativeSlots(["--seed", String(seed)], 2);
  const page = await open(`#seed=${seed}`);
  await pictureShown(page, 1);
  // The hold would keep the first picture up to a minute; "f" ends it now.
  await page.keyboard.press("f");
  await pictureShown(page, 2);
  const s = await snapshot(page);
  // Without the key the hold alone lasts a minute.
  assert.ok(s.pictures[1].at - s.pictures[0].at < 60000, "the hold was cut short");
  assert.equal(s.slots, sha(natives[1]), "the second picture is the native renderer's");
  assert.equal(s.canvas, sha(shownUnder(natives[1], s.palette)));
  // The address is now the second picture's link: the renderer's
  // --picture 2 draws the same screen bytes.
  assert.equal(await page.evaluate(() => location.hash), `#seed=${seed}&picture=2`);
  assert.equal(s.pictures[1].link, `#seed=${seed}&picture=2`);
  await page.close();
  const [linked] = nativeSlotsFrom(["--seed", String(seed), "--picture", "2"], 2);
  assert.equal(sha(linked), sha(natives[1]));
  const again = await open(`#seed=${seed}&picture=2`);
  await pictureShown(again, 1);
  assert.equal((await snapshot(again)).slots, sha(linked), "the link draws the renderer's picture");
  await again.close();
});

test("the other displays and sizes in the address draw the native colours", async () => {
  // Their colours never cycle on the screen: the canvas is the native PPM.
  for (const display of ["truecolour", "vga16"]) {
    const [native] = nativePictures(["--seed", "6", "--display", display, "--size", "160x120"], 1, "ppm");
    const page = await open(`#seed=6&display=${display}&size=160x120`);
    await pictureShown(page, 1);
    const canvas = await page.evaluate(async () => {
      const c = document.getElementById("screen");
      const rgba = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
      return Array.from(new Uint8Array(await crypto.subtle.digest("SHA-256", rgba)))
          .map((b) => b.toString(16).padStart(2, "0")).join("");
    });
    assert.equal(canvas, sha(opaque(native)), display);
    await page.close();
  }
});

// What the page's Workers did (web/site/rows.js).
const rowsOf = (page) => page.evaluate(() => {
  const { workers, readyWorkers, rowsTaken, rowsTakenOver, failed } = globalThis.zephlumeRows;
  return { workers, readyWorkers, rowsTaken, rowsTakenOver, failed };
});

test("Workers compute the rows ahead, and the pictures are the native ones with 1, 2 or 4 of them", async () => {
  const natives = nativeSlots(["--seed", String(seed)], 2);
  for (const workers of [1, 2, 4]) {
    const page = await open(`?workers=${workers}#seed=${seed}`);
    await pictureShown(page, 1);
    assert.equal((await snapshot(page)).slots, sha(natives[0]), `${workers} Workers: picture 1`);
    // Picture 2 is begun with every Worker's program started.
    await page.waitForFunction((n) => globalThis.zephlumeRows.readyWorkers === n, workers,
                               { timeout: scaled(10000) });
    const before = await rowsOf(page);
    await page.keyboard.press("f");
    await pictureShown(page, 2);
    const s = await snapshot(page);
    assert.equal(s.slots, sha(natives[1]), `${workers} Workers: picture 2`);
    assert.equal(s.canvas, sha(shownUnder(natives[1], s.palette)), `${workers} Workers: picture 2's canvas`);
    const rows = await rowsOf(page);
    assert.equal(rows.workers, workers);
    assert.equal(rows.failed, null);
    assert.ok(rows.rowsTaken > before.rowsTaken, `${workers} Workers: the drawing took rows from them`);
    console.log(`${workers} Workers: picture 2 took ${rows.rowsTaken - before.rowsTaken} rows from them, ` +
                `computed ${rows.rowsTakenOver - before.rowsTakenOver} of theirs itself`);
    await page.close();
  }
  // Without the rows module the Workers never start: the drawing computes
  // every pixel itself, the same picture.
  const broken = await serveSite(process.env.ZEPHLUME_WEB_SITE, { missing: ["zephlume-rows.wasm"] });
  try {
    const page = await open(`?workers=2#seed=${seed}`, broken.url);
    await pictureShown(page, 1);
    assert.equal((await snapshot(page)).slots, sha(natives[0]), "no rows module: picture 1");
    const rows = await rowsOf(page);
    assert.equal(rows.readyWorkers, 0);
    assert.equal(rows.rowsTaken, 0);
    await page.close();
  } finally {
    await broken.close();
  }
});

test("the buttons save the screen as a PNG and show it full screen", async () => {
  const page = await open(`#seed=${seed}`);
  await pictureShown(page, 1);
  const [download] = await Promise.all([page.waitForEvent("download", { timeout: scaled(10000) }),
                                        page.click("#save")]);
  const png = readFileSync(await download.path());
  assert.ok(png.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])));
  assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [640, 480], "the screen's size");
  // Named by the link of the picture shown.
  assert.equal(download.suggestedFilename(), `zephlume_seed=${seed}.png`);
  await page.click("#fullscreen");
  await page.waitForFunction(() => document.fullscreenElement === document.getElementById("stage"),
                             null, { timeout: scaled(10000) });
  // Full screen: the largest whole scale that fits, black around.
  const g = await page.evaluate(() => {
    const c = document.getElementById("screen").getBoundingClientRect();
    return { width: c.width, height: c.height, top: c.top, w: innerWidth, h: innerHeight, dpr: devicePixelRatio };
  });
  const scale = (g.width * g.dpr) / 640;
  assert.equal(scale, Math.floor(Math.min((g.w * g.dpr) / 640, (g.h * g.dpr) / 480)) || scale,
               `full screen at scale ${scale}: ${JSON.stringify(g)}`);
  assert.ok(g.top >= 0 && g.top + g.height <= g.h);
  await page.close();
});

test("a bad address gets a message and no picture", async () => {
  const cases = [
    ["#seed=abc", /not a seed/],
    ["#seed=99999999999", /not a seed/],
    ["#seed=5&size=0x480", /impossible/],
    ["#seed=5&size=100000x2", /impossible/],
    ["#seed=5&display=cga", /not one the player has/],
    ["#colour=red", /does not know/],
    ["#after=5", /goes with a seed/],
    ["#seed=5&after=1e3", /goes with a seed/],
    ["#picture=2", /goes with a seed/],
    ["#seed=5&picture=0", /not a picture of a run/],
    ["#seed=5&picture=2&cuts=2.100", /before the one shown/],
    ["#seed=5&picture=4&cuts=2.100,1.5", /in order/],
    ["#seed=5&picture=4&cuts=x", /PICTURE.PIXELS/],
    ["#seed=5&picture=3&nocycling=4", /up to the one shown/],
    ["#seed=5&picture=3&nocycling=1", /from 2 up/],
    ["#seed=5&picture=3&nocycling=3,2", /in order/],
  ];
  for (const [hash, expected] of cases) {
    const page = await open(hash);
    const message = page.locator("#message");
    await message.waitFor({ state: "visible", timeout: scaled(10000) });
    assert.match(await message.textContent(), expected, hash);
    assert.equal(await page.locator("#screen").isVisible(), false, hash);
    assert.equal(await page.evaluate(() => globalThis.zephlumePage.frames), 0, hash);
    await page.close();
  }
});

test("the gallery draws its thumbnails in workers and links to the player", async () => {
  const page = await browser.newPage();
  await page.goto(site.url + `gallery.html#from=${seed}`);
  await page.waitForFunction(() => globalThis.zephlumeGallery.done === globalThis.zephlumeGallery.count,
                             null, { timeout: scaled(120000) });
  const first = page.locator("#grid a").first();
  assert.equal(await first.getAttribute("href"), `index.html#seed=${seed}`);
  // Its thumbnail is not black: the renderer drew it.
  const lit = await page.evaluate(() => {
    const c = document.querySelector("#grid canvas");
    const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    for (let i = 0; i < d.length; i += 4) if (d[i] | d[i + 1] | d[i + 2]) return true;
    return false;
  });
  assert.ok(lit);
  await first.click();
  await page.waitForURL(`**/index.html#seed=${seed}`, { timeout: scaled(10000) });
  await page.close();
});

// ------------------------------------------------------------ the hold

test("a press and release on a finished picture: f gives one new picture, + - n change it", async () => {
  // Seed 19's first picture is done at once and cycles; its hold lasts a
  // minute unless a key ends it. A key is held as a person holds it.
  for (const key of ["f", "+", "-", "n"]) {
    const page = await open(`#seed=${seed}`);
    await pictureShown(page, 1);
    const before = await page.evaluate(() => globalThis.zephlumePage.state());
    assert.notEqual(before.cycleDir, 0, "the first picture cycles");
    await page.keyboard.down(key);
    if (key === "f") {
      await pictureShown(page, 2);
    } else {
      await page.waitForFunction((b) => {
        const s = globalThis.zephlumePage.state();
        return s.cycleDir !== b.cycleDir || s.cyclePeriod !== b.cyclePeriod;
      }, before, { timeout: scaled(10000) });
    }
    await page.keyboard.up(key);
    await keysHandled(page);
    const p = await page.evaluate(() => {
      const z = globalThis.zephlumePage;
      return { number: z.number, shown: z.pictures.length, state: z.state(), status: document.getElementById("status").textContent };
    });
    const expected = key === "f" ? 2 : 1;
    assert.equal(p.number, expected, `${key}: the picture on screen`);
    assert.equal(p.shown, expected, `${key}: pictures finished`);
    if (key === "+") assert.ok(p.state.cyclePeriod < before.cyclePeriod, "+ cycles faster");
    if (key === "-") assert.ok(p.state.cyclePeriod > before.cyclePeriod, "- cycles slower");
    if (key === "n") {
      assert.equal(p.state.cycleDir, 0, "n stops the cycling");
      await page.waitForFunction(() => /colours still/.test(document.getElementById("status").textContent),
                                 null, { timeout: scaled(10000) });
    }
    if (key === "+") {
      await page.waitForFunction((n) => document.getElementById("status").textContent.includes(`period ${n}`),
                                 p.state.cyclePeriod, { timeout: scaled(10000) });
    }
    await page.close();
  }
});

// ------------------------------------------------------------ links

// Whether two palettes (256 entries of red, green, blue, flags) are one at
// two moments of its cycling: the static slots alike, the 236 between them
// turned by some number of places.
function sameUpToCycling(a, b) {
  for (const slot of [...Array(10).keys(), ...Array.from({ length: 10 }, (_, i) => 246 + i)])
    for (let k = 0; k < 3; ++k) if (a[4 * slot + k] !== b[4 * slot + k]) return false;
  for (let turn = 0; turn < 236; ++turn) {
    let same = true;
    for (let i = 0; i < 236 && same; ++i) {
      const p = 4 * (10 + i), q = 4 * (10 + ((i + turn) % 236));
      same = a[p] === b[q] && a[p + 1] === b[q + 1] && a[p + 2] === b[q + 2];
    }
    if (same) return true;
  }
  return false;
}

// What the page shows, for comparing two pages: the screen bytes and
// palette (vga256) or the canvas pixels (the others, which never cycle).
async function screenOf(page) {
  const s = await snapshot(page);
  const hash = await page.evaluate(() => location.hash);
  return { ...s, hash };
}

test("a later picture's link draws the screen it came from (random seeds, every display)", async () => {
  // ZEPHLUME_LINK_SEEDS="S1 S2" runs those again.
  const seeds = process.env.ZEPHLUME_LINK_SEEDS ? process.env.ZEPHLUME_LINK_SEEDS.split(" ").map(Number)
      : Array.from({ length: 2 }, () => Math.floor(Math.random() * 4294967296));
  console.log(`link seeds: ${seeds.join(" ")} (160x120; ZEPHLUME_LINK_SEEDS="${seeds.join(" ")}" repeats them)`);
  for (const s of seeds) {
    for (const display of ["vga256", "truecolour", "vga16"]) {
      const what = `seed ${s} ${display}`;
      const size = "160x120";
      const origin = await open(`#seed=${s}&display=${display}&size=${size}`);
      await pictureShown(origin, 1);
      // New cycling is turned off ("n") before picture 2, which is ended
      // while it may still be drawn (a cut the links must carry); picture 3
      // is looked at once it is done. On vga256 a picture begun without
      // cycling draws another fractal.
      await origin.keyboard.press("n");
      await origin.keyboard.press("f");
      await origin.waitForFunction(() => {
        const p = globalThis.zephlumePage;
        return p.failed || (p.number >= 2 && (p.pictures.length >= 2 || !p.state().searching));
      }, null, { timeout: scaled(60000) });
      await origin.keyboard.press("f");
      await origin.waitForFunction(() => {
        const p = globalThis.zephlumePage;
        const last = p.pictures[p.pictures.length - 1];
        return p.failed || (last && last.complete && last.number >= 3 && p.frames > last.frame);
      }, null, { timeout: scaled(60000) });
      const seen = await screenOf(origin);
      const cuts = await origin.evaluate(() => globalThis.zephlumePage.cuts);
      const noCycling = await origin.evaluate(() => globalThis.zephlumePage.noCycling);
      const number = seen.pictures[seen.pictures.length - 1].number;
      await origin.close();
      console.log(`${what}: ${seen.hash} (cuts ${JSON.stringify(cuts)})`);
      assert.match(seen.hash, new RegExp(`^#seed=${s}&picture=${number}`), what);

      const linked = await open(seen.hash);
      await pictureShown(linked, 1);
      const again = await screenOf(linked);
      await linked.close();
      assert.equal(again.pictures[0].number, number, what);
      // The renderer's command line names the same picture.
      const args = ["--seed", String(s), "--display", display, "--size", size, "--picture", String(number)];
      const cutsText = cuts.filter((c) => c.picture < number)
          .map((c) => `${c.picture}.${c.tries >= 0 ? `s${c.tries}` : c.pixel}`).join(",");
      if (cutsText) args.push("--cuts", cutsText);
      if (noCycling.length > 0) args.push("--no-cycling", noCycling.join(","));
      if (display === "vga256") assert.deepEqual(noCycling, [2, 3], `${what}: the pictures begun without cycling`);
      if (display === "vga256") {
        assert.equal(again.slots, seen.slots, `${what}: the screen bytes`);
        assert.ok(sameUpToCycling(again.palette, seen.palette), `${what}: the palette`);
        const [native] = nativeSlotsFrom(args, number);
        assert.equal(sha(native), seen.slots, `${what}: the renderer's picture`);
      } else {
        assert.equal(again.canvas, seen.canvas, `${what}: the canvas`);
        const [native] = nativeSlotsFrom(args, number, "ppm");
        assert.equal(sha(opaque(native)), seen.canvas, `${what}: the renderer's picture`);
      }
    }
  }
});

test("a paused picture replaced before it was drawn is in the links after it", async () => {
  // "p" then "f": picture 2 is made and held undrawn; F5 replaces it.
  const s = Math.floor(Math.random() * 4294967296);
  const origin = await open(`#seed=${s}&size=160x120`);
  await pictureShown(origin, 1);
  await origin.keyboard.press("p");
  await origin.keyboard.press("f");
  await origin.waitForFunction(() => { const p = globalThis.zephlumePage; return p.number === 2 && p.state().pause === 2; },
                               null, { timeout: scaled(10000) });
  await origin.keyboard.press("F5");
  await pictureShown(origin, 2);
  const seen = await screenOf(origin);
  await origin.close();
  console.log(`paused seed ${s}: ${seen.hash}`);
  assert.equal(seen.hash, `#seed=${s}&picture=3&cuts=2.s0&size=160x120`);
  const linked = await open(seen.hash);
  await pictureShown(linked, 1);
  const again = await screenOf(linked);
  await linked.close();
  assert.equal(again.slots, seen.slots, `seed ${s}: the screen bytes`);
  assert.ok(sameUpToCycling(again.palette, seen.palette), `seed ${s}: the palette`);
});

// ------------------------------------------------------------ where it cannot run

test("a page opened from a file or without its program says how to serve it", async () => {
  for (const file of ["index.html#seed=5", "gallery.html"]) {
    const page = await browser.newPage();
    await page.goto(`file://${process.env.ZEPHLUME_WEB_SITE}/${file}`);
    const message = page.locator("#message");
    await message.waitFor({ state: "visible", timeout: scaled(10000) });
    assert.match(await message.textContent(), /opened from a file.*HTTP.*python3 -m http.server/, file);
    await page.close();
  }
  for (const missing of ["zephlume-player.wasm", "zephlume-player.js"]) {
    const broken = await serveSite(process.env.ZEPHLUME_WEB_SITE, { missing: [missing] });
    try {
      const page = await open("#seed=5", broken.url);
      const message = page.locator("#message");
      await message.waitFor({ state: "visible", timeout: scaled(10000) });
      assert.match(await message.textContent(), /could not be (fetched|loaded).*HTTP/, missing);
      await page.close();
    } finally {
      await broken.close();
    }
  }
});

// ------------------------------------------------------------ the layout

test("the picture fits every window at the largest whole scale, the buttons stay put", async () => {
  const shots = process.env.ZEPHLUME_WEB_SHOTS || mkdtempSync(join(scratch, "shots-"));
  mkdirSync(shots, { recursive: true });
  for (const [width, height] of [[390, 844], [800, 500], [1280, 720], [1920, 1080]]) {
    const page = await browser.newPage();
    await page.setViewportSize({ width, height });
    await page.goto(site.url + `index.html#seed=${seed}`);
    const buttons = async () => page.evaluate(() => Array.from(document.querySelectorAll("nav button"),
        (b) => { const r = b.getBoundingClientRect(); return [r.x, r.y]; }));
    const early = await buttons();
    await pictureShown(page, 1);
    await page.keyboard.press("+");
    await keysHandled(page);
    const g = await page.evaluate(() => {
      const c = document.getElementById("screen").getBoundingClientRect();
      const s = document.scrollingElement;
      return { top: c.top, left: c.left, right: c.right, bottom: c.bottom, width: c.width,
               scrollW: s.scrollWidth, scrollH: s.scrollHeight, dpr: devicePixelRatio };
    });
    await page.screenshot({ path: join(shots, `player-${width}x${height}.png`) });
    const what = `${width}x${height}`;
    assert.deepEqual(await buttons(), early, `${what}: the buttons moved`);
    assert.ok(g.top >= 0 && g.left >= 0 && g.right <= width && g.bottom <= height, `${what}: ${JSON.stringify(g)}`);
    assert.ok(g.scrollW <= width && g.scrollH <= height, `${what}: the page scrolls`);
    // A whole scale (or a whole fraction) of the 640 x 480 screen, and the
    // next larger one would not fit under the header.
    const scale = (g.width * g.dpr) / 640;
    const whole = scale >= 1 ? scale : 1 / scale;
    assert.equal(Math.abs(whole - Math.round(whole)) < 1e-6, true, `${what}: scale ${scale}`);
    const larger = scale >= 1 ? scale + 1 : 1 / (Math.round(1 / scale) - 1);
    assert.ok(g.top + (480 * larger) / g.dpr > height || (640 * larger) / g.dpr > width,
              `${what}: scale ${scale} is not the largest that fits`);
    console.log(`${what}: scale ${scale}, picture at ${g.left},${g.top} to ${g.right},${g.bottom}`);
    await page.close();
  }
});

// ------------------------------------------------------------ a hidden tab

test("a hidden tab stops drawing and takes up where it was when shown", async () => {
  // Seed 5's first picture takes seconds to draw.
  const page = await open("#seed=5");
  await page.waitForFunction(() => { const s = globalThis.zephlumePage.state(); return s && s.row > 0; },
                             null, { timeout: scaled(30000) });
  const setHidden = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, "hidden", { value: h, configurable: true });
    Object.defineProperty(document, "visibilityState", { value: h ? "hidden" : "visible", configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
  await setHidden(true);
  const counters = () => page.evaluate(() => {
    const p = globalThis.zephlumePage;
    return { frames: p.frames, turns: p.turns, row: p.state().row, number: p.number };
  });
  const arrived = () => page.evaluate(() => globalThis.zephlumeRows.rowsArrived);
  const hidden = await counters();
  const arrivedHidden = await arrived();
  // Half a second of being hidden: no frame, no turn, no row.
  await page.waitForFunction((t0) => performance.now() > t0 + 500, await page.evaluate(() => performance.now()));
  const later = await counters();
  assert.deepEqual(later, hidden, "the hidden page went on drawing");
  // Its Workers rest too: once the rows they were on have come, no more
  // come in another half second.
  const arrivedLater = await arrived();
  await page.waitForFunction((t0) => performance.now() > t0 + 500, await page.evaluate(() => performance.now()));
  assert.equal(await arrived(), arrivedLater,
               `rows came from resting Workers (${arrivedLater - arrivedHidden} in the first half second)`);
  await setHidden(false);
  await page.waitForFunction((f) => globalThis.zephlumePage.frames > f, hidden.frames, { timeout: scaled(10000) });
  const shown = await counters();
  assert.equal(shown.number, hidden.number, "the same picture");
  assert.ok(shown.row >= hidden.row, "it went on from its row");
  await page.close();
});

// ------------------------------------------------------------ what the page says of itself

test("the title names the seed, the icon and the preview tags are there, the link copies", async () => {
  await browser.grantPermissions(["clipboard-read", "clipboard-write"], { origin: site.url.slice(0, -1) });
  const page = await open("#seed=-5");
  await page.waitForFunction(() => globalThis.zephlumePage.number === 1, null, { timeout: scaled(10000) });
  assert.equal(await page.title(), "Zephlume: seed -5");
  const icon = await page.evaluate(async () => {
    const href = document.querySelector("link[rel=icon]").href;
    const bytes = new Uint8Array(await (await fetch(href)).arrayBuffer());
    return Array.from(bytes.subarray(0, 8));
  });
  assert.deepEqual(icon, [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], "the icon is a PNG");
  for (const selector of ['meta[name=description]', 'meta[property="og:title"]', 'meta[property="og:image"]'])
    assert.ok(await page.locator(selector).count() === 1, selector);
  assert.match(await page.locator(".about").textContent(), /fractal/);
  await page.click("#copy");
  await page.waitForFunction(() => document.getElementById("copied").textContent !== "", null,
                             { timeout: scaled(10000) });
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), site.url + "index.html#seed=-5");
  const [download] = await Promise.all([page.waitForEvent("download", { timeout: scaled(10000) }),
                                        page.click("#save")]);
  assert.equal(download.suggestedFilename(), "zephlume_seed=-5.png");
  await page.keyboard.press("f");
  await page.waitForFunction(() => globalThis.zephlumePage.number === 2, null, { timeout: scaled(10000) });
  assert.equal(await page.title(), "Zephlume: seed -5, picture 2");
  await page.close();
});
