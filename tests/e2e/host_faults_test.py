"""The saver when its host fails it: the X server killed under it, its X
client killed (xdotool windowkill), its window destroyed (xdotool
windowclose), SIGHUP and SIGQUIT, and an XSCREENSAVER_WINDOW that names no
window number. A lost X server ends the saver within a second with one line and exit
code 1; a destroyed window ends it the normal way (exit code 0, the trace
file gone), and SIGHUP too, after which it ends by the signal itself. Either way nothing is left spinning and the next saver
starts at once."""

import os
import resource
import signal
import sys
import time

import e2e
from e2e import check

# A picture that takes seconds to draw: the saver is busy when its host fails.
SLOW_SEED = "-r5"
# One that is done at once: the saver is holding a finished picture.
QUICK = ("-r2", {"ZEPHLUME_RESOLUTION": "80x60"})


def start(s, binary, *args, env=None, **popen):
    """The saver draws on one thread here. Its workers run at the lowest
    priority, and a process ends only when each of its threads has had the
    processor once more: on a machine busy with other work (a parallel
    build beside the tests) idle-priority workers may wait seconds for it,
    and the promise of ending within a second is about the saver's own
    reaction to its host failing it, not about the machine's scheduler."""
    full = {"ZEPHLUME_THREADS": "1"}
    full.update(env or {})
    return s.start(binary, *args, env=full, **popen)


def saver_on_screen(s, binary, *args, env=None):
    p = start(s, binary, "/s", *args, env=env)
    s.wait_for_window("Zephlume", p)
    return p


def next_saver_starts(s, binary):
    """A saver started now runs: the single-saver lock went with the old one."""
    p = saver_on_screen(s, binary, QUICK[0], env=QUICK[1])
    time.sleep(0.3)
    check(e2e.alive(p), f"the next saver did not run (exit {p.returncode}){e2e.said(p)}")
    check(e2e.stop(p) == 0, "the next saver: SIGTERM: exit code not 0")


def ends_for_lost_display(p, what):
    code = e2e.ends_within(p, e2e.within(1.0))
    check(code is not None, f"{what}: the saver did not end within one second")
    lines = e2e.stderr_of(p).splitlines()
    check(code == 1, f"{what}: exit code {code}, not 1{e2e.said(p)}")
    check(len(lines) == 1 and "X display" in lines[0],
          f"{what}: not one line about the X display: {lines!r}")


def saver_window(s):
    window = s.find_window("Zephlume")
    check(window is not None, "no saver window")
    return window


def test_x_server_killed(binary):
    for how in (signal.SIGTERM, signal.SIGKILL):
        for seed, env in ((SLOW_SEED, None), QUICK):
            what = f"X server ended by {how.name}, {seed}"
            with e2e.Screen() as s:
                p = saver_on_screen(s, binary, seed, env=env)
                s.xvfb.send_signal(how)
                ends_for_lost_display(p, what)
                s.start_server()
                next_saver_starts(s, binary)


def test_client_killed(binary):
    for seed, env in ((SLOW_SEED, None), QUICK):
        with e2e.Screen() as s:
            p = saver_on_screen(s, binary, seed, env=env)
            s.xdotool("windowkill", str(saver_window(s)))
            ends_for_lost_display(p, f"windowkill, {seed}")
            next_saver_starts(s, binary)


def test_window_destroyed(binary):
    # This once ended in an abort now and then: a few rounds.
    for seed, env in ((SLOW_SEED, None), QUICK, (SLOW_SEED, None), QUICK):
        with e2e.Screen() as s:
            trace = os.path.join(s.env["TEMP"], "trace.txt")
            p = saver_on_screen(s, binary, "-l", seed, env=env)
            check(os.path.exists(trace), "\"-l\" wrote no trace file")
            s.xdotool("windowclose", str(saver_window(s)))
            code = e2e.ends_within(p, e2e.within(1.0))
            check(code is not None, f"windowclose, {seed}: the saver did not end within one second")
            check(code == 0, f"windowclose, {seed}: exit code {code}, not 0{e2e.said(p)}")
            check(e2e.stderr_of(p) == "", f"windowclose, {seed}: said{e2e.said(p)}")
            check(not os.path.exists(trace), f"windowclose, {seed}: the trace file was left behind")
            next_saver_starts(s, binary)


