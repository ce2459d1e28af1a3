// The dialog font's face on a POSIX host: asked of fontconfig.
#include "platform/dialog/font_find.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

namespace w16::ui {
namespace {

bool family_matches(FcPattern* match, const char* asked) {
    FcChar8* family = nullptr;
    for (int n = 0; FcPatternGetString(match, FC_FAMILY, n, &family) == FcResultMatch; ++n) {
        if (strcasecmp(reinterpret_cast<const char*>(family), asked) == 0) return true;
    }
    return false;
}

}  // namespace

// Asks fontconfig for the face a pattern names. A substitute of another
// family does not count: it would give dialogs a look nobody asked for.
std::optional<FoundFace> find_face(const std::string& request, std::string* why) {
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

}  // namespace w16::ui
