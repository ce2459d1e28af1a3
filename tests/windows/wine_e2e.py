"""zephlume.scr under wine, end to end, as Windows starts a screen saver.

Runs on the X server named by DISPLAY with the wine prefix of WINEPREFIX
(scripts/check-windows starts both, and a persistent wineserver, once for
all the tests: wine's desktop process stays on one display). The waits end
on what the program shows, as in tests/e2e; their limits only turn a hang
into a failure.

    wine_e2e.py BUILD_DIR    (holding zephlume.scr and zephlume-preview-host.exe)
    wine_e2e.py BUILD_DIR --two-monitors    (on two 640 x 480 monitors side by side)
"""

import getpass
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import e2e  # noqa: E402
from e2e import check  # noqa: E402

FACE = (192, 192, 192)  # the dialogs' grey
HOST_AREA = (100, 100, 160, 120)  # where zephlume-preview-host.exe puts its window
HOST_GREY = (128, 128, 128)  # and its colour


# An %APPDATA% outside every ANSI code page, so long that control.ini's path
# passes the old 260-character limit.
UNICODE_APPDATA = os.path.join("Дані ✓", *(f"{n}" * 50 for n in range(1, 6)))


def windows_path(path):
    """The name wine gives a path of this file system."""
    return "Z:" + path.replace("/", "\\")


