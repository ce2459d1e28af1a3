// The period look of dialogs: pixels, bevels, text and the painting of each
// kind of control onto a Canvas.
#include "platform/dialog/ui_draw.h"

#include <algorithm>

#include "platform/gdi/state.h"

namespace w16::ui {

namespace {

// Four rings: black at 0, the white and grey edge at 1, silver at 2 and the inner black line at
// kBorder - 1 = 3. paint_dialog_frame draws them from these offsets, so a new width changes the
// silver band only.
constexpr int kBorder = 4;      // modal frame around the client area
// Two edge rings on each side take 4 of the 13 pixels and leave a well of 9 by 9 for the check
// mark.
constexpr int kCheckSize = 13;  // check box square

}  // namespace

COLORREF colour_rgb(Colour c) {
    // The mask keeps the index inside the sixteen entries even for a value cast from a larger
    // number.
    const PALETTEENTRY& e = kVga16Colours[c & 15];
    return RGB(e.peRed, e.peGreen, e.peBlue);
}

// ------------------------------------------------------------------ canvas
Canvas::Canvas(int width, int height) : width_(std::max(width, 0)), height_(std::max(height, 0)) {
    // The raw values are looked up once, here, and kept. This must come before the pixels are
    // assigned, since value(kSilver) reads the table.
    for (int i = 0; i < 16; ++i) values_[i] = raw_value_of(colour_rgb(static_cast<Colour>(i)));
    pixels_.assign(static_cast<size_t>(width_) * height_, value(kSilver));
    clear_clip();
}

// Replaces the clip instead of intersecting it with the one before. Cutting it to the canvas here
// lets put() and fill() check against clip_ alone and still stay inside pixels_. A rectangle that
// misses the canvas leaves an empty or reversed clip, through which nothing is drawn.
void Canvas::set_clip(const RECT& r) {
    clip_.left = std::max<INT>(r.left, 0);
    clip_.top = std::max<INT>(r.top, 0);
    clip_.right = std::min<INT>(r.right, static_cast<INT>(width_));
    clip_.bottom = std::min<INT>(r.bottom, static_cast<INT>(height_));
}

void Canvas::clear_clip() {
    clip_ = {0, 0, static_cast<INT>(width_), static_cast<INT>(height_)};
}

void Canvas::put(int x, int y, uint32_t v) {
    if (x < clip_.left || x >= clip_.right || y < clip_.top || y >= clip_.bottom) return;
    pixels_[static_cast<size_t>(y) * width_ + x] = v;
}

void Canvas::pixel(int x, int y, Colour c) {
    put(x, y, value(c));
}

void Canvas::fill(const RECT& r, Colour c) {
    uint32_t v = value(c);
    int x0 = std::max<int>(r.left, clip_.left), x1 = std::min<int>(r.right, clip_.right);
    int y0 = std::max<int>(r.top, clip_.top), y1 = std::min<int>(r.bottom, clip_.bottom);
    // std::fill needs a range in forward order, so a reversed or empty span has to leave here. A
    // reversed y range needs no such test, because the loop below does not run.
    if (x1 <= x0) return;
    for (int y = y0; y < y1; ++y) {
        auto row = pixels_.begin() + static_cast<ptrdiff_t>(y) * width_;
        std::fill(row + x0, row + x1, v);
    }
}

void Canvas::hline(int x0, int x1, int y, Colour c) {
    // A line is a fill one pixel high, so it gets the clipping of fill(), and x1 <= x0 draws
    // nothing.
    fill({static_cast<INT>(x0), static_cast<INT>(y), static_cast<INT>(x1), static_cast<INT>(y + 1)},
         c);
}

void Canvas::vline(int x, int y0, int y1, Colour c) {
    fill({static_cast<INT>(x), static_cast<INT>(y0), static_cast<INT>(x + 1), static_cast<INT>(y1)},
         c);
}

void Canvas::frame(const RECT& r, Colour c) {
    edge(r, c, c);
}

void Canvas::edge(const RECT& r, Colour light, Colour dark) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    // The light lines stop one pixel short, and the dark ones run the full length. The top right
    // and bottom left corners are therefore dark: for a 4 by 4 rectangle at 0, 0 light covers x 0
    // to 2 of the top row and dark takes x = 3.
    hline(r.left, r.right - 1, r.top, light);
    vline(r.left, r.top, r.bottom - 1, light);
    hline(r.left, r.right, r.bottom - 1, dark);
    vline(r.right - 1, r.top, r.bottom, dark);
}

