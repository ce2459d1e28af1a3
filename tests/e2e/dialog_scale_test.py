"""Dialogs on a large screen: the options dialog in a window of its own, and
the one "s" shows over the running saver, are drawn at a whole-number scale
(2 on 1920 x 1080), each of their pixels repeated, so they read as on a
period screen."""

import subprocess
import sys

import e2e
from e2e import check

TITLE = "Zephlume ScreenSaver"
NAVY = (0, 0, 128)  # an active caption bar
WHITE = (255, 255, 255)
BORDER = 4          # the frame around the caption bar, in the dialog's pixels


def dialog_picture(width, height, binary, click=None):
    """The options dialog's window size and its pixels, on a screen of that
    size; then a click at `click` (in the dialog's window) and Return
    (Save), or Escape."""
    with e2e.Screen(width, height) as s:
        p = s.start(binary)
        s.wait_for_window(TITLE)
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", TITLE],
                               env=s.env, stdout=subprocess.PIPE, check=True).stdout.split()
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", found[0]],
                                  env=s.env, stdout=subprocess.PIPE, check=True).stdout.decode()
        g = dict(line.split("=") for line in geometry.split())
        x, y, w, h = (int(g[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
        check(x >= 0 and y >= 0 and x + w <= width and y + h <= height,
              f"the dialog is not on the screen: {w}x{h}+{x}+{y}")
        # The dialog is drawn once it is shown; wait until it shows more than black.
        def drawn():
            shot = s.shot()
            return sum(1 for yy in range(y, y + h, 4) for xx in range(x, x + w, 4)
                       if s.pixel(shot, xx, yy) != (0, 0, 0)) > (w // 4) * (h // 4) // 2
        check(e2e.wait_until(drawn, 10), "the dialog was not drawn")
        shot = s.shot()
        pixels = [[s.pixel(shot, xx, yy) for xx in range(x, x + w)] for yy in range(y, y + h)]
        if click:
            s.move(x + click[0], y + click[1])
            s.xdotool("click", "1")
            s.key("Return")
        else:
            s.key("Escape")
        check(e2e.ends_within(p, 5) == 0, "the dialog did not end" + e2e.said(p))
        return w, h, pixels, s.read_profile() or ""


def test_options_dialog_doubled_on_a_large_screen(binary):
    w, h, small, _ = dialog_picture(640, 480, binary)
    # A click on the doubled "Hide Mouse Cursor" text ticks its box.
    big_w, big_h, big, saved = dialog_picture(1920, 1080, binary, click=(2 * 60, 2 * 34))
    check((big_w, big_h) == (2 * w, 2 * h),
          f"on 1920x1080 the dialog is {big_w}x{big_h}, not twice {w}x{h}")
    wrong = sum(1 for yy in range(big_h) for xx in range(big_w)
                if big[yy][xx] != small[yy // 2][xx // 2])
    check(wrong == 0, f"{wrong} pixels of the large dialog are not its small one's, doubled")
    check("hide mouse=yes" in saved, f"a click in the doubled dialog missed its box: {saved!r}")


def dialog_over_the_saver(width, height, scale, binary, click=None):
    """The rectangle and the pixels of the options dialog that "s" shows over
    the running saver, found by its caption bar; then a click at `click` (in
    the dialog) and Return (Save), or Escape. Also the profile after, and
    whether the saver was still running."""
    with e2e.Screen(width, height) as s:
        p = s.start(binary, "/s")
        # Something drawn: the saver takes keys. (Not counted pixel by pixel:
        # on the large screen that would load the machine the other tests share.)
        check(e2e.wait_until(lambda: s.shot().strip(b"\0"), 20), "no fractal on the screen")
        s.key("s")
        run = bytes(NAVY) * (100 * scale)

        def caption_bar():
            shot = s.shot()
            i = shot.find(run)
            while i >= 0 and i % 3:
                i = shot.find(run, i + 1)
            return (shot, i // 3 % width, i // 3 // width) if i >= 0 else None
        check(e2e.wait_until(lambda: caption_bar() is not None, 10),
              "\"s\" showed no options dialog over the saver")
        shot, bx, by = caption_bar()
        bar = 0
        while s.pixel(shot, bx + bar, by) == NAVY:
            bar += 1
        x, y, w = bx - BORDER * scale, by - BORDER * scale, bar + 2 * BORDER * scale
        # Inside the black outline the frame is lit white down its left side
        # to one pixel above the bottom, which is grey.
        lit = 0
        while s.pixel(shot, x + scale, y + scale + lit) == WHITE:
            lit += 1
        h = lit + 3 * scale
        pixels = [[s.pixel(shot, xx, yy) for xx in range(x, x + w)] for yy in range(y, y + h)]
        if click:
            s.move(x + click[0], y + click[1])
            s.xdotool("click", "1")
            s.key("Return")
        else:
            s.key("Escape")
        # The dialog's pixels go when it ends; the saver runs on.
        check(e2e.wait_until(lambda: caption_bar() is None, 5), "the options dialog did not end")
        running = e2e.alive(p)
        e2e.stop(p)
        return (x, y, w, h), pixels, s.read_profile() or "", running


def test_options_over_the_saver_doubled_on_a_large_screen(binary):
    (x, y, w, h), small, _, _ = dialog_over_the_saver(640, 480, 1, binary)
    (bx, by, bw, bh), big, saved, running = dialog_over_the_saver(
        1920, 1080, 2, binary, click=(2 * 60, 2 * 34))
    check((bx, by, bw, bh) == (2 * x, 2 * y, 2 * w, 2 * h),
          f"on 1920x1080 the dialog is {bw}x{bh}+{bx}+{by}, not twice {w}x{h}+{x}+{y}")
    wrong = sum(1 for yy in range(bh) for xx in range(bw)
                if big[yy][xx] != small[yy // 2][xx // 2])
    check(wrong == 0, f"{wrong} pixels of the large dialog are not its small one's, doubled")
    check("hide mouse=yes" in saved, f"a click in the doubled dialog missed its box: {saved!r}")
    check(running, "the saver ended with its options dialog")


if __name__ == "__main__":
    e2e.main([test_options_dialog_doubled_on_a_large_screen,
              test_options_over_the_saver_doubled_on_a_large_screen], sys.argv[1])
