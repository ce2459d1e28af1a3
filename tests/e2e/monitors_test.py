"""The unprotected saver on a screen of several monitors, whatever SDL
counts as displays: a picture of its own on each Xinerama head (Xephyr,
whose heads RandR does not list) and on each monitor `xrandr --setmonitor`
makes of one output (Xorg's dummy driver, one SDL display), the screen
owner on the first and one follower on each other; what no monitor shows
stays black; a jump of the mouse on any monitor ends them all. A protected
saver that holds the screen itself (no guardian beside it) draws on one
monitor and keeps the others black."""

import os
import shutil
import subprocess
import sys

import e2e
import guard_test
import wayland
from e2e import check

SEED = "-r2"
HEAD = (320, 240)
DESKTOP = (255, 0, 255)  # the root's colour where the test sets one


def drawn_share(s, shot, rect, but=((0, 0, 0), DESKTOP)):
    """The share of the pixels of `rect` (x, y, w, h) that show neither
    black nor the desktop, every other pixel of every other row."""
    x, y, w, h = rect
    seen = [s.pixel(shot, xx, yy) not in but
            for yy in range(y, y + h, 2) for xx in range(x, x + w, 2)]
    return sum(seen) / len(seen)


def start_on(s, binary, monitors, pointer):
    """Starts the saver with the pointer at `pointer` and waits until every
    one of `monitors` shows a picture: the saver and the last screenshot."""
    s.move(*pointer)
    p = s.start(binary, "/s", SEED)
    shot = [b""]

    def all_drawn():
        shot[0] = s.shot()
        return all(drawn_share(s, shot[0], m) > 0.25 for m in monitors)
    e2e.shows(s, p, all_drawn, "not every monitor shows a picture")
    return p, shot[0]


def pointer(s):
    text = subprocess.run(["xdotool", "getmouselocation", "--shell"], env=s.env,
                          stdout=subprocess.PIPE, check=True).stdout.decode()
    g = dict(line.split("=") for line in text.split())
    return int(g["X"]), int(g["Y"])


def ends_by_a_jump(s, p, monitor):
    """A jump of the pointer inside `monitor` ends the saver and every follower."""
    followers = wayland.children_of(p)
    x, y, w, h = monitor
    px, py = pointer(s)
    target = (x + w // 4, y + h // 2)
    if abs(target[0] - px) + abs(target[1] - py) < 50:
        target = (x + 3 * w // 4, y + h // 2)
    s.move(*target)
    code = e2e.ends_within(p, e2e.within(2))
    check(code == 0, f"a jump on monitor {monitor} did not end the saver (exit {code}){e2e.said(p)}")
    check(wayland.wait_gone(followers, e2e.within(1)), "a follower stayed after the saver's end")


def test_a_picture_on_each_xinerama_head(binary):
    with e2e.Screen(server=e2e.XEPHYR, heads=[HEAD, HEAD]) as s:
        heads = [(0, 0, *HEAD), (HEAD[0], 0, *HEAD)]
        # The pointer on the second head: a jump there is the follower's.
        p, shot = start_on(s, binary, heads, (HEAD[0] + 100, 100))
        followers = wayland.children_of(p)
        check(len(followers) == 1, f"not one follower for the second head: {followers}")
        windows = sorted(s.geometry(w) for w in search_saver_windows(s))
        check(windows == heads, f"the savers' windows are {windows}, not the heads {heads}")
        ends_by_a_jump(s, p, heads[1])


def test_monitors_made_by_setmonitor_and_the_gap_between(binary):
    # One output of 640 x 240 (one SDL display), made two monitors with a
    # gap of 40 pixels between them that no monitor shows.
    with e2e.Screen(server=e2e.XORG, heads=[(640, 240)]) as s:
        s.xrandr("--setmonitor", "left", "300/80x240/60+0+0", "DUMMY0")
        s.xrandr("--setmonitor", "right", "300/80x240/60+340+0", "none")
        monitors = [(0, 0, 300, 240), (340, 0, 300, 240)]
        check(e2e.wait_until(lambda: sorted(s.monitors()) == monitors, 10, 0.05),
              f"the server lists {s.monitors()}")
        # Something that is not black behind the gap: the root's colour.
        subprocess.run(["xsetroot", "-solid", "#ff00ff"], env=s.env, check=True)
        check(e2e.wait_until(lambda: drawn_share(s, s.shot(), (0, 0, 640, 240), ((0, 0, 0),)) == 1, 10),
              "the root did not turn magenta")
        p, shot = start_on(s, binary, monitors, (500, 100))
        check(len(wayland.children_of(p)) == 1, "not one follower for the second monitor")
        gap = (300, 0, 40, 240)
        shot = s.shot()
        check(drawn_share(s, shot, gap, ((0, 0, 0),)) == 0,
              "the gap between the monitors is not black")
        ends_by_a_jump(s, p, monitors[1])


def test_a_saver_on_its_own_keeps_the_other_monitors_black(binary):
    with e2e.Screen(server=e2e.XEPHYR, heads=[HEAD, HEAD]) as s:
        guard_test.set_password(s, binary)
        subprocess.run(["xsetroot", "-solid", "#ff00ff"], env=s.env, check=True)
        # The program alone, without the guardian beside it.
        alone = os.path.join(s.home, "alone")
        os.makedirs(alone)
        shutil.copy(binary, alone)
        p = s.start(os.path.join(alone, os.path.basename(binary)), "/s", SEED)
        heads = [(0, 0, *HEAD), (HEAD[0], 0, *HEAD)]

        def one_drawn_one_black():
            shot = s.shot()
            shares = [drawn_share(s, shot, h, ((0, 0, 0),)) for h in heads]
            return sorted(shares)[0] == 0 and sorted(shares)[1] > 0.25
        e2e.shows(s, p, one_drawn_one_black, "not one monitor drawn and the other black")
        check(not wayland.children_of(p), "a saver on its own started followers")
        guard_test.end_with_password(s, p)


def search_saver_windows(s):
    r = subprocess.run(
        ["xdotool", "search", "--onlyvisible", "--name", "^Zephlume ScreenSaver$"], env=s.env,
        stdout=subprocess.PIPE)
    return [int(w) for w in r.stdout.split()]


if __name__ == "__main__":
    e2e.main([test_a_picture_on_each_xinerama_head,
              test_monitors_made_by_setmonitor_and_the_gap_between,
              test_a_saver_on_its_own_keeps_the_other_monitors_black], sys.argv[1])