void Canvas::focus_rect(const RECT& r) {
    uint32_t v = value(kBlack);
    for (int x = r.left; x < r.right; ++x) {
        // The dots are counted from the rectangle's own corner, so the pattern moves with the
        // control and does not depend on where it lies in the canvas.
        if ((x - r.left) % 2 == 0) {
            put(x, r.top, v);
            put(x, r.bottom - 1, v);
        }
    }
    for (int y = r.top; y < r.bottom; ++y) {
        if ((y - r.top) % 2 == 0) {
            put(r.left, y, v);
            put(r.right - 1, y, v);
        }
    }
}

int Canvas::text(int x, int y, std::string_view s, Colour c, bool mnemonic) {
    const Font& font = dialog_font();
    uint32_t v = value(c);
    int pen = x;
    // The caller gives the top of the line, but glyphs are placed from the baseline: g.top is how
    // far a glyph's first row lies above it.
    int baseline = y + font.ascent();
    bool underline_next = false;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char ch = static_cast<unsigned char>(s[i]);
        if (mnemonic && ch == '&') {
            if (i + 1 < s.size() && s[i + 1] == '&') {
                ++i;  // "&&" is a literal "&"
            } else {
                // The mark is held until the next glyph is drawn, as the underline needs that
                // glyph's advance. An "&" at the end of the text draws nothing and adds no width.
                underline_next = true;
                continue;
            }
        }
        const Glyph& g = font.glyph(ch);
        for (int gy = 0; gy < g.height; ++gy)
            for (int gx = 0; gx < g.width; ++gx)
                if (g.bits[static_cast<size_t>(gy) * g.width + gx])
                    put(pen + g.left + gx, baseline - g.top + gy, v);
        if (underline_next) {
            // One pixel short of the advance, so that the underline does not touch the next
            // character, but at least one pixel long.
            for (int ux = 0; ux < std::max(g.advance - 1, 1); ++ux) put(pen + ux, baseline + 1, v);
            underline_next = false;
        }
        pen += g.advance;
    }
    // The full advance, including what the clip cut away. It agrees with text_width() for the same
    // text and flag.
    return pen - x;
}

// -------------------------------------------------------------------- text
int text_width(std::string_view s, bool mnemonic) {
    const Font& font = dialog_font();
    int w = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (mnemonic && s[i] == '&') {
            if (i + 1 < s.size() && s[i + 1] == '&')
                ++i;
            else
                continue;
        }
        w += font.glyph(static_cast<unsigned char>(s[i])).advance;
    }
    return w;
}

char mnemonic_of(std::string_view s) {
    // Testing i + 1 keeps the look-ahead inside the text, so a lone "&" at the end counts as none.
    // In "Save && &Exit" the pair is stepped over as a whole and the result is 'e'.
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] != '&') continue;
        if (s[i + 1] == '&') {
            ++i;
            continue;
        }
        char c = s[i + 1];
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return 0;
}

