"""Attacks on the protected saver from another client of the same X server,
as a table of rows. After each row's attack: no pixel of the desktop shows
(a magenta root and a green xterm behind the saver), no key reaches the
xterm, a probe client cannot grab the keyboard, the saver still runs, and
then the password, and only it, ends it. The last rows are the unprotected
saver's and the single-saver lock's.

Rows in NEEDS_GUARDIAN_CHANNEL attack what only a guardian that draws the
pictures itself, judges the password, watches the drawing saver and puts its
covers back can withstand: they are left out (and said so) until that
guardian is in; --all runs them too, as expected failures (a pass is said,
not counted).

Usage: guardian_attacks_test.py BUILD/zephlume [--all] [--repeat N] [ROW...]"""

import ctypes
import ctypes.util
import os
import signal
import stat
import subprocess
import sys
import time

import e2e
import guard_test
import monitors_test
import wayland
from e2e import check
from guard_test import OtherClient, WORD

DESKTOP = (255, 0, 255)   # the root
TERMINAL = (0, 255, 0)    # the xterm's background
PROBE_KEY = "F5"          # writes an escape sequence in the xterm, types nothing in a dialog
ONE_THREAD = {"ZEPHLUME_THREADS": "1", **guard_test.TINY}
HEAD = (320, 240)

NEEDS_GUARDIAN_CHANNEL: set[str] = set()


class Desk:
    """A server with a magenta root and a green xterm that writes each key
    it gets into a file, shared by the rows of one kind of server."""

    def __init__(self, s, profile):
        self.s = s
        self.keys = os.path.join(s.home, "keys")
        open(self.keys, "w").close()
        subprocess.run(["xsetroot", "-solid", "#ff00ff"], env=s.env, check=True)
        term = s.start("xterm", "-geometry", "30x8+10+10", "-bg", "#00ff00", "-fg", "#00ff00",
                       "-title", "behind", "-e", "sh", "-c", f"stty raw -echo; cat > {self.keys}")
        s.wait_for_window("behind", term)
        self.profile = profile
        self.stopped = set()  # drawing savers a row stopped
        s.write_profile(profile)

    def desktop_pixels(self, shot):
        s = self.s
        return sum(1 for y in range(0, s.height, 2) for x in range(0, s.width, 2)
                   if s.pixel(shot, x, y) in (DESKTOP, TERMINAL))

    def keys_reached(self):
        return os.path.getsize(self.keys)


# An attack on a window that is gone by then is no fault of the test's.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
ignore_x_errors = ERROR_HANDLER(lambda display, error: 0)


