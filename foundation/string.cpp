/*
 * Implements strings whose text sits in a reference-counted body, with number conversion, joining,
 * splitting, line reading and a keyed hex form. New text is mostly built by make_rep and put in
 * place by adopt, which keeps the old body when no new one could be had. Bodies and String objects
 * come from free lists, while the characters live in separate heap buffers.
 */
#include "foundation/string.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "foundation/list.h"
#include "foundation/trace.h"

// The second argument is the offset of the object's last pointer-sized bytes, just as list nodes
// pass the offset of their `next`.
constinit FreeList StringRep::free_list{sizeof(StringRep), sizeof(StringRep) - sizeof(char*)};
constinit FreeList String::free_list{sizeof(String), sizeof(String) - sizeof(StringRep*)};

void* StringRep::operator new(std::size_t size) noexcept {
    return free_list.allocate(size);
}
void StringRep::operator delete(void* p, std::size_t size) noexcept {
    free_list.release(p, size);
}
void* String::operator new(std::size_t size) noexcept {
    return free_list.allocate(size);
}
void String::operator delete(void* p, std::size_t size) noexcept {
    free_list.release(p, size);
}

namespace {

// Every number text is made in a buffer of this size.
constexpr std::size_t number_buffer = 40;
// read_line's buffer: lines of up to 4906 characters.
constexpr std::size_t line_buffer = 4907;

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

// Makes a body with a copy of `text`, or reports and returns null. A larger capacity leaves room
// that callers fill afterwards, as operator+ and read_line do; a capacity of 0 gives just length +
// 1 bytes.
StringRep* String::make_rep(const char* text, std::size_t length, std::size_t capacity) {
    std::size_t size = std::max(length + 1, capacity);
    char* buffer = new (std::nothrow) char[size];
    if (buffer == nullptr) {
        report("error", "Out of memory");
        return nullptr;
    }
    StringRep* rep = new StringRep(buffer);  // null when the free list is out (reported)
    if (rep == nullptr) {
        delete[] buffer;
        return nullptr;
    }
    if (length > 0) std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return rep;
}

// Takes over `rep` without raising its count. The current body is let go only once a replacement
// exists, so a failed make_rep leaves the string unchanged.
void String::adopt(StringRep* rep) {
    if (rep == nullptr) return;
    drop();
    rep_ = rep;
}

String::String() : rep_(make_rep("", 0)) {}

String::String(const char* text)
    : rep_(text != nullptr ? make_rep(text, std::strlen(text)) : make_rep("", 0)) {}

String::String(const char* text, std::size_t length) : rep_(make_rep(text, length)) {}

String::String(int16_t number) : String(static_cast<int32_t>(number)) {}

String::String(int32_t number) : rep_(nullptr) {
    char text[number_buffer];
    int n = std::snprintf(text, sizeof text, "%ld", static_cast<long>(number));
    rep_ = make_rep(text, static_cast<std::size_t>(n));
}

String::String(double number) : rep_(nullptr) {
    // "%g" is the stream's standard conversion (six significant digits).
    char text[number_buffer];
    // Larger values lose digits: 1234567 becomes "1.23457e+06".
    int n = std::snprintf(text, sizeof text, "%g", number);
    rep_ = make_rep(text, static_cast<std::size_t>(n));
}

String& String::operator=(const char* text) {
    if (text == nullptr) text = "";
    std::size_t n = std::strlen(text);
    // Writes in place only when nobody else shares the body and the new text is no longer than the
    // current one, whose length is the only known measure of the room. After "hello" is set to
    // "hi", setting "hey" takes a new buffer.
    if (rep_ != nullptr && rep_->refs == 1 && std::strlen(rep_->chars) >= n) {
        std::memmove(rep_->chars, text, n + 1);  // the text may be a piece of our own
    } else {
        // The copy is made before adopt drops the old body, which `text` may point into.
        adopt(make_rep(text, n));
    }
    return *this;
}

std::size_t String::length() const {
    return std::strlen(chars());
}

bool String::operator==(const String& other) const {
    return std::strcmp(chars(), other.chars()) == 0;
}

double String::value() const {
    return decimal_value(chars(), length());
}

String& String::operator+=(const String& other) {
    String joined = *this + other;
    if (joined.rep_ != nullptr) *this = joined;  // no body: unchanged
    return *this;
}

String operator+(const String& a, const String& b) {
    return a + b.chars();
}

String operator+(const char* a, const String& b) {
    std::size_t la = std::strlen(a);
    std::size_t lb = b.length();
    StringRep* rep = String::make_rep(a, la, la + lb + 1);
    // Copying lb + 1 characters brings the terminator along: "ab" and "cde" fill 2 + 3 + 1 = 6
    // bytes.
    if (rep != nullptr) std::memcpy(rep->chars + la, b.chars(), lb + 1);
    return String(rep);
}

String operator+(const String& a, const char* b) {
    std::size_t la = a.length();
    std::size_t lb = std::strlen(b);
    StringRep* rep = String::make_rep(a.chars(), la, la + lb + 1);
    if (rep != nullptr) std::memcpy(rep->chars + la, b, lb + 1);
    return String(rep);
}

// `start` must lie between 0 and the length, as the unsigned subtraction would wrap otherwise. A
// negative n takes the rest, and a large one is cut: from "abcdef", start 2 with n = 3 gives
// "cde", with n = 10 "cdef".
String String::substring(int16_t start, int16_t n) const {
    std::size_t from = static_cast<std::size_t>(start);
    std::size_t available = length() - from;
    std::size_t take =
        n < 0 ? available : std::min<std::size_t>(static_cast<std::size_t>(n), available);
    return String(make_rep(chars() + from, take));
}

int32_t String::split(List<String>& list, const char* separators) const {
    list.clear();
    const String text = *this;  // the body stays alive whatever the list held
    const char* p = text.chars();
    for (;;) {
        // Skips a whole run of separators, so no empty piece is ever added.
        p += std::strspn(p, separators);
        if (*p == '\0') break;
        std::size_t n = std::strcspn(p, separators);
        StringRep* rep = make_rep(p, n);
        if (rep == nullptr) break;
        int32_t before = list.count();
        list.append(String(rep));
        if (list.count() == before) break;  // no node: reported
        p += n;
    }
    return list.count();
}

void String::lower() {
    if (rep_ == nullptr) return;
    for (char* p = rep_->chars; *p != '\0'; ++p) {
        if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
    }
}

void String::upper() {
    if (rep_ == nullptr) return;
    for (char* p = rep_->chars; *p != '\0'; ++p) {
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
    }
}

// Only spaces may come before the slashes; a line that starts with a tab is no comment.
bool is_comment_text(const char* text) {
    while (*text == ' ') ++text;
    return text[0] == '/' && text[1] == '/';
}

bool String::is_comment() const {
    return is_comment_text(chars());
}

bool read_text_line(std::istream& in, char* buffer, std::size_t size) {
    buffer[0] = '\0';
    if (size < 2 || !in.good()) return false;
    in.getline(buffer, static_cast<std::streamsize>(size));
    std::streamsize got = in.gcount();
    // An empty line still counts its extracted line end, so 0 means that nothing was left to read.
    if (got == 0) return false;
    // With a size of 5, the line "abcdefg" arrives as "abcd" and then "efg". The fail flag has to
    // be cleared, or the next call would see a stream that is not good.
    if (in.fail() && !in.bad() && !in.eof()) {
        // The buffer filled before the line end: the rest is the next piece.
        in.clear(in.rdstate() & ~std::ios::failbit);
        return true;
    }
    std::size_t n = std::strlen(buffer);
    // getline removes only the "\n" of a "\r\n" ending.
    if (n > 0 && buffer[n - 1] == '\r') buffer[n - 1] = '\0';
    return true;
}

void String::read_line(std::istream& in) {
    if (!in.good()) return;
    StringRep* rep = make_rep("", 0, line_buffer);
    if (rep == nullptr) return;
    adopt(rep);
    // Reads straight into the string's own new buffer, hence its fixed capacity. When the data
    // ends while lines are being skipped, the failing read empties the buffer, so no skipped
    // comment stays behind.
    while (read_text_line(in, rep->chars, line_buffer)) {
        if (rep->chars[0] != '\0' && !is_comment_text(rep->chars)) break;
    }
}

namespace {

const char hex_digits[] = "0123456789abcdef";

// The value of a stored digit: "0" to "9" and "a" to "f" give their
// hexadecimal values, anything else some other number (codes are signed
// 8-bit, as the stored form was first written with).
int digit_value(char c) {
    int code = static_cast<signed char>(c);
    if (code < 'a') {
        if (code >= 'A' && code <= 'Z') code += 'a' - 'A';
        return code - 48;
    }
    return code - 87;
}

constexpr std::size_t key_length = 11;

}  // namespace

// Stores each character, XORed with the key, as two hex digits and a space, then the low byte of
// the sum of the plain characters as two more digits. With a first key byte of 0x20, "A" (0x41)
// becomes "61 41". The key must supply 11 bytes, which repeat from the twelfth character on.
void String::scramble(const char* key) {
    const char* plain = chars();
    std::size_t n = std::strlen(plain);
    std::string stored;
    stored.reserve(3 * n + 2);
    unsigned sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        auto c = static_cast<uint8_t>(plain[i]);
        auto x = static_cast<uint8_t>(c ^ static_cast<uint8_t>(key[i % key_length]));
        stored += hex_digits[x >> 4];
        stored += hex_digits[x & 15];
        stored += ' ';
        sum += c;
    }
    stored += hex_digits[(sum >> 4) & 15];
    stored += hex_digits[sum & 15];
    adopt(make_rep(stored.data(), stored.size()));
}

