// Drawing the platform's own user interface (dialogs, their controls,
// message boxes) in the look of the period: grey faces, raised buttons with a
// heavy border for the default one, sunken edit fields and check boxes, a
// dotted focus rectangle, a navy caption bar.
//
// Everything is drawn into a Canvas: a rectangle of pixel values in the
// emulated display's own form (a static hardware slot on vga256, a colour
// number on vga16, 0x00BBGGRR on truecolour). Only the sixteen colours of the
// period are used; on vga256 they are static slots (0-9, 246-255), which no
// logical palette can change, so a cycling picture never recolours a dialog.
// A canvas is then copied onto the screen or shown as a surface of its own.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/dialog/font.h"
#include "platform/display.h"
#include "platform/win16.h"

namespace w16::ui {

// The sixteen colours, numbered as the vga16 display numbers them.
enum Colour : uint8_t {
    kBlack = 0,
    kMaroon = 1,
    kGreen = 2,
    kOlive = 3,
    kNavy = 4,
    kPurple = 5,
    kTeal = 6,
    kSilver = 7,
    kGrey = 8,
    kRed = 9,
    kLime = 10,
    kYellow = 11,
    kBlue = 12,
    kFuchsia = 13,
    kAqua = 14,
    kWhite = 15,
};

// The colour's RGB.
COLORREF colour_rgb(Colour c);

// A picture in the running display's pixel values, filled with the face
// colour. The sixteen colours map to the values that never change there.
class Canvas {
  public:
    Canvas() = default;
    Canvas(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    uint32_t at(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    const std::vector<uint32_t>& pixels() const { return pixels_; }

    // Drawing is clipped to the canvas and to the current clip rectangle.
    void set_clip(const RECT& r);
    void clear_clip();

    void pixel(int x, int y, Colour c);
    void fill(const RECT& r, Colour c);
    void hline(int x0, int x1, int y, Colour c);  // x0 .. x1 - 1
    void vline(int x, int y0, int y1, Colour c);  // y0 .. y1 - 1
    void frame(const RECT& r, Colour c);          // one-pixel outline
    // A two-tone edge: `light` on top and left, `dark` on bottom and right.
    void edge(const RECT& r, Colour light, Colour dark);
    // Dotted rectangle, every other pixel, as keyboard focus is shown.
    void focus_rect(const RECT& r);

    // One line of text with its top-left corner at x, y; returns its width.
    // With `mnemonic` an "&" is not drawn and underlines the next character
    // ("&&" draws one "&").
    int text(int x, int y, std::string_view s, Colour c, bool mnemonic = false);

  private:
    void put(int x, int y, uint32_t v);
    uint32_t value(Colour c) const { return values_[c & 15]; }

    uint32_t values_[16] = {};
    int width_ = 0;
    int height_ = 0;
    RECT clip_{};
    std::vector<uint32_t> pixels_;
};

// Text measuring and the mnemonic letter of "&" texts.
int text_width(std::string_view s, bool mnemonic);
// The character after the single "&" of a text, lowered; 0 when none.
char mnemonic_of(std::string_view s);
// Splits a text into lines that fit `width` pixels, breaking at spaces as
// static text does (a word wider than the line stands alone, clipped).
std::vector<std::string_view> wrap_text(std::string_view s, int width, bool mnemonic);

// The look of each part of a dialog. Rectangles are in canvas coordinates.
struct ButtonLook {
    bool pressed = false;
    bool is_default = false;  // heavy outline: Enter presses it
    bool focused = false;
    bool enabled = true;
};
void paint_push_button(Canvas& c, const RECT& r, std::string_view text, const ButtonLook& look);

struct CheckLook {
    bool checked = false;
    bool focused = false;
    bool enabled = true;
    bool pressed = false;
    bool text_left = false;
};
void paint_check_box(Canvas& c, const RECT& r, std::string_view text, const CheckLook& look);

struct EditLook {
    bool focused = false;
    bool enabled = true;
    char password_char = 0;  // 0: the text shows as it is
    size_t caret = 0;        // character position of the caret
    size_t sel_start = 0;    // selected range [sel_start, sel_end)
    size_t sel_end = 0;
};
void paint_edit(Canvas& c, const RECT& r, std::string_view text, const EditLook& look);

void paint_static_text(Canvas& c, const RECT& r, std::string_view text, bool enabled, bool mnemonic,
                       bool centred);

// An icon of vga16 colour numbers, row by row; where the mask (when there is
// one) is non-zero the face shows through.
void paint_icon(Canvas& c, int x, int y, int width, int height, const uint8_t* pixels,
                const uint8_t* mask);

// The frame of a modal dialog with its caption bar, and its grey face.
// Returns the client rectangle inside it.
struct FrameLook {
    bool caption = true;
    bool system_menu = false;
    bool active = true;
};
RECT paint_dialog_frame(Canvas& c, std::string_view caption, const FrameLook& look);
// Sizes of that frame: border around the client area and caption height.
int dialog_border();
int caption_height();

}  // namespace w16::ui
