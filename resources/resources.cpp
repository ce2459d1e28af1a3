// The resource data: dialog layouts in dialog units, the icon's pixels, the
// version string and the module description.
#include "resources/resources.h"

#include "platform/dialog/resource_table.h"

#include <array>

namespace res {

using namespace w16;

namespace {

// BS_LEFTTEXT puts the caption to the left of the box, which is why some of the captions below end
// in a colon.
constexpr DWORD kCheckBox = WS_TABSTOP | BS_AUTOCHECKBOX | BS_LEFTTEXT;
constexpr DWORD kPush = WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kDefault = WS_TABSTOP | BS_DEFPUSHBUTTON;
constexpr DWORD kLabel = SS_LEFT;
// ES_AUTOHSCROLL lets the text grow longer than the visible field.
constexpr DWORD kEntry = WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;

constexpr const char* kCaption = "Zephlume ScreenSaver";

// The array size must match the number of rows: a larger one would leave empty items at the end.
// Check boxes stand 12 units apart at 2, 14 and 26, buttons 20 apart at 4, 24 and 44. The letters
// after "&" differ within each dialog, so every shortcut reaches one control.
constexpr std::array<DialogItem, 6> kOptionsItems{{
    {kButtonClass, id_hide_mouse, "Hide &Mouse Cursor:", 10, 2, 100, 12, kCheckBox},
    {kButtonClass, id_ignore_mouse, "Ignore Mouse for &Wake-up:", 10, 14, 100, 12, kCheckBox},
    {kButtonClass, id_stay_on_top, "Sta&y on Top", 10, 26, 100, 12, kCheckBox},
    {kButtonClass, IDOK, "&Save", 120, 4, 46, 14, kDefault},
    {kButtonClass, id_password_button, "&Password...", 120, 24, 46, 14, kPush},
    {kButtonClass, IDCANCEL, "&Cancel", 120, 44, 46, 14, kPush},
}};

// The entry is masked by the dialog procedure when the dialog opens.
constexpr std::array<DialogItem, 5> kPasswordItems{{
    {kStaticClass, IDC_STATIC, "App_Icon", 13, 22, 16, 16, SS_ICON},
    {kStaticClass, IDC_STATIC, "&Password:", 55, 22, 34, 8, kLabel},
    {kEditClass, id_password_entry, "", 99, 20, 43, 12, kEntry},
    {kButtonClass, IDOK, "&OK", 54, 51, 28, 14, kDefault},
    {kButtonClass, IDCANCEL, "&Cancel", 116, 51, 28, 14, kPush},
}};

// The labels have ids of their own, unlike those of the password dialog, so that code can address
// each of them. Each label comes right before its entry, since in Windows dialogs a label's
// shortcut moves to the next control that takes the keyboard. A label at 12 with width 80 ends at
// 92, where its entry begins; rows are 18 units apart.
constexpr std::array<DialogItem, 9> kSetupPasswordItems{{
    {kButtonClass, id_protected, "&Password Protected", 12, 6, 78, 10, kCheckBox},
    {kStaticClass, id_old_label, "O&ld Password:", 12, 26, 80, 14, kLabel},
    {kEditClass, id_old_password, "", 92, 26, 80, 14, kEntry | ES_PASSWORD},
    {kStaticClass, id_new_label, "&New Password:", 12, 44, 80, 14, kLabel},
    {kEditClass, id_new_password, "", 92, 44, 80, 14, kEntry | ES_PASSWORD},
    {kStaticClass, id_retype_label, "&Retype New Password:", 12, 62, 80, 14, kLabel},
    {kEditClass, id_retype_password, "", 92, 62, 80, 14, kEntry | ES_PASSWORD},
    {kButtonClass, IDOK, "&OK", 14, 86, 40, 14, kDefault},
    {kButtonClass, IDCANCEL, "&Cancel", 90, 86, 40, 14, kPush},
}};

// Shared by all three dialogs; the setup dialog adds WS_SYSMENU below.
constexpr DWORD kModal = WS_POPUP | DS_MODALFRAME | WS_CAPTION;

// A small Mandelbrot set in the sixteen colours: black set on bands of navy,
// blue, teal, aqua and white, in a black frame. One hex digit per pixel.
constexpr const char* kIconRows[kIconSize] = {
    "00000000000000000000000000000000", "04444444444444444444444444444440",
    "04444444444444444444444444444440", "04444444444444444444ccc444444440",
    "04444444444444444ccc6fecc4444440", "0444444444444444ccc6e9fecc444440",
    "044444444444444ccc66bfff6cc44440", "0444444444444cccc6eff001e66c4440",
    "044444444444ccc6ebb9f00f9ef64440", "04444444444cc66eff00000001ffc440",
    "0444444444c666ee9f000000000f6440", "0444444ccefeeefbf0000000000b6c40",
    "04444ccc6eff019100000000000f6c40", "0444ccc66ff000ff00000000000f6c40",
    "044ccc6e19f0000f00000000000f6c40", "0446fffbf000000000000000000e6c40",
    "0446fffbf000000000000000000e6c40", "044ccc6e19f0000f00000000000f6c40",
    "0444ccc66ff000ff00000000000f6c40", "04444ccc6eff019100000000000f6c40",
    "0444444ccefeeefbf0000000000b6c40", "0444444444c666ee9f000000000f6440",
    "04444444444cc66eff00000001ffc440", "044444444444ccc6ebb9f00f9ef64440",
    "0444444444444cccc6eff001e66c4440", "044444444444444ccc66bfff6cc44440",
    "0444444444444444ccc6e9fecc444440", "04444444444444444ccc6fecc4444440",
    "04444444444444444444ccc444444440", "04444444444444444444444444444440",
    "04444444444444444444444444444440", "00000000000000000000000000000000",
};

// Takes 0-9 and lower-case a-f only: '7' gives 7 and 'c' gives 12. An upper-case 'A' would come
// out as 234, so the rows above must stay in lower case.
constexpr uint8_t hex_value(char c) {
    return static_cast<uint8_t>(c <= '9' ? c - '0' : c - 'a' + 10);
}

// Flattens the rows into one array, top row first: the digit at row 1, column 1 lands at index 33.
// It reads exactly kIconSize digits from each of kIconSize rows, so an edited picture must keep
// both counts.
constexpr std::array<uint8_t, kIconSize * kIconSize> decode_icon() {
    std::array<uint8_t, kIconSize * kIconSize> out{};
    for (int y = 0; y < kIconSize; ++y)
        for (int x = 0; x < kIconSize; ++x) out[y * kIconSize + x] = hex_value(kIconRows[y][x]);
    return out;
}

}  // namespace

// The header's extern declarations give these constants external linkage; a plain const at
// namespace level would be visible in this source only. The item arrays they are built from have
// static lifetime, as do the templates themselves.
const DialogTemplate kOptionsTemplate{kOptionsDialog, kModal,       3, 14, 178, 122,
                                      kCaption,       kOptionsItems};
const DialogTemplate kPasswordTemplate{kPasswordDialog, kModal,        100, 100, 174, 87,
                                       kCaption,        kPasswordItems};
const DialogTemplate kSetupPasswordTemplate{
    kSetupPasswordDialog, kModal | WS_SYSMENU, 20, 21, 190, 142, kCaption, kSetupPasswordItems};

// The icon registered below points straight into this array, so it has to exist for the whole run.
const std::array<uint8_t, kIconSize* kIconSize> kAppIconPixels = decode_icon();

}  // namespace res

namespace res {

void register_resources() {
    // Static because its address is handed to the resource table, and the image must outlive this
    // call.
    static const w16::IconImage icon{kIconSize, kIconSize, kAppIconPixels.data(), nullptr};
    w16::register_dialog(&kOptionsTemplate);
    w16::register_dialog(&kPasswordTemplate);
    w16::register_dialog(&kSetupPasswordTemplate);
    w16::register_icon(kAppIcon, &icon);
    w16::register_string(id_version_string, kVersionText);
    w16::set_module_description(kModuleDescription);
}

}  // namespace res
