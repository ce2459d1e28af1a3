// Pictures taken from the emulated screen and written to files: a PNG
// (indexed with the hardware palette on palette displays, RGB on truecolour)
// and the raw forms, a binary PPM of the colours the screen shows and, on
// palette displays, a binary PGM of the slot numbers themselves.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/display.h"

struct Capture {
    w16::DisplayKind kind = w16::DisplayKind::vga256;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> slots;              // palette displays: one byte per pixel
    std::vector<uint32_t> rgb;               // truecolour: 0x00BBGGRR per pixel
    std::vector<w16::PALETTEENTRY> palette;  // 256 slots (vga256) or 16 colours (vga16)

    bool indexed() const { return kind != w16::DisplayKind::truecolour; }
    // The colour pixel i shows, as red, green, blue.
    void colour_of(std::size_t i, uint8_t out[3]) const;
};

// A copy of what the screen shows now.
Capture capture_frame(const w16::FrameView& frame);

// Writes `path` through a temporary name beside it and renames, so a failed
// write leaves no half-written file under the final name; `body` answers
// false when it could not write everything.
bool write_file_whole(const std::string& path, const std::function<bool(std::FILE*)>& body);

// Each answers false when the file could not be written completely.
bool write_png(const std::string& path, const Capture& capture);
bool write_ppm(const std::string& path, const Capture& capture);
bool write_pgm(const std::string& path, const Capture& capture);
