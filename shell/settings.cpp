/*
 * Translates yes/no options to and from profile text, with "no" covering absent keys.
 */
#include "shell/settings.h"

#include "foundation/profile.h"

bool option_on(const char* key, w16::INT buffer_size) {
    return profile_read(key, "no", buffer_size) == "yes";
}

bool write_option(const char* key, bool on) {
    return profile_write(key, on ? "yes" : "no");
}
