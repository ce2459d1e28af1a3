/*
 * Converts text between UTF-8 and the UTF-16 that the wide Windows calls take, and builds on that
 * to prepare file paths and to read environment variables. Each conversion asks for the length
 * first, then fills a string of that size; empty input and a failed conversion both give an empty
 * string.
 */
#include "platform/kernel/wide_path.h"

#include <windows.h>

#include <vector>

namespace w16 {

std::wstring wide_of(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    // The source length is passed explicitly, so n counts no terminator and the string needs no
    // trimming.
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

std::string utf8_of(const std::wstring& wide) {
    if (wide.empty()) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string utf8(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n,
                        nullptr, nullptr);
    return utf8;
}

std::wstring wide_path(const std::string& path) {
    std::wstring wide = wide_of(path);
    for (wchar_t& c : wide)
        if (c == L'/') c = L'\\';
    // Room for a file name of 8.3 beside a folder at the limit, as
    // CreateDirectory reckons it.
    if (wide.size() < MAX_PATH - 12 || wide.rfind(L"\\\\?\\", 0) == 0) return wide;
    const bool drive = wide.size() >= 3 && wide[1] == L':' && wide[2] == L'\\';
    const bool share = wide.rfind(L"\\\\", 0) == 0;
    // A long path that is neither on a drive nor a share, such as a relative one, goes back
    // without the prefix, its slashes already turned.
    if (!drive && !share) return wide;
    // The "\\?\" form is taken as it is: no "." or ".." is resolved in it.
    const DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (n == 0) return wide;
    std::wstring full(n, L'\0');
    const DWORD got = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
    // On success the count leaves out the terminator, so it is below n; n or more means the full
    // path grew between the two calls.
    if (got == 0 || got >= n) return wide;
    full.resize(got);
    // \\server\share\f becomes \\?\UNC\server\share\f: the prefix replaces the two leading
    // backslashes.
    if (share) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::string environment_value(const char* name) {
    const std::wstring wide_name = wide_of(name ? name : "");
    if (wide_name.empty()) return std::string();
    std::vector<wchar_t> value(256);
    for (;;) {
        const DWORD n = GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                                static_cast<DWORD>(value.size()));
        // An unset variable and one set to nothing both end here.
        if (n == 0) return std::string();
        // A value that fits is counted without its terminator, one that does not with it: 255
        // characters fit the first buffer, 256 give n = 257 and another round.
        if (n < value.size()) return utf8_of(std::wstring(value.data(), n));
        value.resize(n);
    }
}

}  // namespace w16