def test_xscreensaver_window_destroyed(binary):
    with e2e.Screen() as s:
        host = s.host_window()
        if host is None:
            print("skipped test_xscreensaver_window_destroyed: no \"display\"")
            return
        window, (x, y, w, h) = host
        p = start(s, binary, "/s", SLOW_SEED, env={"XSCREENSAVER_WINDOW": hex(window)})
        e2e.shows(s, p, lambda: s.drawn_inside(x, y, w, h),
                  "no fractal inside xscreensaver's window")
        # xscreensaver tears its window down before it ends the saver.
        s.xdotool("windowclose", str(window))
        code = e2e.ends_within(p, e2e.within(1.0))
        check(code is not None, "the saver did not end within one second of its window")
        check(code == 0, f"exit code {code}, not 0{e2e.said(p)}")


def caught_signals(p):
    with open(f"/proc/{p.pid}/status") as f:
        for line in f:
            if line.startswith("SigCgt:"):
                return int(line.split()[1], 16)
    return 0


def catches(p, number):
    return bool(caught_signals(p) & (1 << (number - 1)))


def test_sighup(binary):
    with e2e.Screen() as s:
        trace = os.path.join(s.env["TEMP"], "trace.txt")
        p = saver_on_screen(s, binary, "-l", SLOW_SEED)
        check(os.path.exists(trace), "\"-l\" wrote no trace file")
        p.send_signal(signal.SIGHUP)
        code = e2e.ends_within(p, e2e.within(1.0))
        check(code == -signal.SIGHUP, f"SIGHUP: exit code {code}, not the signal{e2e.said(p)}")
        check(not os.path.exists(trace), "SIGHUP left the trace file behind")
        next_saver_starts(s, binary)

        # During start-up: as soon as the program listens for it.
        p = start(s, binary, "/s", SLOW_SEED)
        e2e.shows(s, p, lambda: catches(p, signal.SIGHUP), "the saver never catches SIGHUP",
                  step=0.001)
        p.send_signal(signal.SIGHUP)
        code = e2e.ends_within(p, e2e.PATIENCE)
        check(code == -signal.SIGHUP,
              f"SIGHUP during start-up: exit code {code}, not the signal{e2e.said(p)}")

        # During a dialog: the options, which then save nothing.
        p = s.start(binary)
        s.wait_for_window("Zephlume ScreenSaver", p)
        s.key("space")
        p.send_signal(signal.SIGHUP)
        code = e2e.ends_within(p, e2e.within(2.0))
        check(code == -signal.SIGHUP,
              f"SIGHUP in the options dialog: exit code {code}, not the signal{e2e.said(p)}")
        check(s.read_profile() is None, "SIGHUP saved the options")


def test_sigquit_keeps_its_default(binary):
    def no_core():
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))

    with e2e.Screen() as s:
        p = start(s, binary, "/s", SLOW_SEED, preexec_fn=no_core)
        s.wait_for_window("Zephlume", p)
        check(not catches(p, signal.SIGQUIT), "the saver catches SIGQUIT")
        p.send_signal(signal.SIGQUIT)
        code = e2e.ends_within(p, e2e.PATIENCE)
        check(code == -signal.SIGQUIT, f"SIGQUIT: exit code {code}")


def test_xscreensaver_window_that_is_no_number(binary):
    with e2e.Screen() as s:
        p = start(s, binary, "/s", env={"XSCREENSAVER_WINDOW": "window"})
        code = e2e.ends_within(p, e2e.PATIENCE)
        check(code == 1, f"exit code {code}, not 1")
        lines = e2e.stderr_of(p).splitlines()
        check(lines == ["zephlume: XSCREENSAVER_WINDOW is no window number: window"],
              f"said {lines!r}")


if __name__ == "__main__":
    e2e.main([test_x_server_killed, test_client_killed, test_window_destroyed,
              test_xscreensaver_window_destroyed, test_sighup,
              test_sigquit_keeps_its_default, test_xscreensaver_window_that_is_no_number],
             sys.argv[1])
