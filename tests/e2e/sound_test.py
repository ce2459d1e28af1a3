"""The beep on a machine without a sound card: silent, and nothing on
standard error (SDL's ALSA would print eight lines there)."""

import sys

import e2e
from e2e import check


def test_beep_without_a_sound_card_says_nothing(binary):
    with e2e.Screen() as s:
        # Through ALSA, as a desktop without PulseAudio or PipeWire would;
        # where there is no card that is what used to talk.
        p = s.start(binary, "/s", "-r2", env={"SDL_AUDIODRIVER": "alsa",
                                              "ZEPHLUME_RESOLUTION": "80x60"})
        check(e2e.wait_until(lambda: e2e.non_black(s.shot()) > 0, 10),
              "nothing drawn" + e2e.said(p))
        # "T" beeps, then stores trace=yes: once that is stored, the beep is done.
        s.key("T")
        check(e2e.wait_until(lambda: "trace=yes" in (s.read_profile() or ""), 10),
              "\"T\" stored nothing" + e2e.said(p))
        check(e2e.stop(p) == 0, "SIGTERM: exit code not 0")
        said = p.stderr.read().decode(errors="replace")
        check(said.count("\n") <= 1, f"the beep printed: {said!r}")


if __name__ == "__main__":
    e2e.main([test_beep_without_a_sound_card_says_nothing], sys.argv[1])
