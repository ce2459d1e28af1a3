// Password protection: the key text that scrambles the stored password, the
// wake-up dialog "PASSWORD" and the change dialog "SETUP_PASSWORD".
//
// Passwords are compared and stored in lower case (A to Z lowered only),
// hold at most 19 characters of codes 32 to 127, and are kept in the
// profile key "password" in their scrambled form. A stored one that breaks
// those rules (capitals from a hand edit, more characters from another copy
// of the program) must still be typable: it is lowered when loaded, and the
// wake-up and old-password fields then take as many characters as it has.
#pragma once

#include <string>

#include "foundation/string.h"
#include "platform/win16.h"

// The 11 characters shared by scramble and unscramble (a build setting).
extern const char* const password_key_text;

inline constexpr int password_max_length = 19;

// The messages of the change dialog (caption "Quorvent", stop icon).
inline constexpr const char* password_caption = "Quorvent";
inline constexpr const char* msg_enter_new = "Enter new password";
inline constexpr const char* msg_old_wrong = "Old password is not correct";
inline constexpr const char* msg_retype_differs =
    "Retyped password is not the same as the new password";
inline constexpr const char* msg_enter_old = "Enter old password";
inline constexpr const char* msg_too_long = "Password must be at most 19 characters";
inline constexpr const char* msg_not_printable = "Password may only contain printable characters";
inline constexpr const char* msg_not_saved = "Password could not be saved";

// The stored password read with a buffer of `buffer_size` characters,
// unscrambled and lowered; empty when there is none or it does not
// unscramble.
String stored_password(w16::INT buffer_size);

// How many characters a field must take to type `password`: 19, or more
// for a longer stored one.
w16::INT entry_limit_for(const String& password);

// "PASSWORD": OK keeps the field's text (at most password_entry_limit
// characters) in password_entry and ends with 1; Cancel ends with 0; system
// commands are swallowed.
w16::BOOL password_dialog_proc(w16::HWND dialog, w16::UINT message, w16::WPARAM wparam,
                               w16::LPARAM lparam);
extern std::string password_entry;
// The wake-up field's limit; the saver window sets it from its password.
extern w16::INT password_entry_limit;

// "SETUP_PASSWORD": sets, changes or removes the stored password.
w16::BOOL setup_password_dialog_proc(w16::HWND dialog, w16::UINT message, w16::WPARAM wparam,
                                     w16::LPARAM lparam);
// Runs "SETUP_PASSWORD" modally, owned by `owner`.
w16::INT run_setup_password(w16::HWND owner);

// The caption of a dialog becomes its template caption, " Version " and the
// version text, when the version text loads.
void add_version_to_caption(w16::HWND dialog);
