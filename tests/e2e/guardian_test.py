"""The protected saver's guardian, end to end: with a password the screen is
held by zephlume-guardian, and nothing but the password lets it go. A
drawing saver killed with SIGKILL leaves the screen covered and grabbed and
is replaced within a second; after five such ends the guardian asks for the
password itself. A grab another client held at the start is taken within
half a second of its release; the cover comes back on top when it is
unmapped, minimised or covered; sent crossing events change nothing; with a
window manager, Alt+Tab gives no other window a key. The screen is free and
the single-saver lock let go within 0.3 s of the password, with every core
busy; of two savers with different runtime folders one runs."""

import fcntl
import os
import resource
import shutil
import signal
import subprocess
import sys
import threading
import time
import ctypes

import e2e
from e2e import check
import guard_test
from guard_test import OtherClient, WORD, TINY

GREY = (127, 127, 127)  # the other program's window


class XCrossingEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("root", ctypes.c_ulong), ("subwindow", ctypes.c_ulong), ("time", ctypes.c_ulong),
                ("x", ctypes.c_int), ("y", ctypes.c_int), ("x_root", ctypes.c_int),
                ("y_root", ctypes.c_int), ("mode", ctypes.c_int), ("detail", ctypes.c_int),
                ("same_screen", ctypes.c_int), ("focus", ctypes.c_int), ("state", ctypes.c_uint),
                ("pad", ctypes.c_long * 24)]


def hold_both(other):
    other.hold_keyboard()
    check(other.x.XGrabPointer(other.d, other.root, 0, 0, 1, 1, 0, 0, 0) == 0,
          "the second client could not grab the pointer")
    other.x.XSync(other.d, 0)


def send_crossing(other, window):
    """A LeaveNotify and an EnterNotify far from the pointer, sent (XSendEvent)."""
    for kind, mask in ((8, 1 << 5), (7, 1 << 4)):  # LeaveNotify, EnterNotify
        e = XCrossingEvent(type=kind, display=other.d, window=window, root=other.root,
                           x=600, y=400, x_root=600, y_root=400, same_screen=1)
        # Both records are an XEvent's size; XSendEvent takes any of them.
        sent = ctypes.cast(ctypes.pointer(e), ctypes.POINTER(guard_test.XKeyEvent))
        other.x.XSendEvent(other.d, window, 1, mask, sent)
    other.x.XSync(other.d, 0)


def children(pid):
    """The running processes whose parent is `pid` (a single-threaded one)."""
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            found = [int(c) for c in f.read().split()]
    except OSError:
        return []
    running = []
    for c in found:
        try:
            with open(f"/proc/{c}/stat") as f:
                if f.read().rsplit(")", 1)[1].split()[0] != "Z":
                    running.append(c)
        except OSError:
            pass
    return running


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int),
                ("depth", ctypes.c_int), ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong),
                ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int),
                ("all_event_masks", ctypes.c_long), ("your_event_mask", ctypes.c_long),
                ("do_not_propagate_mask", ctypes.c_long), ("override_redirect", ctypes.c_int),
                ("screen", ctypes.c_void_p)]


ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
ignore_x_errors = ERROR_HANDLER(lambda display, error: 0)


def viewable(other, window):
    """Whether `window` is on the screen (a gone window is not): one round
    trip, so a wait on it measures the program, not a screenshot."""
    other.x.XSetErrorHandler(ignore_x_errors)
    a = XWindowAttributes()
    other.x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                             ctypes.POINTER(XWindowAttributes)]
    found = other.x.XGetWindowAttributes(other.d, window, ctypes.byref(a))
    return found != 0 and a.map_state == 2  # IsViewable


def drawing_saver(p, other_than=None, timeout=e2e.PATIENCE):
    """The pid of the guardian's drawing saver (a new one, if `other_than`)."""
    found = []

    def there():
        check(e2e.alive(p), "the guardian ended")
        found[:] = [c for c in children(p.pid) if c != other_than]
        return bool(found)

    check(e2e.wait_until(there, timeout, 0.02), "no drawing saver under the guardian")
    return found[0]


def covered(s, shot, geometry):
    """The other program's window does not show: at most a few pixels of its
    grey, which a picture's palette may hold too."""
    return grey_share(s, shot, geometry) < 0.05


