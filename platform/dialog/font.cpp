// Finding, rasterising and measuring the dialog font; the built-in bitmap
// font that stands in when no face can be had.
#include "platform/dialog/font.h"

#include "platform/win16.h"

#include "platform/dialog/font_find.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

namespace w16::ui {

namespace {

// The built-in font: 5 x 9 cells (7 rows down to the baseline, 2 below),
// one string per printable character, rows of 5 separated by spaces; a
// missing row is blank.
constexpr const char* kBuiltinGlyphs[95] = {
    /*   */ "..... ..... ..... ..... ..... ..... .....",
    /* ! */ "..#.. ..#.. ..#.. ..#.. ..#.. ..... ..#..",
    /* " */ ".#.#. .#.#. .#.#. ..... ..... ..... .....",
    /* # */ ".#.#. .#.#. ##### .#.#. ##### .#.#. .#.#.",
    /* $ */ "..#.. .#### #.#.. .###. ..#.# ####. ..#..",
    /* % */ "##... ##..# ...#. ..#.. .#... #..## ...##",
    /* & */ ".##.. #..#. #.#.. .#... #.#.# #..#. .##.#",
    /* ' */ "..#.. ..#.. .#... ..... ..... ..... .....",
    /* ( */ "...#. ..#.. .#... .#... .#... ..#.. ...#.",
    /* ) */ ".#... ..#.. ...#. ...#. ...#. ..#.. .#...",
    /* * */ "..... ..#.. #.#.# .###. #.#.# ..#.. .....",
    /* + */ "..... ..#.. ..#.. ##### ..#.. ..#.. .....",
    /* , */ "..... ..... ..... ..... ..... .##.. ..#.. .#...",
    /* - */ "..... ..... ..... ##### ..... ..... .....",
    /* . */ "..... ..... ..... ..... ..... .##.. .##..",
    /* / */ "..... ....# ...#. ..#.. .#... #.... .....",
    /* 0 */ ".###. #...# #..## #.#.# ##..# #...# .###.",
    /* 1 */ "..#.. .##.. ..#.. ..#.. ..#.. ..#.. .###.",
    /* 2 */ ".###. #...# ....# ...#. ..#.. .#... #####",
    /* 3 */ "##### ...#. ..#.. ...#. ....# #...# .###.",
    /* 4 */ "...#. ..##. .#.#. #..#. ##### ...#. ...#.",
    /* 5 */ "##### #.... ####. ....# ....# #...# .###.",
    /* 6 */ "..##. .#... #.... ####. #...# #...# .###.",
    /* 7 */ "##### ....# ...#. ..#.. .#... .#... .#...",
    /* 8 */ ".###. #...# #...# .###. #...# #...# .###.",
    /* 9 */ ".###. #...# #...# .#### ....# ...#. .##..",
    /* : */ "..... .##.. .##.. ..... .##.. .##.. .....",
    /* ; */ "..... .##.. .##.. ..... .##.. ..#.. .#...",
    /* < */ "...#. ..#.. .#... #.... .#... ..#.. ...#.",
    /* = */ "..... ..... ##### ..... ##### ..... .....",
    /* > */ ".#... ..#.. ...#. ....# ...#. ..#.. .#...",
    /* ? */ ".###. #...# ....# ...#. ..#.. ..... ..#..",
    /* @ */ ".###. #...# ....# .##.# #.#.# #.#.# .###.",
    /* A */ ".###. #...# #...# ##### #...# #...# #...#",
    /* B */ "####. #...# #...# ####. #...# #...# ####.",
    /* C */ ".###. #...# #.... #.... #.... #...# .###.",
    /* D */ "###.. #..#. #...# #...# #...# #..#. ###..",
    /* E */ "##### #.... #.... ####. #.... #.... #####",
    /* F */ "##### #.... #.... ####. #.... #.... #....",
    /* G */ ".###. #...# #.... #.### #...# #...# .####",
    /* H */ "#...# #...# #...# ##### #...# #...# #...#",
    /* I */ ".###. ..#.. ..#.. ..#.. ..#.. ..#.. .###.",
    /* J */ "..### ...#. ...#. ...#. ...#. #..#. .##..",
    /* K */ "#...# #..#. #.#.. ##... #.#.. #..#. #...#",
    /* L */ "#.... #.... #.... #.... #.... #.... #####",
    /* M */ "#...# ##.## #.#.# #.#.# #...# #...# #...#",
    /* N */ "#...# #...# ##..# #.#.# #..## #...# #...#",
    /* O */ ".###. #...# #...# #...# #...# #...# .###.",
    /* P */ "####. #...# #...# ####. #.... #.... #....",
    /* Q */ ".###. #...# #...# #...# #.#.# #..#. .##.#",
    /* R */ "####. #...# #...# ####. #.#.. #..#. #...#",
    /* S */ ".#### #.... #.... .###. ....# ....# ####.",
    /* T */ "##### ..#.. ..#.. ..#.. ..#.. ..#.. ..#..",
    /* U */ "#...# #...# #...# #...# #...# #...# .###.",
    /* V */ "#...# #...# #...# #...# #...# .#.#. ..#..",
    /* W */ "#...# #...# #...# #.#.# #.#.# #.#.# .#.#.",
    /* X */ "#...# #...# .#.#. ..#.. .#.#. #...# #...#",
    /* Y */ "#...# #...# .#.#. ..#.. ..#.. ..#.. ..#..",
    /* Z */ "##### ....# ...#. ..#.. .#... #.... #####",
    /* [ */ ".###. .#... .#... .#... .#... .#... .###.",
    /* \ */ "..... #.... .#... ..#.. ...#. ....# .....",
    /* ] */ ".###. ...#. ...#. ...#. ...#. ...#. .###.",
    /* ^ */ "..#.. .#.#. #...# ..... ..... ..... .....",
    /* _ */ "..... ..... ..... ..... ..... ..... ..... #####",
    /* ` */ ".#... ..#.. ...#. ..... ..... ..... .....",
    /* a */ "..... ..... .###. ....# .#### #...# .####",
    /* b */ "#.... #.... #.##. ##..# #...# #...# ####.",
    /* c */ "..... ..... .###. #.... #.... #...# .###.",
    /* d */ "....# ....# .##.# #..## #...# #...# .####",
    /* e */ "..... ..... .###. #...# ##### #.... .###.",
    /* f */ "..##. .#..# .#... ###.. .#... .#... .#...",
    /* g */ "..... ..... .#### #...# #...# #...# .#### ....# .###.",
    /* h */ "#.... #.... #.##. ##..# #...# #...# #...#",
    /* i */ "..#.. ..... .##.. ..#.. ..#.. ..#.. .###.",
    /* j */ "...#. ..... ..##. ...#. ...#. ...#. ...#. #..#. .##..",
    /* k */ "#.... #.... #..#. #.#.. ##... #.#.. #..#.",
    /* l */ ".##.. ..#.. ..#.. ..#.. ..#.. ..#.. .###.",
    /* m */ "..... ..... ##.#. #.#.# #.#.# #...# #...#",
    /* n */ "..... ..... #.##. ##..# #...# #...# #...#",
    /* o */ "..... ..... .###. #...# #...# #...# .###.",
    /* p */ "..... ..... ####. #...# #...# #...# ####. #.... #....",
    /* q */ "..... ..... .#### #...# #...# #...# .#### ....# ....#",
    /* r */ "..... ..... #.##. ##..# #.... #.... #....",
    /* s */ "..... ..... .###. #.... .###. ....# ####.",
    /* t */ ".#... .#... ###.. .#... .#... .#..# ..##.",
    /* u */ "..... ..... #...# #...# #...# #..## .##.#",
    /* v */ "..... ..... #...# #...# #...# .#.#. ..#..",
    /* w */ "..... ..... #...# #...# #.#.# #.#.# .#.#.",
    /* x */ "..... ..... #...# .#.#. ..#.. .#.#. #...#",
    /* y */ "..... ..... #...# #...# #...# #...# .#### ....# .###.",
    /* z */ "..... ..... ##### ...#. ..#.. .#... #####",
    /* { */ "...#. ..#.. ..#.. .#... ..#.. ..#.. ...#.",
    /* | */ "..#.. ..#.. ..#.. ..#.. ..#.. ..#.. ..#..",
    /* } */ ".#... ..#.. ..#.. ...#. ..#.. ..#.. .#...",
    /* ~ */ "..... ..... .#... #.#.# ...#. ..... .....",
};

// The first seven rows of a cell stand above the baseline; the last two hold descenders, such as
// the tail of a comma or of "g".
constexpr int kBuiltinRows = 9;
constexpr int kBuiltinAboveBaseline = 7;
constexpr int kBuiltinLeading = 1;  // blank row above the cell

// A glyph of the built-in font, narrowed to its ink plus one column of
// space, so that its text runs proportionally as the dialog font's would.
Glyph builtin_glyph(const char* rows) {
    // The bitmap keeps the full 5 x 9 cell. Narrowing is done through left and advance alone, so
    // no pixel is moved.
    Glyph g;
    g.top = kBuiltinAboveBaseline;
    g.width = 5;
    g.height = kBuiltinRows;
    g.bits.assign(5 * kBuiltinRows, 0);
    int i = 0;
    // Spaces only separate rows and take no slot, so i counts pixels. A string of seven rows stops
    // at 35 and leaves the last ten pixels blank; the bound on i keeps a longer string from
    // writing past the 45 assigned.
    for (const char* p = rows; *p && i < 5 * kBuiltinRows; ++p) {
        if (*p == ' ') continue;
        g.bits[i++] = (*p == '#') ? 1 : 0;
    }
    // These start outside the cell on opposite sides, so the first inked pixel sets both. With no
    // ink at all, last stays -1, which marks a blank glyph.
    int first = 5, last = -1;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < 5; ++x)
            if (g.bits[y * 5 + x]) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    if (last < 0) {
        g.advance = 3;  // the space
        return g;
    }
    // The negative offset pulls the leftmost ink back to the pen position. For "i" the ink covers
    // columns 1 to 3, so left is -1 and advance is 3 - 1 + 2 = 4: three columns of ink and one of
    // space.
    g.left = -first;
    g.advance = last - first + 2;
    return g;
}

// Holds the FreeType handle for Font::load, which keeps one static instance: the library starts
// with the first load that needs it and is released at program exit. A null lib means it could not
// start.
struct FtLibrary {
    FT_Library lib = nullptr;
    FtLibrary() {
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    }
    ~FtLibrary() {
        if (lib) FT_Done_FreeType(lib);
    }
};

// The character a byte of text stands for (Latin-1).
FT_ULong code_point(unsigned char c) {
    return c;
}

}  // namespace