// Reverses scramble with the same key. The string changes only after the checksum has matched and
// the new body exists; any failure returns false and leaves the stored form in place.
bool String::unscramble(const char* key) {
    const char* text = chars();
    std::size_t n = std::strlen(text);
    if (n <= 3) return false;
    std::string plain;
    unsigned sum = 0;
    int expected = -1;
    std::size_t k = 0;
    // Groups of three characters; the second digit of the last group may be
    // the terminating zero, never anything beyond it.
    for (std::size_t p = 0; p < n; p += 3) {
        auto byte = static_cast<uint8_t>(16 * digit_value(text[p]) + digit_value(text[p + 1]));
        // A group with more text behind it is a character, the last one the checksum: in "61 41",
        // p = 0 is decoded and p = 3 is compared.
        if (p + 3 < n) {
            auto c = static_cast<uint8_t>(byte ^ static_cast<uint8_t>(key[k++ % key_length]));
            // As signed codes, 128 to 255 are negative, so this turns down both control characters
            // and everything above 127.
            if (static_cast<int8_t>(c) < 32) return false;
            sum += c;
            plain += static_cast<char>(c);
        } else {
            expected = byte;
        }
    }
    if (static_cast<int>(sum & 255) != expected) return false;
    StringRep* rep = make_rep(plain.data(), plain.size());
    if (rep == nullptr) return false;
    adopt(rep);
    return true;
}

