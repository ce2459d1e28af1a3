// MessageBeep on today's machines: a short tone through SDL audio. The audio
// device is opened at the first beep, so a run that never beeps never
// touches the sound system; without a device the beep is silent.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace w16::sdl {

// One beep's samples: `ms` milliseconds of a `hz` tone at `rate` samples a
// second, 16-bit signed mono, faded in and out so it does not click.
std::vector<int16_t> beep_samples(int rate, int hz, int ms);
// A beep as it is queued: its tone, then `gap_ms` of silence.
std::vector<int16_t> beep_with_gap(int rate, int hz, int ms, int gap_ms);

// Beeps queue behind each other, each followed by a short silence, so that
// two in a row are heard as two; a beep while a few still wait is dropped
// (a key held down makes no train of them).
class Beeper {
  public:
    ~Beeper();
    void beep();
    // The bytes of sound still to play (0 without a device).
    uint32_t waiting_bytes() const;

  private:
    bool tried_ = false;
    SDL_AudioDeviceID device_ = 0;
    std::vector<int16_t> tone_;
};

}  // namespace w16::sdl
