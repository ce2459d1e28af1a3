"""Configuration mode: "zephlume" alone shows the options dialog in a window
of its own; the keyboard ticks a box and Save writes it, Cancel writes
nothing; the program ends with the dialog."""

import os
import signal
import sys

import e2e
from e2e import check


def options_dialog(s, binary, *args):
    p = s.start(binary, *args)
    s.wait_for_window("Zephlume ScreenSaver", p)
    return p


def test_save_by_keyboard(binary):
    with e2e.Screen() as s:
        p = options_dialog(s, binary)
        shot = s.shot()
        check(e2e.non_black(shot) > 0, "the dialog is not on the screen")
        s.key("space")   # the first box, "Hide Mouse Cursor", has the focus
        s.key("alt+y")   # "Sta&y on Top" by its mnemonic
        s.key("Return")  # Save is the default button
        code = e2e.ends_within(p, e2e.within(5))
        check(code == 0, f"the program did not end with the dialog (exit {code}){e2e.said(p)}")
        text = s.read_profile() or ""
        check("hide mouse=yes" in text, f"Save did not write \"hide mouse=yes\": {text!r}")
        check("stay on top=yes" in text, f"Save did not write \"stay on top=yes\": {text!r}")
        check("ignore mouse=no" in text, f"Save did not write \"ignore mouse=no\": {text!r}")


def test_the_dialog_moves_by_its_caption(binary):
    with e2e.Screen() as s:
        p = options_dialog(s, binary)
        window = s.find_window("Zephlume ScreenSaver")
        x, y, w, h = s.geometry(window)
        # Down on the caption, a move in steps, up: the window follows.
        s.move(x + w // 2, y + 6)
        s.xdotool("mousedown", "1")
        for step in range(1, 5):
            s.move(x + w // 2 + 15 * step, y + 6 + 10 * step)
        s.xdotool("mouseup", "1")
        check(e2e.wait_until(lambda: s.geometry(window)[:2] == (x + 60, y + 40), e2e.PATIENCE),
              f"the dialog did not follow its caption: at {s.geometry(window)[:2]}, "
              f"not {(x + 60, y + 40)}")
        # The same behind the pointer, as on a loaded machine: every move is
        # made before the program sees the first, each relative to the
        # window where it was then.
        x, y = x + 60, y + 40
        s.move(x + w // 2, y + 6)
        os.kill(p.pid, signal.SIGSTOP)
        try:
            s.xdotool("mousedown", "1")
            for step in range(1, 5):
                s.move(x + w // 2 - 10 * step, y + 6 + 5 * step)
            s.xdotool("mouseup", "1")
        finally:
            os.kill(p.pid, signal.SIGCONT)
        check(e2e.wait_until(lambda: s.geometry(window)[:2] == (x - 40, y + 20), e2e.PATIENCE),
              f"behind the pointer the dialog did not follow its caption: at "
              f"{s.geometry(window)[:2]}, not {(x - 40, y + 20)}")
        x, y = x - 40, y + 20
        # A drag that starts below the caption moves nothing.
        s.move(x + w // 2, y + h - 4)
        s.xdotool("mousedown", "1")
        s.move(x + w // 2 + 30, y + h + 20)
        s.xdotool("mouseup", "1")
        check(s.geometry(window)[:2] == (x, y), "a drag below the caption moved the dialog")
        s.key("Escape")
        check(e2e.ends_within(p, e2e.within(5)) == 0, "Escape did not end the dialog")


def test_cancel_writes_nothing(binary):
    with e2e.Screen() as s:
        p = options_dialog(s, binary, "/c")
        s.key("space")
        s.key("Escape")
        code = e2e.ends_within(p, e2e.within(5))
        check(code == 0, f"the program did not end with the dialog (exit {code}){e2e.said(p)}")
        check(s.read_profile() is None, "Cancel wrote the profile")


def test_sigterm_ends_the_dialog(binary):
    with e2e.Screen() as s:
        p = options_dialog(s, binary)
        s.key("space")
        check(e2e.stop(p) == 0, "SIGTERM: exit code not 0")
        check(s.read_profile() is None, "SIGTERM saved the options")


if __name__ == "__main__":
    e2e.main([test_the_dialog_moves_by_its_caption, test_save_by_keyboard, test_cancel_writes_nothing, test_sigterm_ends_the_dialog],
             sys.argv[1])
