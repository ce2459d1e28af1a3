// The dialog font on the web: a page has no font files to rasterise, so
// dialogs write with the built-in bitmap font, as they do elsewhere when no
// face can be found.
#include "platform/dialog/font.h"

namespace w16::ui {

Font Font::load(const std::string& request) {
    (void)request;
    return builtin_font();
}

}  // namespace w16::ui