// The lines are views into s, so its characters must outlive the result. An empty text gives one
// empty line, and a newline at the end adds an empty line after it.
std::vector<std::string_view> wrap_text(std::string_view s, int width, bool mnemonic) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start <= s.size()) {
        size_t nl = s.find('\n', start);
        std::string_view para = s.substr(start, nl == std::string_view::npos ? s.npos : nl - start);
        // Break the paragraph at spaces.
        size_t p = 0;
        // Takes as many words as fit. With 10 pixels per character and a width of 75, "one two
        // six" tries "one" (30), "one two" (70) and the whole (110), so the first line is "one
        // two" and the next starts at "six".
        do {
            size_t end = p, best = std::string_view::npos;
            while (end <= para.size()) {
                size_t sp = para.find(' ', end);
                size_t word_end = sp == std::string_view::npos ? para.size() : sp;
                // The second half of the test accepts the first word whatever its width. Without
                // it a word wider than the line would end the search with no break position.
                if (text_width(para.substr(p, word_end - p), mnemonic) > width &&
                    best != std::string_view::npos)
                    break;
                best = word_end;
                if (sp == std::string_view::npos) break;
                end = sp + 1;
            }
            if (best == std::string_view::npos) best = para.size();
            lines.push_back(para.substr(p, best - p));
            // The spaces at the break are skipped and belong to neither line. This also moves p on
            // when a line came out empty because the paragraph starts with a space.
            p = best;
            while (p < para.size() && para[p] == ' ') ++p;
        } while (p < para.size());
        // Needed before the step below: npos + 1 wraps to 0 and the text would be split again from
        // its start without end.
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return lines;
}

// --------------------------------------------------------------- controls
void paint_push_button(Canvas& c, const RECT& r, std::string_view text, const ButtonLook& look) {
    if (r.right - r.left < 4 || r.bottom - r.top < 4) return;
    // The face goes down first and shows in the four corners that the outline leaves out.
    c.fill(r, kSilver);
    // Black outline with the corners left off, the rounded edge of the time.
    c.hline(r.left + 1, r.right - 1, r.top, kBlack);
    c.hline(r.left + 1, r.right - 1, r.bottom - 1, kBlack);
    c.vline(r.left, r.top + 1, r.bottom - 1, kBlack);
    c.vline(r.right - 1, r.top + 1, r.bottom - 1, kBlack);
    // What is left inside the outline. The default button's second ring takes one more pixel on
    // each side, and the bevel, drawn relative to this rectangle, moves inwards with it.
    RECT in{static_cast<INT>(r.left + 1), static_cast<INT>(r.top + 1),
            static_cast<INT>(r.right - 1), static_cast<INT>(r.bottom - 1)};
    if (look.is_default) {
        c.frame(in, kBlack);
        in = {static_cast<INT>(in.left + 1), static_cast<INT>(in.top + 1),
              static_cast<INT>(in.right - 1), static_cast<INT>(in.bottom - 1)};
    }
    int shift = 0;
    if (look.pressed) {
        // Pressed, the button has one grey line on top and left and no shadow, and the label moves
        // one pixel down and right.
        c.hline(in.left, in.right, in.top, kGrey);
        c.vline(in.left, in.top, in.bottom, kGrey);
        shift = 1;
    } else {
        // Raised: white light on top and left, a two-pixel shadow below and right.
        c.hline(in.left, in.right - 1, in.top, kWhite);
        c.vline(in.left, in.top, in.bottom - 1, kWhite);
        c.hline(in.left, in.right, in.bottom - 1, kGrey);
        c.vline(in.right - 1, in.top, in.bottom, kGrey);
        // The second shadow line starts one pixel in, so it does not cut into the white line on
        // the left.
        c.hline(in.left + 1, in.right - 1, in.bottom - 2, kGrey);
        c.vline(in.right - 2, in.top + 1, in.bottom - 1, kGrey);
    }
    const Font& font = dialog_font();
    int tw = text_width(text, true);
    // For a button from 0 to 80 and a label 30 wide this gives 25, or 26 while pressed. A label
    // wider than the button starts left of it and loses both ends to the clip.
    int tx = (r.left + r.right - tw) / 2 + shift;
    int ty = (r.top + r.bottom - font.height()) / 2 + shift;
    // Keeps label and focus dots off the bevel, whose shadow is two pixels wide on the right and
    // bottom.
    c.set_clip({static_cast<INT>(in.left + 1), static_cast<INT>(in.top + 1),
                static_cast<INT>(in.right - 2), static_cast<INT>(in.bottom - 2)});
    c.text(tx, ty, text, look.enabled ? kBlack : kGrey, true);
    if (look.focused) {
        c.focus_rect({static_cast<INT>(tx - 2), static_cast<INT>(ty - 1),
                      static_cast<INT>(tx + tw + 2), static_cast<INT>(ty + font.height() + 1)});
    }
    // Opens the clip to the whole canvas, so a clip the caller had set before is gone. The other
    // painters here that set a clip end the same way.
    c.clear_clip();
}

