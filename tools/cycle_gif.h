// The colour cycling of a finished picture as an animated GIF. Cycling
// changes only the palette, so every frame is the same indexed picture with
// a local colour table of its own: the file stays small and every colour is
// exact.
//
// The recording starts with the palette the picture was finished with and
// takes each later palette with the time it appeared (on the virtual clock,
// in milliseconds after the picture was done). GIF delays count hundredths
// of a second and viewers show no frame shorter than two of them (50 a
// second), so a palette that would stand for less than that gives way to
// the one after it, and a change in the last two hundredths is left out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win16.h"
#include "tools/capture.h"

class CycleRecording {
  public:
    struct Frame {
        std::vector<w16::PALETTEENTRY> palette;
        int start_cs = 0;  // hundredths of a second after the picture was done
    };
    static constexpr int shortest_cs = 2;

    CycleRecording(std::vector<w16::PALETTEENTRY> first, int seconds);
    void palette_changed(int32_t elapsed_ms, std::vector<w16::PALETTEENTRY> palette);

    const std::vector<Frame>& frames() const { return frames_; }
    // How long frame i stands; the last stands until the recording's end.
    int delay_cs(size_t i) const;
    int length_cs() const { return length_cs_; }

  private:
    std::vector<Frame> frames_;
    int length_cs_;
};

// True when `picture` can be a GIF frame: an indexed capture, or a
// truecolour one of at most 256 colours (a frame's colour table holds no
// more).
bool fits_a_gif(const Capture& picture);

// Writes the recording of `picture` (an indexed capture, or a truecolour one
// of at most 256 colours, which has a single frame) to `path`. False when it
// could not be written, with the reason in `error`.
bool write_cycle_gif(const std::string& path, const Capture& picture,
                     const CycleRecording& recording, std::string* error);
