/*
 * Draws through the public GDI calls on three kinds of display (256 slots with a palette,
 * truecolour and sixteen colours) and checks what ends up on the screen. The tests begin with
 * start(), which brings up the harness and leaves a whole-screen DC in screen, and TearDown stops
 * the harness again. Results are read from behind the calls: harness::slot_at gives the stored
 * slot number, harness::rgb_at the shown colour, and harness::hardware a palette register. On the
 * palette display the order matters: a palette is created, selected and realised before indices
 * name its slots.
 */
#include <gtest/gtest.h>

#include "platform/display.h"
#include "platform/testing/harness.h"
#include "platform/win16.h"

namespace w16 {
namespace {

// What SetPixel and GetPixel return for a point outside the drawable area. It can't be mistaken
// for a colour, because RGB() leaves the high byte zero.
constexpr COLORREF kInvalid = 0xFFFFFFFFu;

// Nothing is started until the test picks a display kind, so start() has to come before any use of
// screen.
class GdiTest : public ::testing::Test {
  protected:
    // Returns void because ASSERT_NE needs that. A failure there leaves this helper, not the
    // calling test. The default screen is 64 by 48, so a test that draws further out has to pass
    // its own size.
    void start(DisplayKind kind, int w = 64, int h = 48) {
        harness::start(kind, w, h);
        screen = GetDC(0);
        ASSERT_NE(screen, 0);
    }
    // Runs after a failed assertion as well, so the next test doesn't inherit this display.
    void TearDown() override { harness::stop(); }
    HDC screen = 0;
};

TEST_F(GdiTest, DeviceCapabilitiesOfEachDisplay) {
    struct Case {
        DisplayKind kind;
        INT rastercaps, sizepalette, numcolors, bitspixel, numreserved;
    };
    // The palette display reports 20 colours although it has 256 slots: the count covers just the
    // reserved static colours. Truecolour reports -1, as 24 bits give more colours than the count
    // can express.
    for (const Case& c : {Case{DisplayKind::vga256, RC_PALETTE, 256, 20, 8, 20},
                          Case{DisplayKind::truecolour, 0, 0, -1, 24, 0},
                          Case{DisplayKind::vga16, 0, 0, 16, 4, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // The rounds follow one another without a stop(), so harness::start has to replace a
        // running display and give a black screen again.
        start(c.kind, 320, 200);
        // Masked, so that other raster capability bits may change without breaking the test.
        EXPECT_EQ(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE, c.rastercaps);
        EXPECT_EQ(GetDeviceCaps(screen, SIZEPALETTE), c.sizepalette);
        EXPECT_EQ(GetDeviceCaps(screen, NUMCOLORS), c.numcolors);
        EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), c.bitspixel);
        EXPECT_EQ(GetDeviceCaps(screen, NUMRESERVED), c.numreserved);
        EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 320);
        EXPECT_EQ(GetDeviceCaps(screen, VERTRES), 200);
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 320);
        EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 200);
        EXPECT_EQ(GetPixel(screen, 5, 5), RGB(0, 0, 0));  // black at start
        ReleaseDC(0, screen);
    }
}

