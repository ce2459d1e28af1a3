// The date text reader on any text: no fault, nothing read past the end of a
// text given with its length, the same date from the text with and without
// its terminating zero, and a printable result.
#include <cmath>
#include <string>

#include "foundation/date.h"
#include "foundation/string.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exactly the bytes, in a block of their own, so that a read past them
    // is caught.
    char* exact = new char[size > 0 ? size : 1];
    if (size > 0) std::memcpy(exact, data, size);
    const double counted = ft_Date::parse(exact, size);
    const std::string terminated(exact, size);
    delete[] exact;
    if (terminated.find('\0') == std::string::npos) {
        const double whole = ft_Date::parse(terminated.c_str());
        FUZZ_CHECK(whole == counted || (std::isnan(whole) && std::isnan(counted)));
        FUZZ_CHECK(ft_Date(String(terminated.c_str())).days == ft_Date(terminated.c_str()).days ||
                   std::isnan(whole));
    }
    const ft_Date date(counted);
    const char* text = date.as_text();
    FUZZ_CHECK(std::strlen(text) < 64);
    int16_t y, m, d, h, i, s;
    date.decompose(&y, &m, &d);
    date.decompose_time(&h, &i, &s);
    FUZZ_CHECK(m >= 1 && m <= 12 && d >= 1 && d <= 31);
    FUZZ_CHECK(h >= 0 && h < 24 && i >= 0 && i < 60 && s >= 0 && s < 60);
    return 0;
}
