/*
 * Works out where the emulated screen lies in the output and turns its pixels into host pixels.
 * For 32-bit output, ScanOut keeps a table of ready host pixels, which take_palette must fill
 * before convert_rows reads it. For an indexed screen, convert_rows_indexed writes 8-bit colour
 * numbers, and IndexedColours supplies the colour map that gives them their meaning. True-colour
 * frames bypass the table on the first route and go through nearest_table on the second. Both
 * converters clip to the output and leave the border alone, so the caller has to clear it.
 */
#include "platform/sdl/scanout.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/gdi/state.h"

namespace w16::sdl {

ScreenFit fit_screen(int screen_width, int screen_height, int output_width, int output_height) {
    ScreenFit fit;
    if (screen_width <= 0 || screen_height <= 0) return fit;
    // Whole-number scaling by the tighter direction: 640 x 480 on 1920 x 1080 allows 3 across and
    // 2 down, so scale 2, size 1280 x 960, x 320 and y 60. An output smaller than the screen gets
    // scale 1 at offset 0 and is cut at the right and bottom.
    fit.scale = std::max(1, std::min(output_width / screen_width, output_height / screen_height));
    fit.width = screen_width * fit.scale;
    fit.height = screen_height * fit.scale;
    fit.x = std::max(0, (output_width - fit.width) / 2);
    fit.y = std::max(0, (output_height - fit.height) / 2);
    return fit;
}

POINT output_to_screen(const ScreenFit& fit, int screen_width, int screen_height, int output_x,
                       int output_y) {
    // The inverse of fit_screen for one axis; border positions go to the nearest edge. With origin
    // 320, scale 2 and size 640, output 325 gives 2, 100 gives 0 and 1900 gives 639.
    auto axis = [&](int out, int origin, int size) {
        int v = out - origin;
        v = v < 0 ? 0 : v / fit.scale;
        return static_cast<INT>(std::clamp(v, 0, std::max(0, size - 1)));
    };
    return POINT{axis(output_x, fit.x, screen_width), axis(output_y, fit.y, screen_height)};
}

// Gives one half-open span from the first differing row to the last; equal rows in between are
// included. If rows 3 and 9 differ, the result is 3 to 10.
RowSpan changed_rows(const uint8_t* a, const uint8_t* b, int row_bytes, int rows) {
    const size_t stride = static_cast<size_t>(row_bytes);
    int first = 0;
    while (first < rows && std::memcmp(a + first * stride, b + first * stride, stride) == 0)
        ++first;
    if (first == rows) return RowSpan{};
    int last = rows;
    // Row `first` is known to differ, so the search from the bottom stops there without comparing
    // it again.
    while (last > first + 1 &&
           std::memcmp(a + (last - 1) * stride, b + (last - 1) * stride, stride) == 0) {
        --last;
    }
    return RowSpan{first, last};
}

// Callers size their palette copies by this; 0 for true colour makes them copy nothing.
int palette_entries(DisplayKind kind) {
    switch (kind) {
        case DisplayKind::vga256:
            return 256;
        case DisplayKind::vga16:
            return 16;
        case DisplayKind::truecolour:
            return 0;
    }
    return 0;
}

ScanOut::ScanOut(PixelLayout layout) : layout_(layout) {}

void ScanOut::convert_slots(const uint8_t* src, uint32_t* out, int count) const {
    int x = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Eight slots per load: half the time of a load per slot, the table
        // lookups being what is left.
        for (; x + 8 <= count; x += 8) {
            // The copy into v allows any alignment of src. On a little-endian host the first slot
            // is the lowest byte, which is why this loop is limited to such hosts.
            uint64_t v;
            std::memcpy(&v, src + x, sizeof v);
            out[x] = palette_[v & 0xFF];
            out[x + 1] = palette_[(v >> 8) & 0xFF];
            out[x + 2] = palette_[(v >> 16) & 0xFF];
            out[x + 3] = palette_[(v >> 24) & 0xFF];
            out[x + 4] = palette_[(v >> 32) & 0xFF];
            out[x + 5] = palette_[(v >> 40) & 0xFF];
            out[x + 6] = palette_[(v >> 48) & 0xFF];
            out[x + 7] = palette_[v >> 56];
        }
    }
    // Finishes what the loads of eight left over (20 slots: two loads, then four singly), or does
    // the whole row on a big-endian host.
    for (; x < count; ++x) out[x] = palette_[src[x]];
}

namespace {
// An 8-bit colour value as `bits` bits: 10-bit values repeat their top bits
// at the bottom, so that 255 is 1023 and 0 stays 0.
uint32_t widen(uint32_t v, int bits) {
    // For example, 128 becomes 512 + 2 = 514.
    return bits == 10 ? (v << 2) | (v >> 6) : v;
}
}  // namespace

