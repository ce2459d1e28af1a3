// The page's address: "#seed=123", plus "after=V" for a picture that began
// after the generator gave V (a later picture of a run: the renderer's
// --after, the saver's -t), "display=truecolour" or "vga16" and
// "size=800x600" where they are not the defaults (vga256, 640x480). The
// gallery's is "#from=1". Each reader answers {ok, ...} or {ok: false,
// message} with a sentence for the page.
"use strict";

const zlAddress = (() => {
  const displays = ["vga256", "truecolour", "vga16"];
  const defaults = { display: "vga256", width: 640, height: 480 };
  const maxSide = 8192;  // the emulated screen's largest side
  const seedText = /^-?[0-9]{1,10}$/;

  function fields(hash) {
    const out = new Map();
    const text = hash.startsWith("#") ? hash.slice(1) : hash;
    if (text === "") return out;
    for (const part of text.split("&")) {
      const eq = part.indexOf("=");
      const key = eq < 0 ? part : part.slice(0, eq);
      let value = eq < 0 ? "" : part.slice(eq + 1);
      try { value = decodeURIComponent(value); } catch (e) { /* kept as it came */ }
      out.set(key, value);
    }
    return out;
  }

  // A seed as the program takes it: a signed or unsigned 32-bit number.
  function parseSeed(text) {
    if (!seedText.test(text)) return null;
    const n = Number(text);
    return n >= -2147483648 && n <= 4294967295 ? n : null;
  }

  function parseSize(text) {
    const m = /^([0-9]{1,5})x([0-9]{1,5})$/.exec(text);
    if (!m) return null;
    const width = Number(m[1]), height = Number(m[2]);
    if (width < 1 || height < 1 || width > maxSide || height > maxSide) return null;
    return { width, height };
  }

  function quoted(text) {
    return "\u201c" + (text.length > 40 ? text.slice(0, 40) + "\u2026" : text) + "\u201d";
  }

  function player(hash) {
    const f = fields(hash);
    const result = { ok: true, seed: null, after: null, ...defaults };
    for (const key of f.keys()) {
      if (!["seed", "after", "display", "size"].includes(key))
        return { ok: false, message: `This address has ${quoted(key)}, which the player does not know: it takes seed, after, display and size, as in #seed=123&display=vga16&size=800x600.` };
    }
    if (f.has("seed")) {
      result.seed = parseSeed(f.get("seed"));
      if (result.seed === null)
        return { ok: false, message: `The seed ${quoted(f.get("seed"))} in this address is not a seed: a seed is a whole number from -2147483648 to 4294967295, as in #seed=123.` };
    }
    if (f.has("after")) {
      const after = f.get("after");
      if (!f.has("seed") || !/^[0-9]{1,9}$/.test(after))
        return { ok: false, message: `The value ${quoted(after)} after which this address starts is not one the generator gives: it goes with a seed and is a whole number from 0 to 999999999, as in #seed=123&after=4711.` };
      result.after = Number(after);
    }
    if (f.has("display")) {
      if (!displays.includes(f.get("display")))
        return { ok: false, message: `The display ${quoted(f.get("display"))} in this address is not one the player has: vga256 (the default), truecolour or vga16.` };
      result.display = f.get("display");
    }
    if (f.has("size")) {
      const size = parseSize(f.get("size"));
      if (!size)
        return { ok: false, message: `The size ${quoted(f.get("size"))} in this address is impossible: a screen is WIDTHxHEIGHT, each from 1 to ${maxSide}, as in #size=800x600.` };
      result.width = size.width;
      result.height = size.height;
    }
    return result;
  }

  function playerHash(seed, display, width, height, after = null) {
    let hash = `#seed=${seed}`;
    if (after !== null) hash += `&after=${after}`;
    if (display !== defaults.display) hash += `&display=${display}`;
    if (width !== defaults.width || height !== defaults.height) hash += `&size=${width}x${height}`;
    return hash;
  }

  function gallery(hash) {
    const f = fields(hash);
    if (!f.has("from")) return { ok: true, from: 1 };
    const from = parseSeed(f.get("from"));
    if (from === null)
      return { ok: false, message: `The first seed ${quoted(f.get("from"))} in this address is not a seed: a whole number from -2147483648 to 4294967295, as in #from=100.` };
    return { ok: true, from };
  }

  return { player, playerHash, gallery, parseSeed, defaults };
})();
if (typeof module !== "undefined") module.exports = zlAddress;
