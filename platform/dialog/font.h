// The dialog font: the one typeface dialogs and message boxes write with.
//
// The face is found through fontconfig ("DejaVu Sans" unless ZEPHLUME_FONT
// names another: a fontconfig pattern such as "Liberation Sans:pixelsize=12",
// or the path of a font file) and rasterised once by FreeType into
// one-bit glyphs, which is what a screen of the period showed. When the face
// cannot be found or loaded, one line on standard error says so and a small
// bitmap font built into the program takes its place, so dialogs always work.
//
// Texts are single-byte (Latin-1) as the program's resources are.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace w16::ui {

struct Glyph {
    int advance = 0;  // pen movement in pixels
    int left = 0;     // bitmap offset from the pen position
    int top = 0;      // bitmap rows above the baseline
    int width = 0;    // bitmap size
    int height = 0;
    std::vector<uint8_t> bits;  // width * height, 1 = ink
};

class Font {
  public:
    // The face named by `request` (a fontconfig pattern or a file path);
    // empty gives the built-in bitmap font without any message.
    static Font load(const std::string& request);
    static Font builtin_font();

    int ascent() const { return ascent_; }
    int height() const { return height_; }  // ascent + descent
    // Average character width as dialog layout measures it: the width of
    // the 52 Latin letters, halved per letter and rounded.
    int average_width() const { return average_width_; }
    bool is_builtin() const { return builtin_; }
    const std::string& description() const { return description_; }

    const Glyph& glyph(unsigned char c) const { return glyphs_[c]; }
    int text_width(std::string_view text) const;

  private:
    void finish_metrics();

    std::array<Glyph, 256> glyphs_;
    int ascent_ = 0;
    int height_ = 0;
    int average_width_ = 0;
    bool builtin_ = false;
    std::string description_;
};

// The face asked for when ZEPHLUME_FONT is unset.
inline constexpr const char* kDefaultDialogFont = "DejaVu Sans";

// The dialog font, loaded on first use from ZEPHLUME_FONT (or the default).
const Font& dialog_font();
// Forgets the loaded font; the next dialog_font() loads again (tests).
void reset_dialog_font();

}  // namespace w16::ui
