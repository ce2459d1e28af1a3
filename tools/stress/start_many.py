#!/usr/bin/env python3
"""Starts many savers at the same moment (by hand, not in CI) and counts how
many keep running: the single-saver lock must leave exactly one.

    tools/stress/start_many.py BUILD_DIR [SAVERS] [ROUNDS] [headless|x]
                                       (default 100, 10, headless)

The savers run on a tiny screen, headless or (x) on a private Xvfb with
the SDL backend, where a start takes longer and savers meet more often,
all with one private home (configuration, runtime folder with the lock,
TEMP). Each waits on a FIFO
that the script opens only when all are started, so they begin together.
A round ends when all but one have ended (the others end at once, exit
code 0) and, a moment later, the last one still runs.
"""

import os
import signal
import subprocess
import sys
import tempfile
import time


def start_xvfb():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "320x240x24",
                             "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    return xvfb, ":" + number


def one_round(binary, savers, home, display):
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_RUNTIME_DIR=os.path.join(home, "runtime"), TEMP=os.path.join(home, "temp"),
               ZEPHLUME_RESOLUTION="16x12", SDL_AUDIODRIVER="dummy")
    if display:
        env.update(DISPLAY=display, ZEPHLUME_BACKEND="sdl")
    else:
        env.update(ZEPHLUME_BACKEND="headless")
    fifo = os.path.join(home, "go")
    os.mkfifo(fifo)
    procs = [subprocess.Popen(["sh", "-c", 'read x < "$1"; exec "$2" /s', "sh", fifo, binary],
                              env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
             for _ in range(savers)]
    time.sleep(0.5)           # every shell waits on the FIFO
    with open(fifo, "w"):     # opening it lets them all read at once
        pass
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline and sum(p.poll() is None for p in procs) > 1:
        time.sleep(0.05)
    time.sleep(1.0)
    running = [p for p in procs if p.poll() is None]
    codes = sorted({p.returncode for p in procs if p.poll() is not None})
    for p in running:
        p.send_signal(signal.SIGTERM)
    for p in procs:
        p.wait()
        p.stderr.close()
    os.unlink(fifo)
    return len(running), codes


def main():
    build = sys.argv[1]
    savers = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    xvfb, display = start_xvfb() if len(sys.argv) > 4 and sys.argv[4] == "x" else (None, None)
    binary = os.path.abspath(os.path.join(build, "zephlume"))
    home = tempfile.mkdtemp(prefix="zephlume-starts-")
    for name in ("config", "runtime", "temp"):
        os.makedirs(os.path.join(home, name), mode=0o700)
    results = []
    for r in range(rounds):
        running, codes = one_round(binary, savers, home, display)
        results.append(running)
        print(f"round {r + 1}: {savers} started together, {running} running "
              f"(the others ended with exit code {codes})")
    subprocess.run(["rm", "-rf", home])
    if xvfb:
        xvfb.terminate()
        xvfb.wait()
    good = sum(1 for n in results if n == 1)
    print(f"rounds that left exactly one saver running: {good} of {rounds}")
    sys.exit(0 if good == rounds else 1)


if __name__ == "__main__":
    main()
