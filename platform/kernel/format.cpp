// wvsprintf / wsprintf: the platform's small formatter. It knows %s, %c,
// %d, %i, %u, %x, %X (16-bit values), the same with "l" for 32-bit values,
// and %%, with the flags "-" (left align), "0" (pad with zeros) and "#" (0x
// before hex), a width and a precision. The output holds at most 1024
// characters and is always terminated.
#include <cstring>

#include "platform/win16.h"

namespace w16 {
namespace {

constexpr int output_limit = 1024;

class Output {
  public:
    explicit Output(char* out) : out_(out) {}
    void put(char c) {
        if (count_ < output_limit) out_[count_++] = c;
    }
    void put(const char* text, int length) {
        for (int i = 0; i < length; ++i) put(text[i]);
    }
    void pad(char c, int n) {
        for (int i = 0; i < n; ++i) put(c);
    }
    bool full() const { return count_ >= output_limit; }
    int finish() {
        out_[count_] = '\0';
        return count_;
    }

  private:
    char* out_;
    int count_ = 0;
};

struct Conversion {
    bool left = false;
    bool zero = false;
    bool alternate = false;
    int width = 0;
    int precision = -1;
};

int read_number(const char*& p) {
    int n = 0;
    while (*p >= '0' && *p <= '9') {
        if (n < 100000) n = n * 10 + (*p - '0');
        ++p;
    }
    return n;
}

// Writes `body` (already in digits) with sign or prefix, precision and width.
void emit_number(Output& out, const Conversion& conv, const char* prefix, const char* digits,
                 int digit_count) {
    int prefix_len = static_cast<int>(std::strlen(prefix));
    int zeros = conv.precision > digit_count ? conv.precision - digit_count : 0;
    int total = prefix_len + zeros + digit_count;
    int fill = conv.width > total ? conv.width - total : 0;
    // A precision sets the digits; the width is then filled with blanks.
    bool zero_fill = conv.zero && !conv.left && conv.precision < 0;
    if (!conv.left && !zero_fill) out.pad(' ', fill);
    out.put(prefix, prefix_len);
    if (zero_fill) out.pad('0', fill);
    out.pad('0', zeros);
    out.put(digits, digit_count);
    if (conv.left) out.pad(' ', fill);
}

int to_digits(uint32_t value, unsigned base, bool upper, char* buffer) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char reversed[16];
    int n = 0;
    do {
        reversed[n++] = set[value % base];
        value /= base;
    } while (value != 0);
    for (int i = 0; i < n; ++i) buffer[i] = reversed[n - 1 - i];
    return n;
}

}  // namespace

INT wvsprintf(char* out, const char* format, va_list args) {
    Output o(out);
    if (!format) return static_cast<INT>(o.finish());
    const char* p = format;
    while (*p && !o.full()) {
        if (*p != '%') {
            o.put(*p++);
            continue;
        }
        ++p;
        Conversion conv;
        for (;; ++p) {
            if (*p == '-')
                conv.left = true;
            else if (*p == '0')
                conv.zero = true;
            else if (*p == '#')
                conv.alternate = true;
            else
                break;
        }
        conv.width = read_number(p);
        if (*p == '.') {
            ++p;
            conv.precision = read_number(p);
        }
        bool is_long = false;
        if (*p == 'l' || *p == 'L') {
            is_long = true;
            ++p;
        }
        char digits[16];
        switch (*p) {
            case 's': {
                const char* text = va_arg(args, const char*);
                if (!text) text = "(null)";
                int length = 0;
                while (text[length] && (conv.precision < 0 || length < conv.precision)) ++length;
                int fill = conv.width > length ? conv.width - length : 0;
                if (!conv.left) o.pad(conv.zero ? '0' : ' ', fill);
                o.put(text, length);
                if (conv.left) o.pad(' ', fill);
                break;
            }
            case 'c': {
                char c = static_cast<char>(va_arg(args, int));
                int fill = conv.width > 1 ? conv.width - 1 : 0;
                if (!conv.left) o.pad(conv.zero ? '0' : ' ', fill);
                o.put(c);
                if (conv.left) o.pad(' ', fill);
                break;
            }
            case 'd':
            case 'i': {
                int32_t v =
                    is_long ? va_arg(args, int32_t) : static_cast<int16_t>(va_arg(args, int));
                // Magnitude in unsigned, so the most negative value has one too.
                uint32_t magnitude =
                    v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
                int n = to_digits(magnitude, 10, false, digits);
                if (v == 0 && conv.precision == 0) n = 0;
                emit_number(o, conv, v < 0 ? "-" : "", digits, n);
                break;
            }
            case 'u':
            case 'x':
            case 'X': {
                uint32_t v = is_long ? va_arg(args, uint32_t)
                                     : static_cast<uint16_t>(va_arg(args, unsigned int));
                unsigned base = *p == 'u' ? 10 : 16;
                int n = to_digits(v, base, *p == 'X', digits);
                if (v == 0 && conv.precision == 0) n = 0;
                const char* prefix = "";
                if (conv.alternate && base == 16 && v != 0) prefix = *p == 'X' ? "0X" : "0x";
                emit_number(o, conv, prefix, digits, n);
                break;
            }
            case '\0':
                // A lone "%" at the end of the format.
                continue;
            default:
                // Anything else ("%%" among them) stands for itself.
                o.put(*p);
                break;
        }
        ++p;
    }
    return static_cast<INT>(o.finish());
}

INT wsprintf(char* out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    INT n = wvsprintf(out, format, args);
    va_end(args);
    return n;
}

}  // namespace w16