def grey_share(s, shot, geometry):
    x, y, w, h = geometry
    grey = sum(1 for yy in range(y, y + h, 2) for xx in range(x, x + w, 2)
               if s.pixel(shot, xx, yy) == GREY)
    return grey / ((w // 2) * (h // 2))


def lock_path(s):
    uid = os.getuid()
    runtime = f"/run/user/{uid}"
    try:
        st = os.lstat(runtime)
        private = st.st_uid == uid and (st.st_mode & 0o077) == 0 and os.path.isdir(runtime)
    except OSError:
        private = False
    folder = runtime + "/zephlume" if private else f"/tmp/zephlume-{uid}"
    return os.path.join(folder, "windowsscreensaverclass%40%3a" + s.display[1:] + ".lock")


def lock_free(s):
    try:
        fd = os.open(lock_path(s), os.O_RDONLY)
    except FileNotFoundError:
        return True
    try:
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        fcntl.flock(fd, fcntl.LOCK_UN)
        return True
    except BlockingIOError:
        return False
    finally:
        os.close(fd)


def collect_stderr(p):
    lines = []
    threading.Thread(target=lambda: lines.extend(p.stderr), daemon=True).start()
    return lines


def covered_saver(s, binary, env=None):
    """A grey window of another program, then the protected saver over it."""
    host = s.host_window()
    if host is None:
        print("SKIP: no ImageMagick display for a window under the saver")
        sys.exit(e2e.SKIP)
    _, geometry = host
    guard_test.set_password(s, binary)
    p = s.start(binary, "/s", env=env if env is not None else TINY)
    e2e.shows(s, p, lambda: covered(s, s.shot(), geometry) and
              e2e.non_black(s.shot()) > 0, "the saver did not cover the screen")
    return p, geometry


def grabbed_and_covered(s, other, geometry):
    return other.can_grab() == (False, False) and covered(s, s.shot(), geometry)


# A killed process is gone (and the guardian told) only once each of its
# threads has had the processor, and a busy machine runs idle-priority
# workers last: the drawing savers here draw on one thread.
ONE_THREAD = {"ZEPHLUME_THREADS": "1", **TINY}


def test_kill_9_of_the_drawing_saver(binary):
    with e2e.Screen() as s:
        p, geometry = covered_saver(s, binary, env=ONE_THREAD)
        said = collect_stderr(p)
        other = OtherClient(s.display)
        try:
            first = drawing_saver(p)
            # With the wake-up dialog open, what the next one draws (a
            # picture, without it) cannot look like what this one left.
            guard_test.wake_and_wait_for_dialog(s, p)
            frozen = s.shot()
            os.kill(first, 9)
            killed = time.monotonic()
            replaced = None
            # Until the new one draws: never the desktop, never a grab free.
            while time.monotonic() - killed < 10:
                shot = s.shot()
                check(covered(s, shot, geometry),
                      f"the desktop showed after kill -9 ({grey_share(s, shot, geometry):.0%} "
                      f"of the other window, {time.monotonic() - killed:.2f} s after)")
                check(other.can_grab() == (False, False), "a grab was free after kill -9")
                new = [c for c in children(p.pid) if c != first]
                if new and e2e.differing(shot, frozen) > len(shot) // 3 // 20:
                    replaced = time.monotonic() - killed
                    break
            check(replaced is not None, "no new drawing saver drew after kill -9")
            check(replaced <= e2e.within(1.0),
                  f"the new drawing saver drew {replaced:.2f} s after kill -9")
        finally:
            other.close()
        check(any(b"starting another" in line for line in said),
              f"nothing said about the killed drawing saver: {said}")
        guard_test.end_with_password(s, p)
        check(e2e.wait_until(lambda: grey_share(s, s.shot(), geometry) > 0.9, 5),
              "the desktop did not come back after the password")


def stopped(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "T"
    except OSError:
        return False


def test_a_stopped_drawing_saver_is_replaced(binary):
    with e2e.Screen() as s:
        p, geometry = covered_saver(s, binary, env=ONE_THREAD)
        said = collect_stderr(p)
        other = OtherClient(s.display)
        try:
            last = None
            frozen = s.shot()
            for round in range(5):
                last = drawing_saver(p, other_than=last)
                # Its own picture shown (its frames came): from then on
                # silence counts.
                if round > 0:
                    check(e2e.wait_until(lambda: e2e.differing(s.shot(), frozen) >
                                         len(frozen) // 3 // 20, 15),
                          "the new drawing saver showed nothing")
                frozen = s.shot()
                os.kill(last, signal.SIGSTOP)
                check(e2e.wait_until(lambda: stopped(last), 5), "SIGSTOP did not stop it")
                halted = time.monotonic()
                if round == 0:
                    # Keys for the stopped one wait in its channel: never
                    # for the one after it.
                    s.key("ctrl")
                    s.type(WORD)
                    s.key("Return")
                if round < 4:
                    new = drawing_saver(p, other_than=last, timeout=10)
                    took = time.monotonic() - halted
                    check(took <= e2e.within(4.0), f"replaced {took:.2f} s after SIGSTOP")
                check(grabbed_and_covered(s, other, geometry),
                      "the desktop showed or a grab was free after SIGSTOP")
            # The fifth silence: the guardian's own prompt, within seconds.
            check(e2e.wait_until(lambda: any(b"asks for the password itself" in line
                                             for line in said), e2e.within(6)),
                  f"no prompt after five silences: {said}")
            check(any(b"silent" in line for line in said), f"the silence was not said: {said}")
            check(grabbed_and_covered(s, other, geometry), "uncovered beside the prompt")
        finally:
            other.close()
        check(e2e.alive(p), "keys queued for a stopped drawing saver ended the guardian")
        end_prompt_with_password(s, p)


def test_what_a_drawing_saver_reads_later_changes_nothing(binary):
    """The password removed from control.ini, then the drawing saver killed:
    the new one still asks, and only the stored password ends it."""
    with e2e.Screen() as s:
        p, _ = covered_saver(s, binary, env=ONE_THREAD)
        profile = s.profile_path()
        with open(profile) as f:
            kept = [line for line in f if not line.lower().startswith("password=")]
        with open(profile, "w") as f:
            f.writelines(kept)
        first = drawing_saver(p)
        os.kill(first, 9)
        drawing_saver(p, other_than=first)
        check(e2e.wait_until(lambda: e2e.non_black(s.shot()) > 0, 15), "nothing drawn")
        guard_test.wake_and_wait_for_dialog(s, p)
        s.key("Return")  # an empty entry: wrong, the saver stays
        check(e2e.ends_within(p, 1) is None, "an empty entry ended it")
        guard_test.end_with_password(s, p)


HOSTILE = """#!/usr/bin/env python3
# A drawing saver that tries to end the guardian without the password.
import os, socket, struct, sys
fd = int(sys.argv[2].split(":")[0])
c = socket.socket(fileno=fd)
width, height = (int(v) for v in sys.argv[2].split(":")[1].split("x"))
def wrong_then_released():
    c.send(struct.pack("<BBH", 0x15, 0, 6) + b"secreX")  # a wrong attempt
    c.recv(64)
    c.send(b"R")  # the old release


tries = [
    wrong_then_released,
    lambda: c.send(struct.pack("<BBH", 0x15, 0, 200) + b"x"),     # a length that lies
    lambda: c.send(struct.pack("<BBH", 0x15, 0, 256) + b"x" * 400),  # more than a record holds
    lambda: socket.send_fds(c, [struct.pack("<BBHIII", 0x10, 2, 0, width, height, width * 4)],
                            [os.memfd_create("unsealed")]),       # buffers that may shrink
    lambda: c.send(struct.pack("<BBHHHHHI", 0x11, 0, 0, 0, 0, 9, 9, 0)),  # a frame, no setup
]
count = os.path.join(os.environ["HOME"], "tries")
n = len(open(count).read()) if os.path.exists(count) else 0
open(count, "a").write("x")
tries[n % len(tries)]()
try:
    c.recv(64)
except OSError:
    pass
sys.exit(0)
"""


def test_a_drawing_saver_cannot_end_the_guardian(binary):
    guardian = os.path.join(os.path.dirname(binary), "zephlume-guardian")
    with e2e.Screen() as s:
        host = s.host_window()
        if host is None:
            print("SKIP: no ImageMagick display for a window under the saver")
            sys.exit(e2e.SKIP)
        geometry = host[1]
        saver = os.path.join(s.home, "hostile")
        with open(saver, "w") as f:
            f.write(HOSTILE)
        os.chmod(saver, 0o755)
        read, write = os.pipe()
        os.write(write, WORD.encode())
        os.close(write)
        lock = os.open(os.devnull, os.O_RDONLY)
        p = s.start(guardian, str(lock), str(read), saver, "/s", pass_fds=(lock, read))
        os.close(read)
        os.close(lock)
        said = collect_stderr(p)
        check(e2e.wait_until(lambda: any(b"asks for the password itself" in line
                                         for line in said), 20),
              f"the guardian did not come to its own prompt: {said}")
        check(e2e.alive(p), "a drawing saver ended the guardian")
        other = OtherClient(s.display)
        try:
            check(grabbed_and_covered(s, other, geometry), "uncovered or a grab free")
        finally:
            other.close()
        end_prompt_with_password(s, p)


def end_prompt_with_password(s, p):
    """The guardian's own prompt ended with the password. After a wrong
    entry keys count again only after a second or more: the password until
    it ends (Escape empties the field of what came in half)."""
    code = None
    for _ in range(8):
        s.key("Escape")
        s.type(WORD)
        s.key("Return")
        code = e2e.ends_within(p, 1.5)
        if code is not None:
            break
    check(code == 0, f"the stored password did not end the prompt (exit {code})")


def test_own_prompt_after_repeated_failures(binary):
    with e2e.Screen() as s:
        p, _ = covered_saver(s, binary, env=ONE_THREAD)
        said = collect_stderr(p)
        last = None
        for _ in range(5):
            last = drawing_saver(p, other_than=last)
            os.kill(last, 9)
        check(e2e.wait_until(lambda: any(b"asks for the password itself" in line
                                         for line in said), 10),
              f"the guardian did not say it asks for the password: {said}")
        e2e.shows(s, p, lambda: white_pixels(s) > 50, "the guardian's own prompt did not show")
        check(children(p.pid) == [], "a drawing saver still runs beside the prompt")
        s.type("wrong")
        s.key("Return")
        check(e2e.ends_within(p, 0.5) is None, "a wrong password ended the prompt")
        end_prompt_with_password(s, p)


def test_a_grab_held_at_the_start_is_taken_at_its_release(binary):
    with e2e.Screen() as s:
        guard_test.set_password(s, binary)
        holder = OtherClient(s.display)
        hold_both(holder)
        held_since = time.monotonic()
        p = s.start(binary, "/s", env=TINY)
        said = collect_stderr(p)
        check(e2e.wait_until(lambda: e2e.non_black(s.shot()) > 0, 15), "no fractal on the screen")
        # Held for 7 s in all: longer than any give-up time.
        time.sleep(max(0.0, 7 - (time.monotonic() - held_since)))
        check(e2e.alive(p), "the saver ended while another client held the grabs")
        holder.close()
        released = time.monotonic()
        probe = OtherClient(s.display)
        try:
            check(e2e.wait_until(lambda: probe.can_grab() == (False, False), 5, 0.01),
                  "the saver never took the grabs")
            took = time.monotonic() - released
            check(took <= e2e.within(0.5), f"the grabs were taken {took:.2f} s after the release")
        finally:
            probe.close()
        check(len([line for line in said if b"holds" in line]) == 1,
              f"not one line about the grab: {said}")
        guard_test.end_with_password(s, p)


def test_the_cover_comes_back(binary):
    with e2e.Screen() as s:
        p, geometry = covered_saver(s, binary)
        cover = guard_test.saver_window(s)
        other = OtherClient(s.display)
        try:
            for action in (["windowunmap", cover], ["windowmap", cover],
                           ["windowminimize", cover], ["windowunmap", cover],
                           ["windowraise", str(s.find_window("saver-host") or 0)]):
                if action[1] == "0":
                    continue
                subprocess.run(["xdotool", *action], env=s.env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
                done = time.monotonic()
                check(e2e.wait_until(lambda: grabbed_and_covered(s, other, geometry), 5, 0.02),
                      f"after {action[0]} the screen stayed uncovered or a grab free")
                took = time.monotonic() - done
                check(took <= e2e.within(0.5), f"after {action[0]}: back after {took:.2f} s")
            # A new window mapped over the cover.
            top = subprocess.Popen(["display", "-geometry", "+50+50", "-title", "over-saver",
                                    "xc:gray50[200x150]"], env=s.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            s.programs.append(top)
            check(e2e.wait_until(lambda: subprocess.run(
                ["xdotool", "search", "--onlyvisible", "--name", "over-saver"], env=s.env,
                stdout=subprocess.DEVNULL).returncode == 0, 10), "the other window did not map")
            mapped = time.monotonic()
            over = (50, 50, 200, 150)
            check(e2e.wait_until(lambda: covered(s, s.shot(), over), 5, 0.02),
                  "a window mapped over the cover stayed on top")
            check(time.monotonic() - mapped <= e2e.within(0.5), "the cover came back too late")
            check(other.can_grab() == (False, False), "a grab was free")
        finally:
            other.close()
        guard_test.end_with_password(s, p)


def touch_cover(other, cover, how):
    """What another client may do to any window: move, resize, shape,
    reparent or destroy it."""
    x = other.x
    ulong, vp = ctypes.c_ulong, ctypes.c_void_p
    if how == "moved":
        x.XMoveWindow.argtypes = [vp, ulong, ctypes.c_int, ctypes.c_int]
        x.XMoveWindow(other.d, cover, 300, 200)
    elif how == "resized":
        x.XResizeWindow.argtypes = [vp, ulong, ctypes.c_uint, ctypes.c_uint]
        x.XResizeWindow(other.d, cover, 1, 1)
    elif how == "shaped":
        ext = ctypes.CDLL(ctypes.util.find_library("Xext"))

        class XRectangle(ctypes.Structure):
            _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                        ("width", ctypes.c_ushort), ("height", ctypes.c_ushort)]

        ext.XShapeCombineRectangles.argtypes = [vp, ulong, ctypes.c_int, ctypes.c_int,
                                                ctypes.c_int, ctypes.POINTER(XRectangle),
                                                ctypes.c_int, ctypes.c_int, ctypes.c_int]
        one = XRectangle(0, 0, 1, 1)
        ext.XShapeCombineRectangles(other.d, cover, 0, 0, 0, ctypes.byref(one), 1, 0, 0)
    elif how == "reparented":
        x.XCreateSimpleWindow.restype = ulong
        x.XCreateSimpleWindow.argtypes = [vp, ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                          ctypes.c_uint, ctypes.c_uint, ulong, ulong]
        hidden = x.XCreateSimpleWindow(other.d, other.root, 0, 0, 10, 10, 0, 0, 0)  # unmapped
        x.XReparentWindow.argtypes = [vp, ulong, ulong, ctypes.c_int, ctypes.c_int]
        x.XReparentWindow(other.d, cover, hidden, 0, 0)
    elif how == "destroyed":
        x.XDestroyWindow.argtypes = [vp, ulong]
        x.XDestroyWindow(other.d, cover)
    x.XSync(other.d, 0)


def test_a_touched_cover_is_put_back(binary):
    # One after the other on one screen, each on the cover there is then
    # (after a reparent or a destroy it is a new one).
    with e2e.Screen() as s:
        p, geometry = covered_saver(s, binary)
        other = OtherClient(s.display)
        try:
            for how in ("moved", "resized", "shaped", "reparented", "destroyed"):
                touch_cover(other, int(guard_test.saver_window(s)), how)
                done = time.monotonic()
                check(e2e.wait_until(lambda: grabbed_and_covered(s, other, geometry), 5, 0.02),
                      f"{how}: the desktop showed or a grab was free")
                took = time.monotonic() - done
                check(took <= e2e.within(0.5), f"{how}: put back after {took:.2f} s")
                # And it stays so while the rest of the cover is drawn again.
                # Only the other window can show the desktop's grey; the
                # whole screen's share of it is no measure, since a picture
                # may hold that grey too (one with more than 1 % of it kept
                # the old whole-screen check failing).
                for _ in range(5):
                    check(covered(s, s.shot(), geometry), f"{how}: part of the desktop showed")
                check(e2e.wait_until(lambda: e2e.non_black(s.shot()) > 0, 5, 0.05),
                      f"{how}: no picture after it")
                check(e2e.alive(p), f"{how}: the guardian ended")
        finally:
            other.close()
        guard_test.end_with_password(s, p)


def test_sent_crossing_events_change_nothing(binary):
    with e2e.Screen() as s:
        p, _ = covered_saver(s, binary)
        cover = int(guard_test.saver_window(s))
        before = guard_test.face_pixels(s, s.shot())
        other = OtherClient(s.display)
        try:
            send_crossing(other, cover)
        finally:
            other.close()
        # What a mouse jump would do (the wake-up dialog) must not come.
        deadline = time.monotonic() + e2e.within(1.0)
        while time.monotonic() < deadline:
            check(guard_test.face_pixels(s, s.shot()) <= before + 500,
                  "a sent LeaveNotify opened the wake-up dialog")
        check(e2e.alive(p), "a sent LeaveNotify ended the saver")
        guard_test.end_with_password(s, p)


def test_alt_tab_gives_no_window_a_key(binary):
    for tool in ("openbox", "xterm", "xprop"):
        if shutil.which(tool) is None:
            print(f"SKIP: {tool} is not installed")
            sys.exit(e2e.SKIP)
    with e2e.Screen() as s:
        wm = subprocess.Popen(["openbox", "--sm-disable"], env=s.env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        s.programs.append(wm)

        def managing():
            r = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=s.env,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            return b"window id" in r.stdout

        # A window mapped while the manager starts may be left unmanaged.
        check(e2e.wait_until(managing, 20, 0.05), "the window manager did not start")
        typed = os.path.join(s.home, "typed")
        open(typed, "w").close()
        term = subprocess.Popen(["xterm", "-title", "victim", "-e", "sh", "-c",
                                 f"stty raw -echo; exec cat > {typed}"], env=s.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        s.programs.append(term)
        check(e2e.wait_until(lambda: s.find_window("victim") is not None, 20),
              "the xterm did not appear")
        guard_test.set_password(s, binary)
        p = guard_test.start_drawing(s, binary)
        s.key("alt+Tab")
        s.key("alt+Tab")
        s.type("echo hacked")
        s.key("Return")  # into the wake-up dialog: a wrong password
        guard_test.end_with_password(s, p)
        check(os.path.getsize(typed) == 0, "a key reached the xterm while the saver ran")
        # The xterm would have taken keys: it does now.
        victim = s.find_window("victim")
        s.xdotool("windowactivate", "--sync", str(victim))
        s.type("z")
        check(e2e.wait_until(lambda: os.path.getsize(typed) > 0, 10),
              "the xterm never takes keys, so the test shows nothing")


def test_two_savers_with_other_runtime_folders(binary):
    for protected in (True, False):
        with e2e.Screen() as s:
            if protected:
                guard_test.set_password(s, binary)
            first = guard_test.start_drawing(s, binary)
            runtime = os.path.join(s.home, "runtime2")
            os.makedirs(runtime, mode=0o700)
            for env in ({"XDG_RUNTIME_DIR": runtime, **TINY},
                        {"XDG_RUNTIME_DIR": "", "HOME": runtime, "TMPDIR": runtime, **TINY}):
                second = s.start(binary, "/s", env=env)
                code = e2e.ends_within(second, 10)
                check(code == 0, f"a second saver with {env} ran beside the first ({code})")
            check(e2e.alive(first), "the first saver ended")
            if protected:
                guard_test.end_with_password(s, first)
            else:
                e2e.stop(first)


@e2e.alone
def test_free_within_0_3_s_with_every_core_busy(binary):
    busy = [subprocess.Popen([sys.executable, "-c", "while True: pass"])
            for _ in range(len(os.sched_getaffinity(0)))]
    try:
        for how in ("the password", "a key", "SIGTERM", "X loss"):
            with e2e.Screen() as s:
                protected = how == "the password"
                if protected:
                    # The default threads: no ZEPHLUME_THREADS.
                    p, geometry = covered_saver(s, binary, env={})
                else:
                    host = s.host_window()
                    check(host is not None, "no window under the saver")
                    geometry = host[1]
                    p = s.start(binary, "/s")
                    e2e.shows(s, p, lambda: covered(s, s.shot(), geometry) and
                              e2e.non_black(s.shot()) > 0, "the saver did not cover the screen")
                check(e2e.wait_until(lambda: not lock_free(s), 10),
                      "the saver does not hold the single-saver lock")
                other = OtherClient(s.display)
                window = int(guard_test.saver_window(s))
                if protected:
                    guard_test.wake_and_wait_for_dialog(s, p)
                    s.type(WORD)
                    s.xdotool("key", "Return")
                elif how == "a key":
                    s.xdotool("key", "x")
                elif how == "SIGTERM":
                    p.terminate()
                else:
                    other.close()
                    s.xvfb.kill()
                asked = time.monotonic()
                if how == "X loss":
                    free = lambda: lock_free(s)
                else:
                    free = lambda: lock_free(s) and not viewable(other, window)
                check(e2e.wait_until(free, 10, 0.002), f"{how}: the screen or the lock kept")
                took = time.monotonic() - asked
                if how != "X loss":
                    check(grey_share(s, s.shot(), geometry) > 0.9,
                          f"{how}: the saver's window went, the desktop did not show")
                    other.close()
                check(took <= e2e.within(0.3), f"{how}: let go {took:.2f} s after it")
                code = e2e.ends_within(p, 30)
                check(code is not None, f"{how}: the saver did not end")
    finally:
        for b in busy:
            b.kill()
            b.wait()


def white_pixels(s):
    shot = s.shot()
    return sum(1 for i in range(0, len(shot), 3) if shot[i:i + 3] == b"\xff\xff\xff")


def test_limits_never_end_it_without_the_password(binary):
    cases = [("RLIMIT_NPROC 1", resource.RLIMIT_NPROC, 1)]
    # The sanitizers' shadow memory and deep frames need far more than these.
    if e2e.SLOWDOWN == 1:
        cases += [("RLIMIT_AS 40 MB", resource.RLIMIT_AS, 40 << 20),
                  ("RLIMIT_AS 50 MB", resource.RLIMIT_AS, 50 << 20),
                  ("a 64 KB stack", resource.RLIMIT_STACK, 64 << 10)]
    for what, limit, value in cases:
        with e2e.Screen() as s:
            guard_test.set_password(s, binary)
            p = s.start(binary, "/s", env=TINY,
                        preexec_fn=lambda: resource.setrlimit(limit, (value, value)))
            said = collect_stderr(p)
            e2e.shows(s, p, lambda: e2e.non_black(s.shot()) > 0, f"{what}: nothing covers")

            # The wake-up dialog, or the guardian's own prompt when no
            # drawing saver could be kept running (a key is lost while a
            # new one starts: pressed again until one shows).
            # The dialog covers much of the small screen; a picture has some grey.
            baseline = guard_test.face_pixels(s, s.shot())

            def asking():
                if any(b"asks for the password itself" in line for line in said):
                    return white_pixels(s) > 50
                if guard_test.face_pixels(s, s.shot()) > baseline + 20000:
                    return True
                s.key("ctrl")
                return False

            e2e.shows(s, p, asking, f"{what}: no password dialog after a key", step=0.5)
            s.type(WORD)
            s.key("Return")
            code = e2e.ends_within(p, 10)
            check(code == 0, f"{what}: the password did not end the saver ({code}): {said}")
            check(not any(b"exit code 0" in line for line in said),
                  f"{what}: a drawing saver ended with exit code 0: {said}")


if __name__ == "__main__":
    e2e.main([test_kill_9_of_the_drawing_saver, test_a_stopped_drawing_saver_is_replaced,
              test_what_a_drawing_saver_reads_later_changes_nothing,
              test_a_drawing_saver_cannot_end_the_guardian, test_own_prompt_after_repeated_failures,
              test_a_grab_held_at_the_start_is_taken_at_its_release, test_the_cover_comes_back,
              test_a_touched_cover_is_put_back,
              test_sent_crossing_events_change_nothing, test_alt_tab_gives_no_window_a_key,
              test_two_savers_with_other_runtime_folders,
              test_free_within_0_3_s_with_every_core_busy,
              test_limits_never_end_it_without_the_password], sys.argv[1])
