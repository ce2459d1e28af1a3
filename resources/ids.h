// The ids shared by the dialog templates, the string table and the code that
// drives them. One list, so a template and its dialog procedure cannot drift
// apart (tests/platform/dialog_templates_test.cpp holds them to the layouts).
#pragma once

#include "platform/win16.h"

namespace res {

// Template names.
inline constexpr const char* kOptionsDialog = "REG_OPTIONS";
inline constexpr const char* kPasswordDialog = "PASSWORD";
inline constexpr const char* kSetupPasswordDialog = "SETUP_PASSWORD";

// "REG_OPTIONS": Save is IDOK, Cancel is IDCANCEL.
constexpr w16::INT id_hide_mouse = 201;
constexpr w16::INT id_ignore_mouse = 210;
constexpr w16::INT id_stay_on_top = 212;
constexpr w16::INT id_password_button = 126;

// "PASSWORD": OK is IDOK, Cancel is IDCANCEL.
constexpr w16::INT id_password_entry = 104;

// "SETUP_PASSWORD": OK is IDOK, Cancel is IDCANCEL.
constexpr w16::INT id_protected = 128;
constexpr w16::INT id_old_label = 129;
constexpr w16::INT id_old_password = 123;
constexpr w16::INT id_new_label = 130;
constexpr w16::INT id_new_password = 124;
constexpr w16::INT id_retype_label = 131;
constexpr w16::INT id_retype_password = 125;

// String table.
constexpr w16::UINT id_version_string = 2001;
inline constexpr const char* kVersionText = "1.0.2.1";

// The icon (resource names are not case-sensitive: "App_Icon" is the same).
inline constexpr const char* kAppIcon = "APP_ICON";

// What the desktop's screen-saver list shows for the program.
inline constexpr const char* kModuleDescription = "SCRNSAVE : Zephlume";

}  // namespace res