void paint_check_box(Canvas& c, const RECT& r, std::string_view text, const CheckLook& look) {
    c.fill(r, kSilver);
    const Font& font = dialog_font();
    int h = r.bottom - r.top;
    // The square shrinks with a low control but not below 6 pixels: a height of 20 gives 13, 10
    // gives 10, and 4 gives 6, which then sticks out and is cut by the clip to r.
    int box = std::min(kCheckSize, std::max(h, 6));
    int by = r.top + (h - box) / 2;
    int bx = look.text_left ? r.right - box : r.left;
    RECT b{static_cast<INT>(bx), static_cast<INT>(by), static_cast<INT>(bx + box),
           static_cast<INT>(by + box)};
    c.set_clip(r);
    // Sunken square: grey and black above and left, white and silver below
    // and right, a white well (silver while pressed or disabled).
    c.edge(b, kGrey, kWhite);
    RECT well{static_cast<INT>(b.left + 1), static_cast<INT>(b.top + 1),
              static_cast<INT>(b.right - 1), static_cast<INT>(b.bottom - 1)};
    c.edge(well, kBlack, kSilver);
    RECT inner{static_cast<INT>(well.left + 1), static_cast<INT>(well.top + 1),
               static_cast<INT>(well.right - 1), static_cast<INT>(well.bottom - 1)};
    c.fill(inner, (look.pressed || !look.enabled) ? kSilver : kWhite);
    if (look.checked) {
        // A check mark: a short stroke down to the right, a long one up.
        Colour ink = look.enabled ? kBlack : kGrey;
        // In the usual well of 9, k is 2. The short stroke fills columns 1 and 2, starting at rows
        // 4 and 5, and the long one runs through columns 3 to 7, starting at row 5 and rising to
        // row 1. Each column is three pixels high.
        int w = inner.right - inner.left;
        int x0 = inner.left + 1, ybase = inner.top + w / 2;
        int k = std::max((w - 2) / 3, 1);
        for (int i = 0; i < k; ++i) c.vline(x0 + i, ybase + i, ybase + i + 3, ink);
        int xl = x0 + k, yl = ybase + k;
        // Ends one column before the right side of the well or at its top row, whichever comes
        // first, so the mark stays off the edge at other box sizes too.
        for (int i = 0; xl + i < inner.right - 1 && yl - i - 1 >= inner.top; ++i)
            c.vline(xl + i, yl - i - 1, yl - i + 2, ink);
    }
    int tw = text_width(text, true);
    int tx = look.text_left ? r.left : b.right + 4;
    int ty = r.top + (h - font.height()) / 2;
    // Leaves a pixel free beside the square, so a long label is cut before it reaches the box.
    RECT text_clip = look.text_left ? RECT{r.left, r.top, static_cast<INT>(b.left - 1), r.bottom}
                                    : RECT{static_cast<INT>(b.right + 1), r.top, r.right, r.bottom};
    c.set_clip(text_clip);
    c.text(tx + (look.text_left ? 1 : 0), ty, text, look.enabled ? kBlack : kGrey, true);
    c.set_clip(r);
    if (look.focused) {
        // One pixel left of the text in both layouts: a label on the left was itself drawn one
        // pixel further in to make room for the dots.
        int fx = tx + (look.text_left ? 0 : -1);
        // The rectangle is cut to the visible part before it is drawn, so a label that is too long
        // still gets a right and a bottom side.
        c.focus_rect({static_cast<INT>(fx), static_cast<INT>(std::max<int>(ty - 1, r.top)),
                      static_cast<INT>(std::min<int>(fx + tw + 3, text_clip.right)),
                      static_cast<INT>(std::min<int>(ty + font.height() + 1, r.bottom))});
    }
    c.clear_clip();
}

