/*
 * Builds and moves the table of colours. The constructor reads the display's abilities, settles
 * in_use and size, and fills the entries before CreatePalette copies them into a logical palette.
 * Later calls of generate refill the same array, with blended ramps when in_use and with system
 * colours otherwise. That changes the array alone, so animate has to follow before the logical
 * palette shows the new colours, while rotate shifts entries and calls animate itself.
 */
#include "colour/palette.h"

#include <algorithm>

using namespace w16;

namespace {

struct Rgb {
    int16_t red = 0;
    int16_t green = 0;
    int16_t blue = 0;
};

bool is_black(const Rgb& c) {
    return c.red + c.green + c.blue == 0;
}

}  // namespace

void IndexRange::print(std::ostream& out) const {
    out << "[" << first << ".." << last << "]";
}

Palette::Palette(Random& draws, bool palette_allowed) : draws_(draws) {
    HDC hdc = GetDC(0);
    const bool palette_capable = (GetDeviceCaps(hdc, RASTERCAPS) & RC_PALETTE) != 0;
    size = GetDeviceCaps(hdc, palette_capable ? SIZEPALETTE : NUMCOLORS);
    bits_per_pixel = GetDeviceCaps(hdc, BITSPIXEL);
    palette_device = palette_capable && bits_per_pixel <= 8;
    const bool true_colour = bits_per_pixel > 8;
    // NUMCOLORS is -1 on displays deeper than 8 bits per pixel, which therefore get 256 entries
    // here.
    if (size <= 0 || size > 256) size = 256;
    reserved = GetDeviceCaps(hdc, NUMRESERVED);

    // The draw against a palette is made only on a 256-colour display that
    // is not true colour; "-p" forbids the palette outright.
    in_use = true_colour || (size >= 256 && fraction(draws_.next()) < 0.995 && palette_allowed);
    red_skew = green_skew = blue_skew = 0;

    entries = std::make_unique<LOGPALETTE>();
    if (in_use) {
        // Leaves room for the system's own colours: 256 less 20 reserved gives 236.
        if (!true_colour) size = static_cast<int16_t>(size - reserved);
        entries->palVersion = 0x300;
        entries->palNumEntries = static_cast<WORD>(size);
        generate();
        handle = CreatePalette(entries.get());
    } else {
        palette_device = false;
        entries->palVersion = 0x300;
        entries->palNumEntries = static_cast<WORD>(size);
        generate();
    }
    ReleaseDC(0, hdc);
}

Palette::~Palette() {
    if (handle != 0) DeleteObject(handle);
}

void Palette::choose_skews() {
    int16_t* skews[3] = {&red_skew, &green_skew, &blue_skew};
    for (int16_t* skew : skews) {
        *skew = static_cast<int16_t>(scaled_draw(draws_.next(), 4) - 2);
        // A skew is never 0; a draw of 0 becomes 1.
        if (*skew == 0) *skew = 1;
    }
}

void Palette::generate() {
    if (in_use)
        generate_ramps();
    else
        generate_from_system();
}

