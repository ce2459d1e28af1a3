/*
 * Reads switches and their numbers by plain text search in the raw command line. number_behind
 * parses into 64 bits, and the two conversions built on it differ only for values from 2147483648
 * to 4294967295.
 */
#include "shell/command_line.h"

#include <cstdlib>
#include <cstring>

#include "shell/app.h"

namespace {

long long number_behind(const char* command_line, const char* text) {
    if (!command_line) return 0;
    const char* at = std::strstr(command_line, text);
    if (!at) return 0;
    return std::strtoll(at + std::strlen(text), nullptr, 10);
}

}  // namespace

int32_t switch_value(const char* command_line, const char* text) {
    // A 32-bit text-to-long conversion: beyond the range it gives the
    // nearest end of it.
    const long long value = number_behind(command_line, text);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Behind the switch, 4294967295 wraps to -1 here, where switch_value would give 2147483647. From
// 4294967296 on, and for anything below the unsigned half, switch_value decides.
int32_t seed_switch_value(const char* command_line, const char* text) {
    const long long value = number_behind(command_line, text);
    if (value > INT32_MAX && value <= UINT32_MAX)
        return static_cast<int32_t>(static_cast<uint32_t>(value));
    return switch_value(command_line, text);
}

int32_t switch_value(const char* text) {
    return switch_value(app.command_line, text);
}

bool command_line_contains(const char* text) {
    return app.command_line != nullptr && std::strstr(app.command_line, text) != nullptr;
}
