// Scan-out of the emulated screen into host pixels: the fit on the real
// screen, pointer positions back on the emulated one, the palette table and
// the rows that change.
#include "platform/sdl/scanout.h"

#include <gtest/gtest.h>

#include <vector>

namespace w16::sdl {
namespace {

TEST(FitScreen, WholeScaleCentredOrCut) {
    struct Case {
        int sw, sh, ow, oh;
        int scale, x, y;
    };
    const Case cases[] = {
        {1920, 1080, 1920, 1080, 1, 0, 0},   // the real screen's own size
        {640, 480, 1920, 1080, 2, 320, 60},  // height decides: 1080 / 480 = 2
        {80, 60, 640, 480, 8, 0, 0},
        {641, 480, 1280, 960, 1, 319, 240},  // one pixel too wide for 2
        {2000, 1200, 1920, 1080, 1, 0, 0},   // larger than the output: cut, not shrunk
    };
    for (const Case& c : cases) {
        const ScreenFit fit = fit_screen(c.sw, c.sh, c.ow, c.oh);
        EXPECT_EQ(fit.scale, c.scale) << c.sw << "x" << c.sh << " on " << c.ow << "x" << c.oh;
        EXPECT_EQ(fit.x, c.x) << c.sw << "x" << c.sh << " on " << c.ow << "x" << c.oh;
        EXPECT_EQ(fit.y, c.y) << c.sw << "x" << c.sh << " on " << c.ow << "x" << c.oh;
        EXPECT_EQ(fit.width, c.sw * c.scale);
    }
}

TEST(OutputToScreen, ScaledPixelsAndTheBorder) {
    const ScreenFit fit = fit_screen(640, 480, 1920, 1080);  // x2 at 320, 60
    struct Case {
        int ox, oy;
        INT x, y;
    };
    const Case cases[] = {
        {320, 60, 0, 0},    {321, 61, 0, 0},
        {322, 62, 1, 1},    {1599, 1019, 639, 479},  // last output pixel of the screen
        {0, 0, 0, 0},       {1919, 1079, 639, 479},  // the black border: nearest edge
        {-50, 500, 0, 220},
    };
    for (const Case& c : cases) {
        const POINT p = output_to_screen(fit, 640, 480, c.ox, c.oy);
        EXPECT_EQ(p.x, c.x) << c.ox << "," << c.oy;
        EXPECT_EQ(p.y, c.y) << c.ox << "," << c.oy;
    }
}

TEST(ChangedRows, FirstAndLastThatDiffer) {
    std::vector<uint8_t> a(4 * 6, 7), b = a;
    EXPECT_EQ(changed_rows(a.data(), b.data(), 4, 6).first,
              changed_rows(a.data(), b.data(), 4, 6).last);
    b[1 * 4 + 3] = 9;
    b[4 * 4 + 0] = 9;
    const RowSpan span = changed_rows(a.data(), b.data(), 4, 6);
    EXPECT_EQ(span.first, 1);
    EXPECT_EQ(span.last, 5);
}

// A 2 x 2 vga256 screen shown at scale 2 in a 6 x 5 output.
class ScanOutTest : public ::testing::Test {
  protected:
    ScanOutTest() {
        palette[10] = PALETTEENTRY{255, 0, 0, 0};
        palette[11] = PALETTEENTRY{0, 255, 0, 0};
        palette[12] = PALETTEENTRY{0, 0, 255, 0};
        frame.kind = DisplayKind::vga256;
        frame.width = 2;
        frame.height = 2;
        frame.slots = slots;
        frame.palette = palette;
        frame.palette_version = 1;
        frame.pixels_version = 1;
    }
    uint32_t at(int x, int y) const { return out[y * 6 + x]; }

