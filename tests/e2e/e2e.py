"""Running the real zephlume binary on a private X server.

Each test starts its own Xvfb on a free display (Xvfb picks it: -displayfd),
or a server with several monitors (Xvfb has none): Xephyr inside an Xvfb,
its heads side by side under Xinerama, or Xorg with the dummy driver (as
root), its outputs laid out with xrandr and changed while it runs; then
a private HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR (where the single-saver
lock lives) and TEMP, drives the program with xdotool and looks at the
screen through ImageMagick's import. Without those tools a test exits with
SKIP (77), which CTest reports as skipped.

Waits end on what the program shows; their limits are only there so that a
broken program fails instead of hanging, and are generous. A promise about
time ("ends within one second") is checked as stated, scaled by
ZEPHLUME_E2E_SLOWDOWN (set for the sanitizer build, whose program runs
several times slower and checks its memory at the end).
"""

import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

SKIP = 77
SLOWDOWN = float(os.environ.get("ZEPHLUME_E2E_SLOWDOWN", "1"))
# The limit of a wait for something the program shows.
PATIENCE = 120


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


XVFB, XEPHYR, XORG = "xvfb", "xephyr", "xorg"
# The tools each kind of server needs beyond xdotool and import.
SERVER_TOOLS = {XVFB: ("Xvfb",), XEPHYR: ("Xvfb", "Xephyr"), XORG: ("Xorg", "xrandr")}
# Xorg with the dummy driver: sixteen outputs (DUMMY0 to DUMMY15), only the
# first connected; the harness lays them out with xrandr, in modes of any
# size it makes (small ones keep screenshots cheap).
XORG_CONF = """Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
  Option "AllowMouseOpenFail" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 65536
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
EndSection
"""