TEST_F(GdiTest, Vga256StaticColoursAndBlackMiddle) {
    start(DisplayKind::vga256);
    // In slot order: the first ten belong in slots 0 to 9, the last ten in 246 to 255.
    const COLORREF statics[20] = {
        RGB(0, 0, 0),       RGB(128, 0, 0),     RGB(0, 128, 0),     RGB(128, 128, 0),
        RGB(0, 0, 128),     RGB(128, 0, 128),   RGB(0, 128, 128),   RGB(192, 192, 192),
        RGB(192, 220, 192), RGB(166, 202, 240), RGB(255, 251, 240), RGB(160, 160, 164),
        RGB(128, 128, 128), RGB(255, 0, 0),     RGB(0, 255, 0),     RGB(255, 255, 0),
        RGB(0, 0, 255),     RGB(255, 0, 255),   RGB(0, 255, 255),   RGB(255, 255, 255)};
    PALETTEENTRY hw[256];
    ASSERT_EQ(GetSystemPaletteEntries(screen, 0, 256, hw), 256u);
    for (int i = 0; i < 20; ++i) {
        // The upper half is shifted past the 236 free slots: i = 10 gives slot 246, and i = 19
        // gives slot 255.
        const int slot = i < 10 ? i : 236 + i;
        SCOPED_TRACE(slot);
        EXPECT_EQ(RGB(hw[slot].peRed, hw[slot].peGreen, hw[slot].peBlue), statics[i]);
        // An exact static colour lands on its own slot.
        SetPixel(screen, i, 0, statics[i]);
        EXPECT_EQ(harness::slot_at(static_cast<INT>(i), 0), slot);
    }
    // The slots between the two static groups stay black until a palette is realised.
    for (int s = 10; s < 246; ++s) EXPECT_EQ(RGB(hw[s].peRed, hw[s].peGreen, hw[s].peBlue), 0u);
    // The count is cut at the end of the palette: from 250, just slots 250 to 255 remain, which
    // makes 6.
    EXPECT_EQ(GetSystemPaletteEntries(screen, 250, 100, hw), 6u);
    // A count of zero with no buffer asks for the size of the palette.
    EXPECT_EQ(GetSystemPaletteEntries(screen, 0, 0, nullptr), 256u);
}

// Builds a palette in which red equals the entry's index, so a test can tell from a slot's red
// which entry landed there. Entry 200, for example, is (200, 144, 55), as 2 * 200 = 400 wraps to
// 144. The default flag lets AnimatePalette change the entries; n = 0 gives an empty record for
// the refusal test.
LOGPALETTE make_palette(int n, BYTE flags = PC_RESERVED) {
    LOGPALETTE lp{};
    lp.palVersion = 0x300;
    lp.palNumEntries = static_cast<WORD>(n);
    for (int i = 0; i < n; ++i)
        lp.palPalEntry[i] = PALETTEENTRY{static_cast<BYTE>(i), static_cast<BYTE>(2 * i % 256),
                                         static_cast<BYTE>(255 - i), flags};
    return lp;
}

TEST_F(GdiTest, Vga256PaletteIndexIsSlotTenOn) {
    start(DisplayKind::vga256);
    // 236 is 256 minus the 20 static colours, so the whole palette fits into the free slots.
    LOGPALETTE lp = make_palette(236);
    HPALETTE pal = CreatePalette(&lp);
    ASSERT_NE(pal, 0);
    UnrealizeObject(pal);
    HPALETTE old = SelectPalette(screen, pal, FALSE);
    // SelectPalette returns the palette it replaces, and a new DC starts with the default one.
    EXPECT_EQ(old, GetStockObject(DEFAULT_PALETTE));
    EXPECT_EQ(RealizePalette(screen), 236u);
    for (int i : {0, 1, 100, 235}) {
        SetPixel(screen, 0, 0, PALETTEINDEX(static_cast<WORD>(i)));
        // Entry 0 sits in slot 10 and entry 235 in slot 245, the last one before the upper static
        // colours.
        EXPECT_EQ(harness::slot_at(0, 0), 10 + i);
        const PALETTEENTRY& e = lp.palPalEntry[i];
        EXPECT_EQ(GetPixel(screen, 0, 0), RGB(e.peRed, e.peGreen, e.peBlue));
    }
    // The static colours are untouched by the realised palette.
    EXPECT_EQ(harness::hardware(9).peBlue, 240);
    // The first static slot above the free range. A realise that ran one entry too far would
    // overwrite it.
    EXPECT_EQ(harness::hardware(246).peRed, 255);
    // Past the palette's end: its first entry.
    SetPixel(screen, 0, 0, PALETTEINDEX(300));
    EXPECT_EQ(harness::slot_at(0, 0), 10);
    // Without a logical palette, indices name the twenty static colours.
    HDC other = GetDC(0);
    // other has its own selection, so the palette in screen doesn't affect it. Index 3 is slot 3,
    // and index 19 is slot 236 + 19 = 255.
    SetPixel(other, 1, 0, PALETTEINDEX(3));
    SetPixel(other, 2, 0, PALETTEINDEX(19));
    EXPECT_EQ(harness::slot_at(1, 0), 3);
    EXPECT_EQ(harness::slot_at(2, 0), 255);
    ReleaseDC(0, other);
}

