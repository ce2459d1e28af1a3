#include "shell/command_line.h"

#include <cstdlib>
#include <cstring>

#include "shell/app.h"

int32_t switch_value(const char* command_line, const char* text) {
    if (!command_line) return 0;
    const char* at = std::strstr(command_line, text);
    if (!at) return 0;
    // A 32-bit text-to-long conversion: beyond the range it gives the
    // nearest end of it.
    const long long value = std::strtoll(at + std::strlen(text), nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

int32_t switch_value(const char* text) {
    return switch_value(app.command_line, text);
}
