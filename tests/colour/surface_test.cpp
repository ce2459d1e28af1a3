// The drawing surface: palette selection before drawing by index, and the
// screen fill that is never empty.
#include <gtest/gtest.h>

#include "colour/palette.h"
#include "colour/screen.h"
#include "colour/surface.h"
#include "platform/gdi/state.h"
#include "platform/kernel/handles.h"
#include "tests/colour/display_fixture.h"

using namespace w16;

namespace {

class SurfaceTest : public DisplayFixture {};

// On a true-colour display a palette index is turned into the colour of the
// selected palette's entry when the pixel is set: without the selection the
// pixel would not show the entry.
TEST_F(SurfaceTest, SelectedPaletteGivesIndexedPixelsTheirEntryColour) {
    start(DisplayKind::truecolour);
    DrawSurface surface(GetDC(0));
    surface.select_palette(*screen.palette);
    SetPixel(surface.hdc, 2, 3, screen.palette->colour(5));
    const PALETTEENTRY& e = screen.palette->entry(5);
    const FrameView frame = current_frame();
    EXPECT_EQ(frame.rgb[3 * frame.width + 2], RGB(e.peRed, e.peGreen, e.peBlue));
}

TEST_F(SurfaceTest, FillScreenCoversTheScreenAndIsNeverEmpty) {
    start(DisplayKind::vga256);
    DrawSurface surface(GetDC(0));
    {
        SolidBrush white(ColourValue(RGB(255, 255, 255)), screen.palette);
        surface.fill_screen(white, 64, 48);
    }
    EXPECT_EQ(slot_at(0, 0), 255);
    EXPECT_EQ(slot_at(63, 47), 255);

    // A screen width of 0 still fills from 0 to 1 across.
    {
        SolidBrush black(ColourValue::black(*screen.palette), screen.palette);
        surface.fill_screen(black, 64, 48);
        SolidBrush red(ColourValue(RGB(255, 0, 0)), screen.palette);
        surface.fill_screen(red, 0, 48);
    }
    EXPECT_EQ(slot_at(0, 0), 249);
    EXPECT_EQ(slot_at(0, 47), 249);
    EXPECT_EQ(slot_at(1, 0), 0);
}

// The colour a brush was made with, as the GDI keeps it.
COLORREF brush_colour(const SolidBrush& brush) {
    const Brush* b = handle_object<Brush>(brush.brush, HandleKind::brush);
    return b != nullptr ? b->colour : CLR_INVALID;
}

TEST_F(SurfaceTest, ABrushKeepsAPaletteColourOnlyWhileAPaletteIsInUse) {
    // PALETTERGB(10, 20, 30) is 0x021e140a: high byte 2, blue 0x1e, green
    // 0x14, red 0x0a. Without a palette in use the brush is the explicit
    // colour 0x001e140a.
    struct Case {
        DisplayKind kind;
        const char* command_line;
        bool in_use;
        COLORREF expected;
    };
    const Case cases[] = {
        {DisplayKind::vga256, "", true, 0x021E140Au},
        {DisplayKind::truecolour, "", true, 0x021E140Au},
        {DisplayKind::vga256, "/s -p", false, 0x001E140Au},
        {DisplayKind::vga16, "", false, 0x001E140Au},
    };
    for (const Case& c : cases) {
        start(c.kind, 64, 48, 12345, c.command_line);
        ASSERT_EQ(screen.palette->in_use, c.in_use) << c.command_line;
        {
            SolidBrush brush(ColourValue(PALETTERGB(10, 20, 30)), screen.palette);
            EXPECT_EQ(brush_colour(brush), c.expected) << static_cast<int>(c.kind);
        }
        TearDown();
    }
}

TEST_F(SurfaceTest, APaletteNotInUseIsNeitherSelectedNorRealised) {
    start(DisplayKind::vga256);
    ::Palette& palette = *screen.palette;
    ASSERT_TRUE(palette.in_use);
    ASSERT_NE(palette.handle, 0u);
    // The same palette, its handle still there, once it is not in use: the
    // surface leaves the context's palette and the hardware alone.
    palette.in_use = false;
    DrawSurface surface(GetDC(0));
    const HPALETTE before = dc_of(surface.hdc)->palette;
    surface.select_palette(palette);
    EXPECT_EQ(dc_of(surface.hdc)->palette, before);
    for (int slot = 10; slot < 246; ++slot) {
        const PALETTEENTRY e = hardware_entry(slot);
        ASSERT_EQ(e.peRed + e.peGreen + e.peBlue, 0) << "slot " << slot;
    }
    // In use: selected, and its entries reach the hardware.
    palette.in_use = true;
    surface.select_palette(palette);
    EXPECT_EQ(dc_of(surface.hdc)->palette, palette.handle);
    const PALETTEENTRY& first = palette.entry(0);
    EXPECT_EQ(hardware_entry(10).peRed, first.peRed);
    EXPECT_EQ(hardware_entry(10).peGreen, first.peGreen);
}

}  // namespace