// A colour goes to the nearest of the static colours and the realised entries, and the lowest slot
// wins a tie. RGB(64, 0, 0) is 64 away from both slot 0 and slot 1 (128, 0, 0), so it takes 0.
// RGB(65, 0, 0) is 65 away from slot 0 but 63 from slot 1, so it takes 1.
TEST_F(GdiTest, Vga256NearestColourRule) {
    start(DisplayKind::vga256);
    LOGPALETTE lp{};
    // palVersion stays 0 here: the test counts on CreatePalette taking the record all the same.
    lp.palNumEntries = 3;
    lp.palPalEntry[0] = {10, 20, 30, PC_RESERVED};
    lp.palPalEntry[1] = {255, 255, 255, PC_RESERVED};  // same as static slot 255
    lp.palPalEntry[2] = {0, 0, 0, PC_RESERVED};        // same as static slot 0
    HPALETTE pal = CreatePalette(&lp);
    SelectPalette(screen, pal, FALSE);
    // From here slot 10 holds (10, 20, 30), slot 11 white and slot 12 black. The last two
    // duplicate static colours on purpose, to force ties.
    RealizePalette(screen);
    struct Case {
        COLORREF colour;
        int slot;
    };
    for (const Case& c : {
             Case{RGB(10, 20, 31), 10},               // a realised entry
             Case{PALETTERGB(10, 20, 31), 10},        // the same for PALETTERGB
             Case{RGB(255, 255, 255), 11},            // tie with slot 255: lower slot
             Case{RGB(0, 0, 0), 0},                   // tie with slot 12: slot 0
             Case{RGB(64, 0, 0), 0},                  // equally far from 0 and 1: 0
             Case{RGB(65, 0, 0), 1},                  // nearer to (128, 0, 0)
             Case{RGB(250, 250, 250), 11},            // nearer to white than to 246
             Case{RGB(254, 250, 239), 246},           // (255, 251, 240)
             Case{RGB(100, 100, 100), 248},           // grey (128, 128, 128)
             Case{0x03000000u | RGB(0, 0, 255), 252}  // other high bytes: plain RGB
         }) {
        SCOPED_TRACE(c.colour);
        SetPixel(screen, 3, 3, c.colour);
        EXPECT_EQ(harness::slot_at(3, 3), c.slot);
    }
    // Slots past the realised entries take no part, even when closer.
    HDC dc = GetDC(0);
    SetPixel(dc, 4, 4, RGB(0, 1, 0));
    EXPECT_EQ(harness::slot_at(4, 4), 0);
    ReleaseDC(0, dc);
}