void Palette::generate_ramps() {
    choose_skews();
    // The ramps take a varying number of draws, so they use a private generator. The shared one
    // moves on by four draws per call, three skews and this seed, however many ramps follow.
    Random rand(draws_.next());
    auto u = [&rand] { return fraction(rand.next()); };
    auto random_colour = [&] {
        Rgb c;
        c.red = rand.range(256, red_skew);
        c.green = rand.range(256, green_skew);
        c.blue = rand.range(256, blue_skew);
        return c;
    };

    const bool continuous = palette_device ? u() < 0.05 : u() < 0.5;
    const uint16_t quarter = static_cast<uint16_t>(size / 4);
    int16_t min_len, max_len;
    // Both lengths are drawn again until they are in order, since len is later raised to min_len.
    do {
        min_len = static_cast<int16_t>(rand.range(quarter, 4) + 2);
        max_len = static_cast<int16_t>(rand.range(quarter, 2) + 2);
    } while (max_len < min_len);

    const Rgb closing = u() < 0.75 ? Rgb{} : random_colour();
    Rgb start, end = closing;
    int16_t j = 0;
    int16_t ramps = 0;
    while (j < size) {
        // A ramp begins on the last entry of the previous one.
        if (j > 0) --j;
        int16_t len = static_cast<int16_t>(scaled_draw(rand.next(), max_len) + 1);
        // Because j has just stepped back by one, a ramp of a single entry would make no progress.
        len = std::max(len, min_len);
        len = std::min(len, static_cast<int16_t>(size - j));
        // A short tail is merged into this ramp, but never in the first three.
        if (size - (j + len) < min_len && ramps > 2) len = static_cast<int16_t>(size - j);
        start = end;
        ++ramps;

        // The last ramp ends on closing, the colour the chain set out from, so a rotating palette
        // can wrap round without a jump.
        if (j + len == size) {
            end = closing;
        } else if (j == 0 && is_black(start) && scaled_draw(rand.next(), 2) != 0) {
            end = Rgb{255, 255, 255};
        } else {
            end = random_colour();
            // The new start overwrites the entry shared with the previous ramp, which makes a
            // sharp edge instead of a blend.
            if (!continuous) start = random_colour();
        }

        // Dividing by len - 1 lets the last step reach end exactly; the floor of 1 avoids a
        // division by zero. From 0 to 255 with len 5, w = 2 gives 255 * 2 / 4 = 127.
        const int16_t n = std::max<int16_t>(static_cast<int16_t>(len - 1), 1);
        for (int16_t w = 0; w < len; ++w) {
            const int16_t red = static_cast<int16_t>((end.red - start.red) * w / n + start.red);
            const int16_t green =
                static_cast<int16_t>((end.green - start.green) * w / n + start.green);
            int16_t blue = static_cast<int16_t>((end.blue - start.blue) * w / n + start.blue);
            // u() is drawn only when both parts exceed 128, so reordering these tests would shift
            // every later draw. Red 200, green 50, blue 220 usually becomes blue 100.
            if (blue > 128 && red > 128 && u() < 0.9)
                blue = std::min(blue, static_cast<int16_t>(2 * green));
            PALETTEENTRY& e = entries->palPalEntry[j];
            e.peRed = static_cast<BYTE>(red);
            e.peGreen = static_cast<BYTE>(green);
            e.peBlue = static_cast<BYTE>(blue);
            // AnimatePalette changes only entries marked PC_RESERVED.
            e.peFlags = PC_RESERVED;
            ++j;
        }
    }
}

void Palette::generate_from_system() {
    // The skews are not used here but are drawn all the same, so that
    // the generator moves on as it does on the palette path.
    choose_skews();
    HDC hdc = GetDC(0);
    // An entry the display has no system colour for is black.
    auto copy_system = [&](UINT from, int16_t to) {
        PALETTEENTRY& e = entries->palPalEntry[to];
        if (GetSystemPaletteEntries(hdc, from, 1, &e) == 0) e = PALETTEENTRY{0, 0, 0, 0};
    };
    if (fraction(draws_.next()) < 0.25) {
        const PALETTEENTRY fixed[4] = {
            {0, 0, 0, 1}, {255, 255, 255, 1}, {128, 128, 128, 1}, {192, 192, 192, 1}};
        for (int16_t j = 0; j < 4; ++j) entries->palPalEntry[j] = fixed[j];
        for (int16_t j = 4; j < size; ++j)
            copy_system(static_cast<UINT>(scaled_draw(draws_.next(), size)), j);
    } else {
        for (int16_t j = 0; j < size; ++j) copy_system(static_cast<UINT>(j), j);
    }
    ReleaseDC(0, hdc);
}

void Palette::animate() {
    if (!in_use || handle == 0) return;
    AnimatePalette(handle, 0, static_cast<UINT>(size), entries->palPalEntry);
}

void Palette::rotate(int16_t direction, const IndexRange& range) {
    if (!in_use) return;
    PALETTEENTRY* e = entries->palPalEntry;
    const int16_t first = range.first;
    const int16_t last = range.last;
    // An empty range, such as the default 0 to -1, moves nothing but still animates.
    if (first <= last) {
        if (direction == 1) {
            const PALETTEENTRY kept = e[first];
            // Going upwards reads each entry before it is overwritten: A B C becomes B C A. The
            // other direction has to run downwards for the same reason.
            for (int16_t i = static_cast<int16_t>(first + 1); i <= last; ++i) e[i - 1] = e[i];
            e[last] = kept;
        } else {
            const PALETTEENTRY kept = e[last];
            for (int16_t i = last; i > first; --i) e[i] = e[i - 1];
            e[first] = kept;
        }
    }
    animate();
}
