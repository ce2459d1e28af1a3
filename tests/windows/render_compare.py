"""zephlume-render.exe under wine against the native renderer: the same
printout and byte for byte the same files.

Compared: every run of the regression table in tests/tools/pictures_test.cpp
(its seeds, picture counts and displays at its 64 x 48, with --raw), and two
pictures of one seed at 640 x 480 on each of the three displays, computed on
four threads (MPFR must be thread-safe there). The printout's line endings
are Windows' on Windows; its text must be the same.

    render_compare.py NATIVE_RENDERER WINDOWS_RENDERER
"""

import filecmp
import os
import re
import subprocess
import sys
import tempfile

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools",
                     "pictures_test.cpp")


def table_runs():
    with open(TABLE) as f:
        text = f.read()
    runs = re.findall(r'^\s*"(--seed \d+ --pictures \d+(?: --display \w+)?)",?\s*$', text, re.M)
    if not runs:
        sys.exit(f"render_compare: no runs found in {TABLE}")
    return [r + " --size 64x48 --raw" for r in runs]


def render(command, arguments, out):
    r = subprocess.run([*command, *arguments.split(), "--out", out], stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE)
    if r.returncode != 0:
        sys.exit(f"render_compare: {' '.join(command)} {arguments} failed: "
                 f"{r.stderr.decode(errors='replace')[-600:]}")
    return r.stdout.replace(b"\r\n", b"\n")


def main(native, windows):
    runs = table_runs() + [f"--seed 4711 --pictures 2 --size 640x480 --threads 4 --display {d}"
                           for d in ("vga256", "truecolour", "vga16")]
    failed = 0
    files = 0
    with tempfile.TemporaryDirectory(prefix="zephlume-render-compare-") as scratch:
        for n, arguments in enumerate(runs):
            a = os.path.join(scratch, f"{n}-native")
            b = os.path.join(scratch, f"{n}-windows")
            out_a = render([native], arguments, a)
            out_b = render(["wine", windows], arguments, "Z:" + b.replace("/", "\\"))
            names = sorted(os.listdir(a))
            same = out_a == out_b and names == sorted(os.listdir(b))
            match, mismatch, errors = filecmp.cmpfiles(a, b, names, shallow=False)
            same = same and not mismatch and not errors and names
            files += len(match)
            print(f"{'same' if same else 'DIFFERENT'}  {arguments}  ({len(names)} files)")
            if not same:
                failed += 1
                if out_a != out_b:
                    print(f"  native:  {out_a.decode(errors='replace')[:400]}")
                    print(f"  windows: {out_b.decode(errors='replace')[:400]}")
                for name in mismatch + errors:
                    print(f"  {name} differs")
    print(f"{len(runs) - failed} of {len(runs)} runs the same, {files} files byte for byte")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
