// The page's address: "#seed=123", plus "picture=N" for a later picture of
// the run as it was shown (the renderer's --picture: the pictures before it
// are drawn again unseen, so that its palette and the pixels they left are
// the run's), "cuts=3.1200,5.s7" for the pictures of the run ended early
// and where (after 1200 pixels, in the seventh try of the search; the
// renderer's --cuts), "nocycling=2,5" for the pictures of the run that
// began with new cycling turned off by "n" (the renderer's --no-cycling),
// "after=V" for a run that began after
// the generator gave V (the renderer's --after, the saver's -t),
// "display=truecolour" or "vga16" and "size=800x600" where they are not the
// defaults (vga256, 640x480). The gallery's is "#from=1". Each reader
// answers {ok, ...} or {ok: false, message} with a sentence for the page.
"use strict";

const zlAddress = (() => {
  const displays = ["vga256", "truecolour", "vga16"];
  const defaults = { display: "vga256", width: 640, height: 480 };
  const maxSide = 8192;  // the emulated screen's largest side
  const maxPicture = 100000;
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
    const result = { ok: true, seed: null, after: null, picture: 1, cuts: [], noCycling: [], ...defaults };
    for (const key of f.keys()) {
      if (!["seed", "picture", "cuts", "nocycling", "after", "display", "size"].includes(key))
        return { ok: false, message: `This address has ${quoted(key)}, which the player does not know: it takes seed, picture, cuts, nocycling, after, display and size, as in #seed=123&picture=2&display=vga16&size=800x600.` };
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
    if (f.has("picture")) {
      const text = f.get("picture");
      const n = Number(text);
      if (!f.has("seed") || !/^[0-9]{1,6}$/.test(text) || n < 1 || n > maxPicture)
        return { ok: false, message: `The picture ${quoted(text)} in this address is not a picture of a run: it goes with a seed and is a whole number from 1 to ${maxPicture}, as in #seed=123&picture=2.` };
      result.picture = n;
    }
    if (f.has("cuts")) {
      const cuts = parseCuts(f.get("cuts"));
      if (!cuts || (cuts.length > 0 && cuts[cuts.length - 1].picture >= result.picture))
        return { ok: false, message: `The cuts ${quoted(f.get("cuts"))} in this address are not where pictures before this one ended: each is PICTURE.PIXELS, the pictures in order and before the one shown, as in #seed=123&picture=3&cuts=1.5000.` };
      result.cuts = cuts;
    }
    if (f.has("nocycling")) {
      const text = f.get("nocycling");
      const pictures = text === "" ? [] : text.split(",").map((t) => (/^[0-9]{1,6}$/.test(t) ? Number(t) : NaN));
      if (pictures.some((n, i) => !(n >= 2 && n <= result.picture && (i === 0 || n > pictures[i - 1]))))
        return { ok: false, message: `The pictures ${quoted(text)} begun without cycling in this address are not pictures of this run up to the one shown: they are whole numbers from 2 up, in order, as in #seed=123&picture=3&nocycling=2,3.` };
      result.noCycling = pictures;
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

  // "3.1200,5.s7" as [{picture: 3, pixel: 1200, tries: -1}, {picture: 5,
  // pixel: 0, tries: 7}] (tries -1: cut while drawn, not in the search):
  // pictures in increasing order; null for any other text.
  function parseCuts(text) {
    if (text === "") return [];
    const cuts = [];
    for (const part of text.split(",")) {
      const m = /^([0-9]{1,6})\.(s?)([0-9]{1,9})$/.exec(part);
      if (!m) return null;
      const n = Number(m[3]);
      const cut = m[2] ? { picture: Number(m[1]), pixel: 0, tries: n } : { picture: Number(m[1]), pixel: n, tries: -1 };
      if (cut.picture < 1 || (cuts.length > 0 && cut.picture <= cuts[cuts.length - 1].picture)) return null;
      cuts.push(cut);
    }
    return cuts;
  }
  const cutsText = (cuts) => cuts.map((c) => `${c.picture}.${c.tries >= 0 ? `s${c.tries}` : c.pixel}`).join(",");

  // The address of a picture: {seed, after, picture, cuts, noCycling,
  // display, width, height}, the defaults left out.
  function playerHash({ seed, after = null, picture = 1, cuts = [], noCycling = [], display = defaults.display,
                        width = defaults.width, height = defaults.height }) {
    let hash = `#seed=${seed}`;
    if (picture > 1) hash += `&picture=${picture}`;
    const kept = cuts.filter((c) => c.picture < picture);
    if (kept.length > 0) hash += `&cuts=${cutsText(kept)}`;
    const still = noCycling.filter((n) => n <= picture);
    if (still.length > 0) hash += `&nocycling=${still.join(",")}`;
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

  return { player, playerHash, gallery, parseSeed, parseCuts, cutsText, defaults };
})();
if (typeof module !== "undefined") module.exports = zlAddress;
