"""The saver full screen on a real X server: the picture, colour cycling,
key commands, ending by key and by SIGTERM, and one saver at a time."""

import os
import signal
import sys
import time

import e2e
from e2e import check

# A seed whose first picture is done at once.
SEED = "-r2"
# This seed's first picture takes several seconds to draw at full size on
# one thread (about 7 s of computing at 640 x 480), longer under load.
SLOW_SEED = "-r5"
# Drawing on one thread: the tests that act while a picture is still being
# drawn need it to take its seconds (more threads finish it sooner).
ONE_THREAD = {"ZEPHLUME_THREADS": "1"}
# A smaller emulated screen, scaled up (x2 on the 640 x 480 server).
SMALL = {"ZEPHLUME_RESOLUTION": "320x240"}
# A tiny one: its pictures are done at once.
TINY = {"ZEPHLUME_RESOLUTION": "80x60"}


def recoloured(before, after):
    """How many pixels that showed a colour in `before` show another in `after`."""
    count = 0
    for i in range(0, len(before), 3):
        old = before[i:i + 3]
        if old != b"\0\0\0" and after[i:i + 3] != old:
            count += 1
    return count


def colour_pairs(a, b):
    """The distinct (colour in a, colour in b) pairs over all pixels."""
    return len({(a[i:i + 3], b[i:i + 3]) for i in range(0, len(a), 3)})