def start_with_displayfd(command, what, **popen):
    """Starts an X server that writes its display number on a pipe once it
    takes clients (-displayfd): the server and ":N"."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen([command[0], "-displayfd", str(write_end), *command[1:]],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, **popen)
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as pipe:
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = pipe.read(1)
            if not chunk:
                break
            number += chunk
    if not number.strip():
        server.kill()
        server.wait()
    check(number.strip(), f"{what} did not start")
    return server, ":" + number.decode().strip()


def end_server(server):
    if server is None:
        return
    if server.poll() is None:
        server.terminate()
        try:
            server.wait(timeout=5)
        except subprocess.TimeoutExpired:
            server.kill()
    server.wait()


class Screen:
    """One private X server and a private home for the program.

    `server`: XVFB (one monitor of width x height), XEPHYR (Xinerama heads
    side by side, each of a size in `heads`, which RandR does not list) or
    XORG (the dummy driver, its outputs laid out side by side as `heads`;
    needs root). Without the tools (or root) a test is skipped."""

    def __init__(self, width=640, height=480, depth=24, server_args=(), server=XVFB, heads=()):
        self.kind = server
        self.heads = list(heads) or [(width, height)]
        self.width = sum(w for w, _ in self.heads)
        self.height = max(h for _, h in self.heads)
        self.depth = depth
        self.server_args = list(server_args)
        self.xvfb = None    # the server the program runs on
        self.outer = None   # Xephyr's own Xvfb
        self.programs = []
        self.home = tempfile.mkdtemp(prefix="zephlume-e2e-")

    def __enter__(self):
        for tool in ("xdotool", "import", *SERVER_TOOLS[self.kind]):
            if shutil.which(tool) is None:
                print(f"SKIP: {tool} is not installed")
                sys.exit(SKIP)
        if self.kind == XORG and (os.geteuid() != 0 or not os.path.exists(
                "/usr/lib/xorg/modules/drivers/dummy_drv.so")):
            print("SKIP: Xorg with the dummy driver needs root and xserver-xorg-video-dummy")
            sys.exit(SKIP)
        for name in ("config", "runtime", "temp"):
            os.makedirs(os.path.join(self.home, name), mode=0o700)
        try:
            self.start_server()
        except BaseException:
            # No __exit__ follows a failed __enter__: nothing may outlive it.
            end_server(self.xvfb)
            end_server(self.outer)
            shutil.rmtree(self.home, ignore_errors=True)
            raise
        return self

    def start_server(self):
        """Starts the X server, again after an earlier one has gone: the same
        home, on the display the new one picks."""
        end_server(self.xvfb)
        end_server(self.outer)
        self.outer = None
        size = f"{self.width}x{self.height}x{self.depth}"
        common = ["-nolisten", "tcp", "-noreset", *self.server_args]
        if self.kind == XVFB:
            self.xvfb, self.display = start_with_displayfd(
                ["Xvfb", "-screen", "0", size, *common], "Xvfb")
        elif self.kind == XEPHYR:
            self.outer, outer = start_with_displayfd(
                ["Xvfb", "-screen", "0", size, "-nolisten", "tcp", "-noreset"], "Xvfb")
            screens = [a for w, h in self.heads for a in ("-screen", f"{w}x{h}")]
            self.xvfb, self.display = start_with_displayfd(
                ["Xephyr", "+xinerama", *screens, "-br", *common], "Xephyr",
                env={"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": outer})
        else:
            conf = os.path.join(self.home, "xorg.conf")
            with open(conf, "w") as f:
                f.write(XORG_CONF)
            os.makedirs(os.path.join(self.home, "xorg.conf.d"), exist_ok=True)
            self.xvfb, self.display = start_with_displayfd(
                ["Xorg", "-config", conf, "-configdir", os.path.join(self.home, "xorg.conf.d"),
                 "-logfile", os.path.join(self.home, "xorg.log"), "-novtswitch", "-sharevts",
                 "-br", *common], "Xorg")
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
            "XDG_RUNTIME_DIR": os.path.join(self.home, "runtime"),
            "TEMP": os.path.join(self.home, "temp"),
            "DISPLAY": self.display,
            "SDL_AUDIODRIVER": "dummy",
        }
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                self.env[name] = os.environ[name]
        if self.kind == XORG:
            self.lay_out(self.heads)

    # ------------------------------------------------------------ monitors
    def xrandr(self, *args):
        r = subprocess.run(["xrandr", *args], env=self.env, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE)
        check(r.returncode == 0, f"xrandr {' '.join(args)}: {r.stderr.decode().strip()}")
        return r.stdout.decode()

    def monitors(self):
        """The RandR monitors as the server lists them: (x, y, width, height)."""
        found = []
        for line in self.xrandr("--listmonitors").splitlines()[1:]:
            # " 0: +*DUMMY0 640/169x480/127+0+0  DUMMY0"
            geometry = line.split()[2]
            size, x, y = geometry.split("+")
            w, h = (int(part.split("/")[0]) for part in size.split("x"))
            found.append((int(x), int(y), w, h))
        return found

    def lay_out(self, heads):
        """Xorg's dummy outputs as `heads`, side by side from the left, the
        framebuffer just as large, the other outputs off; returns once the
        server lists those monitors."""
        width = sum(w for w, _ in heads)
        height = max(h for _, h in heads)
        args = ["--fb", f"{width}x{height}"]
        known = self.xrandr()
        x = 0
        for i in range(16):
            if i < len(heads):
                w, h = heads[i]
                mode = f"zl{w}x{h}"
                if f" {mode} " not in known and f"{mode} (" not in known:
                    # 60 Hz, short blanking; the dummy takes any timing.
                    clock = (w + 80) * (h + 10) * 60 / 1e6
                    self.xrandr("--newmode", mode, f"{clock:.2f}", str(w), str(w + 16),
                                str(w + 48), str(w + 80), str(h), str(h + 3), str(h + 7),
                                str(h + 10))
                    known += f" {mode} "
                subprocess.run(["xrandr", "--addmode", f"DUMMY{i}", mode], env=self.env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                args += ["--output", f"DUMMY{i}", "--mode", mode, "--pos", f"{x}x0"]
                x += heads[i][0]
            elif i < 4:
                args += ["--output", f"DUMMY{i}", "--off"]
        self.xrandr(*args)
        wanted = []
        x = 0
        for w, h in heads:
            wanted.append((x, 0, w, h))
            x += w
        check(wait_until(lambda: sorted(self.monitors()) == sorted(wanted), 10, 0.05),
              f"the server lists monitors {self.monitors()}, not {wanted}")
        self.heads = list(heads)
        self.width, self.height = width, height

    def __exit__(self, kind, exc, tb):
        notes = []
        for p in self.programs:
            running = p.poll() is None
            if running:
                p.kill()
                p.wait()
            if isinstance(exc, Failure):
                state = "still running" if running else f"ended with exit code {p.returncode}"
                text = stderr_of(p)
                name = os.path.basename(p.args[0])
                notes.append(f"{name} {' '.join(p.args[1:])}: {state}" +
                             (f", stderr: {text[-900:]}" if text else ", nothing on stderr"))
        if notes:
            exc.args = (f"{exc.args[0] if exc.args else ''} [{'; '.join(notes)}]",)
        end_server(self.xvfb)
        end_server(self.outer)
        shutil.rmtree(self.home, ignore_errors=True)
        return False

    # ------------------------------------------------------------ programs
    def start(self, binary, *args, env=None, **popen):
        full = dict(self.env)
        full.update(env or {})
        p = subprocess.Popen([binary, *args], env=full, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, **popen)
        self.programs.append(p)
        return p

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def key(self, *keys):
        self.xdotool("key", "--delay", "60", *keys)

    def type(self, text):
        self.xdotool("type", "--delay", "60", text)

    def move(self, x, y):
        self.xdotool("mousemove", str(x), str(y))

    def find_window(self, name):
        """The id of a visible window of that name, or None."""
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                           env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        ids = r.stdout.split()
        return int(ids[-1]) if r.returncode == 0 and ids else None

    def root_window(self):
        text = subprocess.run(["xwininfo", "-root"], env=self.env, stdout=subprocess.PIPE,
                              check=True).stdout.decode()
        return int(text.split("Window id:")[1].split()[0], 16)

    def geometry(self, window):
        """x, y, width, height of a window on the screen."""
        text = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(window)],
                              env=self.env, stdout=subprocess.PIPE, check=True).stdout.decode()
        g = dict(line.split("=") for line in text.split())
        return tuple(int(g[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))

    def wait_for_window(self, name, program=None, timeout=PATIENCE):
        """Waits until a window of that name is on the screen and has drawn
        itself (has the keyboard, for the windows of ours that take it), and
        returns its id. Fails at once when `program` ends first."""
        window = None

        def drawn():
            nonlocal window
            check(program is None or alive(program),
                  f"the program ended before a window named {name!r} appeared")
            window = window or self.find_window(name)
            if window is None:
                return False
            x, y, w, h = self.geometry(window)
            shot = self.shot()
            return any(self.pixel(shot, xx, yy) != (0, 0, 0)
                       for yy in range(max(0, y), min(self.height, y + h), 2)
                       for xx in range(max(0, x), min(self.width, x + w), 2))

        check(wait_until(drawn, timeout, 0.1), f"no window named {name!r} appeared")
        return window

    def host_window(self):
        """A plain X window of someone else's to draw into, as xscreensaver
        gives one (ImageMagick's display showing grey): its id and its x, y,
        width and height; None without that program."""
        if shutil.which("display") is None:
            return None
        host = subprocess.Popen(["display", "-geometry", "+100+80", "-title", "saver-host",
                                 "xc:gray50[200x150]"], env=self.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.programs.append(host)
        window = self.wait_for_window("saver-host", host)
        return window, self.geometry(window)

    def drawn_inside(self, x, y, w, h):
        """A quarter of the rectangle shows something other than black and
        the host window's grey."""
        shot = self.shot()
        inside = sum(1 for yy in range(y, y + h) for xx in range(x, x + w)
                     if self.pixel(shot, xx, yy) not in ((0, 0, 0), (127, 127, 127)))
        return inside > w * h // 4

    # -------------------------------------------------------------- screen
    def shot(self):
        """The whole screen as bytes of RGB, row by row."""
        r = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"],
                           env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           check=True)
        check(len(r.stdout) == self.width * self.height * 3, "screenshot of unexpected size")
        return r.stdout

    def window_shot(self, window):
        """One window as bytes of RGB, row by row, in the window's own colour
        map (on a palette screen the root's map shows other windows wrong)."""
        r = subprocess.run(["import", "-window", str(window), "-depth", "8", "rgb:-"],
                           env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           check=True)
        return r.stdout

    def window_dump(self, window):
        """A window's pixel values as the server holds them and its colour map,
        from xwd: (width, height, bits per pixel, pixel bytes, {pixel: rgb})."""
        r = subprocess.run(["xwd", "-silent", "-id", str(window)], env=self.env,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True)
        data = r.stdout
        header = struct.unpack(">25I", data[:100])
        size, width, height = header[0], header[4], header[5]
        bits, line, colours = header[11], header[12], header[19]
        at = size
        cmap = {}
        for _ in range(colours):
            pixel, red, green, blue = struct.unpack(">IHHH", data[at:at + 10])
            cmap[pixel] = (red >> 8, green >> 8, blue >> 8)
            at += 12
        return width, height, bits, data[at:at + line * height], cmap

    def pixel(self, shot, x, y):
        i = (y * self.width + x) * 3
        return tuple(shot[i:i + 3])

    # ------------------------------------------------------------- profile
    def profile_path(self):
        return os.path.join(self.env["XDG_CONFIG_HOME"], "zephlume", "control.ini")

    def write_profile(self, text):
        os.makedirs(os.path.dirname(self.profile_path()), exist_ok=True)
        with open(self.profile_path(), "w") as f:
            f.write(text)

    def read_profile(self):
        try:
            with open(self.profile_path()) as f:
                return f.read()
        except FileNotFoundError:
            return None


