/*
 * Thins a run of palette changes into GIF frames at least shortest_cs apart, and tells whether a
 * picture's colours fit one colour table.
 */
#include "tools/cycle_gif.h"

#include <cerrno>
#include <cstring>
#include <unordered_set>
#include <utility>

CycleRecording::CycleRecording(std::vector<w16::PALETTEENTRY> first, int seconds)
    : length_cs_(seconds * 100) {
    frames_.push_back(Frame{std::move(first), 0});
}

void CycleRecording::palette_changed(int32_t elapsed_ms, std::vector<w16::PALETTEENTRY> palette) {
    if (elapsed_ms < 0) return;
    const int cs = elapsed_ms / 10;
    if (cs > length_cs_ - shortest_cs) return;
    Frame& last = frames_.back();
    // After a frame starting at 5, a palette at 69 ms (cs 6) replaces that frame's palette and
    // keeps its start; one at 70 ms (cs 7) opens a new frame.
    if (cs - last.start_cs < shortest_cs) {
        last.palette = std::move(palette);
    } else {
        frames_.push_back(Frame{std::move(palette), cs});
    }
}

int CycleRecording::delay_cs(size_t i) const {
    const int end = i + 1 < frames_.size() ? frames_[i + 1].start_cs : length_cs_;
    return end - frames_[i].start_cs;
}

bool fits_a_gif(const Capture& picture) {
    if (picture.indexed()) return true;
    std::unordered_set<uint32_t> colours;
    for (const uint32_t rgb : picture.rgb) {
        colours.insert(rgb & 0xFFFFFFu);
        if (colours.size() > 256) return false;
    }
    return true;
}