TEST_F(GdiTest, AnimatePaletteRecoloursDrawnPixelsAtOnce) {
    start(DisplayKind::vga256);
    LOGPALETTE lp = make_palette(236);
    // Cleared before CreatePalette, since the flags in the record decide later which entries
    // AnimatePalette may change.
    lp.palPalEntry[7].peFlags = 0;  // an entry that may not be animated
    HPALETTE pal = CreatePalette(&lp);
    SelectPalette(screen, pal, FALSE);
    RealizePalette(screen);
    for (int i = 0; i < 10; ++i) SetPixel(screen, i, 0, PALETTEINDEX(static_cast<WORD>(i)));
    // Read after the drawing above, so a difference later can come from AnimatePalette alone.
    const uint64_t pixels = current_frame().pixels_version;
    const uint64_t palette = current_frame().palette_version;

    PALETTEENTRY fresh[236];
    for (int i = 0; i < 236; ++i) fresh[i] = {200, static_cast<BYTE>(i), 7, PC_RESERVED};
    AnimatePalette(pal, 0, 236, fresh);
    EXPECT_EQ(current_frame().pixels_version, pixels);  // no pixel was written
    // Pixels hold slot numbers, so new colours in the slots recolour what is drawn. A viewer has
    // to watch palette_version as well as pixels_version to notice it.
    EXPECT_NE(current_frame().palette_version, palette);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(harness::slot_at(static_cast<INT>(i), 0), 10 + i);
        // Entry 7 lacks PC_RESERVED, so slot 17 keeps the colour from make_palette: 7, 2 * 7 = 14
        // and 255 - 7 = 248.
        if (i == 7)
            EXPECT_EQ(harness::rgb_at(7, 0), RGB(7, 14, 248));
        else
            EXPECT_EQ(harness::rgb_at(static_cast<INT>(i), 0), RGB(200, i, 7));
    }
    // A part of the palette; counts past its end are cut.
    PALETTEENTRY one[3] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}};
    // Entries 234 and 235 go to slots 244 and 245. The third would be entry 236, which the palette
    // doesn't have; written on regardless, it would hit static slot 246.
    AnimatePalette(pal, 234, 3, one);
    EXPECT_EQ(harness::hardware(244).peRed, 1);
    EXPECT_EQ(harness::hardware(245).peRed, 4);
    EXPECT_EQ(harness::hardware(246).peRed, 255);  // static colour kept
    AnimatePalette(pal, 236, 1, one);              // past the end: nothing
    AnimatePalette(0x7777, 0, 1, one);             // no palette: nothing
}

// Entries are read byte by byte: the colour reference of an index and the
// animated slots come out the same on a CPU of either byte order (a word read
// of red, green, blue, flags would mask off red instead of the flags on a
// big-endian one, and find PC_RESERVED in red's low bit).
TEST_F(GdiTest, PaletteEntriesAreReadByteByByte) {
    // The red values below are picked for their lowest bit. With another flag value they would no
    // longer tell a read of the flags from a read of red.
    static_assert(PC_RESERVED == 0x01);
    start(DisplayKind::vga256);
    LOGPALETTE lp{};
    lp.palVersion = 0x300;
    lp.palNumEntries = 3;
    lp.palPalEntry[0] = {0xE1, 0xCD, 0xC2, PC_RESERVED};
    lp.palPalEntry[1] = {0x01, 0x80, 0x7F, 0};            // red holds PC_RESERVED's bit
    lp.palPalEntry[2] = {0xFE, 0x10, 0x20, PC_RESERVED};  // red lacks it
    HPALETTE pal = CreatePalette(&lp);
    SelectPalette(screen, pal, FALSE);
    RealizePalette(screen);
    // A colour reference holds blue, green and red from high to low, so E1, CD, C2 comes out as
    // C2CDE1. The top byte must be 0; a 1 there would be the entry's flag leaking through.
    EXPECT_EQ(SetPixel(screen, 0, 0, PALETTEINDEX(0)), 0x00C2CDE1u);
    EXPECT_EQ(SetPixel(screen, 1, 0, PALETTEINDEX(1)), 0x007F8001u);
    EXPECT_EQ(harness::rgb_at(0, 0), 0x00C2CDE1u);

    // The flags here are 0. If AnimatePalette copied them into the palette, the second animation
    // further down would change nothing.
    const PALETTEENTRY fresh[3] = {
        {0x11, 0x22, 0x33, 0}, {0x44, 0x55, 0x66, 0}, {0x77, 0x88, 0x99, 0}};
    struct Slot {
        int slot;
        BYTE red, green, blue;
    };
    // Entry 1 in slot 11 keeps its colour although its red has the flag's bit set, and entry 2 in
    // slot 12 changes although its red lacks it.
    const Slot after_first[] = {
        {10, 0x11, 0x22, 0x33}, {11, 0x01, 0x80, 0x7F}, {12, 0x77, 0x88, 0x99}};
    AnimatePalette(pal, 0, 3, fresh);
    for (const Slot& want : after_first) {
        SCOPED_TRACE(want.slot);
        const PALETTEENTRY hw = harness::hardware(want.slot);
        EXPECT_EQ(hw.peRed, want.red);
        EXPECT_EQ(hw.peGreen, want.green);
        EXPECT_EQ(hw.peBlue, want.blue);
        // The palette's animation flag doesn't show up in the hardware entry, even for entries
        // created with it.
        EXPECT_EQ(hw.peFlags, 0);
    }
    // The logical entry changed along with the slot, so drawing by index now returns the new
    // colour.
    EXPECT_EQ(SetPixel(screen, 2, 0, PALETTEINDEX(0)), 0x00332211u);
    // The entries kept their flags: they animate again, and the other does not.
    const PALETTEENTRY again[3] = {
        {0xA0, 0xB0, 0xC0, 0}, {0xA1, 0xB1, 0xC1, 0}, {0xA2, 0xB2, 0xC2, 0}};
    AnimatePalette(pal, 0, 3, again);
    EXPECT_EQ(SetPixel(screen, 3, 0, PALETTEINDEX(0)), 0x00C0B0A0u);
    EXPECT_EQ(SetPixel(screen, 4, 0, PALETTEINDEX(1)), 0x007F8001u);
    EXPECT_EQ(SetPixel(screen, 5, 0, PALETTEINDEX(2)), 0x00C2B2A2u);
}