void paint_edit(Canvas& c, const RECT& r, std::string_view text, const EditLook& look) {
    if (r.right - r.left < 4 || r.bottom - r.top < 4) return;
    c.edge(r, kGrey, kWhite);
    RECT well{static_cast<INT>(r.left + 1), static_cast<INT>(r.top + 1),
              static_cast<INT>(r.right - 1), static_cast<INT>(r.bottom - 1)};
    c.edge(well, kBlack, kSilver);
    RECT inner{static_cast<INT>(well.left + 1), static_cast<INT>(well.top + 1),
               static_cast<INT>(well.right - 1), static_cast<INT>(well.bottom - 1)};
    c.fill(inner, look.enabled ? kWhite : kSilver);

    std::string shown(text);
    // One mask character for each byte of the text, so the caret and selection positions hold for
    // the masked text too.
    if (look.password_char) shown.assign(text.size(), look.password_char);
    const Font& font = dialog_font();
    // Text starts one pixel in, so a caret at the full room stands at inner.left + 1 + room, just
    // inside the last column: with 60 pixels, room is 57 and the caret column 58.
    int room = inner.right - inner.left - 3;
    // Scroll so that the caret stays in view.
    size_t caret = std::min(look.caret, shown.size());
    size_t first = 0;
    // No scroll position is kept; it is worked out anew from the caret at each painting. With 8
    // pixels per character, a room of 57 and the caret at 10, first stops at 3, as 7 characters
    // take 56. When not even one character fits, the loop ends at the caret.
    while (first < caret &&
           text_width(std::string_view(shown).substr(first, caret - first), false) > room)
        ++first;
    int tx = inner.left + 1;
    // A font taller than the field starts at the top and is cut at the bottom.
    int ty = inner.top + std::max((inner.bottom - inner.top - font.height()) / 2, 0);
    c.set_clip(inner);
    int pen = tx;
    Colour ink = look.enabled ? kBlack : kGrey;
    // Drawn one character at a time so that each can have its own background. Selection bounds
    // past the end do no harm, as they are only compared with i.
    for (size_t i = first; i < shown.size(); ++i) {
        std::string_view ch = std::string_view(shown).substr(i, 1);
        int w = text_width(ch, false);
        bool selected = look.focused && i >= look.sel_start && i < look.sel_end;
        if (selected) {
            // The navy has to go down before the character, or it would cover it.
            c.fill({static_cast<INT>(pen), static_cast<INT>(ty), static_cast<INT>(pen + w),
                    static_cast<INT>(ty + font.height())},
                   kNavy);
        }
        c.text(pen, ty, ch, selected ? kWhite : ink, false);
        if (pen > inner.right) break;
        pen += w;
    }
    // A caret shows only with focus and an empty selection. It is measured from first, as the
    // scrolling was, so it stands in front of the character it belongs to.
    if (look.focused && look.sel_start == look.sel_end) {
        int cx = tx + text_width(std::string_view(shown).substr(first, caret - first), false);
        c.vline(std::min<int>(cx, inner.right - 1), ty, ty + font.height(), kBlack);
    }
    c.clear_clip();
}

void paint_static_text(Canvas& c, const RECT& r, std::string_view text, bool enabled, bool mnemonic,
                       bool centred) {
    c.fill(r, kSilver);
    c.set_clip(r);
    const Font& font = dialog_font();
    int y = r.top;
    // Wrapping, measuring and drawing must get the same mnemonic flag, or lines would break and
    // centre by a width other than the one drawn.
    for (std::string_view line : wrap_text(text, r.right - r.left, mnemonic)) {
        int x = r.left;
        if (centred) x = (r.left + r.right - text_width(line, mnemonic)) / 2;
        c.text(x, y, line, enabled ? kBlack : kGrey, mnemonic);
        y += font.height();
        // Stops once the next line would start below the rectangle. A line only partly inside is
        // still drawn and cut by the clip.
        if (y >= r.bottom) break;
    }
    c.clear_clip();
}