// With shifts 16, 8 and 0 and 8-bit colours, red 255, green 128, blue 0 gives 0xFF8000.
uint32_t ScanOut::host_pixel(BYTE red, BYTE green, BYTE blue) const {
    const int bits = layout_.bits;
    return (widen(red, bits) << layout_.red_shift) | (widen(green, bits) << layout_.green_shift) |
           (widen(blue, bits) << layout_.blue_shift);
}

// Returns true when the resulting pixels differ, not merely the version: the caller redraws the
// whole frame on true, and a new version with the same colours need not cost that.
bool ScanOut::take_palette(const FrameView& frame) {
    if (frame.kind == DisplayKind::truecolour || frame.palette == nullptr) return false;
    if (have_palette_ && frame.palette_version == palette_version_) return false;
    // Slots past the kind's colours never occur; they show black.
    uint32_t fresh[256] = {};
    const int entries = palette_entries(frame.kind);
    for (int i = 0; i < entries; ++i) {
        const PALETTEENTRY& e = frame.palette[i];
        fresh[i] = host_pixel(e.peRed, e.peGreen, e.peBlue);
    }
    palette_version_ = frame.palette_version;
    const bool changed = !have_palette_ || std::memcmp(fresh, palette_, sizeof fresh) != 0;
    std::memcpy(palette_, fresh, sizeof fresh);
    have_palette_ = true;
    return changed;
}

void ScanOut::convert_rows(const FrameView& frame, int first, int last, const ScreenFit& fit,
                           uint8_t* out, int pitch, int out_width, int out_height) const {
    const int scale = fit.scale;
    // Emulated columns that land on the output at all.
    const int columns = std::clamp((out_width - fit.x) / scale, 0, frame.width);
    if (columns == 0) return;
    first = std::max(first, 0);
    last = std::min(last, frame.height);
    const bool truecolour = frame.kind == DisplayKind::truecolour;
    const int rs = layout_.red_shift, gs = layout_.green_shift, bs = layout_.blue_shift;
    for (int y = first; y < last; ++y) {
        const int out_y = fit.y + y * scale;
        if (out_y >= out_height) break;
        // The pitch counts bytes and is applied before the cast; fit.x counts pixels and is added
        // after it.
        uint32_t* row =
            reinterpret_cast<uint32_t*>(out + static_cast<size_t>(out_y) * pitch) + fit.x;
        const size_t at = static_cast<size_t>(y) * frame.width;
        if (truecolour) {
            const uint32_t* src = frame.rgb + at;
            for (int x = 0; x < columns; ++x) {
                const uint32_t v = src[x];
                // Source pixels hold red in the lowest byte, then green, then blue. With 8-bit
                // colours they are just moved to their shifts; other depths need the widening in
                // host_pixel.
                const uint32_t pixel =
                    layout_.bits == 8 ? ((v & 0xFFu) << rs) | (((v >> 8) & 0xFFu) << gs) |
                                            (((v >> 16) & 0xFFu) << bs)
                                      : host_pixel(static_cast<BYTE>(v), static_cast<BYTE>(v >> 8),
                                                   static_cast<BYTE>(v >> 16));
                for (int k = 0; k < scale; ++k) row[x * scale + k] = pixel;
            }
        } else {
            const uint8_t* src = frame.slots + at;
            if (scale == 1) {
                convert_slots(src, row, columns);
            } else {
                for (int x = 0; x < columns; ++x) {
                    const uint32_t pixel = palette_[src[x]];
                    for (int k = 0; k < scale; ++k) row[x * scale + k] = pixel;
                }
            }
        }
        // The other rows of a scaled pixel are copies of the first.
        const size_t bytes = static_cast<size_t>(columns) * scale * sizeof(uint32_t);
        for (int k = 1; k < scale && out_y + k < out_height; ++k) {
            std::memcpy(out + static_cast<size_t>(out_y + k) * pitch + fit.x * sizeof(uint32_t),
                        row, bytes);
        }
    }
}