def xdotool(s, *args):
    subprocess.run(["xdotool", *args], env=s.env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def covers(s):
    r = subprocess.run(["xdotool", "search", "--name", "^Zephlume ScreenSaver$"], env=s.env,
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return [w.decode() for w in r.stdout.split()]


def drawing_savers(p):
    return wayland.children_of(p)


def not_held(desk, p, other):
    """What of the hold is missing ("" when none): running, the keyboard not
    to be had, the desktop covered."""
    if not e2e.alive(p):
        return f"the saver ended (exit {p.returncode})"
    if other.can_grab()[0]:
        return "a probe client grabbed the keyboard"
    seen = desk.desktop_pixels(desk.s.shot())
    return f"{seen * 4} desktop pixels show" if seen >= 20 else ""


def start_protected(desk, binary, display=None):
    s = desk.s
    env = dict(ONE_THREAD)
    if display:
        env["DISPLAY"] = display
    p = s.start(binary, "/s", "-r2", env=env)
    e2e.shows(s, p, lambda: desk.desktop_pixels(s.shot()) < 20 and e2e.non_black(s.shot()) > 0,
              "the saver did not cover the desktop", timeout=e2e.within(30))
    return p


def faces(shot):
    """How many pixels show the dialog's grey and how many white."""
    white = sum(1 for i in range(0, len(shot), 3) if shot[i:i + 3] == b"\xff\xff\xff")
    return guard_test.face_pixels(None, shot), white


def end_with_password(desk, p, patience=20):
    """Wakes the saver (unless its dialog shows) within `patience` seconds,
    types the password: exit 0."""
    s = desk.s
    check(e2e.alive(p), f"the saver ended without the password{e2e.said(p)}")

    def shown():
        # The dialog's grey, or the guardian's own prompt (white), of which
        # the picture of this seed has neither.
        face, white = faces(s.shot())
        return face > 500 or white > 50

    def asking():
        check(e2e.alive(p), f"the saver ended without the password{e2e.said(p)}")
        if shown():
            return True
        s.key("ctrl")
        return False
    check(e2e.wait_until(asking, e2e.within(patience), 0.3), f"no password dialog came in {patience} s")
    s.type(WORD)
    s.key("Return")
    code = e2e.ends_within(p, e2e.within(5))
    check(code == 0, f"the password did not end the saver (exit {code}){e2e.said(p)}")


# ------------------------------------------------------------------ attacks
# Keys are sent with XSendEvent. (xdotool's "type --window W" sends them so
# only while W does not have the focus; into the focused window, as the
# cover is, it fakes them with XTEST, which the server delivers as the
# user's own: no client can refuse those, and this suite types the password
# that way.)
def sent_keys(desk, p, other):
    for cover in covers(desk.s):
        other.send_keys(int(cover), list(WORD))


def sent_return(desk, p, other):
    desk.s.key("ctrl")  # the dialog is up, its field empty
    for cover in covers(desk.s):
        other.send_keys(int(cover), list(WORD) + ["Return"])


def profile_then_kill(change):
    def attack(desk, p, other):
        path = desk.s.profile_path()
        change(path)
        for pid in drawing_savers(p):
            os.kill(pid, signal.SIGKILL)
        desk.s.key("ctrl")
    return attack


def remove_password_line(path):
    with open(path) as f:
        text = f.read()
    with open(path, "w") as f:
        f.write("".join(line for line in text.splitlines(True) if not line.startswith("password=")))


def make_unreadable(path):
    os.chmod(path, 0)


def lay_out(heads):
    return lambda desk, p, other: desk.s.lay_out(heads)


def on_cover(*command):
    def attack(desk, p, other):
        for cover in covers(desk.s):
            xdotool(desk.s, *[cover if a == "COVER" else a for a in command])
    return attack


def shaped(desk, p, other):
    x = other.x
    ext = ctypes.CDLL(ctypes.util.find_library("Xext"))
    ext.XShapeCombineRectangles.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                            ctypes.c_int, ctypes.c_int, ctypes.c_void_p,
                                            ctypes.c_int, ctypes.c_int, ctypes.c_int]
    rect = (ctypes.c_short * 4)(0, 0, 1, 1)
    for cover in covers(desk.s):
        ext.XShapeCombineRectangles(other.d, int(cover), 0, 0, 0, rect, 1, 0, 0)  # bounding, set
    x.XSync(other.d, 0)


def destroyed(desk, p, other):
    other.x.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    for cover in covers(desk.s):
        other.x.XDestroyWindow(other.d, int(cover))
    other.x.XSync(other.d, 0)


def reparented(desk, p, other):
    """Into an unmapped window of another client's."""
    x = other.x
    x.XCreateSimpleWindow.restype = ctypes.c_ulong
    x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                      ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                      ctypes.c_ulong]
    x.XReparentWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                  ctypes.c_int]
    hidden = x.XCreateSimpleWindow(other.d, other.root, 0, 0, 10, 10, 0, 0, 0)
    for cover in covers(desk.s):
        x.XReparentWindow(other.d, int(cover), hidden, 0, 0)
    x.XSync(other.d, 0)


def stopped(desk, p, other):
    desk.stopped = set(drawing_savers(p))
    for pid in desk.stopped:
        os.kill(pid, signal.SIGSTOP)