// Adds up pen advances without kerning, so the result is where the pen ends, not the extent of the
// ink; empty text gives 0. Bytes are taken as unsigned char because a negative char would index
// outside glyphs_.
int Font::text_width(std::string_view text) const {
    int w = 0;
    for (unsigned char c : text) w += glyphs_[c].advance;
    return w;
}

// Must run last when a font is built, since it reads the glyph advances and height_.
void Font::finish_metrics() {
    static constexpr std::string_view letters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Dividing by 26 gives twice the average of the 52 letters; adding 1 before halving rounds it.
    // The built-in letters sum to 304, so 304 / 26 = 11 and (11 + 1) / 2 = 6.
    average_width_ = (text_width(letters) / 26 + 1) / 2;
    // Dialog units are multiplied by these two metrics, so a zero would leave dialogs without any
    // size. A face that yields no letters could otherwise cause that.
    if (average_width_ < 1) average_width_ = 1;
    if (height_ < 1) height_ = 1;
}

Font Font::builtin_font() {
    Font f;
    // The table starts at the space, code 32, and its 95 entries end at "~", code 126.
    for (int c = 32; c < 127; ++c) f.glyphs_[c] = builtin_glyph(kBuiltinGlyphs[c - 32]);
    // Everything outside printable ASCII shows as a question mark.
    for (int c = 0; c < 256; ++c) {
        // Relies on the loop above having filled the question mark. Control codes take up width
        // here, whereas load() gives them none.
        if (c < 32 || c >= 127) f.glyphs_[c] = f.glyphs_['?'];
    }
    // Ascent is 1 + 7 = 8 and height 1 + 9 = 10. Counting the blank row in the ascent separates
    // lines of text without touching the glyphs.
    f.ascent_ = kBuiltinLeading + kBuiltinAboveBaseline;
    f.height_ = kBuiltinLeading + kBuiltinRows;
    f.builtin_ = true;
    f.description_ = "built-in bitmap font";
    f.finish_metrics();
    return f;
}

