// The saver's settings: the keys of its profile section and the rule that
// reads them. A yes/no option is on exactly when its stored value is "yes",
// compared whole and case-sensitively; anything else, or no value, is off.
#pragma once

#include "platform/win16.h"

inline constexpr const char* key_hide_mouse = "hide mouse";
inline constexpr const char* key_ignore_mouse = "ignore mouse";
inline constexpr const char* key_stay_on_top = "stay on top";
inline constexpr const char* key_password = "password";
inline constexpr const char* key_trace = "trace";

// Read buffers: the saver window's reads, the options dialog's, the
// password-change dialog's (values longer than a buffer arrive cut to it).
inline constexpr w16::INT saver_read_size = 1024;
inline constexpr w16::INT options_read_size = 2048;
inline constexpr w16::INT password_read_size = 256;

// The option `key` is on (value exactly "yes"; absent reads as "no").
bool option_on(const char* key, w16::INT buffer_size = saver_read_size);
// Writes "yes" or "no"; false when it could not be written.
bool write_option(const char* key, bool on);