TEST_F(GdiTest, AnimatingAPaletteThatIsNotRealisedLeavesTheHardware) {
    start(DisplayKind::vga256);
    LOGPALETTE lp = make_palette(20);
    // Both palettes come from one record, so what differs later comes from the animation alone.
    HPALETTE shown = CreatePalette(&lp);
    HPALETTE hidden = CreatePalette(&lp);
    SelectPalette(screen, shown, FALSE);
    RealizePalette(screen);
    PALETTEENTRY e{99, 99, 99, PC_RESERVED};
    // The new colour is stored in the hidden palette's own entry. Slot 10 belongs to shown and
    // keeps red 0 until hidden is realised.
    AnimatePalette(hidden, 0, 1, &e);
    EXPECT_EQ(harness::hardware(10).peRed, 0);
    SelectPalette(screen, hidden, FALSE);
    RealizePalette(screen);
    EXPECT_EQ(harness::hardware(10).peRed, 99);
}

TEST_F(GdiTest, TruecolourIndexTakesTheEntryAtThatMoment) {
    start(DisplayKind::truecolour);
    // All 256 entries can be used here, as no slots are set aside for static colours. Entry 255 is
    // (255, 254, 0), as 2 * 255 = 510 wraps to 254.
    LOGPALETTE lp = make_palette(256);
    HPALETTE pal = CreatePalette(&lp);
    SelectPalette(screen, pal, FALSE);
    RealizePalette(screen);
    SetPixel(screen, 0, 0, PALETTEINDEX(255));
    EXPECT_EQ(harness::rgb_at(0, 0), RGB(255, 254, 0));
    PALETTEENTRY e{1, 2, 3, PC_RESERVED};
    // Pixels hold colours rather than slot numbers on this display, so the change reaches just
    // what is drawn afterwards.
    AnimatePalette(pal, 255, 1, &e);
    EXPECT_EQ(harness::rgb_at(0, 0), RGB(255, 254, 0));  // drawn pixels keep their colour
    SetPixel(screen, 1, 0, PALETTEINDEX(255));
    EXPECT_EQ(harness::rgb_at(1, 0), RGB(1, 2, 3));
    SetPixel(screen, 2, 0, RGB(17, 34, 51));
    SetPixel(screen, 3, 0, PALETTERGB(17, 34, 51));
    EXPECT_EQ(GetPixel(screen, 2, 0), RGB(17, 34, 51));
    EXPECT_EQ(GetPixel(screen, 3, 0), RGB(17, 34, 51));
    PALETTEENTRY sys[4];
    EXPECT_EQ(GetSystemPaletteEntries(screen, 0, 4, sys), 0u);  // no hardware palette
}

