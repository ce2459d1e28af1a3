"""The protected saver on a Wayland compositor that offers the session lock:
sway 1.10 from the trixie root of scripts/setup-sway-root, run by
scripts/sway-in-root, headless (grim's screenshots per output, outputs
added with swaymsg) or nested in this test's Xvfb (xdotool's keys).

zephlume-guardian-wayland is tested with a stand-in drawing saver
(guarded_fake.py, which logs what it is sent) for what it alone decides: it
locks every output and shows each drawing saver's frames there, a client
behind gets no key while locked, a drawing saver killed is replaced, its
own kill -9 leaves the session locked, a wrong password does not unlock,
the right one does and the client gets keys again, an output added while
locked is covered, a second locker is refused. Then `zephlume /s` with a
password: it locks through the guardian, and a second start is refused.

Skipped (77) when the root cannot be made (not root, no debootstrap, no
archive)."""

import os
import re
import signal
import subprocess
import sys
import time

import e2e
import wayland
from e2e import check

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SWAY = os.path.join(TOP, "scripts", "sway-in-root")
FAKE = os.path.join(TOP, "tests", "e2e", "guarded_fake.py")
DESKTOP = (0x33, 0x66, 0x99)  # sway's background: seen only where nothing covers it
# Windows float at their own size, so that the desktop shows around them.
CONFIG = ("output * bg #336699 solid_color\ndefault_border none\n"
          "for_window [title=\".*\"] floating enable\n")
EXIT_REFUSED = 5
ROOT = None  # the sway root, once made