class WineScreen(e2e.Screen):
    """The shared X server and wine prefix, with the saver's folder under
    %APPDATA% emptied before and after each test. With `appdata` (a folder
    below the wine user's own), the programs run with %APPDATA% there
    (through cmd: wine sets the variable itself for a program it starts)."""

    def __init__(self, build, appdata=None, width=640):
        self.width, self.height = width, 480
        self.programs = []
        self.build = build
        self.home = os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", getpass.getuser())
        self.appdata = os.path.join(self.home, appdata) if appdata else None
        roaming = self.appdata or os.path.join(self.home, "AppData", "Roaming")
        self.folder = os.path.join(roaming, "Zephlume")

    def __enter__(self):
        shutil.rmtree(self.appdata or self.folder, ignore_errors=True)
        if self.appdata:
            os.makedirs(self.appdata)
        self.env = dict(os.environ)
        return self

    def __exit__(self, kind, exc, tb):
        for p in self.programs:
            if p.poll() is None:
                p.kill()
                p.wait()
        if isinstance(exc, e2e.Failure):
            notes = []
            for p in self.programs:
                text = e2e.stderr_of(p)
                notes.append(f"{os.path.basename(p.args[1])} {' '.join(p.args[2:])}: "
                             f"exit {p.returncode}" + (f", stderr: {text[-600:]}" if text else ""))
            exc.args = (f"{exc.args[0] if exc.args else ''} [{'; '.join(notes)}]",)
        if self.appdata:
            # What cmd started outlives cmd.
            subprocess.run(["wine", "taskkill", "/f", "/im", "zephlume.scr"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            shutil.rmtree(os.path.join(self.home, UNICODE_APPDATA.split(os.sep)[0]),
                          ignore_errors=True)
        shutil.rmtree(self.folder, ignore_errors=True)
        return False

    def start(self, program, *args, env=None, **popen):
        full = dict(self.env)
        full.update(env or {})
        command = ["wine", os.path.join(self.build, program), *args]
        if self.appdata and program == "zephlume.scr":
            command = ["wine", "cmd", "/c", f"set APPDATA={windows_path(self.appdata)}&& "
                       f'{windows_path(os.path.join(self.build, program))} {" ".join(args)}']
        p = subprocess.Popen(command, env=full,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, **popen)
        self.programs.append(p)
        return p

    def profile_path(self):
        return os.path.join(self.folder, "control.ini")

    def preview_host(self):
        """The control panel's stand-in and the handle of its window, once
        the window is on the screen (grey)."""
        host = self.start("zephlume-preview-host.exe", stdin=subprocess.PIPE)
        line = host.stdout.readline().decode().strip()
        check(line.isdigit(), f"the preview host printed no window handle: {line!r}")
        x, y, w, h = HOST_AREA
        e2e.shows(self, host, lambda: self.pixel(self.shot(), x + w // 2, y + h // 2) == HOST_GREY,
                  "the preview host's window did not show")
        return host, line

    def ask_host(self, host, line):
        host.stdin.write((line + "\n").encode())
        host.stdin.flush()
        return host.stdout.readline().decode().strip()


class WindowManager:
    """openbox on the shared X server while the block runs."""

    def __enter__(self):
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        check(e2e.wait_until(window_manager_running, 30, 0.1), "openbox did not start")
        return self

    def __exit__(self, kind, exc, tb):
        self.wm.terminate()
        self.wm.wait()
        check(e2e.wait_until(lambda: not window_manager_running(), 30, 0.1),
              "openbox did not end")
        return False


def window_manager_running():
    """A window manager's check window is on the root (and still exists)."""
    root = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode()
    if "window id" not in root:
        return False
    window = root.split()[-1]
    return subprocess.run(["xprop", "-id", window, "_NET_SUPPORTING_WM_CHECK"],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def set_dpi(dpi):
    """The DPI wine gives every monitor (the display settings' scale)."""
    subprocess.run(["wine", "reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels",
                    "/t", "REG_DWORD", "/d", str(dpi), "/f"], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def set_password(s, handle, password):
    """Sets the password through /a HANDLE, as the control panel does."""
    p = s.start("zephlume.scr", "/a", handle)
    s.wait_for_window("Zephlume ScreenSaver", p)
    s.key("space")  # "Password Protected"
    s.key("Tab")
    s.type(password)
    s.key("Tab")
    s.type(password)
    s.key("Return")
    code = e2e.ends_within(p, e2e.within(5))
    check(code == 0, f"/a did not end with its dialog (exit {code})")


def unlock(s, p, before, password):
    """A key over the running saver `p` shows the password dialog (more of
    the dialogs' grey than `before`); the right password ends the saver."""
    s.key("ctrl")
    e2e.shows(s, p, lambda: face_pixels(s.shot()) > before + 2000,
              "a key showed no password dialog over the picture")
    s.type(password)
    s.key("Return")
    code = e2e.ends_within(p, e2e.within(5))
    check(code == 0, f"the right password did not end the saver with exit 0 (exit {code})")


def face_pixels(shot):
    return sum(1 for i in range(0, len(shot), 3) if tuple(shot[i:i + 3]) == FACE)


def changes_within_a_second(s, p):
    """Two looks a second apart differ (drawing, or the colours cycling)."""
    first = s.shot()
    time.sleep(1.0)
    check(e2e.alive(p), "the saver ended while it was looked at")
    return e2e.differing(first, s.shot()) > 0


def test_saver_draws_and_a_key_ends_it(build):
    with WineScreen(build) as s:
        p = s.start("zephlume.scr", "/s", "-r4711")
        e2e.shows(s, p, lambda: e2e.non_black(s.shot()) > s.width * s.height // 10,
                  "/s drew nothing over the screen")
        e2e.shows(s, p, lambda: changes_within_a_second(s, p),
                  "the screen did not change within a second, again and again", step=0)
        # Only one saver owns the screen: a second /s ends at once.
        second = s.start("zephlume.scr", "/s")
        code = e2e.ends_within(second, e2e.within(20))
        check(code == 0, f"a second /s did not end at once with exit code 0 (exit {code})")
        check(e2e.alive(p), "the second /s ended the first")
        s.key("space")
        code = e2e.ends_within(p, e2e.within(5))
        check(code == 0, f"a key did not end the saver with exit code 0 (exit {code})")


def test_preview_lives_in_its_window(build):
    with WineScreen(build) as s:
        host, handle = s.preview_host()
        x, y, w, h = HOST_AREA
        p = s.start("zephlume.scr", "/p", handle)

        def child_there():
            check(e2e.alive(p), f"/p {handle} ended before it made its window")
            return s.ask_host(host, "child") == f"child {w}x{h}"

        check(e2e.wait_until(child_there, 60, 0.2),
              "/p made no child window of the preview window's size")
        time.sleep(1.0)
        check(e2e.alive(p), "/p ended while its window was there")
        s.ask_host(host, "close")  # the host destroys its window and ends
        code = e2e.ends_within(p, e2e.within(5))
        check(code == 0, f"/p did not end with its window (exit {code})")
        # Without such a window, /p ends at once.
        code = e2e.ends_within(s.start("zephlume.scr", "/p", "12345"), e2e.within(20))
        check(code == 0, f"/p with no window did not end at once (exit {code})")


def test_options_save_into_appdata(build):
    with WineScreen(build) as s:
        host, handle = s.preview_host()
        p = s.start("zephlume.scr", f"/c:{handle}")
        s.wait_for_window("Zephlume ScreenSaver", p)
        s.key("space")   # "Hide Mouse Cursor" has the focus
        s.key("alt+y")   # "Sta&y on Top"
        s.key("Return")  # Save
        code = e2e.ends_within(p, e2e.within(5))
        check(code == 0, f"/c did not end with its dialog (exit {code})")
        text = s.read_profile() or ""
        check("hide mouse=yes" in text and "stay on top=yes" in text,
              f"Save wrote no options into %APPDATA%\\Zephlume\\control.ini: {text!r}")
        with open(s.profile_path(), "rb") as f:
            raw = f.read()
        check(raw.count(b"\n") > 1 and raw.count(b"\n") == raw.count(b"\r\n"),
              f"the new control.ini has no Windows line endings: {raw!r}")
        s.ask_host(host, "close")


def test_password_then_the_saver_wants_it(build):
    with WineScreen(build) as s:
        host, handle = s.preview_host()
        set_password(s, handle, "Secret")
        check("password=" in (s.read_profile() or ""), "/a stored no password")
        s.ask_host(host, "close")

        p = s.start("zephlume.scr", "/s", "-r2")
        e2e.shows(s, p, lambda: e2e.non_black(s.shot()) > 0, "/s drew nothing")
        before = face_pixels(s.shot())
        s.key("ctrl")
        e2e.shows(s, p, lambda: face_pixels(s.shot()) > before + 2000,
                  "a key showed no password dialog over the picture")
        s.type("wrong")
        s.key("Return")
        time.sleep(1.0)
        check(e2e.alive(p), "a wrong password ended the saver")
        unlock(s, p, before, "secret")


def test_appdata_of_any_name_and_length(build):
    """Options, the password and the single-saver lock in an %APPDATA% that
    no ANSI code page can spell, past the old 260-character limit."""
    with WineScreen(build, UNICODE_APPDATA) as s:
        host, handle = s.preview_host()
        p = s.start("zephlume.scr", f"/c:{handle}")
        s.wait_for_window("Zephlume ScreenSaver", p)
        s.key("space")   # "Hide Mouse Cursor"
        s.key("Return")  # Save
        code = e2e.ends_within(p, e2e.within(5))
        check(code == 0, f"/c did not end with its dialog (exit {code})")
        check("hide mouse=yes" in (s.read_profile() or ""),
              f"Save wrote no options into {s.profile_path()}")
        set_password(s, handle, "Secret")
        text = s.read_profile() or ""
        check("password=" in text and "hide mouse=yes" in text,
              f"/a did not keep the options and add the password: {text!r}")
        s.ask_host(host, "close")

        p = s.start("zephlume.scr", "/s", "-r2")
        e2e.shows(s, p, lambda: e2e.non_black(s.shot()) > 0, "/s drew nothing")
        check(any(name.endswith(".lock") for name in os.listdir(s.folder)),
              f"/s took no lock in {s.folder}: {os.listdir(s.folder)}")
        second = s.start("zephlume.scr", "/s")
        code = e2e.ends_within(second, e2e.within(20))
        check(code == 0, f"a second /s did not end at once with exit code 0 (exit {code})")
        # The password read back: a key asks for it.
        unlock(s, p, face_pixels(s.shot()), "secret")


def test_keyboard_with_a_window_manager(build):
    """With a window manager, /s and the password dialogs take the keyboard
    without a click (a key ends the saver, the password is typed)."""
    with WindowManager():
        test_saver_draws_and_a_key_ends_it(build)
        test_password_then_the_saver_wants_it(build)


def test_dialogs_follow_the_monitors_dpi(build):
    """The options dialog on a monitor at 200 % is drawn twice as large."""
    sizes = {}
    try:
        for dpi in (96, 192):
            set_dpi(dpi)
            with WineScreen(build) as s:
                p = s.start("zephlume.scr", "/c")
                window = s.wait_for_window("Zephlume ScreenSaver", p)
                sizes[dpi] = s.geometry(window)[2:]
                s.key("Escape")
                code = e2e.ends_within(p, e2e.within(5))
                check(code == 0, f"/c did not end on Escape (exit {code})")
    finally:
        set_dpi(96)
    w, h = sizes[96]
    check(sizes[192] == (2 * w, 2 * h),
          f"the options dialog is {sizes[192]} at 200 % and {sizes[96]} at 100 %")


def halves(shot, width=1280, height=480):
    """The two monitors of a screenshot of both side by side."""
    rows = [shot[y * width * 3:(y + 1) * width * 3] for y in range(height)]
    half = width // 2 * 3
    return b"".join(r[:half] for r in rows), b"".join(r[half:] for r in rows)


def saver_on_both_monitors(s, *args):
    """/s on two monitors side by side (640 x 480 each), the pointer near
    the seam: a window on each monitor, each with a picture of its own."""
    s.move(560, 240)
    # Wine answers GetCursorPos from the place it last saw for 100 ms after
    # seeing it (then it asks the X server): a saver started sooner after
    # the last one ended there would start from that old place and take the
    # move for a jump.
    time.sleep(0.2)
    p = s.start("zephlume.scr", "/s", *args)

    def both_drawn():
        return min(e2e.non_black(h) for h in halves(s.shot())) > 640 * 480 // 10

    e2e.shows(s, p, both_drawn, "/s did not draw on both monitors")
    windows = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                              "Zephlume ScreenSaver"], env=s.env, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL).stdout.split()
    areas = sorted(s.geometry(int(w)) for w in windows)
    check(areas == [(0, 0, 640, 480), (640, 0, 640, 480)],
          f"the saver's windows are not one per monitor: {areas}")
    left, right = halves(s.shot())
    check(e2e.differing(left, right) > 640 * 480 // 10, "both monitors show the same picture")
    return p


def survives(p, what):
    """The saver still runs a while after `what` (each saver looks at the
    pointer at its frame rate: a move it took for a jump would have ended
    all of them by then)."""
    time.sleep(0.5)
    check(e2e.alive(p), f"{what} ended the saver")


def ends_with_both(s, p, what):
    code = e2e.ends_within(p, e2e.within(5))
    check(code == 0, f"{what} did not end the saver with exit code 0 (exit {code})")
    check(e2e.wait_until(lambda: s.find_window("Zephlume ScreenSaver") is None, 10, 0.1),
          f"after {what}, the other monitor's saver outlived the first")


def test_a_picture_on_each_monitor(build):
    """A saver on each monitor. Small moves on either, and a slow move
    across the seam, are no jump; a jump on either ends both, and so does a
    key (the first monitor's saver has the keyboard); a second /s ends at
    once."""
    with WineScreen(build, width=1280) as s:
        p = saver_on_both_monitors(s, "-r4711")
        s.move(568, 240)
        survives(p, "an 8-pixel move on the first monitor")
        # Across the seam, four pixels at a time.
        for x in range(568, 721, 4):
            s.move(x, 240)
            time.sleep(0.02)
        s.move(720, 248)
        survives(p, "a slow move onto the second monitor and 8 pixels there")
        check(e2e.ends_within(s.start("zephlume.scr", "/s"), e2e.within(20)) == 0,
              "a second /s did not end at once")
        survives(p, "a second /s")
        # Along the second monitor: the first's saver sees the pointer stay
        # at its edge, so only the second's can take this for a jump.
        s.move(1200, 248)
        ends_with_both(s, p, "a jump on the second monitor")

        p = saver_on_both_monitors(s, "-r4711")
        s.move(100, 100)
        ends_with_both(s, p, "a jump on the first monitor")

        p = saver_on_both_monitors(s, "-r4711")
        s.key("space")
        ends_with_both(s, p, "a key")


def test_a_password_on_two_monitors(build, pointer_to_dialog=True):
    """With a password, a jump on the second monitor asks for it on the
    first; the right one ends both. Without a window manager the X server
    gives the keyboard to the window under the pointer: the pointer goes
    onto the dialog first."""
    with WineScreen(build, width=1280) as s:
        # The pointer over the password's dialog (without a window manager
        # the keyboard goes to the window under it).
        s.move(320, 240)
        host, handle = s.preview_host()
        set_password(s, handle, "Secret")
        s.ask_host(host, "close")
        p = saver_on_both_monitors(s, "-r2")
        for x in range(560, 721, 4):
            s.move(x, 240)
            time.sleep(0.02)
        before = [face_pixels(h) for h in halves(s.shot())]
        s.move(1200, 240)
        e2e.shows(s, p, lambda: face_pixels(halves(s.shot())[0]) > before[0] + 2000,
                  "a jump on the second monitor showed no password dialog on the first")
        check(face_pixels(halves(s.shot())[1]) <= before[1] + 200,
              "the second monitor shows a password dialog too")
        if pointer_to_dialog:
            s.move(320, 240)
        s.type("secret")
        s.key("Return")
        ends_with_both(s, p, "the right password")


def test_two_monitors_with_a_window_manager(build):
    """The same under openbox: no window is moved onto one monitor or made
    to span both, and none of its moves is taken for a jump."""
    with WindowManager():
        test_a_picture_on_each_monitor(build)
        test_a_password_on_two_monitors(build, pointer_to_dialog=False)


if __name__ == "__main__":
    # On two monitors side by side (scripts/check-windows makes them).
    if "--two-monitors" in sys.argv[2:]:
        e2e.main([test_a_picture_on_each_monitor, test_a_password_on_two_monitors,
                  test_two_monitors_with_a_window_manager], sys.argv[1])
    e2e.main([test_saver_draws_and_a_key_ends_it, test_preview_lives_in_its_window,
              test_options_save_into_appdata, test_password_then_the_saver_wants_it,
              test_appdata_of_any_name_and_length, test_keyboard_with_a_window_manager,
              test_dialogs_follow_the_monitors_dpi],
             sys.argv[1])
