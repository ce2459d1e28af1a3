// The options dialog "REG_OPTIONS": the three yes/no options and the way to
// the password-change dialog. It ends with 1 (Save, the options written) or
// 0 (Cancel, nothing written); a password change is written by its own
// dialog at once, whatever this one ends with. When the options cannot be
// written, Save says so in a message box and the dialog stays open.
#pragma once

#include "platform/win16.h"

inline constexpr const char* msg_options_not_saved = "Options could not be saved";

w16::BOOL options_dialog_proc(w16::HWND dialog, w16::UINT message, w16::WPARAM wparam,
                              w16::LPARAM lparam);
// Runs "REG_OPTIONS" modally, owned by `owner`; its result.
w16::INT run_options_dialog(w16::HWND owner);
