/*
 * Fills the options dialog from the profile when it opens and writes the profile back on Save.
 * Loading and saving both walk the one table of check boxes and keys, so a new option needs only a
 * new row there. The value given to EndDialog becomes the result of run_options_dialog, by which
 * the saver window decides whether to load its options again.
 */
#include "shell/options_dialog.h"

#include "resources/ids.h"
#include "shell/app.h"
#include "shell/password.h"
#include "shell/settings.h"

using namespace w16;
using namespace res;

namespace {

struct OptionBox {
    INT id;
    const char* key;
};
// In the order Save writes them.
constexpr OptionBox option_boxes[] = {
    {id_hide_mouse, key_hide_mouse},
    {id_ignore_mouse, key_ignore_mouse},
    {id_stay_on_top, key_stay_on_top},
};

void init_options(HWND dialog) {
    add_version_to_caption(dialog);
    // The way to the password exists only under Windows 3.10.
    if (HIBYTE(LOWORD(GetVersion())) != 10) {
        // The low word of GetVersion has the major version in its low byte and the minor in its
        // high byte: 3.10 reads 0x0A03, so the high byte is 10.
        const HWND button = GetDlgItem(dialog, id_password_button);
        // Hiding alone would not do: a hidden button that is still enabled can be pressed through
        // its mnemonic key.
        EnableWindow(button, FALSE);
        ShowWindow(button, SW_HIDE);
    }
    for (const OptionBox& box : option_boxes) {
        if (option_on(box.key, options_read_size)) CheckDlgButton(dialog, box.id, BST_CHECKED);
    }
}

}  // namespace

BOOL options_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            init_options(dialog);
            return TRUE;
        case WM_COMMAND:
            switch (static_cast<INT>(wparam)) {
                case IDOK: {
                    bool saved = true;
                    for (const OptionBox& box : option_boxes) {
                        // The write stands left of && so that it runs for each box even after an
                        // earlier one failed. Results of false, true, true leave saved false with
                        // the last two options written.
                        saved = write_option(box.key,
                                             IsDlgButtonChecked(dialog, box.id) != BST_UNCHECKED) &&
                                saved;
                    }
                    if (saved) {
                        EndDialog(dialog, 1);
                    } else {
                        // Save claims nothing it did not do: the dialog stays
                        // open, to try again or cancel.
                        MessageBox(0, msg_options_not_saved, password_caption, MB_ICONSTOP);
                    }
                    return TRUE;
                }
                case IDCANCEL:
                    EndDialog(dialog, 0);
                    return TRUE;
                case id_password_button:
                    run_setup_password(dialog);
                    return TRUE;
                default:
                    return FALSE;
            }
        default:
            return FALSE;
    }
}

INT run_options_dialog(HWND owner) {
    return DialogBox(app.instance, kOptionsDialog, owner, options_dialog_proc);
}