TEST_F(GdiTest, Vga16MapsToTheNearestOfSixteen) {
    start(DisplayKind::vga16);
    PALETTEENTRY sys[20];
    // Twenty entries are asked for, but the count is cut to the sixteen there are.
    ASSERT_EQ(GetSystemPaletteEntries(screen, 0, 20, sys), 16u);
    // The sixteen colours have their own numbering: grey is 8 and red is 9 here, against slots 248
    // and 249 on the palette display.
    EXPECT_EQ(RGB(sys[8].peRed, sys[8].peGreen, sys[8].peBlue), RGB(128, 128, 128));
    EXPECT_EQ(RGB(sys[9].peRed, sys[9].peGreen, sys[9].peBlue), RGB(255, 0, 0));
    struct Case {
        COLORREF colour;
        int number;
    };
    for (const Case& c : {Case{RGB(0, 0, 0), 0}, Case{RGB(250, 10, 10), 9},
                          Case{RGB(190, 190, 190), 7}, Case{RGB(140, 140, 140), 8},
                          Case{PALETTERGB(0, 0, 250), 12}, Case{RGB(255, 255, 255), 15}}) {
        SetPixel(screen, 1, 1, c.colour);
        EXPECT_EQ(harness::slot_at(1, 1), c.number);
    }
}

TEST_F(GdiTest, WindowDcDrawsAtTheWindowAndClipsToIt) {
    start(DisplayKind::vga256);
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = 1;
    wc.lpszClassName = "Plain";
    RegisterClass(&wc);
    // Covers 10 to 30 on the screen in both directions. The child's 15, 15 counts from this
    // corner, which puts it at 25, 25.
    HWND parent = CreateWindowEx(0, "Plain", "", WS_POPUP | WS_VISIBLE, 10, 10, 20, 20, 0, 0, 1, 0);
    HWND child =
        CreateWindowEx(0, "Plain", "", WS_CHILD | WS_VISIBLE, 15, 15, 10, 10, parent, 0, 1, 0);
    HDC dc = GetDC(child);
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    // Far larger than the child, so that clipping alone decides where the paint stops.
    RECT all{-100, -100, 100, 100};
    EXPECT_EQ(FillRect(dc, &all, white), 1);
    // The child lies at 25..35 on screen but is cut by its parent at 30.
    EXPECT_EQ(harness::slot_at(25, 25), 255);
    EXPECT_EQ(harness::slot_at(29, 29), 255);
    // One pixel past the parent's edge yet still inside the child's own rectangle, so black here
    // proves the cut by the parent.
    EXPECT_EQ(harness::slot_at(30, 29), 0);
    EXPECT_EQ(harness::slot_at(24, 25), 0);
    EXPECT_EQ(SetPixel(dc, 5, 5, RGB(255, 0, 0)), kInvalid);  // at 30, 30: outside
    EXPECT_EQ(SetPixel(dc, 0, 0, RGB(255, 0, 0)), RGB(255, 0, 0));
    EXPECT_EQ(harness::slot_at(25, 25), 249);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
    // Left of the child's origin: the parent's pixel there is on the screen, but it is outside
    // this DC.
    EXPECT_EQ(GetPixel(dc, -1, 0), kInvalid);
    ReleaseDC(child, dc);
    EXPECT_EQ(SetPixel(dc, 0, 0, 0), kInvalid);  // a released DC draws nothing
    EXPECT_EQ(GetDC(0x7777), 0);
}

