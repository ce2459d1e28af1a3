/*
 * Checks the printf-style formatter against fixed texts: conversions, flags with width and
 * precision, and the output limit. Most cases go through the format helper, which passes its
 * variable arguments to wvsprintf and builds a string from the returned length; the last test
 * calls wsprintf directly.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <string>

#include "platform/win16.h"

using namespace w16;

namespace {

// The buffer has room beyond the 1024-character limit and its terminator. The returned length must
// point at the zero, which also catches a count that disagrees with the text.
std::string format(const char* f, ...) {
    char out[1100];
    va_list args;
    va_start(args, f);
    INT n = wvsprintf(out, f, args);
    va_end(args);
    EXPECT_EQ(out[n], '\0');
    return std::string(out, static_cast<size_t>(n));
}

TEST(Format, Conversions) {
    EXPECT_EQ(format("%d|%i", -5, 17), "-5|17");
    // Only the low 16 bits count without the l prefix: 40000 - 65536 is -25536, and -1 read as
    // unsigned is 65535.
    EXPECT_EQ(format("%d", 40000), "-25536");  // an int holds a 16-bit value
    EXPECT_EQ(format("%d", -32768), "-32768");
    EXPECT_EQ(format("%u", -1), "65535");
    EXPECT_EQ(format("%ld|%li", int32_t{INT32_MIN}, int32_t{123456789}), "-2147483648|123456789");
    EXPECT_EQ(format("%lu", uint32_t{4294967295u}), "4294967295");
    EXPECT_EQ(format("%x|%X|%lx|%lX", 255, 0xABCD, uint32_t{0xDEADBEEF}, uint32_t{0x1F}),
              "ff|ABCD|deadbeef|1F");
    EXPECT_EQ(format("%s and %c", "text", 'x'), "text and x");
    EXPECT_EQ(format("%s", static_cast<const char*>(nullptr)), "(null)");
    EXPECT_EQ(format("100%% sure"), "100% sure");
    EXPECT_EQ(format("%q%"), "q");  // unknown conversions stand for themselves
    EXPECT_EQ(
        format("%s, %s, %s, %lu, %d x %d, %d, %d", "a", "b", "c", uint32_t{7}, 640, 480, 1, -2),
        "a, b, c, 7, 640 x 480, 1, -2");
}

TEST(Format, FlagsWidthAndPrecision) {
    struct Case {
        const char* format;
        int value;
        const char* text;
    } numbers[] = {
        {"%5d", 42, "   42"},    {"%-5d|", 42, "42   |"}, {"%05d", -42, "-0042"},
        {"%.3d", 7, "007"},      {"%6.3d", -7, "  -007"}, {"%-05d|", 3, "3    |"},
        {"%#x", 255, "0xff"},    {"%#X", 255, "0XFF"},    {"%#x", 0, "0"},
        {"%04x", 10, "000a"},    {"%1d", 12345, "12345"}, {"%.0d", 0, ""},
        {"%06.3d", 7, "   007"},
    };
    // Where flags compete, minus beats zero padding, and a precision turns zero padding into
    // spaces: %06.3d of 7 gives three spaces and 007. A zero value gets no 0x prefix, and with
    // precision 0 it prints nothing.
    for (const Case& c : numbers) EXPECT_EQ(format(c.format, c.value), c.text) << c.format;
    EXPECT_EQ(format("%5s|%-5s|%.2s", "ab", "cd", "efgh"), "   ab|cd   |ef");
    EXPECT_EQ(format("%3c|%-3c|", 'a', 'b'), "  a|b  |");
}

TEST(Format, OutputIsCutAt1024Characters) {
    std::string long_text(3000, 'x');
    std::string out = format("%s", long_text.c_str());
    EXPECT_EQ(out, std::string(1024, 'x'));
    // Padding counts towards the limit as well: 2 + 2000 characters are cut to 1024.
    EXPECT_EQ(format("ab%2000d", 1).size(), 1024u);
    std::string literal(1030, 'y');
    EXPECT_EQ(format(literal.c_str()).size(), 1024u);
    // A number can be cut in the middle: after 1023 characters there is room for just the first
    // digit of 12345.
    EXPECT_EQ(format((std::string(1023, 'z') + "%d").c_str(), 12345), std::string(1023, 'z') + "1");
}

TEST(Format, WsprintfFormatsTheSame) {
    char out[1100];
    EXPECT_EQ(wsprintf(out, "%s=%d", "n", -3), 4);
    EXPECT_STREQ(out, "n=-3");
}

}  // namespace
