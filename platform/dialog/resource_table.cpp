/*
 * Keeps tables of strings, icons and dialog templates that hold only pointers to the caller's
 * records, and answers lookups from them. Text and numbered names pass through the same key
 * conversion when registered and when looked up, so both sides agree on case. Registering an id or
 * name again replaces the earlier entry. Icons take one step more: LoadIcon finds an image and
 * gives it a handle from its place in a list, and icon_image turns the handle back into the image.
 */
#include "platform/dialog/resource_table.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "platform/dialog/dialog.h"

namespace w16 {

namespace {

// A resource name: a number, or upper-cased text.
struct Name {
    uint32_t number = 0;
    std::string text;
    // Numbered names differ in number and have no text; text names share one number, so the text
    // decides between them.
    bool operator<(const Name& o) const {
        return number != o.number ? number < o.number : text < o.text;
    }
};

// Only a to z are folded; other bytes stay as they are. "App_Icon" becomes number 0x10000 with the
// text "APP_ICON".
Name name_of(const char* name) {
    Name n;
    if (IS_INTRESOURCE(name)) {
        n.number = INTRESOURCE_ID(name);
        return n;
    }
    n.number = 0x10000;  // text names sort after every number
    for (const char* p = name; *p; ++p)
        n.text += (*p >= 'a' && *p <= 'z') ? static_cast<char>(*p - 'a' + 'A') : *p;
    return n;
}

std::map<UINT, const char*> strings;
std::map<Name, const IconImage*> icons;
std::map<Name, const DialogTemplate*> dialogs;
const char* description = "";

// Icons get handles of their own, stable for the run: a small range kept
// out of the dynamic handles.
constexpr HICON kIconBase = 0x0060;
constexpr int kIconSlots = 0x20;
// A handle is kIconBase plus the index here, so entries must never be removed or reordered.
std::vector<const IconImage*> icon_handles;

// The system's icons: a white window with a blue caption (application) and
// a red disc with a white cross (stop).
struct SystemIcon {
    uint8_t pixels[32 * 32];
    uint8_t mask[32 * 32];
    IconImage image;
};

SystemIcon make_application_icon() {
    SystemIcon s{};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool frame = x == 2 || x == 29 || y == 3 || y == 28;
            const bool inside = x > 2 && x < 29 && y > 3 && y < 28;
            // The caption fills rows 4 to 8 of the inside, so it has to be tested before inside
            // when the colour is picked.
            const bool caption = inside && y < 9;
            s.pixels[y * 32 + x] = frame ? 0 : caption ? 4 : inside ? 15 : 0;
            s.mask[y * 32 + x] = (frame || inside) ? 0 : 1;
        }
    s.image = IconImage{32, 32, s.pixels, s.mask};
    return s;
}

SystemIcon make_stop_icon() {
    SystemIcon s{};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Doubled coordinates put the centre between pixels 15 and 16, which become -1 and 1,
            // so the disc is symmetrical without fractions. The limit of 30 is thus a radius of 15
            // pixels.
            const int dx = 2 * x - 31, dy = 2 * y - 31;
            const bool disc = dx * dx + dy * dy <= 30 * 30;
            const bool cross = disc && (std::abs(dx - dy) <= 4 || std::abs(dx + dy) <= 4) &&
                               dx * dx + dy * dy <= 18 * 18;
            s.pixels[y * 32 + x] = cross ? 15 : disc ? 9 : 0;
            s.mask[y * 32 + x] = disc ? 0 : 1;
        }
    s.image = IconImage{32, 32, s.pixels, s.mask};
    return s;
}

// Compares the name as a pointer value, not as text. Null tells LoadIcon to go on to the
// registered icons.
const IconImage* system_icon(const char* name) {
    static const SystemIcon application = make_application_icon();
    static const SystemIcon stop = make_stop_icon();
    if (name == IDI_APPLICATION) return &application.image;
    if (name == IDI_HAND) return &stop.image;
    return nullptr;
}

// The same image always gets the same handle. The third distinct image gets 0x0062; once all slots
// are taken, a new image gets 0.
HICON handle_of(const IconImage* image) {
    auto it = std::find(icon_handles.begin(), icon_handles.end(), image);
    if (it == icon_handles.end()) {
        if (icon_handles.size() >= kIconSlots) return 0;
        icon_handles.push_back(image);
        it = icon_handles.end() - 1;
    }
    return static_cast<HICON>(kIconBase + (it - icon_handles.begin()));
}

}  // namespace

void register_string(UINT id, const char* text) {
    strings[id] = text;
}
void register_icon(const char* name, const IconImage* image) {
    icons[name_of(name)] = image;
}
// A template without a name could not be looked up, so it is ignored.
void register_dialog(const DialogTemplate* dialog) {
    if (dialog && dialog->name) dialogs[name_of(dialog->name)] = dialog;
}
void set_module_description(const char* text) {
    // Null becomes empty text, so module_description never returns null.
    description = text ? text : "";
}

const char* find_string(UINT id) {
    auto it = strings.find(id);
    return it == strings.end() ? nullptr : it->second;
}

const DialogTemplate* find_dialog(const char* name) {
    if (!name) return nullptr;
    auto it = dialogs.find(name_of(name));
    return it == dialogs.end() ? nullptr : it->second;
}

const char* module_description() {
    return description;
}

const IconImage* icon_image(HICON icon) {
    if (icon < kIconBase || icon >= kIconBase + icon_handles.size()) return nullptr;
    return icon_handles[icon - kIconBase];
}

// Leaves icon_handles alone, so handles already given out still lead to their images.
void clear_resources() {
    strings.clear();
    icons.clear();
    dialogs.clear();
    description = "";
}

// Returns the length copied, without the terminator. An unknown id leaves an empty string in the
// buffer and returns 0.
INT LoadString(HINSTANCE, UINT id, char* buffer, INT size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    const char* text = find_string(id);
    if (!text) return 0;
    // One byte is kept for the terminator: "Cancel" into a buffer of 5 gives "Canc" and returns 4.
    const size_t n = std::min<size_t>(std::strlen(text), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
    return static_cast<INT>(n);
}

HICON LoadIcon(HINSTANCE instance, const char* name) {
    if (!name) return 0;
    // Only a zero instance reaches the system icons, and they win over a registered icon of the
    // same name. Other names fall through to the table.
    if (instance == 0)
        if (const IconImage* s = system_icon(name)) return handle_of(s);
    auto it = icons.find(name_of(name));
    if (it == icons.end() || !it->second) return 0;
    return handle_of(it->second);
}

}  // namespace w16
