"""What keeps a password-protected saver shut and its settings whole, end to
end: with a password the saver grabs the keyboard and the pointer (another
client's grab then fails; without a password it succeeds; a grab another
client holds is waited for, then said once on standard error) and ignores keys
other programs send it; a line control.ini's reader does not understand
keeps neither the password nor the other keys from being read; of two
savers started together exactly one runs; Save keeps a linked control.ini
a link."""

import ctypes
import ctypes.util
import os
import subprocess
import sys
import time
import threading

import e2e
from e2e import check

FACE = (192, 192, 192)  # the dialogs' grey
TINY = {"ZEPHLUME_RESOLUTION": "160x120"}
WORD = "secret"


def face_pixels(s, shot):
    return sum(1 for i in range(0, len(shot), 3) if tuple(shot[i:i + 3]) == FACE)


class XKeyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("root", ctypes.c_ulong), ("subwindow", ctypes.c_ulong), ("time", ctypes.c_ulong),
                ("x", ctypes.c_int), ("y", ctypes.c_int), ("x_root", ctypes.c_int),
                ("y_root", ctypes.c_int), ("state", ctypes.c_uint), ("keycode", ctypes.c_uint),
                ("same_screen", ctypes.c_int), ("pad", ctypes.c_long * 24)]  # XEvent's size


class OtherClient:
    """A second X client: it tries to grab the keyboard or the pointer, and
    sends key events (XSendEvent) into a window."""

    def __init__(self, display):
        name = ctypes.util.find_library("X11")
        if name is None:
            print("SKIP: no libX11 for a second client")
            sys.exit(e2e.SKIP)
        self.x = ctypes.CDLL(name)
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                         ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
        self.x.XGrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                        ctypes.c_uint, ctypes.c_int, ctypes.c_int,
                                        ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
        for f in ("XUngrabKeyboard", "XUngrabPointer"):
            getattr(self.x, f).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x.XStringToKeysym.restype = ctypes.c_ulong
        self.x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                      ctypes.POINTER(XKeyEvent)]
        self.d = self.x.XOpenDisplay(display.encode())
        check(self.d, "the second client could not open the display")
        self.root = self.x.XDefaultRootWindow(self.d)

    def can_grab(self):
        """(keyboard, pointer): whether each grab succeeds; let go at once."""
        keyboard = self.x.XGrabKeyboard(self.d, self.root, 0, 1, 1, 0) == 0
        if keyboard:
            self.x.XUngrabKeyboard(self.d, 0)
        pointer = self.x.XGrabPointer(self.d, self.root, 0, 0, 1, 1, 0, 0, 0) == 0
        if pointer:
            self.x.XUngrabPointer(self.d, 0)
        self.x.XSync(self.d, 0)
        return keyboard, pointer

    def hold_keyboard(self):
        check(self.x.XGrabKeyboard(self.d, self.root, 0, 1, 1, 0) == 0,
              "the second client could not grab the keyboard")
        self.x.XSync(self.d, 0)

    def send_keys(self, window, names):
        """Presses and releases each named key (X keysym names) in `window`."""
        for name in names:
            code = self.x.XKeysymToKeycode(self.d, self.x.XStringToKeysym(name.encode()))
            check(code, f"no key for {name!r}")
            for kind, mask in ((2, 1), (3, 2)):  # KeyPress, KeyRelease
                e = XKeyEvent(type=kind, display=self.d, window=window, root=self.root,
                              keycode=code, same_screen=1)
                self.x.XSendEvent(self.d, window, 1, mask, ctypes.byref(e))
        self.x.XSync(self.d, 0)

    def close(self):
        self.x.XCloseDisplay(self.d)


def set_password(s, binary):
    p = s.start(binary, "/a")
    s.wait_for_window("Zephlume ScreenSaver")
    s.key("space")  # "Password Protected"
    s.key("Tab")
    s.type(WORD)
    s.key("Tab")
    s.type(WORD)
    s.key("Return")
    code = e2e.ends_within(p, 10)
    check(code == 0, f"\"/a\" did not end with its dialog (exit {code}){e2e.said(p)}")
    check("password=" in (s.read_profile() or ""), "\"/a\" stored no password")


def start_drawing(s, binary, env=None):
    p = s.start(binary, "/s", "-r2", env=env or TINY)
    check(e2e.wait_until(lambda: e2e.non_black(s.shot()) > 0, 15),
          f"no fractal on the screen{e2e.said(p)}")
    return p


