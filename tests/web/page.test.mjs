// The player page in headless Chromium, served from a local static server
// as any static host would serve it: a seed in the address draws the native
// renderer's picture, its colours cycle, "f" brings the next picture, and a
// bad address gets a message instead of a picture.
//
// Environment: ZEPHLUME_WEB_SITE (the built site), ZEPHLUME_NATIVE_RENDER
// (the native zephlume-render), ZEPHLUME_WEB_MODULES (node_modules with
// playwright-core), ZEPHLUME_CHROMIUM (the browser), ZEPHLUME_E2E_SLOWDOWN
// (scales every wait and time promise).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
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
    const slots = p.lastSlots, palette = Array.from(p.lastPalette), frames = p.frames;
    const pictures = p.pictures.slice();
    return { canvas: await hex(rgba), slots: await hex(slots), palette, frames, pictures };
  });
  return { ...s, palette: Buffer.from(s.palette) };
}

async function open(hash) {
  const page = await browser.newPage();
  await page.goto(site.url + "index.html" + hash);
  return page;
}

// Waits for picture `number` to be finished and a frame shown after it.
async function pictureShown(page, number) {
  await page.waitForFunction((n) => {
    const p = globalThis.zephlumePage;
    return p.failed || (p.pictures.length >= n && p.frames > p.pictures[n - 1].frame);
  }, number, { timeout: scaled(60000) });
  assert.equal(await page.evaluate(() => globalThis.zephlumePage.failed), null);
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
  // The address is now the second picture's link: the renderer's --after
  // of the value it began after, which draws the same screen bytes.
  const after = s.pictures[1].after;
  assert.equal(await page.evaluate(() => location.hash), `#seed=${seed}&after=${after}`);
  await page.close();
  const [linked] = nativeSlots(["--seed", String(seed), "--after", String(after)], 1);
  assert.equal(sha(linked), sha(natives[1]));
  const again = await open(`#seed=${seed}&after=${after}`);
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

test("the buttons save the screen as a PNG and show it full screen", async () => {
  const page = await open(`#seed=${seed}`);
  await pictureShown(page, 1);
  const [download] = await Promise.all([page.waitForEvent("download", { timeout: scaled(10000) }),
                                        page.click("#save")]);
  const png = readFileSync(await download.path());
  assert.ok(png.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])));
  assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [640, 480], "the screen's size");
  assert.match(download.suggestedFilename(), new RegExp(`^zephlume-${seed}-`));
  await page.click("#fullscreen");
  await page.waitForFunction(() => document.fullscreenElement === document.getElementById("screen"),
                             null, { timeout: scaled(10000) });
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
