"""Running the real zephlume binary on a private Wayland desktop.

The compositor is Debian's weston on its X11 backend, inside a private
Xvfb of its own: each output of weston is a 640 x 480 X window, laid side
by side on the X screen, so that xdotool's keys and pointer moves reach
weston as a seat's input and ImageMagick's import sees every output at
once. weston runs as root and as any user alike. Without weston (or the
tools e2e.Screen needs) a test exits with SKIP (77).

The saver is started with WAYLAND_DISPLAY alone (no DISPLAY), so that it
can only draw through Wayland: a saver that fell back to X would show
nothing on the outputs.
"""

import ctypes
import os
import shutil
import signal
import subprocess
import sys
import time

import e2e
from e2e import check

OUTPUT_W = 640
OUTPUT_H = 480
# The compositor's socket is named by the X server it runs on: the
# single-saver lock of a Wayland desktop is named by WAYLAND_DISPLAY in the
# user's one lock folder (not the test's XDG_RUNTIME_DIR), so two of these
# tests at once (other checkouts' too) on one socket name would each find
# the other's saver running, and end at once.
SOCKET = "zephlume-wl"

# A black desktop without panel or animations: an output the saver does not
# draw on stays black. No input method: its on-screen keyboard would cover
# part of the saver.
WESTON_INI = """[core]
idle-time=0

[shell]
background-color=0xff000000
panel-position=none
locking=false
animation=none
close-animation=none
startup-animation=none
focus-animation=none

[input-method]
path=/bin/true
"""


def ends_with_the_test():
    """In the child before exec: a compositor whose X server is gone keeps
    running, so it is ended with the test's process, however that ends."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


class Desktop(e2e.Screen):
    """A private weston with `outputs` outputs, side by side."""

    def __init__(self, outputs=1):
        super().__init__(OUTPUT_W * outputs, OUTPUT_H)
        self.outputs = outputs
        self.weston = None
        self.socket = SOCKET

    def __enter__(self):
        if shutil.which("weston") is None:
            print("SKIP: weston is not installed")
            sys.exit(e2e.SKIP)
        super().__enter__()
        self.start_compositor()
        return self

    def start_compositor(self):
        runtime = self.env["XDG_RUNTIME_DIR"]
        self.socket = f"{SOCKET}-{self.display.lstrip(':')}"
        ini = os.path.join(self.home, "weston.ini")
        with open(ini, "w") as f:
            f.write(WESTON_INI)
        self.weston_log = os.path.join(self.home, "weston.log")
        log = open(self.weston_log, "w")
        self.weston = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", f"--width={OUTPUT_W}",
             f"--height={OUTPUT_H}", f"--output-count={self.outputs}", f"--socket={self.socket}",
             f"--config={ini}"],
            env=self.env, stdout=subprocess.DEVNULL, stderr=log, preexec_fn=ends_with_the_test)
        log.close()
        socket = os.path.join(runtime, self.socket)

        def ready():
            if self.weston.poll() is not None:
                with open(self.weston_log, errors="replace") as f:
                    check(False, f"weston ended at start: {f.read()[-900:]}")
            return os.path.exists(socket) and all(
                self.output_window(k) is not None
                for k in range(self.outputs))

        check(e2e.wait_until(ready, e2e.PATIENCE, 0.1), "weston did not start")
        # Its outputs' windows all open at 0,0 (there is no window manager).
        for k in range(self.outputs):
            window = self.output_window(k)
            self.xdotool("windowmove", str(window), str(k * OUTPUT_W), "0")
        check(e2e.wait_until(lambda: all(
            self.geometry(self.output_window(k))[0] == k * OUTPUT_W
            for k in range(self.outputs)), e2e.PATIENCE, 0.1), "weston's outputs did not move")

    def __exit__(self, kind, exc, tb):
        result = super().__exit__(kind, exc, tb)
        # Its X server is gone by now, which ends it.
        if self.weston is not None and self.weston.poll() is None:
            self.weston.terminate()
            try:
                self.weston.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.weston.kill()
                self.weston.wait()
        return result

    def output_window(self, k):
        """The X window of weston's output k; None while it is missing.
        (xdotool's search by name does not find these windows.)"""
        r = subprocess.run(["xwininfo", "-root", "-children"], env=self.env,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        for line in r.stdout.decode(errors="replace").splitlines():
            words = line.split()
            if len(words) > 1 and f'"Weston Compositor - screen{k}"' in line:
                return int(words[0], 16)
        return None

    def kill_compositor(self):
        self.weston.kill()
        self.weston.wait()

    def start(self, binary, *args, env=None, **popen):
        """The program on the Wayland desktop alone; env=None values drop a name."""
        full = dict(self.env)
        full["WAYLAND_DISPLAY"] = self.socket
        del full["DISPLAY"]
        # Mesa's GL drivers, which SDL's Wayland window surface loads, are
        # unloaded before the sanitizer build's leak check, so what they keep
        # cannot be told from a leak by the module's name (lsan.supp): leaks
        # are looked for in the X11 tests. (No effect on a plain build.)
        full["ASAN_OPTIONS"] = ":".join(filter(None, [full.get("ASAN_OPTIONS"),
                                                      "detect_leaks=0"]))
        for name, value in (env or {}).items():
            if value is None:
                full.pop(name, None)
            else:
                full[name] = value
        p = subprocess.Popen([binary, *args], env=full, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, **popen)
        self.programs.append(p)
        return p

    def output(self, shot, k):
        """The pixels of output k, as bytes of RGB, row by row."""
        rows = []
        for y in range(OUTPUT_H):
            i = (y * self.width + k * OUTPUT_W) * 3
            rows.append(shot[i:i + OUTPUT_W * 3])
        return b"".join(rows)


def drawn(shot):
    """A quarter of the pixels are not black (weston's pointer is a few)."""
    return e2e.non_black(shot) > len(shot) // 3 // 4


def wait_drawn(s, p, outputs, what="the saver drew nothing"):
    """Waits until every output in `outputs` shows a drawing; the last shot."""
    last = None

    def all_drawn():
        nonlocal last
        last = s.shot()
        return all(drawn(s.output(last, k)) for k in outputs)

    e2e.shows(s, p, all_drawn, what)
    return last


def children_of(p):
    """The ids of the processes `p` started (its followers), from /proc."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == p.pid and fields[0] != "Z":
            found.append(int(entry))
    return found


def gone(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


def wait_gone(pids, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if all(gone(pid) for pid in pids):
            return True
        time.sleep(0.01)
    return all(gone(pid) for pid in pids)