void String::print(std::ostream& out) const {
    out << chars();
}

std::ostream& operator<<(std::ostream& out, const String& s) {
    s.print(out);
    return out;
}

// Reads the leading decimal number and ignores what follows it: " -12.5e3xyz" gives -12500.
// Scanning first keeps strtod from accepting forms such as "0x10", which gives 0 here, or "inf".
double decimal_value(const char* text, std::size_t length) {
    std::size_t i = 0;
    while (i < length && is_blank(text[i])) ++i;
    std::size_t start = i;
    if (i < length && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < length && is_digit(text[i])) ++i, ++digits;
    if (i < length && text[i] == '.') {
        ++i;
        while (i < length && is_digit(text[i])) ++i, ++digits;
    }
    // A lone sign or point has no digits and counts as 0.
    if (digits == 0) return 0.0;
    std::size_t end = i;
    if (i < length && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < length && (text[j] == '+' || text[j] == '-')) ++j;
        // The exponent belongs to the number only when a digit follows, so "7e+" gives 7.
        if (j < length && is_digit(text[j])) {
            while (j < length && is_digit(text[j])) ++j;
            end = j;
        }
    }
    // strtod on a bounded copy that holds only the number.
    std::string number(text + start, end - start);
    return std::strtod(number.c_str(), nullptr);
}
