// Colour values in their three forms, and the black the engine clears with.
#include <gtest/gtest.h>

#include <sstream>

#include "colour/colour_value.h"
#include "colour/palette.h"
#include "colour/screen.h"
#include "tests/colour/display_fixture.h"

using namespace w16;

namespace {

std::string printed(const ColourValue& v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

class ColourValueTest : public DisplayFixture {};

TEST_F(ColourValueTest, PrintsComponentsOfEveryForm) {
    start(DisplayKind::vga256);
    EXPECT_EQ(printed(ColourValue(RGB(255, 0, 128))), "rgb(255, 0, 128)");
    EXPECT_EQ(printed(ColourValue(PALETTERGB(1, 2, 3))), "rgb(1, 2, 3)");
    // A palette index prints the entry it names, not the index.
    const PALETTEENTRY& e = screen.palette->entry(7);
    std::ostringstream expected;
    expected << "rgb(" << int{e.peRed} << ", " << int{e.peGreen} << ", " << int{e.peBlue} << ")";
    EXPECT_EQ(printed(ColourValue(PALETTEINDEX(7))), expected.str());
}

// A colour reference is a value, 0x00BBGGRR with the form in the high byte:
// its parts come from shifts, the same on a CPU of either byte order.
TEST_F(ColourValueTest, PartsOfTheReferenceValueSpelledOut) {
    start(DisplayKind::vga256);
    struct Case {
        COLORREF ref;
        uint8_t form, red, green, blue;
    };
    const Case cases[] = {{0x00C2CDE1u, 0, 0xE1, 0xCD, 0xC2}, {0x02332211u, 2, 0x11, 0x22, 0x33}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ref);
        const ColourValue v(c.ref);
        EXPECT_EQ(v.form(), c.form);
        EXPECT_EQ(v.red(), c.red);
        EXPECT_EQ(v.green(), c.green);
        EXPECT_EQ(v.blue(), c.blue);
    }
    EXPECT_EQ(RGB(0xE1, 0xCD, 0xC2), 0x00C2CDE1u);
    EXPECT_EQ(PALETTERGB(0x11, 0x22, 0x33), 0x02332211u);
    EXPECT_EQ(PALETTEINDEX(0x0107), 0x01000107u);
}

TEST_F(ColourValueTest, BlackIsPlainRgbOnlyOnTrueColour) {
    start(DisplayKind::truecolour);
    EXPECT_EQ(ColourValue::black(*screen.palette).colour_ref, RGB(0, 0, 0));
    TearDown();
    for (DisplayKind kind : {DisplayKind::vga256, DisplayKind::vga16}) {
        start(kind);
        EXPECT_EQ(ColourValue::black(*screen.palette).colour_ref, PALETTERGB(0, 0, 0));
        TearDown();
    }
}

}  // namespace