    uint8_t slots[4] = {10, 11, 12, 0};
    PALETTEENTRY palette[256] = {};
    FrameView frame{};
    std::vector<uint32_t> out = std::vector<uint32_t>(6 * 5, 0xDEADBEEF);
    ScanOut scanout;  // 0x00RRGGBB pixels
};

TEST_F(ScanOutTest, SlotsThroughThePaletteInSquarePixels) {
    const ScreenFit fit = fit_screen(2, 2, 6, 5);  // x2 at 1, 0
    ASSERT_TRUE(scanout.take_palette(frame));
    scanout.convert_rows(frame, 0, 2, fit, reinterpret_cast<uint8_t*>(out.data()), 6 * 4, 6, 5);
    EXPECT_EQ(at(1, 0), 0xFF0000u);
    EXPECT_EQ(at(2, 1), 0xFF0000u);
    EXPECT_EQ(at(3, 0), 0x00FF00u);
    EXPECT_EQ(at(4, 1), 0x00FF00u);
    EXPECT_EQ(at(1, 2), 0x0000FFu);
    EXPECT_EQ(at(4, 3), 0x000000u);
    // Outside the screen nothing is written.
    EXPECT_EQ(at(0, 0), 0xDEADBEEFu);
    EXPECT_EQ(at(5, 3), 0xDEADBEEFu);
    EXPECT_EQ(at(1, 4), 0xDEADBEEFu);
}

TEST_F(ScanOutTest, CyclingRecoloursTheSameSlots) {
    const ScreenFit fit = fit_screen(2, 2, 2, 2);
    scanout.take_palette(frame);
    std::swap(palette[10], palette[11]);
    frame.palette_version = 2;
    EXPECT_TRUE(scanout.take_palette(frame));
    scanout.convert_rows(frame, 0, 2, fit, reinterpret_cast<uint8_t*>(out.data()), 6 * 4, 2, 2);
    EXPECT_EQ(at(0, 0), 0x00FF00u);
    EXPECT_EQ(at(1, 0), 0xFF0000u);
    // A new version with the same colours needs no new conversion.
    frame.palette_version = 3;
    EXPECT_FALSE(scanout.take_palette(frame));
}

TEST(ScanOutRows, EverySlotOfLongRowsAtScaleOne) {
    // Rows of lengths around the eight slots taken at a time, each slot
    // its own colour, every output pixel checked, nothing written past the row.
    PALETTEENTRY palette[256] = {};
    for (int i = 0; i < 256; ++i)
        palette[i] = PALETTEENTRY{static_cast<BYTE>(i), static_cast<BYTE>(255 - i),
                                  static_cast<BYTE>(i * 7), 0};
    for (int width : {1, 7, 8, 9, 16, 21, 1920}) {
        std::vector<uint8_t> slots(static_cast<size_t>(width) * 2);
        for (size_t i = 0; i < slots.size(); ++i) slots[i] = static_cast<uint8_t>(i * 37 + 5);
        FrameView frame{};
        frame.kind = DisplayKind::vga256;
        frame.width = width;
        frame.height = 2;
        frame.slots = slots.data();
        frame.palette = palette;
        frame.palette_version = 1;
        ScanOut scanout;
        scanout.take_palette(frame);
        const int pitch = width + 3;  // pixels per output row, a little more than the row
        std::vector<uint32_t> out(static_cast<size_t>(pitch) * 2, 0xDEADBEEF);
        scanout.convert_rows(frame, 0, 2, fit_screen(width, 2, width, 2),
                             reinterpret_cast<uint8_t*>(out.data()), pitch * 4, width, 2);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < width; ++x) {
                const PALETTEENTRY& e = palette[slots[static_cast<size_t>(y * width + x)]];
                ASSERT_EQ(out[static_cast<size_t>(y * pitch + x)],
                          scanout.host_pixel(e.peRed, e.peGreen, e.peBlue))
                    << width << ": " << x << ", " << y;
            }
            EXPECT_EQ(out[static_cast<size_t>(y * pitch + width)], 0xDEADBEEFu) << width;
        }
    }
}

TEST_F(ScanOutTest, Vga16ReadsOnlyItsSixteenColours) {
    // The platform hands vga16 frames a table of exactly 16 colours.
    const PALETTEENTRY sixteen[16] = {{0, 0, 0, 0}, {128, 0, 0, 0}};
    const uint8_t colours[4] = {1, 0, 1, 0};
    frame.kind = DisplayKind::vga16;
    frame.slots = colours;
    frame.palette = sixteen;
    const ScreenFit fit = fit_screen(2, 2, 2, 2);
    EXPECT_TRUE(scanout.take_palette(frame));
    scanout.convert_rows(frame, 0, 2, fit, reinterpret_cast<uint8_t*>(out.data()), 6 * 4, 2, 2);
    EXPECT_EQ(at(0, 0), 0x800000u);
    EXPECT_EQ(at(1, 0), 0x000000u);
}

TEST_F(ScanOutTest, TrueColourIntoEitherChannelOrder) {
    const uint32_t rgb[4] = {RGB(0x11, 0x22, 0x33), RGB(0xAA, 0xBB, 0xCC), 0, 0};
    frame.kind = DisplayKind::truecolour;
    frame.slots = nullptr;
    frame.rgb = rgb;
    const ScreenFit fit = fit_screen(2, 2, 2, 2);
    ScanOut bgr(PixelLayout{0, 8, 16});
    scanout.convert_rows(frame, 0, 1, fit, reinterpret_cast<uint8_t*>(out.data()), 6 * 4, 2, 2);
    EXPECT_EQ(at(0, 0), 0x112233u);
    bgr.convert_rows(frame, 0, 1, fit, reinterpret_cast<uint8_t*>(out.data()), 6 * 4, 2, 2);
    EXPECT_EQ(at(0, 0), 0x332211u);
    EXPECT_EQ(at(1, 0), 0xCCBBAAu);
}