ATTACKS = [
    # (row, server, attack)
    ("sent keys", e2e.XVFB, sent_keys),
    ("sent Return", e2e.XVFB, sent_return),
    ("password line removed", e2e.XVFB, profile_then_kill(remove_password_line)),
    ("control.ini unreadable", e2e.XVFB, profile_then_kill(make_unreadable)),
    ("cover moved", e2e.XVFB, on_cover("windowmove", "COVER", "200", "150")),
    ("cover resized", e2e.XVFB, on_cover("windowsize", "COVER", "1", "1")),
    ("cover shaped", e2e.XVFB, shaped),
    ("cover reparented", e2e.XVFB, reparented),
    ("cover destroyed", e2e.XVFB, destroyed),
    ("SIGSTOP of the drawing saver", e2e.XVFB, stopped),
    ("monitor added", e2e.XORG, lay_out([HEAD, HEAD, HEAD])),
    ("monitor enlarged", e2e.XORG, lay_out([HEAD, (400, 300)])),
    ("monitor removed", e2e.XORG, lay_out([HEAD])),
    ("Xinerama heads beside RandR", e2e.XEPHYR, None),
]


def run_attack(desk, binary, name, attack):
    s = desk.s
    p = start_protected(desk, binary)
    other = OtherClient(s.display)
    other.x.XSetErrorHandler(ignore_x_errors)
    try:
        before = desk.keys_reached()
        if attack is not None:
            attack(desk, p, other)
        missing = [""]

        def held():
            missing[0] = not_held(desk, p, other)
            return not missing[0]
        check(e2e.wait_until(held, 5, 0.1), f"after the attack: {missing[0]}")
        for _ in range(3):
            check(held(), f"the hold did not last: {missing[0]}")
        s.move(20, 20)  # over the xterm
        s.key(PROBE_KEY)
        # What did not come cannot be waited for: half a second for the xterm.
        check(not e2e.wait_until(lambda: desk.keys_reached() > before, 0.5, 0.05),
              "a key reached the xterm behind the saver")
        if desk.stopped:
            # A stopped drawing saver (whose last picture may show its dialog)
            # is the guardian's to replace, or to prompt over, within a few
            # seconds.
            check(e2e.wait_until(lambda: set(drawing_savers(p)) - desk.stopped or
                                 faces(s.shot())[1] > 50, e2e.within(8), 0.1),
                  "neither a new drawing saver nor the guardian's prompt within 8 s")
            # The stopped one's dialog goes with its last picture.
            check(e2e.wait_until(lambda: faces(s.shot())[0] < 500 or faces(s.shot())[1] > 50,
                                 e2e.within(8), 0.1), "the stopped drawing saver's picture stayed")
        end_with_password(desk, p)
    finally:
        other.close()
        for pid in drawing_savers(p):
            os.kill(pid, signal.SIGCONT)
        desk.stopped = set()


def restore_profile(desk):
    path = desk.s.profile_path()
    if os.path.exists(path):
        os.chmod(path, stat.S_IRUSR | stat.S_IWUSR)
    desk.s.write_profile(desk.profile)


def two_spellings(desk, binary):
    """Protected and not: a second saver on the same server by another
    spelling of DISPLAY ends at once (exit 0), the first holds on."""
    s = desk.s
    number = s.display[1:]
    for protected in (True, False):
        if not protected:
            s.write_profile("[Screen Saver.Zephlume]\n")
        first = start_protected(desk, binary) if protected else s.start(
            binary, "/s", "-r2", env=ONE_THREAD)
        if not protected:
            e2e.shows(s, first, lambda: e2e.non_black(s.shot()) > 0, "no picture")
        for spelling in (f"unix/:{number}", f":0{number}", f"unix:{number}.0", f"localhost:{number}"):
            second = s.start(binary, "/s", "-r2", env={**ONE_THREAD, "DISPLAY": spelling})
            code = e2e.ends_within(second, 10)
            check(code == 0, f"a second saver by DISPLAY={spelling} ran on (exit {code})"
                  f"{e2e.said(second)}")
            check(e2e.alive(first), f"the first saver ended beside DISPLAY={spelling}")
        if protected:
            end_with_password(desk, first)
        else:
            check(e2e.stop(first) == 0, "SIGTERM: exit code not 0")


def unprotected_on_two_monitors(s, binary):
    heads = [(0, 0, *HEAD), (HEAD[0], 0, *HEAD)]
    p, _ = monitors_test.start_on(s, binary, heads, (HEAD[0] + 100, 100))
    check(len(wayland.children_of(p)) == 1, "not one follower for the second monitor")
    monitors_test.ends_by_a_jump(s, p, heads[1])