def make_root():
    global ROOT
    if os.geteuid() != 0:
        print("SKIP: making and entering the sway root needs root")
        sys.exit(e2e.SKIP)
    r = subprocess.run([os.path.join(TOP, "scripts", "setup-sway-root")],
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if r.returncode != 0:
        print("SKIP: no sway root: " + r.stderr.decode(errors="replace").strip()[-400:])
        sys.exit(e2e.SKIP)
    ROOT = r.stdout.decode().splitlines()[-1]


class Sway(e2e.Screen):
    """This test's Xvfb with a sway: headless with `outputs` outputs, or
    nested in the Xvfb (nested=True, one output the Xvfb's size)."""

    def __init__(self, outputs=1, nested=False):
        super().__init__(800, 600)
        self.outputs = outputs
        self.nested = nested
        self.sway = None

    def __enter__(self):
        super().__enter__()
        config = os.path.join(self.home, "sway.config")
        with open(config, "w") as f:
            f.write(CONFIG)
        where = ["--x11", self.display] if self.nested else ["--outputs", str(self.outputs)]
        self.sway = subprocess.Popen([SWAY, "--config", config, *where],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     preexec_fn=wayland.ends_with_the_test)
        line = self.sway.stdout.readline().decode().strip()
        check(line.startswith("WAYLAND_DISPLAY="),
              f"sway did not start: {line} {self.sway.stderr.read(900) if not line else ''}")
        self.socket = line.split("=", 1)[1]
        self.run_folder = os.path.dirname(self.socket)
        self.env["WAYLAND_DISPLAY"] = self.socket
        if self.nested:
            self.move(400, 300)
        check(e2e.wait_until(lambda: len(self.output_names()) == self.outputs, e2e.PATIENCE),
              "sway's outputs did not come")
        return self

    def __exit__(self, kind, exc, tb):
        result = super().__exit__(kind, exc, tb)
        if self.sway is not None and self.sway.poll() is None:
            self.sway.terminate()
            self.sway.wait()
        return result

    def in_root(self, *command, **run):
        return subprocess.run([SWAY, "--exec", self.run_folder, *command],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, **run)

    def output_names(self):
        r = self.in_root("swaymsg", "-t", "get_outputs", "-r")
        return re.findall(rb'"name": "([^"]+)"', r.stdout)

    def output_shot(self, name):
        """Output `name`'s pixels as RGB bytes (grim); None when grim cannot."""
        r = self.in_root("grim", "-t", "ppm", "-o", name, "-")
        data = r.stdout
        if r.returncode != 0 or not data.startswith(b"P6"):
            return None
        parts = data.split(b"\n", 3)
        return parts[3]

    def desktop_seen(self, name):
        shot = self.output_shot(name)
        if shot is None:
            return True
        desktop = bytes(DESKTOP)
        return sum(1 for i in range(0, len(shot), 3 * 97) if shot[i:i + 3] == desktop) > 0

    def start_guardian(self, binary, password="tulip", saver=FAKE, args=(), log=None):
        """zephlume-guardian-wayland with `saver` as its drawing saver."""
        guardian = os.path.join(os.path.dirname(binary), "zephlume-guardian-wayland")
        read, write = os.pipe()
        os.write(write, password.encode())
        os.close(write)
        lock = os.open("/dev/null", os.O_RDONLY)
        self.fake_log = log or os.path.join(self.home, "fake")
        os.makedirs(self.fake_log, exist_ok=True)
        env = dict(self.env, GUARDED_FAKE_LOG=self.fake_log)
        env.pop("DISPLAY")
        p = subprocess.Popen([guardian, str(lock), str(read), saver, *args], env=env,
                             pass_fds=(read, lock), stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
        os.close(read)
        os.close(lock)
        self.programs.append(p)
        return p

    def fakes(self):
        """The stand-ins' logs: {pid: [lines]}."""
        found = {}
        for name in os.listdir(self.fake_log):
            with open(os.path.join(self.fake_log, name)) as f:
                found[int(name)] = f.read().splitlines()
        return found

    def running_fakes(self):
        return [pid for pid in self.fakes() if not wayland.gone(pid)]


def covered(s, p):
    """Waits until no output shows the desktop; the time it took."""
    began = time.monotonic()
    e2e.shows(s, p, lambda: not any(s.desktop_seen(n) for n in s.output_names()),
              "an output still shows the desktop")
    return time.monotonic() - began


def client_behind(s):
    """A client that logs its keys (weston's event demo), focused."""
    p = subprocess.Popen(["stdbuf", "-oL", "weston-eventdemo", "--log-key"],
                         env=dict(s.env, DISPLAY=""), stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL)
    s.programs.append(p)
    os.set_blocking(p.stdout.fileno(), False)
    return p


def keys_of(client):
    try:
        return client.stdout.read() or b""
    except (BlockingIOError, TypeError):
        return b""


def test_locks_every_output_and_replaces_savers(binary):
    with Sway(outputs=2) as s:
        p = s.start_guardian(binary)
        took = covered(s, p)
        print(f"     start to every output covered: {took:.3f} s")
        # Each output shows its own stand-in's colour: two distinct pictures.
        names = s.output_names()
        e2e.shows(s, p, lambda: len(s.running_fakes()) == 2, "not one drawing saver per output")
        shots = [s.output_shot(n) for n in names]
        check(all(shot and e2e.non_black(shot) > len(shot) // 3 // 2 for shot in shots),
              "an output does not show its drawing saver's frame")
        check(shots[0][:3] != shots[1][:3], "the two outputs show the same frame")
        # kill -9 of a drawing saver: another takes its place.
        victim = s.running_fakes()[0]
        os.kill(victim, signal.SIGKILL)
        e2e.shows(s, p, lambda: len(s.running_fakes()) == 2 and victim not in s.running_fakes(),
                  "the killed drawing saver was not replaced")
        check(not any(s.desktop_seen(n) for n in s.output_names()),
              "the desktop showed after a drawing saver was killed")
        # An output added while locked is covered, with a drawing saver.
        s.in_root("swaymsg", "create_output")
        e2e.shows(s, p, lambda: len(s.output_names()) == 3, "no output was added")
        covered(s, p)
        e2e.shows(s, p, lambda: len(s.running_fakes()) == 3, "the new output got no drawing saver")
        # A second locker is refused at once, with one line, showing nothing.
        second = s.start_guardian(binary, log=os.path.join(s.home, "second"))
        code = e2e.ends_within(second, e2e.within(5))
        lines = e2e.stderr_of(second).splitlines()
        check(code == EXIT_REFUSED, f"the second locker: exit code {code}{e2e.said(second)}")
        check(len(lines) == 1 and "refused" in lines[0], f"not one line: {lines!r}")
        check(e2e.alive(p), "the first guardian ended")
        # kill -9 of the guardian: the session stays locked.
        p.kill()
        p.wait()
        check(not any(s.desktop_seen(n) for n in s.output_names()),
              "the desktop showed after the guardian's kill -9")


def focused(s, client):
    """Presses a key until the client behind has one; all it has logged."""
    seen = b""

    def got_key():
        nonlocal seen
        s.key("a")
        seen += keys_of(client)
        return b"unicode: 97" in seen

    e2e.shows(s, client, got_key, "the client behind got no key")
    return seen


def test_password(binary):
    with Sway(nested=True) as s:
        client = client_behind(s)
        focused(s, client)
        # kill -9 of the guardian: the session stays locked, keys go nowhere.
        first = s.start_guardian(binary)
        covered(s, first)
        first.kill()
        first.wait()
        check(not s.desktop_seen(s.output_names()[0]),
              "the desktop showed after the guardian's kill -9")
        s.type("qq")
        # Another guardian takes the lock over.
        p = s.start_guardian(binary, log=os.path.join(s.home, "second"))
        e2e.shows(s, p, lambda: any(line.startswith("welcome") for lines in s.fakes().values()
                                    for line in lines), "the drawing saver was not welcomed")
        lead = next(iter(s.fakes()))
        # A wrong password: a verdict, no unlock.
        s.type("wrong")
        s.key("Return")
        e2e.shows(s, p, lambda: "verdict 0" in s.fakes()[lead], "no verdict on a wrong password")
        check(e2e.alive(p), "a wrong password ended the guardian")
        check(not s.desktop_seen(s.output_names()[0]), "a wrong password uncovered the desktop")
        # For a second after it no key reaches the dialog: Escape (which the
        # stand-in only logs) until one does.
        before = len(s.fakes()[lead])

        def keys_again():
            s.key("Escape")
            return any(line.startswith("key_down 65307") for line in s.fakes()[lead][before:])

        e2e.shows(s, p, keys_again, "no key reached the dialog after a wrong password")
        s.type("tulip")
        began = time.monotonic()
        s.key("Return")
        code = e2e.ends_within(p, e2e.within(5))
        print(f"     password to unlocked: {time.monotonic() - began:.3f} s")
        check(code == 0, f"the right password: exit code {code}{e2e.said(p)}")
        check(e2e.wait_until(lambda: s.desktop_seen(s.output_names()[0]), e2e.PATIENCE),
              "the desktop did not come back")
        seen = focused(s, client)
        for letter in "qwrongtulip":
            check(f"unicode: {ord(letter)},".encode() not in seen,
                  f"the client behind got {letter!r} while locked")


def test_protected_start(binary):
    with Sway(nested=True) as s:
        import wayland_test
        x = {"DISPLAY": s.display, "WAYLAND_DISPLAY": None}
        p = subprocess.Popen([binary, "/a"], env={k: v for k, v in {**s.env, **x}.items() if v},
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        s.programs.append(p)
        del wayland_test
        s.wait_for_window("Zephlume ScreenSaver", p)
        s.key("space", "Tab")
        s.type("tulip")
        s.key("Tab")
        s.type("tulip")
        s.key("Return")
        check(e2e.ends_within(p, e2e.within(5)) == 0, "\"/a\" did not end")
        wl = {k: v for k, v in s.env.items() if k != "DISPLAY"}
        began = time.monotonic()
        first = subprocess.Popen([binary, "/s"], env=wl, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE)
        s.programs.append(first)
        took = covered(s, first)
        print(f"     zephlume /s to covered: {time.monotonic() - began:.3f} s ({took:.3f} s waited)")
        # The drawing saver's picture, through the guardian.
        name = s.output_names()[0]
        e2e.shows(s, first, lambda: e2e.non_black(s.output_shot(name) or b"") > 1000,
                  "the protected saver drew nothing")
        check(not s.desktop_seen(name), "the desktop showed under the protected saver")
        second = subprocess.Popen([binary, "/s"], env=wl, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE)
        s.programs.append(second)
        code = e2e.ends_within(second, e2e.within(5))
        check(code == 0, f"a second protected start: exit code {code}{e2e.said(second)}")
        check(e2e.alive(first), f"the first protected saver ended{e2e.said(first)}")
        check(not s.desktop_seen(s.output_names()[0]), "the desktop showed")
        first.send_signal(signal.SIGTERM)
        code = e2e.ends_within(first, e2e.within(5))
        check(code == -signal.SIGTERM, f"SIGTERM: exit code {code}{e2e.said(first)}")
        check(e2e.wait_until(lambda: s.desktop_seen(s.output_names()[0]), e2e.PATIENCE),
              "SIGTERM did not unlock")


def readme_recipe():
    """The README's swayidle line, as written."""
    with open(os.path.join(TOP, "README.md")) as f:
        for line in f:
            if line.strip().startswith("swayidle "):
                return line.strip()
    check(False, "the README has no swayidle line")


def test_swayidle_recipe(binary):
    """The README's swayidle line, its times shortened: the saver comes, then
    the lock over it, with the saver still running under it."""
    with Sway(outputs=1) as s:
        recipe = readme_recipe()
        check("-w" not in recipe.split(), f"the recipe waits for the saver: {recipe}")
        line = recipe.replace("timeout 300", "timeout 1").replace("timeout 600", "timeout 4")
        tools = os.path.join(s.home, "tools")
        os.makedirs(tools)
        os.symlink(os.path.abspath(binary), os.path.join(tools, "zephlume"))
        with open(os.path.join(tools, "swaylock"), "w") as f:
            f.write(f'#!/bin/sh\nZEPHLUME_SWAY_ROOT="{ROOT}" exec "{SWAY}" --exec '
                    f'"{s.run_folder}" swaylock "$@"\n')
        os.chmod(os.path.join(tools, "swaylock"), 0o755)
        env = dict(s.env, PATH=tools + ":" + s.env["PATH"], ZEPHLUME_THREADS="1")
        env.pop("DISPLAY")
        # Its output to a file: the saver it starts keeps a pipe open.
        log = open(os.path.join(s.home, "swayidle.log"), "w")
        idle = subprocess.Popen(["sh", "-c", "exec " + line], env=env, stdout=log, stderr=log)
        log.close()
        name = s.output_names()[0]

        def saver_running():
            """The processes named zephlume (as pgrep -x sees them) on this sway."""
            found = []
            for pid in subprocess.run(["pgrep", "-x", "zephlume"],
                                      stdout=subprocess.PIPE).stdout.split():
                try:
                    with open(f"/proc/{int(pid)}/environ", "rb") as f:
                        if s.socket.encode() in f.read():
                            found.append(int(pid))
                except OSError:
                    pass
            return found

        def lock_shown():
            """swaylock's own colour (white unless told) over all of the saver."""
            shot = s.output_shot(name) or b""
            samples = range(0, len(shot) - 2, 3 * 101)
            return len(shot) > 0 and all(shot[i:i + 3] == b"\xff\xff\xff" for i in samples)

        try:
            e2e.shows(s, idle, lambda: saver_running() and not s.desktop_seen(name),
                      "the saver did not come")
            began = time.monotonic()
            e2e.shows(s, idle, lock_shown, "the lock did not come over the saver")
            print(f"     the saver to the lock: {time.monotonic() - began:.1f} s")
            check(saver_running(), "the saver did not go on under the lock")
        finally:
            idle.kill()
            idle.wait()
            for pid in saver_running():
                os.kill(pid, signal.SIGKILL)


if __name__ == "__main__":
    make_root()
    e2e.main([test_locks_every_output_and_replaces_savers, test_password, test_protected_start,
              test_swayidle_recipe],
             sys.argv[1])
