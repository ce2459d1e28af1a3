// The dialog font's face on Windows, which has no fontconfig: DejaVu Sans,
// the default, is built into the program (font_data_win32.cpp), so dialogs
// look the same on every machine; any other family is looked for as a
// TrueType file of the system's font folder ("Liberation Sans" as
// LiberationSans.ttf or "Liberation Sans.ttf"). A request is a family with
// an optional ":pixelsize=N".
#include "platform/dialog/font_find.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "platform/kernel/text.h"

namespace w16::ui {

extern "C" const unsigned char zl_bundled_font[];
extern "C" const unsigned char zl_bundled_font_end[];

namespace {

constexpr const char* kBundledFamily = "DejaVu Sans";

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool is_file(const std::string& path) {
    struct _stat64 st {};
    return _stat64(path.c_str(), &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFREG;
}

}  // namespace

std::optional<FoundFace> find_face(const std::string& request, std::string* why) {
    FoundFace face;
    const size_t colon = request.find(':');
    face.family = trimmed(request.substr(0, colon));
    if (colon != std::string::npos) {
        const std::string options = request.substr(colon + 1);
        const std::string key = "pixelsize=";
        const size_t at = options.find(key);
        if (at == std::string::npos) {
            *why = "only a family and \":pixelsize=N\" are understood";
            return std::nullopt;
        }
        const double size = std::strtod(options.c_str() + at + key.size(), nullptr);
        if (size > 0) face.pixel_size = size;
    }
    if (face.family.empty() || same_text_nocase(face.family.c_str(), kBundledFamily)) {
        face.family = kBundledFamily;
        face.file = "the built-in DejaVu Sans";
        face.data = zl_bundled_font;
        face.size = static_cast<size_t>(zl_bundled_font_end - zl_bundled_font);
        return face;
    }
    const char* windows = std::getenv("WINDIR");
    if (!windows || !*windows) windows = "C:\\Windows";
    std::string joined;
    for (char c : face.family)
        if (c != ' ') joined += c;
    for (const std::string& name : {joined + ".ttf", face.family + ".ttf"}) {
        const std::string path = std::string(windows) + "\\Fonts\\" + name;
        if (is_file(path)) {
            face.file = path;
            return face;
        }
    }
    *why = "no such family is installed";
    return std::nullopt;
}

}  // namespace w16::ui
