/*
 * Reads and writes the program's settings through the Windows private-profile calls, with the file
 * and section fixed.
 */
#include "foundation/profile.h"

#include <vector>

w16::INT profile_read(const char* key, const char* default_value, char* buffer, w16::INT size) {
    return w16::GetPrivateProfileString(profile_section, key, default_value, buffer, size,
                                        profile_file);
}

std::string profile_read(const char* key, const char* default_value, w16::INT size) {
    if (size <= 0) return "";
    std::vector<char> buffer(static_cast<size_t>(size));
    w16::INT n = profile_read(key, default_value, buffer.data(), size);
    return std::string(buffer.data(), static_cast<size_t>(n));
}

bool profile_write(const char* key, const char* value) {
    // A null value would delete the key and a null key the whole section, so both are refused
    // here.
    return key && value &&
           w16::WritePrivateProfileString(profile_section, key, value, profile_file) != 0;
}

bool profile_remove(const char* key) {
    return key && w16::WritePrivateProfileString(profile_section, key, nullptr, profile_file) != 0;
}

bool profile_flush() {
    return w16::WritePrivateProfileString(nullptr, nullptr, nullptr, profile_file) != 0;
}
