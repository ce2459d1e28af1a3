// Scan-out of the emulated screen: how its frame buffer becomes pixels of a
// real 32-bit surface (8 or 10 bits a colour), or of an 8-bit one whose
// pixels index a colour map of the host's (a palette screen).
//
// Palette displays go through a table of 256 ready-made host pixels that is
// rebuilt only when the hardware palette changes, the way the VGA's DAC
// turns slot numbers into colours while the beam runs: colour cycling
// recolours every pixel on the real screen without one being redrawn.
// The emulated screen is scaled up by a whole number (square pixels, as on
// the monitors of the period), centred, black around it.
#pragma once

#include <cstdint>

#include "platform/display.h"

namespace w16::sdl {

// A 32-bit host pixel with red, green and blue of `bits` bits each (8, or
// 10 on a 30-bit screen) at these bit offsets.
struct PixelLayout {
    int red_shift = 16;
    int green_shift = 8;
    int blue_shift = 0;
    int bits = 8;
};

// Where the emulated screen lies on the output, in output pixels.
struct ScreenFit {
    int scale = 1;
    int x = 0;
    int y = 0;
    int width = 0;   // screen width * scale
    int height = 0;  // screen height * scale
};

// The largest whole scale at which the screen fits the output (at least 1:
// a screen larger than the output is cut at its right and bottom), centred.
ScreenFit fit_screen(int screen_width, int screen_height, int output_width, int output_height);

// The emulated screen position under an output position, clamped to the
// screen (the black border counts as the nearest screen edge).
POINT output_to_screen(const ScreenFit& fit, int screen_width, int screen_height, int output_x,
                       int output_y);

// Rows [first, last) that differ between two frames of `row_bytes` per row;
// first == last when none does.
struct RowSpan {
    int first = 0;
    int last = 0;
};
RowSpan changed_rows(const uint8_t* a, const uint8_t* b, int row_bytes, int rows);

// How many palette entries a frame of this kind has (vga16: its 16 colours).
int palette_entries(DisplayKind kind);

class ScanOut {
  public:
    explicit ScanOut(PixelLayout layout = {});

    uint32_t host_pixel(BYTE red, BYTE green, BYTE blue) const;

    // Makes the host pixels of the frame's palette current; true when they
    // changed (every pixel of a palette display must then be converted).
    bool take_palette(const FrameView& frame);

    // Converts emulated rows [first, last) of `frame` into `out` (32-bit
    // pixels, `pitch` bytes per row, `out_width` x `out_height`) at `fit`.
    // Parts of the screen outside the output are left out.
    void convert_rows(const FrameView& frame, int first, int last, const ScreenFit& fit,
                      uint8_t* out, int pitch, int out_width, int out_height) const;

    // The same into 8-bit pixels of a host colour map: a palette display's
    // slot numbers as they are (the map holds the palette, see
    // IndexedColours), true colour through `nearest` (index
    // (r >> 3) << 10 | (g >> 3) << 5 | b >> 3).
    static void convert_rows_indexed(const FrameView& frame, int first, int last,
                                     const ScreenFit& fit, const uint8_t* nearest, uint8_t* out,
                                     int pitch, int out_width, int out_height);

  private:
    // `count` slots of a row into host pixels.
    void convert_slots(const uint8_t* src, uint32_t* out, int count) const;

    PixelLayout layout_;
    uint32_t palette_[256] = {};
    uint64_t palette_version_ = 0;
    bool have_palette_ = false;
};

// The colour map of an 8-bit palette screen (256 entries of 8-bit red,
// green and blue). A palette display's frame puts its palette into the map
// as it is: the screen's pixels are the emulated slot numbers, and colour
// cycling changes the map alone, no pixel. True-colour frames (the dialogs'
// windows, the truecolour display) use a fixed map instead: a 6 x 6 x 6 cube
// and the twenty static colours of the period's displays, each colour shown
// as the nearest entry.
struct HostColour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};
class IndexedColours {
  public:
    // The map `frame` needs; true when it differs from the one made last.
    bool take(const FrameView& frame);
    const HostColour* map() const { return map_; }
    // For true colour: the map entry of each 15-bit colour.
    static const uint8_t* nearest_table();

  private:
    HostColour map_[256] = {};
    bool have_ = false;
    bool fixed_ = false;
    uint64_t palette_version_ = 0;
};

}  // namespace w16::sdl
