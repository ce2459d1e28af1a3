"""Password protection end to end: "/a" sets a password through its dialog;
at wake-up the saver asks for it over the picture, a wrong one keeps the
saver running and the right one in other letter cases ends it."""

import sys
import time

import e2e
from e2e import check

FACE = (192, 192, 192)  # the dialogs' grey


def face_pixels(s, shot):
    return sum(1 for i in range(0, len(shot), 3) if tuple(shot[i:i + 3]) == FACE)


def set_password(s, binary, word):
    p = s.start(binary, "/a")
    s.wait_for_window("Zephlume ScreenSaver", p)
    s.key("space")  # "Password Protected"; the new-password fields come alive
    s.key("Tab")
    s.type(word)
    s.key("Tab")
    s.type(word + "x")
    s.key("Return")
    # A message box in a window of its own says so; its OK gives the keyboard
    # back to the dialog, focus on New Password.
    s.wait_for_window("Quorvent", p)
    s.key("Return")
    time.sleep(0.3)
    check(e2e.alive(p), "the mistyped password ended \"/a\"")
    s.key("Tab", *["BackSpace"] * (len(word) + 1))  # the retyped one, emptied
    s.type(word)
    s.key("Return")
    code = e2e.ends_within(p, e2e.within(5))
    check(code == 0, f"\"/a\" did not end with its dialog (exit {code}){e2e.said(p)}")
    check("password=" in (s.read_profile() or ""), "\"/a\" stored no password")


def test_password_at_wake_up(binary):
    with e2e.Screen() as s:
        set_password(s, binary, "Secret")
        p = s.start(binary, "/s", "-r2")
        e2e.shows(s, p, lambda: e2e.non_black(s.shot()) > 0, "no fractal on the screen")
        before = face_pixels(s, s.shot())

        s.key("ctrl")
        e2e.shows(s, p, lambda: face_pixels(s, s.shot()) > before + 2000,
                  "Ctrl showed no password dialog over the picture")
        s.type("wrong")
        s.key("Return")
        check(e2e.wait_until(lambda: face_pixels(s, s.shot()) < before + 2000, 10),
              "the password dialog stayed after a wrong password")
        check(e2e.alive(p), "a wrong password ended the saver")

        # After a wrong entry keys count only after a second: Ctrl until
        # the dialog is back.
        def back():
            if face_pixels(s, s.shot()) > before + 2000:
                return True
            s.key("ctrl")
            return False

        e2e.shows(s, p, back, "the password dialog did not come back", step=0.5)
        s.type("sEcReT")
        s.key("Return")
        code = e2e.ends_within(p, e2e.within(3))
        check(code is not None, "the right password did not end the saver")
        check(code == 0, f"exit code {code} after the right password")


if __name__ == "__main__":
    e2e.main([test_password_at_wake_up], sys.argv[1])
