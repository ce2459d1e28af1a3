// Text with "\n" line endings as the host writes a new text file of it:
// "\r\n" on Windows, as it is elsewhere.
#pragma once

#include <string>

namespace test_support {

inline std::string host_lines(const std::string& text) {
#ifdef _WIN32
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
#else
    return text;
#endif
}

}  // namespace test_support