def test_picture_and_cycling(binary):
    with e2e.Screen() as s:
        # A picture that takes seconds to draw, so that the keys below land
        # while it is drawn, not during its hold.
        p = s.start(binary, "/s", SLOW_SEED, env=ONE_THREAD)
        e2e.shows(s, p, lambda: e2e.non_black(s.shot()) > 0, "nothing drawn on the screen",
                  step=0.05)
        # Cycling as fast as it goes while the picture is drawn: "+" ten
        # times halves any period down to 0 (a still picture starts at 400).
        s.key(*["plus"] * 10)
        # Once the picture is complete it is held, its colours cycling: two
        # looks differ, yet every pixel keeps its hardware slot, so the pixels
        # fall into at most 256 classes of (colour before, colour after).
        looks = [s.shot()]

        def cycles_in_place():
            looks.append(s.shot())
            first, second = looks[-2:]
            return (e2e.differing(first, second) > s.width * s.height // 4 and
                    colour_pairs(first, second) <= 256)

        e2e.shows(s, p, cycles_in_place, "the finished picture's colours did not cycle in place")
        cycling = looks[-1]
        check(e2e.non_black(cycling) > s.width * s.height // 4, "no fractal on the screen")
        check(e2e.alive(p), "a command key ended the saver")
        check(e2e.stop(p) == 0, "SIGTERM: exit code not 0")


def test_other_displays_and_scaling(binary):
    # (environment, the emulated screen's place on the 640 x 480 server)
    cases = [
        ({"ZEPHLUME_DISPLAY": "truecolour", **SMALL}, (0, 0, 640, 480)),
        ({"ZEPHLUME_DISPLAY": "vga16", **SMALL}, (0, 0, 640, 480)),
        # x2 and centred, black around it
        ({"ZEPHLUME_RESOLUTION": "300x200"}, (20, 40, 600, 400)),
    ]
    for env, (x, y, w, h) in cases:
        with e2e.Screen() as s:
            p = s.start(binary, "/s", SEED, env=env)
            e2e.shows(s, p, lambda: e2e.non_black(s.shot()) > w * h // 4,
                      f"{env}: no fractal on the screen")
            shot = s.shot()
            border = [(xx, yy) for xx in (x - 1, x + w) for yy in (y, y + h - 1)
                      if 0 <= xx < s.width] + [(x, y - 1), (x, y + h)]
            border = [(xx, yy) for xx, yy in border if 0 <= yy < s.height]
            check(all(s.pixel(shot, xx, yy) == (0, 0, 0) for xx, yy in border),
                  f"{env}: the screen is not where it belongs")
            check(e2e.stop(p) == 0, f"{env}: SIGTERM: exit code not 0")


def test_new_picture_and_ending_key(binary):
    with e2e.Screen() as s:
        p = s.start(binary, "/s", SLOW_SEED, env=ONE_THREAD)
        e2e.shows(s, p, lambda: e2e.non_black(s.shot()) > 0, "no fractal on the screen")
        s.key("n")  # no cycling, in this picture and the next
        # Once the key is taken the colours stand still.
        looks = [s.shot()]

        def still():
            time.sleep(0.3)
            looks.append(s.shot())
            return recoloured(looks[-2], looks[-1]) == 0

        e2e.shows(s, p, still, "\"n\" did not stop the colours")
        time.sleep(0.5)
        later = s.shot()
        check(recoloured(looks[-1], later) == 0, "a still picture changed colour")
        s.key("f")
        # A new picture: a new palette recolours what the old one drew.
        e2e.shows(s, p, lambda: recoloured(later, s.shot()) > 0, "\"f\" gave no new picture")
        s.key("D")  # a beep (silent here: no sound card) and the trace kept
        time.sleep(0.3)
        check(e2e.alive(p), "\"D\" ended the saver")
        s.key("a")
        code = e2e.ends_within(p, e2e.within(1.0))
        check(code is not None, "\"a\" did not end the saver within one second")
        check(code == 0, f"\"a\": exit code {code}")


def test_one_saver_at_a_time(binary):
    with e2e.Screen() as s:
        first = s.start(binary, "/s", SEED, env=TINY)
        e2e.shows(s, first, lambda: e2e.non_black(s.shot()) > 0, "the first saver shows nothing")
        second = s.start(binary, "/s", SEED, env=TINY)
        code = e2e.ends_within(second, e2e.within(3))
        check(code == 0, f"a second saver did not end at once (exit {code})")
        check(e2e.alive(first), "the second saver ended the first")
        check(e2e.stop(first) == 0, "SIGTERM: exit code not 0")


def test_signals(binary):
    with e2e.Screen() as s:
        trace = os.path.join(s.env["TEMP"], "trace.txt")
        p = s.start(binary, "/s", "-l", SLOW_SEED, env=ONE_THREAD)
        e2e.shows(s, p, lambda: os.path.exists(trace), "\"-l\" wrote no trace file")
        # Paused and resumed, as the desktop's saver daemons do.
        p.send_signal(signal.SIGSTOP)
        time.sleep(0.5)
        p.send_signal(signal.SIGCONT)
        time.sleep(0.5)
        drawn = e2e.non_black(s.shot())
        e2e.shows(s, p, lambda: e2e.non_black(s.shot()) > drawn,
                  "the saver stopped drawing after SIGSTOP and SIGCONT")
        # SIGTERM is a normal end: the trace file goes as it does then.
        check(e2e.stop(p) == 0, "SIGTERM: exit code not 0")
        check(not os.path.exists(trace), "SIGTERM left the trace file behind")


def test_inside_xscreensaver_window(binary):
    with e2e.Screen() as s:
        host = s.host_window()
        if host is None:
            print("skipped test_inside_xscreensaver_window: no \"display\"")
            return
        window, (x, y, w, h) = host
        p = s.start(binary, "/s", SEED, env={"XSCREENSAVER_WINDOW": hex(window)})
        e2e.shows(s, p, lambda: s.drawn_inside(x, y, w, h),
                  "no fractal inside xscreensaver's window")
        outside = s.shot()
        check(s.pixel(outside, 5, 5) == (0, 0, 0) and s.pixel(outside, s.width - 5, s.height - 5)
              == (0, 0, 0), "the saver drew outside the window it was given")
        # Input is xscreensaver's business there.
        s.key("a")
        time.sleep(0.5)
        check(e2e.alive(p), "a key ended the saver in xscreensaver's window")
        check(e2e.stop(p) == 0, "SIGTERM: exit code not 0")


if __name__ == "__main__":
    e2e.main([test_picture_and_cycling, test_other_displays_and_scaling,
              test_new_picture_and_ending_key, test_one_saver_at_a_time,
              test_signals, test_inside_xscreensaver_window], sys.argv[1])
