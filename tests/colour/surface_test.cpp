// The drawing surface: palette selection before drawing by index, and the
// screen fill that is never empty.
#include <gtest/gtest.h>

#include "colour/palette.h"
#include "colour/screen.h"
#include "colour/surface.h"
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
        SolidBrush white(ColourValue(RGB(255, 255, 255)));
        surface.fill_screen(white);
    }
    EXPECT_EQ(slot_at(0, 0), 255);
    EXPECT_EQ(slot_at(63, 47), 255);

    // A screen width of 0 still fills from 0 to 1 across.
    {
        SolidBrush black(ColourValue::black());
        surface.fill_screen(black);
        screen.width = 0;
        SolidBrush red(ColourValue(RGB(255, 0, 0)));
        surface.fill_screen(red);
    }
    EXPECT_EQ(slot_at(0, 0), 249);
    EXPECT_EQ(slot_at(0, 47), 249);
    EXPECT_EQ(slot_at(1, 0), 0);
}

}  // namespace
