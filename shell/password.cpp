/*
 * Loads, checks and saves the password, and runs the dialogs that ask for it and change it.
 * stored_password unscrambles and lowers the profile entry; setup_ok goes the other way, lowering
 * and checking the typed text before it scrambles it with the same key. The wake-up dialog
 * compares nothing itself: its caller sets password_entry_limit before running it and reads
 * password_entry after it ends with 1.
 */
#include "shell/password.h"

#include <string>

#include "foundation/profile.h"
#include "resources/ids.h"
#include "shell/app.h"
#include "shell/settings.h"

using namespace w16;
using namespace res;

namespace {

// The build may give its own key text (ZEPHLUME_PASSWORD_KEY, passed as
// hexadecimal digits so that any character survives the compiler's command
// line); without one the program uses its built-in text.
#ifdef ZEPHLUME_PASSWORD_KEY_HEX
constexpr char key_hex[] = ZEPHLUME_PASSWORD_KEY_HEX;
#else
constexpr char key_hex[] = "";
#endif
constexpr char built_in_key[] = "Zq7#Lw2!Kp9";

// Expects a hexadecimal digit, since whatever is neither 0 to 9 nor a to f is taken as A to F. '7'
// gives 7; 'c' and 'C' both give 12.
constexpr int hex_digit(char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c - 'A' + 10;
}

// A struct because a function cannot return a bare array; it has room for 11 characters and the
// terminator.
struct KeyText {
    char text[12];
};

constexpr KeyText make_key() {
    KeyText key{};
    for (int i = 0; i < 11; ++i) {
        // A size of 23 means 22 digits and the terminator, two digits to a character: the pair
        // "41" gives 4 * 16 + 1 = 65.
        key.text[i] =
            sizeof(key_hex) == 23
                ? static_cast<char>(hex_digit(key_hex[2 * i]) * 16 + hex_digit(key_hex[2 * i + 1]))
                : built_in_key[i];
    }
    key.text[11] = 0;
    return key;
}

constexpr KeyText key_text = make_key();
static_assert(sizeof(built_in_key) == 12, "the key text has 11 characters");
static_assert(sizeof(key_hex) == 1 || sizeof(key_hex) == 23,
              "ZEPHLUME_PASSWORD_KEY must have 11 characters");
// A zero inside the key would end it early for code that reads it as a C string. As the key is
// built at compile time, a bad one stops the build.
constexpr bool key_has_no_zero() {
    for (int i = 0; i < 11; ++i)
        if (key_text.text[i] == 0) return false;
    return true;
}
static_assert(key_has_no_zero(), "the key text holds no zero character");

// A field's text, lowered (A to Z only). The buffer is larger than the
// fields' limits so that an over-long text is seen as such.
String field_lowered(HWND dialog, INT id) {
    char buffer[password_read_size + 1];
    // Leaves an empty string should the call below copy nothing.
    buffer[0] = 0;
    GetDlgItemText(dialog, id, buffer, sizeof buffer);
    String text(buffer);
    text.lower();
    return text;
}

// Keeps the text as typed, so the caller must lower it before comparing. The buffer has one
// character more than the limit for the terminator and is then cut to the count copied: with limit
// 19, "abc" fills 3 of 20 and the result has length 3.
std::string field_text(HWND dialog, INT id, INT limit) {
    std::string buffer(static_cast<size_t>(limit) + 1, '\0');
    const INT n = GetDlgItemText(dialog, id, buffer.data(), limit + 1);
    buffer.resize(static_cast<size_t>(n > 0 ? n : 0));
    return buffer;
}

// Codes 32 and 127 pass, 31 and 128 do not. An empty text passes too, so setup_ok tests for that
// first.
bool printable(const String& text) {
    for (const char* p = text.chars(); *p; ++p) {
        const auto code = static_cast<unsigned char>(*p);
        if (code < 32 || code > 127) return false;
    }
    return true;
}

// The focus moves once the message box is closed, to the field that has to be typed again. The
// dialog itself stays open.
void refuse(HWND dialog, const char* message, INT focus_id) {
    MessageBox(0, message, password_caption, MB_ICONSTOP);
    SetFocus(GetDlgItem(dialog, focus_id));
}

void enable_item(HWND dialog, INT id, bool on) {
    EnableWindow(GetDlgItem(dialog, id), on);
}

void init_setup(HWND dialog) {
    // Looks at the raw profile text, so the box is ticked for an entry that exists even if
    // stored_password cannot unscramble it.
    const bool stored = !profile_read(key_password, "", password_read_size).empty();
    if (stored) CheckDlgButton(dialog, id_protected, BST_CHECKED);
    // The old password as long as the stored one, so that it can be typed.
    const INT old_limit = entry_limit_for(stored_password(password_read_size));
    const bool on = IsDlgButtonChecked(dialog, id_protected) != BST_UNCHECKED;
    enable_item(dialog, id_old_label, on);
    enable_item(dialog, id_old_password, on);
    enable_item(dialog, id_new_password, on);
    enable_item(dialog, id_retype_password, on);
    // The fields start empty on purpose: the stored password is never put on show, not even
    // masked.
    for (INT id : {id_old_password, id_new_password, id_retype_password}) {
        SetDlgItemText(dialog, id, "");
        SendDlgItemMessage(
            dialog, id, EM_LIMITTEXT,
            static_cast<WPARAM>(id == id_old_password ? old_limit : password_max_length), 0);
    }
}

// The checks of OK; true when the dialog may end.
bool setup_ok(HWND dialog) {
    const String stored = stored_password(password_read_size);
    const String old_entry = field_lowered(dialog, id_old_password);
    const String new_entry = field_lowered(dialog, id_new_password);
    const String retype = field_lowered(dialog, id_retype_password);
    // The first check that fails is the one reported, and nothing is written until all have
    // passed. The old password is compared only when one is stored, so that a first password can
    // be set without it.
    if (IsDlgButtonChecked(dialog, id_protected) != BST_UNCHECKED) {
        if (new_entry.length() == 0) {
            refuse(dialog, msg_enter_new, id_new_password);
        } else if (stored.length() != 0 && old_entry != stored) {
            refuse(dialog, msg_old_wrong, id_old_password);
        } else if (retype != new_entry) {
            refuse(dialog, msg_retype_differs, id_new_password);
        } else if (new_entry.length() > password_max_length) {
            // Such a password could never be typed at wake-up.
            refuse(dialog, msg_too_long, id_new_password);
        } else if (!printable(new_entry)) {
            // ... nor read back from its stored form.
            refuse(dialog, msg_not_printable, id_new_password);
        } else {
            // scramble changes its string in place, so it works on a copy. stored_password must
            // unscramble with the same key, or the password saved here could not be read back.
            String scrambled(new_entry.chars());
            scrambled.scramble(password_key_text);
            if (profile_write(key_password, scrambled.chars())) return true;
            // Never report a password that is not there.
            refuse(dialog, msg_not_saved, id_new_password);
        }
        return false;
    }
    // The box is cleared, so protection is to go. With nothing stored there is nothing to remove
    // and the dialog may end; otherwise the old password must be given before the entry is
    // removed.
    if (stored.length() == 0) return true;
    if (old_entry.length() == 0) {
        refuse(dialog, msg_enter_old, id_old_password);
    } else if (old_entry != stored) {
        refuse(dialog, msg_old_wrong, id_old_password);
    } else if (profile_remove(key_password)) {
        return true;
    } else {
        refuse(dialog, msg_not_saved, id_old_password);
    }
    return false;
}

}  // namespace

