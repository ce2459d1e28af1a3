// The platform's formatter with the formats the program uses (and their
// flags, widths and precisions) and any arguments: never more than 1024
// characters, always terminated, and the same digits as the C library's.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "fuzz_support.h"
#include "platform/win16.h"

namespace {

// Formats with one argument of the kind named, and what snprintf makes of the
// same conversion (null: no comparison).
struct Format {
    const char* ours;
    char kind;  // 'd' 16-bit signed, 'u' 16-bit unsigned, 'D' / 'U' 32-bit, 's' text, 'c'
    // The l of "%ld" or "%lu" is dropped here because the C library is handed an int32_t or
    // uint32_t, which "%d" and "%u" match even where long has 64 bits.
    const char* c_library;
};

// The rows with width 1100 or 999999 and precision 2000 ask for more than 1024 characters, so they
// exercise the cut.
const Format formats[] = {
    {"%d", 'd', "%d"},
    {"%i", 'd', "%d"},
    {"%5d", 'd', "%5d"},
    {"%-5d|", 'd', "%-5d|"},
    {"%05d", 'd', "%05d"},
    {"%.3d", 'd', "%.3d"},
    {"%u", 'u', "%u"},
    {"%04u", 'u', "%04u"},
    {"%x", 'u', "%x"},
    {"%X", 'u', "%X"},
    {"%#x", 'u', "%#x"},
    {"%#06X", 'u', "%#06X"},
    {"%ld", 'D', "%d"},
    {"%li", 'D', "%d"},
    {"%lu", 'U', "%u"},
    {"%lx", 'U', "%x"},
    {"%08lX", 'U', "%08X"},
    {"%-12ld.", 'D', "%-12d."},
    {"%s", 's', "%s"},
    {"%20s", 's', "%20s"},
    {"%-20s|", 's', "%-20s|"},
    {"%.4s", 's', "%.4s"},
    {"%c", 'c', nullptr},
    {"%3c", 'c', nullptr},
    {"%1100d", 'd', nullptr},
    {"%.2000lu", 'U', nullptr},
    {"%999999s", 's', nullptr},
    {"100%%", 'd', "100%%"},
    {"%", 'd', nullptr},
    {"%q%d", 'd', nullptr},
    {"Array: %lu to %u", 'U', nullptr},
};

int ours(char* out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = w16::wvsprintf(out, format, args);
    va_end(args);
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    // The modulo keeps any byte inside the table; empty input gives 0 and so the first row.
    const Format& f = formats[input.take<uint8_t>() % (sizeof formats / sizeof formats[0])];
    const int32_t number = input.take<int32_t>();
    const std::string text = input.text();
    // 1024 characters and the zero fill indexes 0 to 1024; the 16 bytes after them are a guard
    // area, filled with 'Z' so that an overrun shows.
    char out[1025 + 16];
    std::memset(out, 'Z', sizeof out);
    char expected[4096] = "";
    int n = 0;
    switch (f.kind) {
        case 'd':
            n = ours(out, f.ours, static_cast<int>(number));
            // The whole 32-bit number goes in, but the expected text is made from its low 16 bits:
            // 70000 must print as 4464.
            if (f.c_library)
                std::snprintf(expected, sizeof expected, f.c_library, static_cast<int16_t>(number));
            break;
        case 'u':
            n = ours(out, f.ours, static_cast<unsigned>(number));
            if (f.c_library)
                std::snprintf(expected, sizeof expected, f.c_library,
                              static_cast<unsigned>(static_cast<uint16_t>(number)));
            break;
        case 'D':
            n = ours(out, f.ours, number);
            if (f.c_library) std::snprintf(expected, sizeof expected, f.c_library, number);
            break;
        case 'U':
            // Two arguments, because "Array: %lu to %u" consumes both; the rows with a single
            // conversion leave the second unread.
            n = ours(out, f.ours, static_cast<uint32_t>(number), static_cast<unsigned>(number));
            if (f.c_library)
                std::snprintf(expected, sizeof expected, f.c_library,
                              static_cast<uint32_t>(number));
            break;
        case 's':
            n = ours(out, f.ours, text.c_str());
            if (f.c_library) std::snprintf(expected, sizeof expected, f.c_library, text.c_str());
            break;
        default:
            n = ours(out, f.ours, static_cast<int>(number));
            break;
    }
    // This check comes first because n is the index used in the next one.
    FUZZ_CHECK(n >= 0 && n <= 1024);
    FUZZ_CHECK(out[n] == '\0');
    FUZZ_CHECK(out[1025] == 'Z');
    // The expected text is cut to 1024 characters before comparing, since a long "%s" text may
    // exceed what the formatter writes.
    if (f.c_library)
        FUZZ_CHECK(std::string(out, static_cast<size_t>(n)) ==
                   std::string(expected).substr(0, 1024));
    return 0;
}