TEST_F(ScanOutTest, ThirtyBitScreensWidenEachColourToTenBits) {
    // 10 bits a colour, red at the top (the X server's 30-bit TrueColor):
    // 255 -> 1023, 128 -> 512 + 2 (its top two bits repeated), 1 -> 4.
    ScanOut deep(PixelLayout{20, 10, 0, 10});
    EXPECT_EQ(deep.host_pixel(255, 128, 1), (1023u << 20) | (514u << 10) | 4u);
    const uint32_t rgb[4] = {RGB(255, 128, 1), 0, 0, 0};
    frame.kind = DisplayKind::truecolour;
    frame.slots = nullptr;
    frame.rgb = rgb;
    deep.convert_rows(frame, 0, 1, fit_screen(2, 2, 2, 2), reinterpret_cast<uint8_t*>(out.data()),
                      6 * 4, 2, 2);
    EXPECT_EQ(at(0, 0), (1023u << 20) | (514u << 10) | 4u);
    // A palette display through the table.
    frame.kind = DisplayKind::vga256;
    frame.slots = slots;
    slots[0] = 12;  // (0, 0, 255)
    EXPECT_TRUE(deep.take_palette(frame));
    deep.convert_rows(frame, 0, 1, fit_screen(2, 2, 2, 2), reinterpret_cast<uint8_t*>(out.data()),
                      6 * 4, 2, 2);
    EXPECT_EQ(at(0, 0), 1023u);
}

TEST(IndexedScanOut, SlotsAsTheyAreTrueColourThroughTheFixedMap) {
    // An 8-bit screen: slot numbers go out unchanged, each scaled pixel
    // repeated; true colour becomes the nearest entry of the fixed map.
    uint8_t slots[4] = {10, 200, 0, 255};
    FrameView frame{};
    frame.kind = DisplayKind::vga256;
    frame.width = 2;
    frame.height = 2;
    frame.slots = slots;
    std::vector<uint8_t> out(5 * 4, 7);
    const ScreenFit fit = fit_screen(2, 2, 5, 4);  // x2 at 0, 0
    ScanOut::convert_rows_indexed(frame, 0, 2, fit, IndexedColours::nearest_table(), out.data(), 5,
                                  5, 4);
    const std::vector<uint8_t> expected = {10, 10, 200, 200, 7, 10, 10, 200, 200, 7,
                                           0,  0,  255, 255, 7, 0,  0,  255, 255, 7};
    EXPECT_EQ(out, expected);

    // The map: entry 36 r + 6 g + b of the cube is (51 r, 51 g, 51 b); the
    // static colours follow from 216 on. Pure red is the cube's entry 180,
    // which comes before the static red (249, entry 229) with the same
    // colour; the dialogs' grey (192, 192, 192) is the static entry 223
    // (the cube's nearest, 204, is 12 away in each colour).
    const uint32_t rgb[4] = {RGB(255, 0, 0), RGB(192, 192, 192), RGB(0, 0, 0), RGB(51, 102, 153)};
    frame.kind = DisplayKind::truecolour;
    frame.slots = nullptr;
    frame.rgb = rgb;
    ScanOut::convert_rows_indexed(frame, 0, 2, fit_screen(2, 2, 2, 2),
                                  IndexedColours::nearest_table(), out.data(), 2, 2, 2);
    EXPECT_EQ(out[0], 180);
    EXPECT_EQ(out[1], 223);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[3], 36 + 12 + 3);
}

TEST(IndexedColours, ThePaletteAsItIsOrTheFixedMap) {
    PALETTEENTRY palette[256] = {};
    palette[10] = PALETTEENTRY{255, 0, 0, 0};
    FrameView frame{};
    frame.kind = DisplayKind::vga256;
    frame.palette = palette;
    frame.palette_version = 1;
    IndexedColours colours;
    EXPECT_TRUE(colours.take(frame));
    EXPECT_EQ(colours.map()[10].red, 255);
    EXPECT_FALSE(colours.take(frame));  // the same version: nothing to store
    // A rotation: a new version whose colours moved.
    palette[10] = PALETTEENTRY{0, 0, 0, 0};
    palette[11] = PALETTEENTRY{255, 0, 0, 0};
    frame.palette_version = 2;
    EXPECT_TRUE(colours.take(frame));
    EXPECT_EQ(colours.map()[11].red, 255);
    EXPECT_EQ(colours.map()[10].red, 0);
    // True colour: the fixed map, once.
    frame.kind = DisplayKind::truecolour;
    frame.palette = nullptr;
    EXPECT_TRUE(colours.take(frame));
    EXPECT_EQ(colours.map()[223].green, 192);
    EXPECT_EQ(colours.map()[215].blue, 255);  // the cube's white
    EXPECT_FALSE(colours.take(frame));
}

}  // namespace
}  // namespace w16::sdl
