#!/usr/bin/env python3
"""Kills a writer of control.ini with SIGKILL at random moments, many times
(by hand, not in CI), and reports what the kills left behind.

    tools/stress/kill_writes.py BUILD_DIR [KILLS]     (default 1000)

Each round starts zephlume-profile-writer in a private configuration
folder, lets it write for a random moment and kills it. After every kill
control.ini must hold a whole file (its section and a whole password
line). The report gives the stray files seen right after the kills (at
most one, a temporary of the write that was cut off, which the next write
removes) and the files left after one more write: there must be none.
"""

import os
import random
import signal
import subprocess
import sys
import tempfile
import time


def whole(text):
    lines = text.split("\n")
    return (lines[0] == "[Screen Saver.Zephlume]" and len(lines) == 3 and lines[2] == ""
            and lines[1].startswith("password=") and len(lines[1]) >= len("password=0 ") + 300)


def main():
    build = sys.argv[1]
    kills = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    writer = os.path.join(build, "stress", "zephlume-profile-writer")
    home = tempfile.mkdtemp(prefix="zephlume-kills-")
    env = dict(os.environ, XDG_CONFIG_HOME=home)
    folder = os.path.join(home, "zephlume")
    broken = 0
    strays_seen = 0      # kills after which a stray file was there
    most_strays = 0
    random.seed(13)
    began = time.monotonic()
    for _ in range(kills):
        p = subprocess.Popen([writer], env=env, stdout=subprocess.PIPE)
        p.stdout.readline()  # "writing": the first write is done
        time.sleep(random.uniform(0, 0.01))
        p.send_signal(signal.SIGKILL)
        p.wait()
        p.stdout.close()
        names = os.listdir(folder)
        strays = [n for n in names if n != "control.ini"]
        if strays:
            strays_seen += 1
            most_strays = max(most_strays, len(strays))
        with open(os.path.join(folder, "control.ini")) as f:
            if not whole(f.read()):
                broken += 1
    subprocess.run([writer, "1"], env=env, check=True, stdout=subprocess.DEVNULL)
    left = [n for n in os.listdir(folder) if n != "control.ini"]
    print(f"kills: {kills} in {time.monotonic() - began:.0f} s")
    print(f"control.ini not whole after a kill: {broken}")
    print(f"kills after which a temporary was there: {strays_seen} (at most {most_strays} at once)")
    print(f"stray files after the next write: {len(left)} {left if left else ''}")
    subprocess.run(["rm", "-rf", home])
    sys.exit(1 if broken or left or most_strays > 1 else 0)


if __name__ == "__main__":
    main()
