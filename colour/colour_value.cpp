/*
 * Resolves a colour reference into red, green and blue. A palette index is looked up in
 * screen.palette at each call, so the same value can give other components once the entries
 * change; the other forms carry their components in their own bytes.
 */
#include "colour/colour_value.h"

#include "colour/palette.h"
#include "colour/screen.h"

using namespace w16;

ColourValue ColourValue::black(const Palette& palette) {
    return ColourValue(palette.bits_per_pixel > 8 ? RGB(0, 0, 0) : PALETTERGB(0, 0, 0));
}

const PALETTEENTRY* ColourValue::palette_entry() const {
    if (screen.palette == nullptr) return nullptr;
    // The mask drops the form byte: 0x01000005 names entry 5.
    return &screen.palette->entry(static_cast<int16_t>(colour_ref & 0xFF));
}

uint8_t ColourValue::red() const {
    if (form() != 1) return GetRValue(colour_ref);
    const PALETTEENTRY* e = palette_entry();
    return e != nullptr ? e->peRed : 0;
}

uint8_t ColourValue::green() const {
    if (form() != 1) return GetGValue(colour_ref);
    const PALETTEENTRY* e = palette_entry();
    return e != nullptr ? e->peGreen : 0;
}

uint8_t ColourValue::blue() const {
    if (form() != 1) return GetBValue(colour_ref);
    const PALETTEENTRY* e = palette_entry();
    return e != nullptr ? e->peBlue : 0;
}

void ColourValue::print(std::ostream& out) const {
    out << "rgb(" << int{red()} << ", " << int{green()} << ", " << int{blue()} << ")";
}