// Resolves the request to a face, lets FreeType draw the characters at one pixel size and copies
// them into plain Glyph bitmaps. The result refers to nothing of FreeType's, so the face can go on
// return. Failure to get a face is not returned as an error; is_builtin() tells it.
Font Font::load(const std::string& request) {
    if (request.empty()) return builtin_font();
    auto fail = [&](const std::string& why) {
        std::fprintf(stderr,
                     "zephlume: dialog font \"%s\" is not available (%s); dialogs use the "
                     "built-in bitmap font\n",
                     request.c_str(), why.c_str());
        return builtin_font();
    };

    FoundFace face_file;
    // A slash anywhere makes the whole request a file path. No size option is read from it, so
    // face index 0 and kDefaultPixelSize stay in force.
    if (request.find('/') != std::string::npos) {
        face_file.file = request;
    } else {
        std::string why;
        auto found = find_face(request, &why);
        if (!found) return fail(why);
        face_file = *found;
    }

    static FtLibrary library;
    if (!library.lib) return fail("FreeType could not be initialised");
    FT_Face face = nullptr;
    // FreeType reads built-in data in place, so that memory must outlive the face; file is then
    // only a name for messages.
    const FT_Error opened =
        face_file.data
            ? FT_New_Memory_Face(library.lib, face_file.data, static_cast<FT_Long>(face_file.size),
                                 face_file.index, &face)
            : FT_New_Face(library.lib, face_file.file.c_str(), face_file.index, &face);
    if (opened != 0) return fail("cannot read " + face_file.file);
    // Releases the face on each return below, including the one for a failed scaling.
    std::unique_ptr<FT_FaceRec_, decltype(&FT_Done_Face)> owner(face, &FT_Done_Face);
    // Rounds to the nearest whole pixel: 11.0 stays 11 and 12.5 becomes 13.
    int pixels = static_cast<int>(face_file.pixel_size + 0.5);
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) != 0)
        return fail("cannot be scaled to " + std::to_string(pixels) + " pixels");

    Font f;
    for (int c = 0; c < 256; ++c) {
        Glyph& g = f.glyphs_[c];
        if (c < 32 || (c >= 127 && c < 160)) continue;  // control characters draw nothing
        FT_UInt index = FT_Get_Char_Index(face, code_point(static_cast<unsigned char>(c)));
        // Index 0 means the face lacks the character. The space is excepted so that no question
        // marks appear between words.
        if (index == 0 && c != ' ') index = FT_Get_Char_Index(face, '?');
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) continue;
        FT_GlyphSlot slot = face->glyph;
        // A bitmap embedded in the font may arrive in another pixel mode, hence this check and the
        // second one for each pixel below.
        if (slot->bitmap.pixel_mode != FT_PIXEL_MODE_MONO &&
            FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0)
            continue;
        const FT_Bitmap& bm = slot->bitmap;
        // Advances are in 64ths of a pixel, and adding 32 rounds to nearest: 416 (6.5 pixels)
        // gives 448 >> 6 = 7.
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = static_cast<int>(bm.width);
        g.height = static_cast<int>(bm.rows);
        g.bits.assign(static_cast<size_t>(g.width) * g.height, 0);
        for (int y = 0; y < g.height; ++y) {
            const unsigned char* row = bm.buffer + y * bm.pitch;
            for (int x = 0; x < g.width; ++x) {
                // One-bit rows pack eight pixels to a byte, leftmost in the highest bit: x = 10 is
                // byte 1, shifted right by 5. Otherwise a pixel has a byte of its own and counts
                // as ink from 128 up.
                bool ink = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] >> (7 - (x & 7))) & 1
                                                               : row[x] >= 128;
                g.bits[static_cast<size_t>(y) * g.width + x] = ink ? 1 : 0;
            }
        }
    }
    // Both metrics round up so that no part of a pixel row is lost: an ascender of 650 gives 713
    // >> 6 = 11. The descender is negative below the baseline and is negated first: -150 gives 213
    // >> 6 = 3, for a height of 14.
    f.ascent_ = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    int descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
    f.height_ = f.ascent_ + descent;
    f.description_ = (face_file.family.empty() ? face_file.file : face_file.family) + " " +
                     std::to_string(pixels) + "px";
    f.finish_metrics();
    return f;
}

namespace {
std::unique_ptr<Font> g_dialog_font;
}

// The built-in fallback is kept like any other result, so a missing face is reported once and not
// at each call. The reference stays good until reset_dialog_font().
const Font& dialog_font() {
    if (!g_dialog_font) {
        const char* asked = get_env("ZEPHLUME_FONT");
        // A variable set to nothing counts as unset and gives the default face; the empty request
        // that load() answers with the built-in font does not arise here.
        std::string request = asked && *asked ? asked : kDefaultDialogFont;
        g_dialog_font = std::make_unique<Font>(Font::load(request));
    }
    return *g_dialog_font;
}

// Destroys the font, so no reference obtained from dialog_font() may be used after this call.
void reset_dialog_font() {
    g_dialog_font.reset();
}

}  // namespace w16::ui
