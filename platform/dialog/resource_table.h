// The program's resources as the platform finds them: the string table,
// icons and dialog templates, filled once by the resources library
// (register_resources) and read through LoadString, LoadIcon and the dialog
// manager. Names compare without regard to case ("APP_ICON" is "App_Icon");
// numbered names (MAKEINTRESOURCE) are kept apart from text names.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win16.h"

namespace w16 {

struct DialogTemplate;  // platform/dialog.h

// An icon: width * height vga16 colour numbers (0..15), row by row, and a
// mask byte per pixel (non-zero: transparent), or no mask.
struct IconImage {
    int width = 0;
    int height = 0;
    const uint8_t* pixels = nullptr;
    const uint8_t* mask = nullptr;
};

// The records are not copied: they must outlive the program's use of them.
void register_string(UINT id, const char* text);
void register_icon(const char* name, const IconImage* image);
void register_dialog(const DialogTemplate* dialog);  // by its name
void set_module_description(const char* text);

const char* find_string(UINT id);  // null when there is none
const DialogTemplate* find_dialog(const char* name);
const char* module_description();
// The image of an icon handle from LoadIcon (also the system icons), null
// for anything else.
const IconImage* icon_image(HICON icon);

// Empties the table (tests of the table itself).
void clear_resources();

}  // namespace w16
