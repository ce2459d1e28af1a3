// Finding the dialog font's face through fontconfig (or a file path) and
// rasterising it with FreeType into one-bit glyphs.
#include "platform/dialog/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <strings.h>
#include <cstdio>
#include <memory>
#include <optional>

namespace w16::ui {

namespace {

// Pixel size of the em when the request does not give one: with it the
// dialog font's cell comes close to the small sans-serif dialogs of the time
// (about 6 pixels average width, 13 high).
constexpr double kDefaultPixelSize = 11.0;

struct FtLibrary {
    FT_Library lib = nullptr;
    FtLibrary() {
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    }
    ~FtLibrary() {
        if (lib) FT_Done_FreeType(lib);
    }
};

struct FoundFace {
    std::string file;
    int index = 0;
    double pixel_size = kDefaultPixelSize;
    std::string family;
};

bool family_matches(FcPattern* match, const char* asked) {
    FcChar8* family = nullptr;
    for (int n = 0; FcPatternGetString(match, FC_FAMILY, n, &family) == FcResultMatch; ++n) {
        if (strcasecmp(reinterpret_cast<const char*>(family), asked) == 0) return true;
    }
    return false;
}

// Asks fontconfig for the face a pattern names. A substitute of another
// family does not count: it would give dialogs a look nobody asked for.
std::optional<FoundFace> find_with_fontconfig(const std::string& request, std::string* why) {
    if (!FcInit()) {
        *why = "fontconfig could not be initialised";
        return std::nullopt;
    }
    // The face is looked up once; fontconfig's configuration goes again
    // afterwards rather than staying until the process ends.
    struct Finish {
        ~Finish() { FcFini(); }
    } finish;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(request.c_str()));
    if (!pattern) {
        *why = "not a font name fontconfig understands";
        return std::nullopt;
    }
    FcChar8* asked_family = nullptr;
    std::string asked;
    if (FcPatternGetString(pattern, FC_FAMILY, 0, &asked_family) == FcResultMatch)
        asked = reinterpret_cast<const char*>(asked_family);
    double pixel_size = 0;
    bool has_pixel_size =
        FcPatternGetDouble(pattern, FC_PIXEL_SIZE, 0, &pixel_size) == FcResultMatch;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) {
        *why = "no font matches";
        return std::nullopt;
    }
    std::optional<FoundFace> found;
    FcChar8* file = nullptr;
    int index = 0;
    if (!asked.empty() && !family_matches(match, asked.c_str())) {
        *why = "no such family is installed";
    } else if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) {
        *why = "fontconfig gives no file for it";
    } else {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FoundFace f;
        f.file = reinterpret_cast<const char*>(file);
        f.index = index;
        f.pixel_size = has_pixel_size && pixel_size > 0 ? pixel_size : kDefaultPixelSize;
        f.family = asked;
        found = f;
    }
    FcPatternDestroy(match);
    return found;
}

// The character a byte of text stands for (Latin-1).
FT_ULong code_point(unsigned char c) {
    return c;
}

}  // namespace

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
        auto found = find_with_fontconfig(request, &why);
        if (!found) return fail(why);
        face_file = *found;
    }

    static FtLibrary library;
    if (!library.lib) return fail("FreeType could not be initialised");
    FT_Face face = nullptr;
    if (FT_New_Face(library.lib, face_file.file.c_str(), face_file.index, &face) != 0)
        return fail("cannot read " + face_file.file);
    std::unique_ptr<FT_FaceRec_, decltype(&FT_Done_Face)> owner(face, &FT_Done_Face);
    int pixels = static_cast<int>(face_file.pixel_size + 0.5);
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) != 0)
        return fail("cannot be scaled to " + std::to_string(pixels) + " pixels");

    Font f;
    for (int c = 0; c < 256; ++c) {
        Glyph& g = f.glyphs_[c];
        if (c < 32 || (c >= 127 && c < 160)) continue;  // control characters draw nothing
        FT_UInt index = FT_Get_Char_Index(face, code_point(static_cast<unsigned char>(c)));
        if (index == 0 && c != ' ') index = FT_Get_Char_Index(face, '?');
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
        g.bits.assign(static_cast<size_t>(g.width) * g.height, 0);
        for (int y = 0; y < g.height; ++y) {
            const unsigned char* row = bm.buffer + y * bm.pitch;
            for (int x = 0; x < g.width; ++x) {
                bool ink = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] >> (7 - (x & 7))) & 1
                                                               : row[x] >= 128;
                g.bits[static_cast<size_t>(y) * g.width + x] = ink ? 1 : 0;
            }
        }
    }
    f.ascent_ = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    int descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
    f.height_ = f.ascent_ + descent;
    f.description_ = (face_file.family.empty() ? face_file.file : face_file.family) + " " +
                     std::to_string(pixels) + "px";
    f.finish_metrics();
    return f;
}

}  // namespace w16::ui
