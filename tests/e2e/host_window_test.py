"""The host's conventions: --help and --version, -root, and copies drawing
into windows the host gives (xscreensaver and xsecurelock run one per
monitor; xsecurelock itself, when it is installed)."""

import os
import signal
import subprocess
import shutil
import sys
import time

import e2e
from e2e import check

SEED = "-r2"


def run_words(binary, *words):
    return subprocess.run([binary, *words], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=20, env={"PATH": "/usr/bin:/bin", "DISPLAY": ""})


def test_help_and_version(binary):
    version = run_words(binary, "--version")
    check(version.returncode == 0, f"--version: exit {version.returncode}")
    check(version.stdout == b"zephlume 1.0.2.1\n", f"--version printed {version.stdout!r}")
    for words in (["--help"], ["/s", "--help"]):
        shown = run_words(binary, *words)
        check(shown.returncode == 0, f"{words}: exit {shown.returncode}")
        text = shown.stdout.decode()
        for item in ("usage: zephlume", "-root", "--window-id", "control.ini", "F5",
                     "XSCREENSAVER_WINDOW", "ZEPHLUME_THREADS", "/run/user/UID/zephlume/",
                     "QZ=1 zephlume -root -l"):
            check(item in text, f"{words}: the usage has no {item!r}")
    threads = subprocess.run([binary, "/s"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             timeout=20, env={"PATH": "/usr/bin:/bin", "DISPLAY": "",
                                              "ZEPHLUME_THREADS": "zero"})
    check(threads.returncode == 1 and threads.stderr ==
          b'zephlume: ZEPHLUME_THREADS must be a whole number from 1 to 1024, not "zero"\n',
          f"ZEPHLUME_THREADS=zero: exit {threads.returncode}, {threads.stderr!r}")
    bad = run_words(binary, "--window-id", "nothing")
    check(bad.returncode == 2 and b"--window-id" in bad.stderr,
          f"--window-id without a number: exit {bad.returncode}, {bad.stderr!r}")


def window_of(s, title, geometry, colour):
    host = subprocess.Popen(["display", "-geometry", geometry, "-title", title,
                             f"xc:{colour}[160x120]"], env=s.env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    s.programs.append(host)
    s.wait_for_window(title)
    found = subprocess.run(["xdotool", "search", "--name", title], env=s.env,
                           stdout=subprocess.PIPE, check=True).stdout.split()
    window = int(found[0])
    geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(window)],
                              env=s.env, stdout=subprocess.PIPE, check=True).stdout.decode()
    g = dict(line.split("=") for line in geometry.split())
    return window, tuple(int(g[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))


def drawn_inside(s, box, background):
    x, y, w, h = box
    shot = s.shot()
    inside = sum(1 for yy in range(y, y + h) for xx in range(x, x + w)
                 if s.pixel(shot, xx, yy) not in ((0, 0, 0), background))
    return inside > w * h // 4


def test_two_copies_in_two_windows(binary):
    if shutil.which("display") is None:
        print("skipped test_two_copies_in_two_windows: no \"display\"")
        return
    with e2e.Screen() as s:
        gray = (127, 127, 127)
        first_window, first_box = window_of(s, "host-one", "+20+40", "gray50")
        second_window, second_box = window_of(s, "host-two", "+340+220", "gray50")
        # One as xscreensaver hands it over, one as its settings' preview does.
        first = s.start(binary, "-root", SEED, env={"XSCREENSAVER_WINDOW": hex(first_window)})
        second = s.start(binary, "--window-id", str(second_window), SEED)
        check(e2e.wait_until(lambda: drawn_inside(s, first_box, gray), 15),
              "the first copy draws nothing in its window" + e2e.said(first))
        check(e2e.wait_until(lambda: drawn_inside(s, second_box, gray), 15),
              "the second copy draws nothing in its window" + e2e.said(second))
        # Copies in the host's windows own no screen: a full-screen saver
        # still starts beside them.
        full = s.start(binary, "/s", SEED, env={"ZEPHLUME_RESOLUTION": "80x60"})
        check(e2e.ends_within(full, 2) is None,
              "a full-screen saver ended because copies ran in the host's windows")
        for p in (first, second, full):
            check(e2e.stop(p) == 0, "SIGTERM: exit code not 0")


def trace_value(path, name):
    """The value a trace file shows for `name`, or None before it does."""
    try:
        with open(path, errors="replace") as f:
            for line in f:
                if f" : {name} = " in line:
                    return line.split(" = ", 1)[1].strip()
    except FileNotFoundError:
        pass
    return None


def test_copies_started_together_draw_different_pictures(binary):
    if shutil.which("display") is None:
        print("skipped test_copies_started_together_draw_different_pictures: no \"display\"")
        return
    with e2e.Screen() as s:
        windows = [window_of(s, "host-one", "+20+40", "gray50")[0],
                   window_of(s, "host-two", "+340+220", "gray50")[0]]
        # Both copies read the calendar clock in the same second (as
        # xscreensaver's copies do, one per monitor); a start that straddles
        # a second is tried again.
        for attempt in range(5):
            traces = []
            copies = []
            began = time.time()
            for n, window in enumerate(windows):
                temp = os.path.join(s.home, f"temp-{attempt}-{n}")
                os.makedirs(temp, mode=0o700)
                traces.append(os.path.join(temp, "trace.txt"))
                copies.append(s.start(binary, "-root", "-l",
                                      env={"XSCREENSAVER_WINDOW": hex(window), "TEMP": temp}))
            seeds = []
            for p, trace in zip(copies, traces):
                e2e.shows(s, p, lambda: trace_value(trace, "rand.seed()") is not None,
                          "no trace of the first picture's seed")
                seeds.append((trace_value(trace, "app.rand.seed()"),
                              trace_value(trace, "rand.seed()")))
            same_second = int(began) == int(time.time())
            for p in copies:
                e2e.stop(p)
            if same_second:
                break
        check(same_second, "the two copies never started in the same second")
        check(seeds[0][0] != seeds[1][0], f"both copies started from the seed {seeds[0][0]}")
        check(seeds[0][1] != seeds[1][1], f"both first pictures have the seed {seeds[0][1]}")


def test_copies_with_a_seed_draw_their_own_pictures(binary):
    """-r with copies in the host's windows: each draws its own pictures, and
    the one whose window is at the screen's top left (the first monitor's)
    draws the seed's own. XSCREENSAVER_WINDOW alone starts them, as
    xsecurelock's modules are started (no argument at all)."""
    if shutil.which("display") is None:
        print("skipped test_copies_with_a_seed_draw_their_own_pictures: no \"display\"")
        return
    with e2e.Screen() as s:
        first, first_box = window_of(s, "host-one", "+0+0", "gray50")
        second, second_box = window_of(s, "host-two", "+340+220", "gray50")
        check(first_box[:2] == (0, 0), f"the first host window is at {first_box[:2]}")
        gray = (127, 127, 127)
        seeds = []
        for n, (window, box) in enumerate(((first, first_box), (second, second_box))):
            temp = os.path.join(s.home, f"temp-{n}")
            os.makedirs(temp, mode=0o700)
            trace = os.path.join(temp, "trace.txt")
            p = s.start(binary, "-l", "-r7", env={"XSCREENSAVER_WINDOW": hex(window),
                                                   "TEMP": temp})
            e2e.shows(s, p, lambda: drawn_inside(s, box, gray),
                      f"copy {n + 1} draws nothing in its window with XSCREENSAVER_WINDOW alone")
            e2e.shows(s, p, lambda: trace_value(trace, "app.rand.seed()") is not None,
                      f"copy {n + 1}: no trace of its seed")
            seeds.append(trace_value(trace, "app.rand.seed()"))
        check(seeds[0] == "7", f"the first monitor's copy started from {seeds[0]}, not 7")
        check(seeds[1] not in ("7", seeds[0]), f"the second copy started from {seeds[1]}")


def children_of(pid):
    """The processes below `pid`, by /proc."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    parents[int(entry)] = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                pass
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        kids = [c for c, parent in parents.items() if parent == p]
        found += kids
        todo += kids
    return found


def test_under_xsecurelock(binary):
    """The README's recipe: XSECURELOCK_SAVER names the saver, xsecurelock runs
    it in its window on every monitor and ends it with SIGTERM at unlock."""
    locker_program = shutil.which("xsecurelock")
    if locker_program is None:
        print("skipped test_under_xsecurelock: no xsecurelock")
        return
    with e2e.Screen() as s:
        s.write_profile("[Screen Saver.Zephlume]\ntrace=yes\n")
        # Its stderr into a file: the helpers it leaves behind when it is
        # killed would hold a pipe open.
        log_path = os.path.join(s.home, "xsecurelock.log")
        env = dict(s.env, XSECURELOCK_SAVER=os.path.abspath(binary))
        with open(log_path, "wb") as log:
            locker = subprocess.Popen([locker_program], env=env, stdout=log, stderr=log)
        try:
            under_xsecurelock(s, locker, binary)
        except e2e.Failure as e:
            with open(log_path, errors="replace") as f:
                said = f.read().strip()[-600:]
            raise e2e.Failure(f"{e} [xsecurelock said: {said or 'nothing'}]") from None
        finally:
            left = [locker.pid] + children_of(locker.pid) if locker.poll() is None else []
            for p in left:
                try:
                    os.kill(p, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            locker.wait()


def under_xsecurelock(s, locker, binary):
    # The saver, not the options dialog: something is drawn, and the trace
    # the settings ask for shows a picture's seed.
    e2e.shows(s, locker, lambda: e2e.non_black(s.shot()) > 1000, "nothing under xsecurelock")
    trace = os.path.join(s.env["TEMP"], "trace.txt")
    e2e.shows(s, locker, lambda: trace_value(trace, "rand.seed()") is not None,
              "no saver's trace under xsecurelock")
    savers = [p for p in children_of(locker.pid)
              if os.path.realpath(f"/proc/{p}/exe") == os.path.realpath(binary)]
    check(len(savers) == 1, f"{len(savers)} savers run under xsecurelock on one monitor")
    locker.send_signal(signal.SIGTERM)
    check(e2e.ends_within(locker, 10) is not None, "xsecurelock did not end on SIGTERM")
    check(e2e.wait_until(lambda: not os.path.exists(f"/proc/{savers[0]}"), 10),
          "the saver outlived xsecurelock")


def test_root_window(binary):
    with e2e.Screen() as s:
        p = s.start(binary, "-root", SEED)
        check(e2e.wait_until(lambda: e2e.non_black(s.shot()) > s.width * s.height // 4, 15),
              "-root drew nothing on the root window" + e2e.said(p))
        # The root window is not the saver's own: keys are not its business.
        s.key("a")
        check(e2e.alive(p), "a key ended the saver on the root window")
        check(e2e.stop(p) == 0, "SIGTERM: exit code not 0")


def test_a_missing_window_is_said_in_one_line(binary):
    with e2e.Screen() as s:
        for args, env in ((["--window-id", "0x123456"], {}),
                          (["/s"], {"XSCREENSAVER_WINDOW": "0x123456"})):
            p = s.start(binary, *args, env=env)
            code = e2e.ends_within(p, 10)
            said = p.stderr.read().decode(errors="replace")
            check(code == 1, f"{args} {env}: exit {code}, {said!r}")
            check(said == "zephlume: there is no window 0x123456 to draw into\n",
                  f"{args} {env}: said {said!r}")


if __name__ == "__main__":
    e2e.main([test_help_and_version, test_two_copies_in_two_windows,
              test_copies_started_together_draw_different_pictures,
              test_copies_with_a_seed_draw_their_own_pictures, test_under_xsecurelock,
              test_root_window,
              test_a_missing_window_is_said_in_one_line],
             sys.argv[1])
