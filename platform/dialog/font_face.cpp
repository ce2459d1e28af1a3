// Rasterising the dialog font's face with FreeType into one-bit glyphs. The
// face is found by the host (font_find.h: fontconfig on POSIX, the Windows
// fonts folder or the built-in file there) or named by a file path. The web
// has no FreeType: font_face_web.cpp writes with the built-in font.
#include "platform/dialog/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/dialog/font_find.h"

namespace w16::ui {

namespace {

struct FtLibrary {
    FT_Library lib = nullptr;
    FtLibrary() {
        // Null is the one sign of failure, tested both by load() and by the destructor.
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    }
    ~FtLibrary() {
        if (lib) FT_Done_FreeType(lib);
    }
};

// The character a byte of text stands for (Latin-1).
FT_ULong code_point(unsigned char c) {
    // Latin-1 matches the first 256 Unicode code points, so no table is needed: byte 0xE9 is
    // U+00E9.
    return c;
}

}  // namespace

// Finds the face, opens it, sets its size, then rasterises character by character. A failure in
// the first three steps yields the built-in font; a character that fails later is merely left
// blank.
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
    if (request.find('/') != std::string::npos) {
        face_file.file = request;
    } else {
        std::string why;
        auto found = find_face(request, &why);
        if (!found) return fail(why);
        face_file = *found;
    }

    // Being static, the library outlives the face, which owner releases when this call returns.
    static FtLibrary library;
    if (!library.lib) return fail("FreeType could not be initialised");
    FT_Face face = nullptr;
    const FT_Error opened =
        face_file.data
            ? FT_New_Memory_Face(library.lib, face_file.data, static_cast<FT_Long>(face_file.size),
                                 face_file.index, &face)
            : FT_New_Face(library.lib, face_file.file.c_str(), face_file.index, &face);
    if (opened != 0) return fail("cannot read " + face_file.file);
    std::unique_ptr<FT_FaceRec_, decltype(&FT_Done_Face)> owner(face, &FT_Done_Face);
    int pixels = static_cast<int>(face_file.pixel_size + 0.5);
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) != 0)
        return fail("cannot be scaled to " + std::to_string(pixels) + " pixels");

    Font f;
    for (int c = 0; c < 256; ++c) {
        Glyph& g = f.glyphs_[c];
        // Skipped codes keep the default Glyph, with no bitmap and zero advance, so they add
        // nothing to text_width().
        if (c < 32 || (c >= 127 && c < 160)) continue;  // control characters draw nothing
        FT_UInt index = FT_Get_Char_Index(face, code_point(static_cast<unsigned char>(c)));
        if (index == 0 && c != ' ') index = FT_Get_Char_Index(face, '?');
        // The mono target hints the outline for one-bit output, which suits small sizes better
        // than cutting a grey image.
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) continue;
        FT_GlyphSlot slot = face->glyph;
        if (slot->bitmap.pixel_mode != FT_PIXEL_MODE_MONO &&
            FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0)
            continue;
        const FT_Bitmap& bm = slot->bitmap;
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = static_cast<int>(bm.width);
        g.height = static_cast<int>(bm.rows);
        // A space normally has no bitmap: width and height are 0, bits stays empty and only the
        // advance counts.
        g.bits.assign(static_cast<size_t>(g.width) * g.height, 0);
        for (int y = 0; y < g.height; ++y) {
            // Rows are stepped by pitch, not width, because they are packed and may be padded:
            // nine one-bit pixels already need two bytes.
            const unsigned char* row = bm.buffer + y * bm.pitch;
            for (int x = 0; x < g.width; ++x) {
                bool ink = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] >> (7 - (x & 7))) & 1
                                                               : row[x] >= 128;
                g.bits[static_cast<size_t>(y) * g.width + x] = ink ? 1 : 0;
            }
        }
    }
    // These metrics hold only after FT_Set_Pixel_Sizes. They are in 64ths of a pixel, and adding
    // 63 rounds up: 641 becomes 11, while 640 stays 10.
    f.ascent_ = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    int descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
    f.height_ = f.ascent_ + descent;
    // A face opened by path has no family, so its path is shown instead, followed by the rounded
    // size.
    f.description_ = (face_file.family.empty() ? face_file.file : face_file.family) + " " +
                     std::to_string(pixels) + "px";
    // Comes after the glyph loop and height_, both of which it reads.
    f.finish_metrics();
    return f;
}

}  // namespace w16::ui
