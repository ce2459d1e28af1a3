// The renderer built to WebAssembly, run under node, against the native
// one: the same printout and byte for byte the same screens (the PPM of the
// colours shown and, on palette displays, the PGM of the slot numbers) for
// every run of the regression table (tests/tools/pictures_test.cpp, read
// from there so the two stay one table) at its 64 x 48, for seeds 1 to 40 at
// 160 x 120, and for two seeds at full size in each display kind. The PNG files are left out: the web
// build writes them uncompressed, so only their bytes differ.
//
// Environment: ZEPHLUME_NATIVE_RENDER, ZEPHLUME_WASM_RENDER (the node build),
// ZEPHLUME_TEST_SOURCE_DIR (the checkout).
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const table = readFileSync(join(process.env.ZEPHLUME_TEST_SOURCE_DIR, "tests/tools/pictures_test.cpp"),
                           "utf8");
const recorded = [...table.matchAll(/^\s*"(--seed [^"]+)",$/gm)].map((m) => m[1] + " --size 64x48");
assert.ok(recorded.length >= 5, "the regression table's runs were found");
const runs = [
  ...recorded,
  ...Array.from({ length: 40 }, (_, i) => `--seed ${i + 1} --size 160x120`),
  ...["vga256", "truecolour", "vga16"].flatMap((display) =>
    ["7", "12345"].map((seed) => `--seed ${seed} --display ${display}`)),
];

function render(command, args, out) {
  return execFileSync(command[0], [...command.slice(1), ...args.split(" "), "--raw", "--threads", "1",
                                   "--out", out], { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] });
}

for (const args of runs) {
  test(args, () => {
    const scratch = mkdtempSync(join(tmpdir(), "zephlume-wasm-"));
    try {
      const native = join(scratch, "native"), wasm = join(scratch, "wasm");
      const nativeOut = render([process.env.ZEPHLUME_NATIVE_RENDER], args, native);
      const wasmOut = render([process.execPath, process.env.ZEPHLUME_WASM_RENDER], args, wasm);
      assert.equal(wasmOut, nativeOut);
      const raw = (dir) => readdirSync(dir).filter((f) => /\.p[pg]m$/.test(f)).sort();
      assert.deepEqual(raw(wasm), raw(native));
      assert.ok(raw(native).length > 0);
      for (const file of raw(native))
        assert.ok(readFileSync(join(wasm, file)).equals(readFileSync(join(native, file))), file);
    } finally {
      rmSync(scratch, { recursive: true, force: true });
    }
  });
}