// Both arrays hold one byte per pixel, width * height of them. Pixels go through the canvas clip,
// so an icon may lie partly outside.
void paint_icon(Canvas& c, int x, int y, int width, int height, const uint8_t* pixels,
                const uint8_t* mask) {
    if (!pixels) return;
    for (int iy = 0; iy < height; ++iy)
        for (int ix = 0; ix < width; ++ix) {
            size_t i = static_cast<size_t>(iy) * width + ix;
            if (mask && mask[i]) continue;
            c.pixel(x + ix, y + iy, static_cast<Colour>(pixels[i] & 15));
        }
}

// ------------------------------------------------------------------ frame
int dialog_border() {
    return kBorder;
}
// The bar alone, without the black line under it. With a font 13 high it is 18, and the client
// area starts at 4 + 18 + 1 = 23.
int caption_height() {
    return dialog_font().height() + 5;
}

RECT paint_dialog_frame(Canvas& c, std::string_view caption, const FrameLook& look) {
    int w = c.width(), h = c.height();
    // A clip left from earlier drawing would otherwise cut the frame.
    c.clear_clip();
    c.fill({0, 0, static_cast<INT>(w), static_cast<INT>(h)}, kSilver);
    // The modal frame: black outline, a silver band lit from the top left,
    // and a black line around what it holds.
    c.frame({0, 0, static_cast<INT>(w), static_cast<INT>(h)}, kBlack);
    c.edge({1, 1, static_cast<INT>(w - 1), static_cast<INT>(h - 1)}, kWhite, kGrey);
    c.frame({static_cast<INT>(kBorder - 1), static_cast<INT>(kBorder - 1),
             static_cast<INT>(w - kBorder + 1), static_cast<INT>(h - kBorder + 1)},
            kBlack);
    int top = kBorder;
    if (look.caption) {
        int ch = caption_height();
        RECT bar{static_cast<INT>(kBorder), static_cast<INT>(kBorder),
                 static_cast<INT>(w - kBorder), static_cast<INT>(kBorder + ch)};
        c.fill(bar, look.active ? kNavy : kWhite);
        int left = bar.left;
        if (look.system_menu) {
            // The system menu box: a grey square with a bar like a space key.
            RECT box{bar.left, bar.top, static_cast<INT>(bar.left + ch), bar.bottom};
            c.fill(box, kSilver);
            c.vline(box.right, box.top, box.bottom, kBlack);
            // The white bar is three rows high, with the black frame one row outside it. For a box
            // from 4 to 22, by is 12: white in rows 12 to 14, black in 11 and 15.
            int by = (box.top + box.bottom) / 2 - 1;
            c.fill({static_cast<INT>(box.left + 3), static_cast<INT>(by),
                    static_cast<INT>(box.right - 3), static_cast<INT>(by + 3)},
                   kWhite);
            c.frame({static_cast<INT>(box.left + 2), static_cast<INT>(by - 1),
                     static_cast<INT>(box.right - 2), static_cast<INT>(by + 4)},
                    kBlack);
            // Steps over the black line drawn at box.right, so the caption is centred in what
            // remains of the bar.
            left = box.right + 1;
        }
        const Font& font = dialog_font();
        int tw = text_width(caption, false);
        // Unlike a button label, a caption that is too long keeps its beginning: it starts two
        // pixels in and is cut on the right.
        int tx = std::max<int>((left + bar.right - tw) / 2, left + 2);
        c.set_clip({static_cast<INT>(left), bar.top, bar.right, bar.bottom});
        c.text(tx, bar.top + (ch - font.height()) / 2, caption, look.active ? kWhite : kBlack,
               false);
        c.clear_clip();
        c.hline(kBorder, w - kBorder, kBorder + ch, kBlack);
        // One more row for the black line under the bar, so the client area starts below it.
        top = kBorder + ch + 1;
    }
    return {static_cast<INT>(kBorder), static_cast<INT>(top), static_cast<INT>(w - kBorder),
            static_cast<INT>(h - kBorder)};
}

}  // namespace w16::ui