// Slots go out unchanged, since the colour map already holds the frame's palette. True-colour
// pixels are replaced by the entry of `nearest` for their top five bits per colour.
void ScanOut::convert_rows_indexed(const FrameView& frame, int first, int last,
                                   const ScreenFit& fit, const uint8_t* nearest, uint8_t* out,
                                   int pitch, int out_width, int out_height) {
    const int scale = fit.scale;
    const int columns = std::clamp((out_width - fit.x) / scale, 0, frame.width);
    if (columns == 0) return;
    first = std::max(first, 0);
    last = std::min(last, frame.height);
    const bool truecolour = frame.kind == DisplayKind::truecolour;
    for (int y = first; y < last; ++y) {
        const int out_y = fit.y + y * scale;
        if (out_y >= out_height) break;
        uint8_t* row = out + static_cast<size_t>(out_y) * pitch + fit.x;
        const size_t at = static_cast<size_t>(y) * frame.width;
        if (truecolour) {
            const uint32_t* src = frame.rgb + at;
            for (int x = 0; x < columns; ++x) {
                const uint32_t v = src[x];
                // Packs red into bits 10 to 14, green into 5 to 9 and blue into 0 to 4, the order
                // nearest_table is built in. Pure red, 0x0000FF, gives 0x7C00.
                const uint32_t index =
                    ((v & 0xF8u) << 7) | ((v >> 6) & 0x3E0u) | ((v >> 19) & 0x1Fu);
                std::memset(row + x * scale, nearest[index], static_cast<size_t>(scale));
            }
        } else if (scale == 1) {
            std::memcpy(row, frame.slots + at, static_cast<size_t>(columns));
        } else {
            const uint8_t* src = frame.slots + at;
            for (int x = 0; x < columns; ++x)
                std::memset(row + x * scale, src[x], static_cast<size_t>(scale));
        }
        const size_t bytes = static_cast<size_t>(columns) * scale;
        for (int k = 1; k < scale && out_y + k < out_height; ++k)
            std::memcpy(out + static_cast<size_t>(out_y + k) * pitch + fit.x, row, bytes);
    }
}

namespace {

// The fixed map of true-colour frames: the cube, then the static colours.
constexpr int kCubeLevels = 6;
constexpr int kCubeEntries = kCubeLevels * kCubeLevels * kCubeLevels;
// 216 + 20 = 236 entries, which fit both the 256-entry map and the 8-bit indices of nearest_table.
constexpr int kFixedEntries = kCubeEntries + 20;

HostColour fixed_entry(int i) {
    if (i >= kFixedEntries) return HostColour{};
    if (i >= kCubeEntries) {
        const PALETTEENTRY& e = kStaticColours[i - kCubeEntries];
        return HostColour{e.peRed, e.peGreen, e.peBlue};
    }
    const auto level = [](int l) { return static_cast<uint8_t>(l * 51); };
    // Red changes slowest and blue fastest: entry 47 has levels 1, 1 and 5, which is red 51, green
    // 51, blue 255.
    return HostColour{level(i / 36), level(i / 6 % 6), level(i % 6)};
}

}  // namespace

// Built on the first call and kept for the rest of the program, so the returned pointer stays
// valid. That first call compares 32768 colours with 236 entries each.
const uint8_t* IndexedColours::nearest_table() {
    static const std::vector<uint8_t> table = [] {
        std::vector<uint8_t> t(32768);
        HostColour entries[kFixedEntries];
        for (int i = 0; i < kFixedEntries; ++i) entries[i] = fixed_entry(i);
        for (int c = 0; c < 32768; ++c) {
            // The middle of the colours that share these top five bits.
            const int r = ((c >> 10) & 31) * 8 + 4, g = ((c >> 5) & 31) * 8 + 4,
                      b = (c & 31) * 8 + 4;
            int best = 0, best_distance = 1 << 30;
            for (int i = 0; i < kFixedEntries; ++i) {
                const int dr = r - entries[i].red, dg = g - entries[i].green,
                          db = b - entries[i].blue;
                const int d = dr * dr + dg * dg + db * db;
                // On a tie the lower index stays, so a cube entry wins over an equal static
                // colour.
                if (d < best_distance) {
                    best_distance = d;
                    best = i;
                }
            }
            t[static_cast<size_t>(c)] = static_cast<uint8_t>(best);
        }
        return t;
    }();
    return table.data();
}

// Returns true when the screen's colour map has to be stored again. True-colour frames, and frames
// without a palette, share the fixed map, which is set up once and kept until a palette frame
// replaces it.
bool IndexedColours::take(const FrameView& frame) {
    if (frame.kind == DisplayKind::truecolour || frame.palette == nullptr) {
        if (have_ && fixed_) return false;
        for (int i = 0; i < 256; ++i) map_[i] = fixed_entry(i);
        have_ = fixed_ = true;
        return true;
    }
    // The version counts only while map_ holds a palette: after the fixed map has overwritten it,
    // the same version must be loaded again.
    if (have_ && !fixed_ && frame.palette_version == palette_version_) return false;
    HostColour fresh[256] = {};
    const int entries = palette_entries(frame.kind);
    for (int i = 0; i < entries; ++i)
        fresh[i] =
            HostColour{frame.palette[i].peRed, frame.palette[i].peGreen, frame.palette[i].peBlue};
    palette_version_ = frame.palette_version;
    const bool changed = !have_ || fixed_ || std::memcmp(fresh, map_, sizeof fresh) != 0;
    std::memcpy(map_, fresh, sizeof fresh);
    have_ = true;
    fixed_ = false;
    return changed;
}

}  // namespace w16::sdl
