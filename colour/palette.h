// Palette: the one table of colours every picture is drawn in, reached as
// screen.palette (colour/screen.h).
//
// The constructor measures the display once: on a 256-colour palette display
// the program draws by palette index into a logical palette of 236 entries
// (the 20 static system colours stay untouched) whose entries can later be
// rotated in place; on displays with more than 8 bits per pixel it also uses
// a logical palette of 256 entries, but never rotates it; elsewhere (16
// colours, or "-p" on the command line, or the rare start-up draw against a
// palette) it hands out explicit RGB colours copied from the system palette.
// Its random choices come from the application's generator, which it is
// given and keeps.
//
// Before every picture the shell calls generate (a new chain of colour ramps,
// drawn from that generator and a private one seeded from it) and then
// animate, which pushes the entries to the logical palette and the hardware.
// Every draw happens in a fixed order, so a seed remakes the same colours.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>

#include "foundation/printable.h"
#include "foundation/random.h"
#include "platform/win16.h"

// A range of palette indices, first to last inclusive; prints "[0..235]".
class IndexRange : public Printable {
  public:
    IndexRange() = default;
    IndexRange(int16_t first_index, int16_t last_index) : first(first_index), last(last_index) {}
    void print(std::ostream& out) const override;

    int16_t first = 0;
    int16_t last = -1;
};

class Palette {
  public:
    // Measures the display (GetDeviceCaps of the screen), decides in_use
    // (never when palette_allowed is false: "-p" on the command line),
    // generates the first colours and, when in_use, creates the logical
    // palette. May draw once from `draws` before generating; `draws`
    // outlives the palette.
    Palette(Random& draws, bool palette_allowed);
    ~Palette();
    Palette(const Palette&) = delete;
    Palette& operator=(const Palette&) = delete;

    // The colour reference for a colour index: any index is brought into
    // 0 .. size - 1 (negative ones by adding size until they are not);
    // PALETTEINDEX when in_use, else the RGB of the entry. Once per pixel:
    // no allocation, no system call.
    w16::COLORREF colour(int16_t index) const {
        int32_t i = index;
        if (i < 0) {
            i %= size;
            if (i < 0) i += size;
        }
        if (i >= size) i %= size;
        if (in_use) return w16::PALETTEINDEX(static_cast<w16::WORD>(i));
        const w16::PALETTEENTRY& e = entries->palPalEntry[i];
        return w16::RGB(e.peRed, e.peGreen, e.peBlue);
    }

    // New colours (and new skews) into the entries; the hardware sees them
    // at the next animate.
    void generate();
    // When in_use: all size entries into the logical palette and the
    // hardware (AnimatePalette). Otherwise nothing.
    void animate();
    // Rotates the entries range.first .. range.last by one place, towards
    // lower indices for direction 1 and towards higher ones otherwise, then
    // animates. Nothing when in_use is false.
    void rotate(int16_t direction, const IndexRange& range);

    const w16::PALETTEENTRY& entry(int16_t i) const { return entries->palPalEntry[i]; }
    const w16::LOGPALETTE& record() const { return *entries; }

    // Read by the engine and the shell; fixed after construction except the
    // skews, which every generate draws anew (-2, -1 or +1; 0 before).
    std::unique_ptr<w16::LOGPALETTE> entries;
    w16::HPALETTE handle = 0;
    int16_t size = 0;
    int16_t reserved = 0;
    int16_t bits_per_pixel = 0;
    bool in_use = false;
    bool palette_device = false;
    int16_t red_skew = 0;
    int16_t green_skew = 0;
    int16_t blue_skew = 0;

  private:
    Random& draws_;
    void choose_skews();
    void generate_ramps();
    void generate_from_system();
};
