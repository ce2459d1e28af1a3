// Pixels: how a colour reference becomes what a pixel of the emulated screen
// holds, and the drawing calls that store it.
#include <algorithm>

#include "platform/gdi/state.h"
#include "platform/kernel/handles.h"

namespace w16 {

namespace {

// The sum is at most 3 * 255 * 255 = 195075, so it fits an int and beats the 1 << 30 that the
// searches start from. The top byte of c plays no part.
int squared_distance(const PALETTEENTRY& e, COLORREF c) {
    const int dr = e.peRed - GetRValue(c), dg = e.peGreen - GetGValue(c),
              db = e.peBlue - GetBValue(c);
    return dr * dr + dg * dg + db * db;
}

// vga256: the nearest of the static colours and the realised entries, by
// squared distance, the lowest slot on a tie.
uint8_t nearest_slot(COLORREF c) {
    // One remembered answer, keyed by colour and palette version. The callers pass colours of 24
    // bits, which never equal CLR_INVALID, so the first call has to search. A change to the slots
    // or to realized_count must come with a new palette_version, or the old slot is returned.
    static COLORREF cached_colour = CLR_INVALID;
    static uint64_t cached_version = ~0ull;
    static uint8_t cached_slot = 0;
    if (c == cached_colour && g_screen.palette_version == cached_version) return cached_slot;
    // The realised entries follow the ten low static slots. With realized_count 3 the search takes
    // slots 0 to 12, jumps to 246 and goes on to 255; the unused slots between must not win, since
    // their black belongs to no palette entry.
    const int last = 9 + g_screen.realized_count;
    int best = 0, best_d = 1 << 30;
    for (int s = 0; s < 256; ++s) {
        if (s > last && s < 246) s = 246;
        const int d = squared_distance(g_screen.hw[s], c);
        if (d < best_d) {
            best_d = d;
            best = s;
        }
    }
    cached_colour = c;
    cached_version = g_screen.palette_version;
    cached_slot = static_cast<uint8_t>(best);
    return cached_slot;
}

// Returns an index into kVga16Colours, the lower one on a tie. RGB(160, 160, 164) is 2832 from
// entry 7 (192, 192, 192) and 3344 from entry 8 (128, 128, 128), so it becomes 7.
uint8_t nearest_vga16(COLORREF c) {
    int best = 0, best_d = 1 << 30;
    for (int i = 0; i < 16; ++i) {
        const int d = squared_distance(kVga16Colours[i], c);
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return static_cast<uint8_t>(best);
}

// The colour of entry i of the DC's palette (entry 0 for an index past its
// end).
COLORREF entry_colour(const Dc& dc, unsigned i) {
    // A handle that gives no palette falls back to the stock default palette; if that gives no
    // entries either, the colour is black.
    const Palette* p = handle_object<Palette>(dc.palette, HandleKind::palette);
    if (!p) p = handle_object<Palette>(stock_handle(DEFAULT_PALETTE), HandleKind::palette);
    if (!p || p->entries.empty()) return 0;
    const PALETTEENTRY& e = p->entries[i < p->entries.size() ? i : 0];
    return RGB(e.peRed, e.peGreen, e.peBlue);
}

// Takes screen coordinates, with org_x and org_y already added. The right and bottom edges lie
// outside.
bool inside(const Dc& dc, int x, int y) {
    return x >= dc.clip.left && x < dc.clip.right && y >= dc.clip.top && y < dc.clip.bottom;
}

}  // namespace

// Gives what the screen buffer stores: a slot on vga256, a table index on vga16, the 24-bit colour
// on truecolour. A top byte of exactly 1 marks a palette index in the low 16 bits; with any other
// top byte the low 24 bits are taken as RGB.
uint32_t pixel_value(const Dc& dc, COLORREF colour) {
    const bool index = (colour >> 24) == 1;
    const unsigned i = colour & 0xFFFFu;
    switch (g_screen.kind) {
        case DisplayKind::vga256:
            if (index) {
                // Mapped entries lie in one run of slots: with index_base 10, entry 3 is slot 13,
                // without a search.
                if (static_cast<int>(i) < dc.index_count)
                    return static_cast<uint32_t>(dc.index_base) + i;
                if (dc.index_base == 0)  // the default palette: twenty static colours
                    return i < 20 ? static_cast<uint32_t>(static_slot(static_cast<int>(i))) : 0u;
                const Palette* p = handle_object<Palette>(dc.palette, HandleKind::palette);
                // The entry exists in the palette but has no slot in the run, so the closest
                // colour on the screen stands in for it.
                if (p && i < p->entries.size()) return nearest_slot(entry_colour(dc, i));
                return 10;  // past the palette's end: its entry 0
            }
            return nearest_slot(colour & 0xFFFFFFu);
        case DisplayKind::truecolour:
            return index ? entry_colour(dc, i) : (colour & 0xFFFFFFu);
        case DisplayKind::vga16:
            return nearest_vga16(index ? entry_colour(dc, i) : (colour & 0xFFFFFFu));
    }
    return 0;
}

// The way back from a stored value to a colour. It gives the colour on show, which on the palette
// displays may differ from the one asked for, and on vga256 it follows the current hardware
// palette.
COLORREF shown_colour(uint32_t value) {
    switch (g_screen.kind) {
        case DisplayKind::vga256: {
            const PALETTEENTRY& e = g_screen.hw[value & 0xFF];
            return RGB(e.peRed, e.peGreen, e.peBlue);
        }
        case DisplayKind::vga16: {
            const PALETTEENTRY& e = kVga16Colours[value & 0x0F];
            return RGB(e.peRed, e.peGreen, e.peBlue);
        }
        case DisplayKind::truecolour:
            return value & 0xFFFFFFu;
    }
    return 0;
}

namespace {
[[gnu::noinline]] COLORREF set_pixel_slow(const Dc* dc, int sx, int sy, COLORREF colour) {
    if (!inside(*dc, sx, sy)) return CLR_INVALID;
    // The offset is not checked against the buffer, so the clip must lie within the screen.
    const size_t at =
        static_cast<size_t>(sy) * static_cast<size_t>(g_screen.width) + static_cast<size_t>(sx);
    g_screen.pixels_dirty = true;
    const uint32_t v = pixel_value(*dc, colour);
    if (g_screen.kind == DisplayKind::truecolour)
        g_screen.rgb[at] = v;
    else
        g_screen.slots[at] = static_cast<uint8_t>(v);
    return shown_colour(v);
}
}  // namespace

COLORREF SetPixel(HDC hdc, INT x, INT y, COLORREF colour) {
    const Dc* dc = dc_of(hdc);
    if (!dc) return CLR_INVALID;
    // The engine's path: vga256, a palette index of the selected logical
    // palette, a pixel inside the clip.
    // PALETTEINDEX(i) is 0x01000000 + i: one comparison finds the form and
    // the range.
    const uint32_t i = colour - 0x01000000u;
    // An RGB colour wraps round to a huge number and fails the test, as does an index past the
    // run. The display kind is not tested here, so index_count must be 0 wherever dc->slots cannot
    // be written.
    if (i < static_cast<uint32_t>(dc->index_count)) {
        // The clip is held here in the caller's coordinates. An x left of clip_x wraps to a large
        // unsigned value, so one comparison per axis covers both edges.
        const unsigned ux = static_cast<unsigned>(x - dc->clip_x);
        const unsigned uy = static_cast<unsigned>(y - dc->clip_y);
        if (ux >= dc->clip_w || uy >= dc->clip_h) return CLR_INVALID;
        const uint32_t slot = static_cast<uint32_t>(dc->index_base) + i;
        // The origin already includes org_x and org_y, so x and y go in unshifted, unlike in the
        // slow call below.
        dc->slots[dc->origin + y * dc->stride + x] = static_cast<uint8_t>(slot);
        g_screen.pixels_dirty = true;
        const PALETTEENTRY& e = g_screen.hw[slot];
        return RGB(e.peRed, e.peGreen, e.peBlue);
    }
    return set_pixel_slow(dc, x + dc->org_x, y + dc->org_y, colour);
}

COLORREF GetPixel(HDC hdc, INT x, INT y) {
    const Dc* dc = dc_of(hdc);
    if (!dc) return CLR_INVALID;
    const int sx = x + dc->org_x, sy = y + dc->org_y;
    if (!inside(*dc, sx, sy)) return CLR_INVALID;
    return shown_colour(screen_read_raw(static_cast<INT>(sx), static_cast<INT>(sy)));
}

// Returns 0 only for a bad DC, a bad brush or a null rect; a hollow brush or an empty area counts
// as success and draws nothing.
INT FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    const Dc* dc = dc_of(hdc);
    const Brush* b = handle_object<Brush>(brush, HandleKind::brush);
    if (!dc || !b || !rect) return 0;
    if (b->hollow) return 1;
    // The rectangle is moved to screen coordinates, then cut to the clip. With org_x 100 and a
    // clip from 0 to 640, a rect from -120 to 50 fills columns 0 to 149.
    const int left = std::max<int>(dc->clip.left, rect->left + dc->org_x);
    const int top = std::max<int>(dc->clip.top, rect->top + dc->org_y);
    const int right = std::min<int>(dc->clip.right, rect->right + dc->org_x);
    const int bottom = std::min<int>(dc->clip.bottom, rect->bottom + dc->org_y);
    if (left >= right || top >= bottom) return 1;
    const uint32_t v = pixel_value(*dc, b->colour);
    const size_t w = static_cast<size_t>(g_screen.width);
    for (int y = top; y < bottom; ++y) {
        const size_t row = static_cast<size_t>(y) * w;
        if (g_screen.kind == DisplayKind::truecolour)
            std::fill(g_screen.rgb.begin() + static_cast<long>(row + static_cast<size_t>(left)),
                      g_screen.rgb.begin() + static_cast<long>(row + static_cast<size_t>(right)),
                      v);
        else
            std::fill(g_screen.slots.begin() + static_cast<long>(row + static_cast<size_t>(left)),
                      g_screen.slots.begin() + static_cast<long>(row + static_cast<size_t>(right)),
                      static_cast<uint8_t>(v));
    }
    g_screen.pixels_dirty = true;
    return 1;
}

// ------------------------------------------------------------ raw access

uint32_t screen_read_raw(INT x, INT y) {
    // A position off the screen reads as 0, which is also a valid pixel value, so callers cannot
    // tell the two apart.
    if (!g_display_started || x < 0 || y < 0 || x >= g_screen.width || y >= g_screen.height)
        return 0;
    const size_t at =
        static_cast<size_t>(y) * static_cast<size_t>(g_screen.width) + static_cast<size_t>(x);
    // start_display gives a size to only one of the two buffers, so the kind must be tested before
    // either is indexed.
    return g_screen.kind == DisplayKind::truecolour ? g_screen.rgb[at] : g_screen.slots[at];
}

void screen_write_raw(INT x, INT y, uint32_t value) {
    if (!g_display_started || x < 0 || y < 0 || x >= g_screen.width || y >= g_screen.height) return;
    const size_t at =
        static_cast<size_t>(y) * static_cast<size_t>(g_screen.width) + static_cast<size_t>(x);
    if (g_screen.kind == DisplayKind::truecolour)
        g_screen.rgb[at] = value & 0xFFFFFFu;
    else
        g_screen.slots[at] = static_cast<uint8_t>(value);
    g_screen.pixels_dirty = true;
}

// Each pixel is checked by itself, so out keeps its positions and holds 0 for those off the
// screen.
void screen_read_row(INT x, INT y, int count, uint32_t* out) {
    for (int i = 0; i < count; ++i) out[i] = screen_read_raw(static_cast<INT>(x + i), y);
}

void screen_write_row(INT x, INT y, int count, const uint32_t* values) {
    if (!g_display_started || y < 0 || y >= g_screen.height || count <= 0) return;
    // With x -3 and count 10, columns 0 to 6 are written from values[3] to values[9]; the part off
    // the screen is skipped, not shifted.
    const int from = std::max<int>(0, x), to = std::min<int>(g_screen.width, x + count);
    if (from >= to) return;
    const size_t row = static_cast<size_t>(y) * static_cast<size_t>(g_screen.width);
    for (int sx = from; sx < to; ++sx) {
        const uint32_t v = values[sx - x];
        if (g_screen.kind == DisplayKind::truecolour)
            g_screen.rgb[row + static_cast<size_t>(sx)] = v & 0xFFFFFFu;
        else
            g_screen.slots[row + static_cast<size_t>(sx)] = static_cast<uint8_t>(v);
    }
    g_screen.pixels_dirty = true;
}

COLORREF raw_colour(uint32_t value) {
    return shown_colour(value);
}

// Starts a default display if none runs, because the answer depends on the display kind. The top
// byte is ignored, so a palette index passed here would be read as an RGB colour.
uint32_t raw_value_of(COLORREF rgb) {
    ensure_display();
    switch (g_screen.kind) {
        case DisplayKind::vga256: {
            // The platform's own drawing keeps to the static colours.
            int best = 0, best_d = 1 << 30;
            // Searches the fixed table instead of the hardware palette, so a realised palette
            // cannot change the answer; static_slot then turns the table index into a screen slot.
            for (int i = 0; i < 20; ++i) {
                const int d = squared_distance(kStaticColours[i], rgb);
                if (d < best_d) {
                    best_d = d;
                    best = static_slot(i);
                }
            }
            return static_cast<uint32_t>(best);
        }
        case DisplayKind::vga16:
            return nearest_vga16(rgb & 0xFFFFFFu);
        case DisplayKind::truecolour:
            return rgb & 0xFFFFFFu;
    }
    return 0;
}

}  // namespace w16
