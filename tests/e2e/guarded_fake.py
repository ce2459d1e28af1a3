#!/usr/bin/env python3
"""A stand-in drawing saver for the guardians' tests: speaks the guardian's
channel (platform/guardian/protocol.h) as the drawing saver does, with
none of its drawing, so that a test sees exactly what the guardian does.

    guarded_fake.py --guarded FD:WxH [--silent]

It fills two buffers of a sealed memfd with a colour of its own (from its
process id, never black), sends the setup with the memfd, then a frame,
and a heartbeat every 200 ms (none with --silent). Every record the
guardian sends it is appended, one line each, to
$GUARDED_FAKE_LOG/PID ("welcome N", "key_down KEYSYM CHAR", "verdict 0",
...). On a key press it keeps the character typed; on Return it sends
what was typed as an attempt.
"""

import fcntl
import os
import select
import socket
import struct
import sys
import time

SETUP, FRAME, HEARTBEAT, ATTEMPT = 0x10, 0x11, 0x12, 0x15
KINDS = {1: "key_down", 2: "key_up", 3: "button_down", 4: "button_up", 5: "motion",
         6: "welcome", 7: "buffer_free", 8: "verdict"}
RETURN = 0xff0d


def main():
    word = sys.argv[sys.argv.index("--guarded") + 1]
    fd_text, size = word.split(":")
    width, height = (int(v) for v in size.split("x"))
    channel = socket.socket(fileno=int(fd_text))
    silent = "--silent" in sys.argv
    log = open(os.path.join(os.environ["GUARDED_FAKE_LOG"], str(os.getpid())), "a", buffering=1)
    log.write(f"size {width}x{height}\n")

    stride = width * 4
    memfd = os.memfd_create("guarded-fake", os.MFD_CLOEXEC | os.MFD_ALLOW_SEALING)
    os.ftruncate(memfd, stride * height * 2)
    fcntl.fcntl(memfd, fcntl.F_ADD_SEALS, fcntl.F_SEAL_SHRINK)
    colour = 0x404040 | (os.getpid() * 2654435761) & 0xbfbfbf
    row = struct.pack("<I", colour) * width
    for _ in range(2 * height):
        os.write(memfd, row)
    channel.sendmsg([struct.pack("<BBHIII", SETUP, 2, 0, width, height, stride)],
                    [(socket.SOL_SOCKET, socket.SCM_RIGHTS, struct.pack("i", memfd))])
    channel.send(struct.pack("<BBHHHHHI", FRAME, 0, 0, 0, 0, width, height, 0))
    typed = ""
    last = 0.0
    while True:
        now = time.monotonic()
        if not silent and now - last >= 0.2:
            channel.send(struct.pack("<B3x", HEARTBEAT))
            last = now
        ready, _, _ = select.select([channel], [], [], 0.2)
        if not ready:
            continue
        record = channel.recv(64)
        if not record:
            return
        kind, _button, character, _, keysym, _state, x, y, _ = struct.unpack("<BBBBIHhhH", record)
        name = KINDS.get(kind, str(kind))
        log.write(f"{name} {keysym} {character} {x} {y}\n" if kind != 8 else
                  f"verdict {character}\n")
        if kind == 1 and keysym == RETURN:
            text = typed.encode("latin-1")
            channel.send(struct.pack("<BBH", ATTEMPT, 0, len(text)) + text)
            typed = ""
        elif kind == 1 and 32 <= character < 127:
            typed += chr(character)


if __name__ == "__main__":
    main()
