"""X screens of other depths than 24: an 8-bit palette screen, where the
saver draws through a colour map of its own and cycles the colours by
storing into it (no pixel of the window changes), a 30-bit one, where it
draws the same colours as at 24 bits, and screens it cannot draw on, which
it says in one line."""

import shutil
import sys

import e2e
from e2e import check

# A seed whose first picture is done at once.
SEED = "-r2"
# One whose first picture takes seconds to draw on one thread, so that keys
# land while it is drawn, before its hold.
SLOW = ("-r5", {"ZEPHLUME_THREADS": "1"})
TINY = {"ZEPHLUME_RESOLUTION": "80x60"}  # x4 on a 320 x 240 server
TITLE = "Zephlume ScreenSaver"


def own_window(s, p, title=TITLE):
    """Our window of that name once it shows something in its own colours."""
    window = None

    def drawn():
        nonlocal window
        check(e2e.alive(p), f"the program ended before its window showed{e2e.said(p)}")
        window = window or s.find_window(title)
        return window is not None and e2e.non_black(s.window_shot(window)) > 0

    check(e2e.wait_until(drawn, e2e.PATIENCE, 0.1), f"no window {title!r} drew itself")
    return window


def test_eight_bit_saver_cycles_through_its_colour_map(binary):
    if shutil.which("xwd") is None:
        print("skipped: no xwd")
        return
    with e2e.Screen(depth=8) as s:
        p = s.start(binary, "/s", SLOW[0], env=SLOW[1])
        window = own_window(s, p)
        # Cycling as fast as it goes: "+" ten times halves any period to 0.
        s.key(*["plus"] * 10)
        e2e.shows(s, p, lambda: e2e.non_black(s.window_shot(window)) > s.width * s.height // 4,
                  "the fractal never covered a quarter of the screen")
        # Cycling: between two looks in which no pixel of the window changed,
        # the colours of its map did.
        dumps = [s.window_dump(window)]

        def cycles_in_the_map():
            dumps.append(s.window_dump(window))
            (w, h, bits, before, map_before), (_, _, _, after, map_after) = dumps[-2:]
            check(bits == 8, f"the window has {bits}-bit pixels")
            used = set(before)
            return before == after and any(map_before[v] != map_after[v] for v in used)

        e2e.shows(s, p, cycles_in_the_map,
                  "the colours did not change with the pixels kept")
        check(e2e.stop(p) == 0, "SIGTERM: the saver did not end by the signal")


def options_dialog_in_its_grey(binary, depth):
    with e2e.Screen(640, 480, depth=depth) as s:
        p = s.start(binary, "/c")
        window = own_window(s, p)
        shot = s.window_shot(window)
        grey = bytes((192, 192, 192))
        greys = sum(1 for i in range(0, len(shot), 3) if shot[i:i + 3] == grey)
        check(greys > len(shot) // 3 // 4, f"the dialog is not in its grey at depth {depth}")
        s.key("Escape")
        check(e2e.ends_within(p, e2e.within(5)) == 0, "Escape did not end the dialog")


def test_eight_bit_options_dialog(binary):
    options_dialog_in_its_grey(binary, 8)


def test_eight_bit_wake_up_dialog(binary):
    with e2e.Screen(depth=8) as s:
        # "secret", stored as the change dialog writes it.
        s.write_profile("[Screen Saver.Zephlume]\npassword=29 14 54 51 29 03 86\n")
        p = s.start(binary, "/s", SEED)
        window = own_window(s, p)
        grey = bytes((192, 192, 192))

        def greys():
            shot = s.window_shot(window)
            return sum(1 for i in range(0, len(shot), 3) if shot[i:i + 3] == grey)

        before = greys()
        s.key("ctrl")
        e2e.shows(s, p, lambda: greys() > before + 2000,
                  "Ctrl showed no password dialog over the picture at 8 bits")
        s.type("secret")
        s.key("Return")
        check(e2e.ends_within(p, e2e.within(3)) == 0, "the right password did not end the saver")


def test_thirty_bit_screen_shows_the_true_colours(binary):
    # The same picture on a 24-bit screen beside it: the 30-bit one must come
    # to show the same colours (to within the rounding of 10 bits to 8).
    args = ("/s", SEED)
    env = dict(TINY, ZEPHLUME_DISPLAY="truecolour")  # no cycling: the held picture stays
    with e2e.Screen(320, 240) as usual, e2e.Screen(320, 240, depth=30) as deep:
        p24 = usual.start(binary, *args, env=env)
        p30 = deep.start(binary, *args, env=env)

        def same_picture():
            check(e2e.alive(p24), "the saver on the 24-bit screen ended" + e2e.said(p24))
            a, b = usual.shot(), deep.shot()
            return (e2e.non_black(a) > len(a) // 3 // 4 and
                    all(abs(x - y) <= 1 for x, y in zip(a, b)))

        e2e.shows(deep, p30, same_picture,
                  "the 30-bit screen does not show the colours of the 24-bit one")
        check(e2e.stop(p30) == 0, "SIGTERM: the saver did not end by the signal")


def test_thirty_bit_options_dialog(binary):
    options_dialog_in_its_grey(binary, 30)


def test_a_screen_it_cannot_draw_on_is_said(binary):
    # An 8-bit screen whose root shows greys alone (StaticGray): drawing on
    # the root, the saver has no colours to draw with.
    with e2e.Screen(320, 240, depth=8, server_args=("-cc", "0")) as s:
        for args in (["-root"], ["--window-id", str(s.root_window())]):
            p = s.start(binary, *args)
            code = e2e.ends_within(p, e2e.within(10))
            said = p.stderr.read().decode(errors="replace")
            check(code == 1, f"{args}: exit {code}, {said!r}")
            check(said.count("\n") == 1 and said.startswith("zephlume: cannot draw on this X screen"),
                  f"{args}: said {said!r}")


if __name__ == "__main__":
    e2e.main([test_eight_bit_saver_cycles_through_its_colour_map, test_eight_bit_options_dialog,
              test_eight_bit_wake_up_dialog,
              test_thirty_bit_screen_shows_the_true_colours, test_thirty_bit_options_dialog,
              test_a_screen_it_cannot_draw_on_is_said],
             sys.argv[1])