def non_black(shot):
    """How many pixels of a screenshot are not black."""
    return sum(1 for i in range(0, len(shot), 3) if shot[i] or shot[i + 1] or shot[i + 2])


def differing(a, b):
    """How many pixels differ between two screenshots."""
    return sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])


def alive(p):
    return p.poll() is None


def ends_within(p, seconds):
    """The exit code when the program ends within `seconds`, else None."""
    try:
        return p.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        return None


def stderr_of(p):
    """All an ended program wrote on standard error."""
    if p.poll() is None:
        return ""
    if not hasattr(p, "stderr_text"):
        p.stderr_text = p.stderr.read().decode(errors="replace").strip() if p.stderr else ""
    return p.stderr_text


def said(p):
    """The end of what an ended program wrote on standard error, for messages."""
    text = stderr_of(p)
    return f" [stderr: {text[-900:]}]" if text else ""


def shows(s, p, condition, what, timeout=PATIENCE, step=0.2):
    """Waits until the screen shows what `condition` looks for; fails with
    `what` when the program ends first or nothing comes."""
    def seen():
        check(alive(p), f"{what}: the program ended first")
        return condition()
    check(wait_until(seen, timeout, step), what)


def within(seconds):
    """A time the program promises, on this build."""
    return seconds * SLOWDOWN