// Points into a constant of static storage, so it stays valid for the whole run.
const char* const password_key_text = key_text.text;

// Holds the typed text from OK until the caller has compared it; check_password then overwrites
// and empties it.
std::string password_entry;
INT password_entry_limit = password_max_length;

// The size is a parameter because the saver and the change dialog read the entry with different
// buffer sizes.
String stored_password(INT buffer_size) {
    String text(profile_read(key_password, "", buffer_size).c_str());
    if (!text.unscramble(password_key_text)) return String();
    // Entries are lowered before they are compared: a stored capital could
    // never be matched.
    text.lower();
    return text;
}

// A stored password of 5 characters gives 19, one of 25 gives 25.
INT entry_limit_for(const String& password) {
    const auto length = static_cast<INT>(password.length());
    return length > password_max_length ? length : password_max_length;
}

// Call it once for each dialog: it adds to the caption of the moment, so a second call would add
// the version again. "Setup" with version text "1.2" becomes "Setup Version 1.2".
void add_version_to_caption(HWND dialog) {
    char version[257];
    if (LoadString(app.instance, id_version_string, version, 257) <= 0) return;
    char caption[257];
    caption[0] = 0;
    GetWindowText(dialog, caption, sizeof caption);
    const std::string text = std::string(caption) + " Version " + version;
    SetWindowText(dialog, text.c_str());
}

BOOL password_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            add_version_to_caption(dialog);
            // Read only here, so a change to password_entry_limit while the dialog is open does
            // not reach the field.
            SendDlgItemMessage(dialog, id_password_entry, EM_LIMITTEXT,
                               static_cast<WPARAM>(password_entry_limit), 0);
            SendDlgItemMessage(dialog, id_password_entry, EM_SETPASSWORDCHAR, '*', 0);
            return TRUE;
        case WM_COMMAND:
            if (wparam == IDOK) {
                // The text is fetched before EndDialog, while the field still exists.
                password_entry = field_text(dialog, id_password_entry, password_entry_limit);
                EndDialog(dialog, 1);
                return TRUE;
            }
            if (wparam == IDCANCEL) {
                EndDialog(dialog, 0);
                return TRUE;
            }
            return FALSE;
        case WM_SYSCOMMAND:
            // Closing from the system menu or the task list does nothing.
            return TRUE;
        default:
            return FALSE;
    }
}

BOOL setup_password_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            init_setup(dialog);
            return TRUE;
        case WM_COMMAND:
            switch (static_cast<INT>(wparam)) {
                // The old-password field is left alone: clearing the box to remove a password
                // still requires the old one, while the new one and its repetition have no use
                // then.
                case id_protected: {
                    const bool on = IsDlgButtonChecked(dialog, id_protected) != BST_UNCHECKED;
                    enable_item(dialog, id_new_label, on);
                    enable_item(dialog, id_new_password, on);
                    enable_item(dialog, id_retype_label, on);
                    enable_item(dialog, id_retype_password, on);
                    return TRUE;
                }
                case IDOK:
                    // After a refusal the dialog stays open with what was typed, and the message
                    // still counts as handled.
                    if (setup_ok(dialog)) EndDialog(dialog, 1);
                    return TRUE;
                case IDCANCEL:
                    EndDialog(dialog, 0);
                    return TRUE;
                default:
                    return FALSE;
            }
        default:
            return FALSE;
    }
}

INT run_setup_password(HWND owner) {
    return DialogBox(app.instance, kSetupPasswordDialog, owner, setup_password_dialog_proc);
}
