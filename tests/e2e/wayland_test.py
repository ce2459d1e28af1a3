"""The saver on a Wayland desktop (weston, wayland.py): it draws natively
and cycles its colours, draws its own picture on every output, ends by a
key but not by a 1-pixel twitch of the pointer, ends within 0.3 s of
SIGTERM, ends with exit code 1 and one line when the compositor goes, and
a start with a password is refused with its line and exit code 4, showing
nothing."""

import os
import signal
import sys
import time

import e2e
import wayland
from e2e import check

# A seed whose first picture is done at once: what changes after it is the
# colour cycling.
SEED = "-r2"
EXIT_CANNOT_HOLD = 4
# Drawing on one thread: a process ends only once each of its threads has
# had the processor again, and the workers' lowest priority leaves that to
# the machine's scheduler on a busy machine (see host_faults_test.py); the
# promises checked here are about the saver's own reaction.
ONE_THREAD = {"ZEPHLUME_THREADS": "1"}


def recoloured(before, after):
    """How many pixels that showed a colour in `before` show another in `after`."""
    return sum(1 for i in range(0, len(before), 3)
               if before[i:i + 3] != b"\0\0\0" and after[i:i + 3] != before[i:i + 3])


def start_saver(s, binary, *args, outputs=(0,)):
    s.move(300, 200)  # over the first output, before the saver's window comes
    p = s.start(binary, "/s", SEED, *args, env=ONE_THREAD)
    return p, wayland.wait_drawn(s, p, outputs)


def test_draws_and_cycles(binary):
    with wayland.Desktop() as s:
        p, first = start_saver(s, binary)
        e2e.shows(s, p, lambda: recoloured(first, s.shot()) > 1000,
                  "the colours of the picture did not cycle")
        s.key("x")
        code = e2e.ends_within(p, e2e.within(2))
        check(code == 0, f"a key did not end the saver (exit {code}){e2e.said(p)}")


def test_every_output(binary):
    with wayland.Desktop(outputs=2) as s:
        p, shot = start_saver(s, binary, outputs=(0, 1))
        followers = wayland.children_of(p)
        check(len(followers) == 1, f"not one saver for the second output: {followers}")
        a, b = s.output(shot, 0), s.output(shot, 1)
        check(e2e.differing(a, b) > len(a) // 3 // 2,
              "the two outputs show the same picture")
        # A key on either output ends both.
        s.key("x")
        code = e2e.ends_within(p, e2e.within(2))
        check(code == 0, f"a key did not end the saver (exit {code}){e2e.said(p)}")
        check(wayland.wait_gone(followers, e2e.within(1)), "the second output's saver stayed")


def test_follower_ends_the_group(binary):
    """A saver of the group that ends (here by a signal) ends the others."""
    with wayland.Desktop(outputs=2) as s:
        p, _ = start_saver(s, binary, outputs=(0, 1))
        followers = wayland.children_of(p)
        check(len(followers) == 1, f"not one saver for the second output: {followers}")
        os.kill(followers[0], signal.SIGTERM)
        code = e2e.ends_within(p, e2e.within(1))
        check(code == 0, f"the screen owner did not end with its follower (exit {code})")


def test_twitch_and_jump(binary):
    with wayland.Desktop() as s:
        p, shot = start_saver(s, binary)
        s.xdotool("mousemove_relative", "--", "1", "0")
        # The saver goes on: its screen changes again, twice.
        for _ in range(2):
            before = s.shot()
            e2e.shows(s, p, lambda: s.shot() != before, "a 1-pixel twitch ended the saver")
        check(e2e.alive(p), f"a 1-pixel twitch ended the saver{e2e.said(p)}")
        s.xdotool("mousemove_relative", "--", "100", "0")
        code = e2e.ends_within(p, e2e.within(2))
        check(code == 0, f"a jump of 100 pixels did not end the saver (exit {code})")


def test_sigterm(binary):
    with wayland.Desktop(outputs=2) as s:
        p, _ = start_saver(s, binary, outputs=(0, 1))
        followers = wayland.children_of(p)
        began = time.monotonic()
        p.send_signal(signal.SIGTERM)
        code = e2e.ends_within(p, e2e.within(0.3))
        took = time.monotonic() - began
        check(code is not None, "the saver did not end within 0.3 s of SIGTERM")
        check(wayland.wait_gone(followers, e2e.within(0.3)),
              "the second output's saver did not end with the first")
        print(f"     SIGTERM to the end: {took:.3f} s")


def test_compositor_killed(binary):
    with wayland.Desktop() as s:
        p, _ = start_saver(s, binary)
        s.kill_compositor()
        code = e2e.ends_within(p, e2e.within(1))
        check(code is not None, "the saver did not end within a second of its compositor")
        lines = e2e.stderr_of(p).splitlines()
        check(code == 1, f"exit code {code}, not 1{e2e.said(p)}")
        check(len(lines) == 1 and "Wayland display" in lines[0],
              f"not one line about the Wayland display: {lines!r}")


def set_password_on_x(s, binary, word):
    """"/a" on the X server beneath the desktop: its dialogs are found by name."""
    x = {"DISPLAY": s.display, "WAYLAND_DISPLAY": None}
    p = s.start(binary, "/a", env=x)
    s.wait_for_window("Zephlume ScreenSaver", p)
    s.key("space", "Tab")  # "Password Protected", then New Password
    s.type(word)
    s.key("Tab")
    s.type(word)
    s.key("Return")
    code = e2e.ends_within(p, e2e.within(5))
    check(code == 0, f"\"/a\" did not end with its dialog (exit {code}){e2e.said(p)}")
    check("password=" in (s.read_profile() or ""), "\"/a\" stored no password")


def test_protected_start_refused(binary):
    with wayland.Desktop() as s:
        set_password_on_x(s, binary, "tulip")
        # Natively, and as an X11 client of the same session (XWayland's
        # grab would hold only X clients' input).
        for env in ({}, {"DISPLAY": s.display, "SDL_VIDEODRIVER": "x11"}):
            s.move(300, 200)
            p = s.start(binary, "/s", SEED, env={**ONE_THREAD, **env})
            code = e2e.ends_within(p, e2e.within(5))
            lines = e2e.stderr_of(p).splitlines()
            check(code == EXIT_CANNOT_HOLD,
                  f"{env or 'Wayland'}: exit code {code}, not {EXIT_CANNOT_HOLD}{e2e.said(p)}")
            check(len(lines) == 1 and "screen locker" in lines[0],
                  f"{env or 'Wayland'}: not one line on the screen locker: {lines!r}")
            check(e2e.non_black(s.output(s.shot(), 0)) < 2000,
                  f"{env or 'Wayland'}: the refused saver showed something")


if __name__ == "__main__":
    e2e.main([test_draws_and_cycles, test_every_output, test_follower_ends_the_group,
              test_twitch_and_jump, test_sigterm, test_compositor_killed,
              test_protected_start_refused], sys.argv[1])