def saver_window(s):
    r = subprocess.run(["xdotool", "search", "--name", "^Zephlume ScreenSaver$"], env=s.env,
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    found = r.stdout.split()
    check(found, "no full-screen window titled \"Zephlume ScreenSaver\"")
    return found[0].decode()


def wake_and_wait_for_dialog(s, p):
    """Ctrl until the wake-up dialog shows: after a wrong entry the guardian
    takes no key for a while (a second and more), so a first Ctrl may be lost."""
    before = face_pixels(s, s.shot())
    last = [0.0]

    def shown():
        if face_pixels(s, s.shot()) > before + 500:
            return True
        if time.monotonic() - last[0] >= 0.5:
            s.key("ctrl")
            last[0] = time.monotonic()
        return False

    check(e2e.wait_until(shown, 20, 0.05), f"a key showed no password dialog{e2e.said(p)}")
    return before


def end_with_password(s, p):
    wake_and_wait_for_dialog(s, p)
    s.type(WORD)
    s.key("Return")
    code = e2e.ends_within(p, 5)
    check(code == 0, f"the right password did not end the saver (exit {code}){e2e.said(p)}")


def test_grab_with_a_password_only(binary):
    for protected in (True, False):
        with e2e.Screen() as s:
            if protected:
                set_password(s, binary)
            p = start_drawing(s, binary)
            other = OtherClient(s.display)
            try:
                if protected:
                    check(e2e.wait_until(lambda: other.can_grab() == (False, False), 10),
                          f"another client could still grab the keyboard or the pointer: "
                          f"{other.can_grab()}")
                else:
                    check(other.can_grab() == (True, True),
                          "without a password the saver kept the keyboard or the pointer")
            finally:
                other.close()
            check(e2e.alive(p), f"the saver ended{e2e.said(p)}")
            if protected:
                end_with_password(s, p)
            else:
                check(e2e.stop(p) == 0, "SIGTERM: exit code not 0")


def test_a_grab_held_elsewhere_is_waited_for_then_said(binary):
    with e2e.Screen() as s:
        set_password(s, binary)
        other = OtherClient(s.display)
        try:
            other.hold_keyboard()
            p = start_drawing(s, binary)
            said = []
            threading.Thread(target=lambda: said.extend(p.stderr), daemon=True).start()
            check(e2e.wait_until(lambda: any(b"holds the keyboard" in line for line in said), 20),
                  f"no line on standard error about the keyboard: {said}")
            check(e2e.alive(p), "the saver ended when it could not grab the keyboard")
        finally:
            other.close()  # lets the keyboard go
        check(len(said) == 1, f"more than one line on standard error: {said}")
        end_with_password(s, p)


def test_sent_keys_are_ignored(binary):
    with e2e.Screen() as s:
        set_password(s, binary)
        p = start_drawing(s, binary)
        window = saver_window(s)
        before = wake_and_wait_for_dialog(s, p)
        # The password and Enter, sent by another program into the window.
        other = OtherClient(s.display)
        try:
            other.send_keys(int(window), list(WORD) + ["Return"])
        finally:
            other.close()
        # A real Enter after them: OK with whatever the field holds.
        s.key("Return")
        check(e2e.wait_until(lambda: face_pixels(s, s.shot()) <= before + 500 or not e2e.alive(p),
                             10), "the password dialog did not go with Enter")
        check(e2e.alive(p), f"keys sent by another program typed the password{e2e.said(p)}")
        end_with_password(s, p)


def test_a_line_not_understood_keeps_the_password(binary):
    with e2e.Screen() as s:
        set_password(s, binary)
        text = s.read_profile()
        s.write_profile("// my note\n[Other]\nword\n" + text.replace(
            "[Screen Saver.Zephlume]", "[Screen Saver.Zephlume] ; saver") + "a bare word\n")
        p = start_drawing(s, binary)
        end_with_password(s, p)


def test_two_savers_started_together(binary):
    with e2e.Screen() as s:
        first = s.start(binary, "/s", "-r2", env=TINY)
        second = s.start(binary, "/s", "-r2", env=TINY)
        check(e2e.wait_until(lambda: not e2e.alive(first) or not e2e.alive(second), 15),
              "both savers run")
        ended, running = (first, second) if not e2e.alive(first) else (second, first)
        check(ended.returncode == 0, f"the second saver ended with {ended.returncode}")
        check(e2e.wait_until(lambda: e2e.non_black(s.shot()) > 0, 15),
              f"the saver that runs draws nothing{e2e.said(running)}")
        check(e2e.alive(running), f"neither saver runs{e2e.said(running)}")
        check(e2e.stop(running) == 0, "SIGTERM: exit code not 0")


def test_save_keeps_a_linked_profile_a_link(binary):
    with e2e.Screen() as s:
        dotfiles = os.path.join(s.home, "dotfiles")
        os.makedirs(dotfiles)
        target = os.path.join(dotfiles, "control.ini")
        with open(target, "w") as f:
            f.write("[Screen Saver.Zephlume]\nhide mouse=no\n")
        os.makedirs(os.path.dirname(s.profile_path()))
        os.symlink(target, s.profile_path())
        p = s.start(binary)
        s.wait_for_window("Zephlume ScreenSaver")
        s.key("space")   # "Hide Mouse Cursor"
        s.key("Return")  # Save
        code = e2e.ends_within(p, 5)
        check(code == 0, f"the program did not end with the dialog (exit {code}){e2e.said(p)}")
        check(os.path.islink(s.profile_path()), "Save replaced the link by a file")
        with open(target) as f:
            text = f.read()
        check("hide mouse=yes" in text, f"Save did not reach the link's target: {text!r}")


if __name__ == "__main__":
    e2e.main([test_grab_with_a_password_only, test_a_grab_held_elsewhere_is_waited_for_then_said,
              test_sent_keys_are_ignored,
              test_a_line_not_understood_keeps_the_password, test_two_savers_started_together,
              test_save_keeps_a_linked_profile_a_link], sys.argv[1])
