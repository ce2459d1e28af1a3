"""Without a display to show on: one clear line on standard error, exit code
1, and nothing written (no profile, no trace file), in every mode that
shows something."""

import os
import shutil
import subprocess
import sys
import tempfile

import e2e
from e2e import check


def test_no_display(binary):
    cases = [({}, ["/s"]), ({}, ["/s", "-l"]), ({}, []), ({}, ["/a"]),
             ({"DISPLAY": ":4093"}, ["/s"])]  # a display nobody serves
    for extra, args in cases:
        home = tempfile.mkdtemp(prefix="zephlume-e2e-")
        runtime = tempfile.mkdtemp(prefix="zephlume-e2e-run-")
        try:
            env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home,
                   "XDG_CONFIG_HOME": os.path.join(home, "config"),
                   "XDG_RUNTIME_DIR": runtime, "TEMP": home}
            for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
                if name in os.environ:
                    env[name] = os.environ[name]
            env.update(extra)
            r = subprocess.run([binary, *args], env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, timeout=e2e.PATIENCE)
            lines = r.stderr.decode(errors="replace").splitlines()
            check(r.returncode == 1, f"{extra} {args}: exit code {r.returncode}, not 1")
            check(len(lines) == 1 and "display" in lines[0],
                  f"{extra} {args}: not one line about the display: {lines!r}")
            written = [n for n in os.listdir(home) if not n.startswith("zephlume-")]
            check(written == [], f"{extra} {args}: wrote {written}")
        finally:
            shutil.rmtree(home, ignore_errors=True)
            shutil.rmtree(runtime, ignore_errors=True)


if __name__ == "__main__":
    e2e.main([test_no_display], sys.argv[1])
