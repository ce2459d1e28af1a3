// String: the program's text type. A String is a small handle sharing one
// counted body (StringRep) with every copy of it, so copying, passing and
// assigning strings costs a count update and never copies text. Bodies and
// handles made on the heap come from free lists fed by the block pool; only
// the text buffers come from the general heap.
//
// When no body can be had, "Out of memory" is reported and the operation
// leaves the string as it was; a string that never got a body reads as the
// empty text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>

#include "foundation/block_pool.h"

template <class T>
class List;

// The counted base of shared bodies: the count and a virtual destructor.
class RefCounted {
  public:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;
    virtual ~RefCounted() = default;

    int32_t refs = 1;  // handles sharing the body
};

// A text body: the zero-terminated text in its own heap buffer, which is at
// least one byte longer than the text.
class StringRep : public RefCounted {
  public:
    // Takes ownership of a buffer from new char[].
    explicit StringRep(char* text) : chars(text) {}
    ~StringRep() override { delete[] chars; }

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* p, std::size_t size) noexcept;
    static FreeList free_list;

    char* chars;  // last pointer field: chains the free bodies
};

class String final {
  public:
    String();
    String(const char* text);  // NOLINT: texts convert to strings freely
    // The first length characters of text (which need no terminating zero).
    String(const char* text, std::size_t length);
    explicit String(int16_t number);
    explicit String(int32_t number);
    explicit String(double number);
    String(const String& other) noexcept : rep_(other.rep_) {
        if (rep_ != nullptr) ++rep_->refs;
    }
    ~String() { drop(); }

    String& operator=(const String& other) noexcept {
        if (other.rep_ == rep_) return *this;  // this handle, or one sharing its body
        StringRep* shared = other.rep_;
        if (shared != nullptr) ++shared->refs;
        drop();
        rep_ = shared;
        return *this;
    }
    // Reuses the buffer when the body is not shared and long enough.
    String& operator=(const char* text);

    std::size_t length() const;
    const char* chars() const { return rep_ != nullptr ? rep_->chars : ""; }

    bool operator==(const String& other) const;
    bool operator!=(const String& other) const { return !(*this == other); }

    // The text read as a decimal floating-point number: leading blanks
    // skipped, reading stops at the first unusable character, no number
    // gives 0.
    double value() const;

    String& operator+=(const String& other);

    // The n characters from index start (n < 0: to the end), stopping early
    // at the end of the text. A start beyond the end is the caller's error.
    String substring(int16_t start, int16_t n = -1) const;

    // Empties list, then appends every run of characters not in separators;
    // returns the number of tokens. The string itself is unchanged.
    int32_t split(List<String>& list, const char* separators) const;

    // Change A-Z to a-z (or back) in place: every sharer of the body sees it.
    void lower();
    void upper();

    // The first character that is not a space is "/" and so is the next one.
    bool is_comment() const;

    // When the stream has no end-of-file, fail or bad flag set: reads lines
    // (at most 4906 characters each, line end consumed and not stored) into
    // a new 4907-byte buffer until one is neither empty nor a comment, or
    // the stream ends; the string holds the last line read. A longer line is
    // read in pieces; "\r\n" ends a line like "\n".
    void read_line(std::istream& in);

    // The stored form of a password: for each character two lower-case hex
    // digits of (character XOR key[i mod 11]) and a space, then two hex
    // digits of the sum of the characters modulo 256.
    void scramble(const char* key);
    // Back from the stored form; false (string unchanged) when the text is
    // too short, a character would come out below 32, or the checksum does
    // not match.
    bool unscramble(const char* key);

    // Writes the text unchanged.
    virtual void print(std::ostream& out) const;

    // The shared body, for tests and for sharing checks; null only when no
    // body could be had.
    const StringRep* rep() const { return rep_; }
    int32_t refs() const { return rep_ != nullptr ? rep_->refs : 0; }

    // Handles made on the heap come from their own free list.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* p, std::size_t size) noexcept;
    static FreeList free_list;

  private:
    // A handle on a new body holding the text (length bytes, then a zero);
    // the buffer holds at least capacity bytes.
    static StringRep* make_rep(const char* text, std::size_t length, std::size_t capacity = 0);
    explicit String(StringRep* rep) : rep_(rep) {}
    void drop() noexcept {
        if (rep_ != nullptr && --rep_->refs == 0) delete rep_;
        rep_ = nullptr;
    }
    // Replaces the body; a null new body leaves the string as it was.
    void adopt(StringRep* rep);

    StringRep* rep_;  // last pointer field: chains the free handles
    friend String operator+(const String& a, const String& b);
    friend String operator+(const char* a, const String& b);
    friend String operator+(const String& a, const char* b);
};

String operator+(const String& a, const String& b);
String operator+(const char* a, const String& b);
String operator+(const String& a, const char* b);

std::ostream& operator<<(std::ostream& out, const String& s);

// Reads one line into buffer (at most size - 1 characters and a zero), the
// line end ("\n" or "\r\n") consumed and not stored. A line too long for
// the buffer is read in pieces: the rest comes with the next read. Returns
// false when nothing could be read (the stream was at its end or failed).
bool read_text_line(std::istream& in, char* buffer, std::size_t size);

// The first character that is not a space is "/" and so is the next one.
bool is_comment_text(const char* text);

// Decimal floating-point conversion of the length characters at text,
// never reading past them: leading blanks skipped, an optional sign, digits
// with an optional point and an optional exponent; reading stops at the
// first unusable character and no number gives 0.
double decimal_value(const char* text, std::size_t length);
