// Where the dialog font's face comes from: a name (such as "DejaVu Sans" or
// "Liberation Sans:pixelsize=12") becomes a font file, or font data built
// into the program, for FreeType. fontconfig on a POSIX host
// (font_find_posix.cpp); on Windows the bundled DejaVu Sans, else a file
// of the system's font folder (font_find_win32.cpp).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace w16::ui {

// Pixel size of the em when the request does not give one: with it the
// dialog font's cell comes close to the small sans-serif dialogs of the time
// (about 6 pixels average width, 13 high).
inline constexpr double kDefaultPixelSize = 11.0;

struct FoundFace {
    std::string file;                     // the font file, or a name for data
    const unsigned char* data = nullptr;  // font data built in (then size bytes)
    size_t size = 0;
    int index = 0;
    double pixel_size = kDefaultPixelSize;
    std::string family;
};

// The face `request` names, of exactly that family (a substitute of another
// family would give dialogs a look nobody asked for); nullopt with *why.
std::optional<FoundFace> find_face(const std::string& request, std::string* why);

}  // namespace w16::ui