def wait_until(condition, timeout, step=0.2):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(step)
    return condition()


def stop(p):
    """Ends a program as the desktop's saver daemons do. 0 when it ended by
    the signal itself after its clean end, as a host expects (a program that
    had ended before: its exit code)."""
    if p.poll() is not None:
        return p.returncode
    p.send_signal(signal.SIGTERM)
    code = ends_within(p, 10)
    check(code is not None, "the program did not end on SIGTERM")
    check(code == -signal.SIGTERM,
          f"after SIGTERM the program ended with exit code {code}, not by the signal")
    return 0


def alone(test):
    """Marks a test that times the program under a load it makes itself:
    it runs only in the script's --alone pass, which CTest runs with no
    other test beside it, so that the load is the one the test means."""
    test.alone = True
    return test


def main(tests, binary):
    """Runs the named test functions, each on a fresh screen; exit code 1 on a failure.
    With --alone after the binary, only the tests marked alone; else the others."""
    failed = 0
    only_alone = "--alone" in sys.argv[2:]
    for test in tests:
        if getattr(test, "alone", False) != only_alone:
            continue
        began = time.monotonic()
        try:
            test(binary)
            print(f"ok   {test.__name__} ({time.monotonic() - began:.1f} s)")
        except Failure as e:
            failed += 1
            print(f"FAIL {test.__name__}: {e}")
    sys.exit(1 if failed else 0)