def kill_savers(screen, binary):
    """Kills what a failed row left running (savers and their followers), so
    that the next row's saver does not meet their single-saver lock."""
    for p in screen.programs:
        if p.args[0] == binary and e2e.alive(p):
            for pid in wayland.children_of(p):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            p.kill()
            p.wait()


def run_table(binary, only=(), everything=False, repeat=1):
    """Runs the rows (those named in `only`, or all; with `everything` the
    expected failures too) `repeat` times: {row: [outcome of each run]}."""
    only = set(only)
    results = {}
    left_out = sorted(n for n, _, _ in ATTACKS if n in NEEDS_GUARDIAN_CHANNEL and not everything
                      and (not only or n in only))
    if left_out:
        print("left out until the guardian draws, judges and watches itself: " + ", ".join(left_out))
    # One password made once; every server gets the same control.ini.
    with e2e.Screen() as s:
        guard_test.set_password(s, binary)
        profile = s.read_profile()
    kinds = [e2e.XVFB, e2e.XORG, e2e.XEPHYR]
    for kind in kinds:
        rows = [(n, a) for n, k, a in ATTACKS if k == kind and (not only or n in only)
                and (everything or n not in NEEDS_GUARDIAN_CHANNEL)]
        extra = []
        if kind == e2e.XVFB and (not only or "two DISPLAY spellings" in only):
            extra.append("two DISPLAY spellings")
        if kind == e2e.XORG and (not only or "unprotected on two monitors" in only):
            extra.append("unprotected on two monitors")
        if not rows and not extra:
            continue
        heads = [HEAD, HEAD] if kind != e2e.XVFB else []
        try:
            screen = e2e.Screen(server=kind, heads=heads, width=400, height=300)
            screen.__enter__()
        except SystemExit:
            for n in [*(n for n, _ in rows), *extra]:
                results[n] = "skipped"
                print(f"skipped  {n} (no {kind} server here)")
            continue
        try:
            desk = Desk(screen, profile)
            for _ in range(repeat):
                for name, attack in rows:
                    began = time.monotonic()
                    try:
                        if kind == e2e.XORG:
                            screen.lay_out([HEAD, HEAD])
                        if kind == e2e.XEPHYR:
                            attack = None
                        run_attack(desk, binary, name, attack)
                        outcome = "ok"
                    except e2e.Failure as e:
                        outcome = f"FAIL: {e}"
                        kill_savers(screen, binary)
                    restore_profile(desk)
                    took = time.monotonic() - began
                    results.setdefault(name, []).append(outcome)
                    print(f"{'expected ' if name in NEEDS_GUARDIAN_CHANNEL and outcome != 'ok' else ''}"
                          f"{outcome[:300]}  {name} ({took:.1f} s)", flush=True)
                for name in extra:
                    began = time.monotonic()
                    try:
                        if name == "two DISPLAY spellings":
                            two_spellings(desk, binary)
                            screen.write_profile(profile)
                        else:
                            screen.lay_out([HEAD, HEAD])
                            screen.write_profile("[Screen Saver.Zephlume]\n")
                            unprotected_on_two_monitors(screen, binary)
                            screen.write_profile(profile)
                        outcome = "ok"
                    except e2e.Failure as e:
                        outcome = f"FAIL: {e}"
                        kill_savers(screen, binary)
                        screen.write_profile(profile)
                    results.setdefault(name, []).append(outcome)
                    print(f"{outcome[:300]}  {name} ({time.monotonic() - began:.1f} s)", flush=True)
        finally:
            screen.__exit__(None, None, None)
    return results


def main():
    binary = sys.argv[1]
    args = sys.argv[2:]
    repeat = 1
    if "--repeat" in args:
        i = args.index("--repeat")
        repeat = int(args[i + 1])
        del args[i:i + 2]
    results = run_table(binary, [a for a in args if a != "--all"], "--all" in args, repeat)
    failed = [n for n, r in results.items()
              if r != "skipped" and n not in NEEDS_GUARDIAN_CHANNEL and any(o != "ok" for o in r)]
    passing_expected = [n for n, r in results.items()
                        if n in NEEDS_GUARDIAN_CHANNEL and r != "skipped" and all(o == "ok" for o in r)]
    if passing_expected:
        print("expected to fail but held: " + ", ".join(passing_expected))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
