"""The mouse and the running saver: small moves never end it, a jump does;
with "ignore mouse" on, neither clicks nor jumps do, a key still does."""

import os
import sys
import time

import e2e
from e2e import check

SEED = "-r2"


def start_saver(s, binary):
    s.move(100, 100)
    p = s.start(binary, "/s", SEED)
    e2e.shows(s, p, lambda: e2e.non_black(s.shot()) > 0, "no fractal on the screen")
    return p


def test_moves_and_jump(binary):
    with e2e.Screen() as s:
        p = start_saver(s, binary)
        # A slow drift: 10 pixels at a time, each move seen on its own.
        for _ in range(8):
            s.xdotool("mousemove_relative", "--", "10", "0")
            time.sleep(0.4)
        s.xdotool("mousemove_relative", "--", "0", "-10")
        time.sleep(0.5)
        check(e2e.alive(p), "moves of 10 pixels ended the saver")
        s.xdotool("mousemove_relative", "--", "25", "0")
        code = e2e.ends_within(p, e2e.within(2))
        check(code is not None, "a jump of 25 pixels did not end the saver")
        check(code == 0, f"exit code {code} after the jump")


def test_no_move_keeps_the_first_picture_held(binary):
    # At start the pointer's place is taken as known, and the window system
    # reports a "move" to that same place when the window appears: no move.
    with e2e.Screen() as s:
        trace = os.path.join(s.env["TEMP"], "trace.txt")
        s.move(123, 77)
        p = s.start(binary, "/s", "-l", "-d", "-r7", env={"ZEPHLUME_RESOLUTION": "64x48"})

        def pictures():
            try:
                with open(trace, errors="replace") as f:
                    return f.read().count("saver2 line 47 : rand.seed()")
            except FileNotFoundError:
                return 0

        e2e.shows(s, p, lambda: pictures() >= 1 and e2e.non_black(s.shot()) > 0,
                  "the first picture did not start")
        # A 64 x 48 picture is done at once; its hold lasts a minute, and a
        # move that cut it would start picture 2 at once.
        deadline = time.monotonic() + e2e.within(3)
        while time.monotonic() < deadline:
            check(e2e.alive(p), "the saver ended" + e2e.said(p))
            check(pictures() == 1, "the first picture's hold was cut without input")
            time.sleep(0.1)
        check(e2e.stop(p) == 0, "SIGTERM: the saver did not end by the signal")


def test_ignore_mouse(binary):
    with e2e.Screen() as s:
        s.write_profile("[Screen Saver.Zephlume]\nignore mouse=yes\n")
        p = start_saver(s, binary)
        s.xdotool("click", "1")
        s.xdotool("mousemove_relative", "--", "200", "150")
        s.xdotool("click", "3")
        time.sleep(1.0)
        check(e2e.alive(p), "with \"ignore mouse\" the mouse ended the saver")
        s.key("space")
        code = e2e.ends_within(p, e2e.within(2))
        check(code == 0, f"a key did not end the saver (exit {code})")


if __name__ == "__main__":
    e2e.main([test_moves_and_jump, test_no_move_keeps_the_first_picture_held, test_ignore_mouse],
             sys.argv[1])
