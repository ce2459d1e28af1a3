// ColourValue: one system colour reference carried by value between the
// parts of the program, in any of its three forms (by the high byte):
// 0 RGB (an explicit colour), 1 PALETTEINDEX (an index into the current
// logical palette), 2 PALETTERGB (an explicit colour matched to the realised
// palette). Prints "rgb(r, g, b)"; a palette index prints the components of
// the entry it names.
#pragma once

#include <cstdint>
#include <ostream>

#include "foundation/printable.h"
#include "platform/win16.h"

class Palette;

class ColourValue : public Printable {
  public:
    explicit ColourValue(w16::COLORREF ref = 0) : colour_ref(ref) {}

    // Black as the program draws it: RGB 0 on a true-colour display (the
    // palette's, more than 8 bits per pixel), otherwise the palette-relative
    // PALETTERGB 0.
    static ColourValue black(const Palette& palette);

    uint8_t form() const { return static_cast<uint8_t>(colour_ref >> 24); }
    // For a PALETTEINDEX the entry of screen.palette named by the index's
    // low byte (0 without a palette); otherwise the low three bytes.
    uint8_t red() const;
    uint8_t green() const;
    uint8_t blue() const;

    void print(std::ostream& out) const override;

    w16::COLORREF colour_ref;

  private:
    const w16::PALETTEENTRY* palette_entry() const;
};