TEST_F(GdiTest, ScreenEdgesAndAWindowLargerThanTheScreen) {
    start(DisplayKind::vga256, 8, 6);
    // The first element fixes the type, which lets the rest be plain braces. The points lie one
    // step past each of the four edges, then at both ends of the signed 16-bit range.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {8, 0}, {0, 6}, {-32768, 32767}})
        EXPECT_EQ(SetPixel(screen, static_cast<INT>(x), static_cast<INT>(y), RGB(255, 0, 0)),
                  kInvalid);
    RECT r{0, 0, 9, 7};  // one pixel past the screen on each side, like the saver window
    FillRect(screen, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(harness::slot_at(7, 5), 255);
    // Right and bottom lie before left and top. Such a rectangle paints nothing, though the call
    // still reports success. Were the corners swapped into order, it would cover 2 to 5 and turn
    // the pixel at 3, 3 black.
    RECT empty{5, 5, 2, 2};
    EXPECT_EQ(FillRect(screen, &empty, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 1);
    EXPECT_EQ(harness::slot_at(3, 3), 255);
}

TEST_F(GdiTest, BrushesAndStockObjects) {
    start(DisplayKind::vga256);
    RECT r{0, 0, 4, 4};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    ASSERT_NE(red, 0);
    FillRect(screen, &r, red);
    EXPECT_EQ(harness::slot_at(3, 3), 249);
    FillRect(screen, &r, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));  // paints nothing
    EXPECT_EQ(harness::slot_at(3, 3), 249);
    FillRect(screen, &r, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    EXPECT_EQ(harness::slot_at(3, 3), 7);
    EXPECT_TRUE(DeleteObject(red));
    // A deleted brush is refused by its old handle, and a second delete fails too.
    EXPECT_EQ(FillRect(screen, &r, red), 0);
    EXPECT_FALSE(DeleteObject(red));

    // Stock objects survive DeleteObject.
    HGDIOBJ black = GetStockObject(BLACK_BRUSH);
    // Reports success but leaves the object in place, so code that deletes whatever it selected
    // can do so with stock objects.
    EXPECT_TRUE(DeleteObject(black));
    EXPECT_EQ(FillRect(screen, &r, static_cast<HBRUSH>(black)), 1);
    EXPECT_EQ(harness::slot_at(3, 3), 0);
    EXPECT_NE(GetStockObject(SYSTEM_FONT), 0);
    EXPECT_EQ(GetStockObject(99), 0);

    HGDIOBJ pen = GetStockObject(WHITE_PEN);
    // SelectObject returns the object it replaces, which shows that a new DC starts with the black
    // pen.
    EXPECT_EQ(SelectObject(screen, pen), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(screen, GetStockObject(BLACK_PEN)), pen);
    EXPECT_EQ(SetROP2(screen, R2_XORPEN), R2_COPYPEN);
    EXPECT_EQ(SetROP2(screen, R2_COPYPEN), R2_XORPEN);
    // Zero isn't a drawing mode. Modes start at 1, so the 0 returned can't be confused with a
    // previous mode.
    EXPECT_EQ(SetROP2(screen, 0), 0);
}

TEST_F(GdiTest, PaletteRecordsOutOfRangeAndDeletedPalettes) {
    start(DisplayKind::vga256);
    LOGPALETTE none = make_palette(0);
    EXPECT_EQ(CreatePalette(&none), 0);
    EXPECT_EQ(CreatePalette(nullptr), 0);
    LOGPALETTE full = make_palette(256);
    HPALETTE big = CreatePalette(&full);
    ASSERT_NE(big, 0);
    SelectPalette(screen, big, FALSE);
    EXPECT_EQ(RealizePalette(screen), 236u);  // only 236 slots are free
    EXPECT_EQ(harness::hardware(245).peRed, 235);
    EXPECT_EQ(harness::hardware(246).peRed, 255);
    // Entries past the free slots map to the nearest colour: entry 250 is
    // (250, 244, 5), nearest to the static yellow.
    SetPixel(screen, 0, 0, PALETTEINDEX(250));
    // Yellow is number 15 of the static colours, hence slot 236 + 15 = 251.
    EXPECT_EQ(harness::slot_at(0, 0), 251);

    // The palette is still selected into screen here; deleting it succeeds all the same.
    EXPECT_TRUE(DeleteObject(big));
    // The DC falls back to the default palette; the slots keep their colours.
    SetPixel(screen, 1, 0, PALETTEINDEX(5));
    // Index 5 now names a static colour; with the deleted palette it would have been slot 15.
    EXPECT_EQ(harness::slot_at(1, 0), 5);
    // Slot 100 still holds entry 90 of the deleted palette, whose red is 90.
    EXPECT_EQ(harness::hardware(100).peRed, 90);
    EXPECT_EQ(RealizePalette(screen), 0u);
    EXPECT_FALSE(UnrealizeObject(big));
}

}  // namespace
}  // namespace w16
