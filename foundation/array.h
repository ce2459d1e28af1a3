// Array<T>: the program's one array template. A counted block of elements
// whose indices start at a chosen lower bound (`base`); it is grown or cut
// to an exact size with resize, grows by itself only in set, and can be
// filled, compared, heap-sorted, index-sorted, written in its bracketed text
// form "[1, 2, 3]" and read back from text or from a stream line.
//
// Element access is unchecked: element i lives at data()[i - base()]. New
// elements are 0 (or default-made arrays) until they are set.
// An element block holds at most 64 KB (32767 16-bit numbers, 16383 floats,
// 4095 complex values); a request beyond that is reported and refused.
//
// Element types in use: the engine's complex type, int16_t, float, uint16_t
// and arrays of int16_t or uint16_t (the rows of a matrix). Complex arrays
// have neither sort, index nor the text readers.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>
#include <new>
#include <ostream>
#include <type_traits>

#include "foundation/list.h"
#include "foundation/string.h"
#include "foundation/trace.h"

// The size and lower bound of every array made by the default constructor,
// shared by all element types. The matrix sets them before it makes its
// rows; nobody resets them.
class ArrayCommon {
  public:
    static inline uint16_t default_count = 1;
    static inline int16_t default_base = 0;
};

template <class T>
class Array;

namespace array_detail {

template <class T>
struct is_array : std::false_type {};
template <class U>
struct is_array<Array<U>> : std::true_type {};

template <class T>
concept number = std::is_arithmetic_v<T>;
// Element types that can be made from text.
template <class T>
concept from_text = number<T> || is_array<T>::value;

// Bytes an element takes in a block as the limits count them (an array
// object was 10 bytes).
template <class T>
constexpr std::size_t footprint = is_array<T>::value ? 10 : sizeof(T);

// A converted number in the element type: integers truncated toward zero
// and cut to the element's width (a value beyond 64 bits, infinite or NaN
// comes out as the x86 conversion's -2^63, whose low bits are 0); floats
// rounded, overflowing to infinity.
template <number T>
T number_as(double v) {
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isfinite(v) && std::fabs(v) > static_cast<double>(std::numeric_limits<T>::max())) {
            return v > 0 ? std::numeric_limits<T>::infinity() : -std::numeric_limits<T>::infinity();
        }
        return static_cast<T>(v);
    } else {
        int64_t whole = v >= -9223372036854775808.0 && v < 9223372036854775808.0
                            ? static_cast<int64_t>(v)
                            : std::numeric_limits<int64_t>::min();
        return static_cast<T>(static_cast<std::make_unsigned_t<T>>(static_cast<uint64_t>(whole)));
    }
}

// An element made from the length characters at text.
template <from_text T>
T element_from(const char* text, std::size_t length) {
    if constexpr (is_array<T>::value) {
        return T(String(text, length));
    } else {
        return number_as<T>(decimal_value(text, length));
    }
}

}  // namespace array_detail

template <class T>
class Array : public ArrayCommon {
  public:
    // The most elements one block holds.
    static constexpr uint16_t max_count = static_cast<uint16_t>(65535 / array_detail::footprint<T>);

    Array(uint16_t n, int16_t lower) : base_(lower) { allocate(n); }
    Array() : Array(default_count, default_base) {}
    // An array over storage that belongs to someone else: it never grows
    // and never frees the storage.
    Array(T* storage, uint16_t n, int16_t lower)
        : count_(n), base_(lower), owns_(0), data_(storage) {}
    // The n elements from index first of the source (n = -1: all of it,
    // first ignored), with the source's base. A range reaching outside the
    // source is cut at its ends.
    Array(const Array& source, int16_t first = 0, int16_t n = -1) : base_(source.base_) {
        int32_t offset = 0;
        int32_t take = source.count_;
        if (n >= 0) {
            offset = std::clamp<int32_t>(first - source.base_, 0, source.count_);
            take = std::min<int32_t>(n, source.count_ - offset);
        }
        allocate(static_cast<uint16_t>(take));
        if (count_ == take) std::copy(source.data_ + offset, source.data_ + offset + take, data_);
    }
    // From the bracketed text form: "[3, -1.7, 8]" gives 3, -1, 8 in 16-bit
    // elements, "[[1,2], [3]]" two arrays; at least one element ("[]" and a
    // text without "[" give one 0).
    // (Member templates, so that making the whole class for an element
    // type without them, as array.cpp does, leaves them out.)
    template <class U = T>
    requires array_detail::from_text<U>
    explicit Array(const String& text);
    ~Array() {
        if (owns_) delete[] data_;
    }

    Array& operator=(const Array& source);
    bool operator==(const Array& other) const;
    bool operator!=(const Array& other) const { return !(*this == other); }

    T& operator[](int16_t i) { return data_[i - base_]; }
    const T& operator[](int16_t i) const { return data_[i - base_]; }

    uint16_t count() const { return count_; }
    int16_t base() const { return base_; }
    int16_t owns() const { return owns_; }
    T* data() { return data_; }
    const T* data() const { return data_; }

    // Room for n elements. An owning array reallocates when it has fewer,
    // or with exact when it has another number; it never shrinks without
    // exact. keep copies the first min(count, n) elements; the others are
    // 0 (numbers) or default-made (arrays), never what the heap held. An
    // array that does not own its storage cannot grow: reported, unchanged.
    void resize(uint32_t n, int16_t keep = 1, int16_t exact = 0);

    // Stores value at index i, growing the array (exactly, keeping its
    // elements) to reach it; not stored when it cannot grow.
    void set(int16_t i, const T& value) { set_position(static_cast<uint16_t>(i - base_), value); }

    void fill(const T& value) { std::fill(data_, data_ + count_, value); }
    // Indices first ... first + n - 1; no range test.
    void fill(int16_t first, uint16_t n, const T& value) {
        std::fill(data_ + (first - base_), data_ + (first - base_) + n, value);
    }

    // Heap sort in place, ascending when the flag is non-zero.
    template <class U = T>
    requires array_detail::number<U>
    void sort(int16_t ascending = 1);
    // Leaves the array as it is and fills x with the indices of its elements
    // in sorted order (x[first] names the smallest when ascending).
    template <class U = T>
    requires array_detail::number<U>
    void index(Array<int16_t>& x, int16_t ascending = 1) const;

    // "[" elements separated by ", " "]"; empty: "[]".
    void print(std::ostream& out) const;

  private:
    template <class U>
    friend class Array;
    template <class U>
    requires array_detail::from_text<U>
    friend std::istream& operator>>(std::istream& in, Array<U>& a);

    void allocate(uint16_t n);
    void set_position(uint32_t r, const T& value);

    uint16_t count_ = 0;
    int16_t base_ = 0;
    int16_t owns_ = 1;
    T* data_ = nullptr;
};

template <class T>
void Array<T>::allocate(uint16_t n) {
    count_ = 0;
    owns_ = 1;
    data_ = nullptr;
    if (n > max_count) {
        report("Array", "Cannot make an array of %lu elements: at most %u fit in 64 KB",
               static_cast<uint32_t>(n), static_cast<unsigned>(max_count));
        return;
    }
    data_ = new (std::nothrow) T[n]();
    if (data_ == nullptr) {
        report("error", "Out of memory");
        return;
    }
    count_ = n;
}

template <class T>
void Array<T>::resize(uint32_t n, int16_t keep, int16_t exact) {
    if (!owns_) {
        if (n > count_) {
            report("Array", "Cannot extend non-deletable array: %lu to %u",
                   static_cast<uint32_t>(n), static_cast<unsigned>(count_));
        }
        return;
    }
    if (!(count_ < n || (exact && n != count_))) return;
    if (n > max_count) {
        report("Array", "Cannot make an array of %lu elements: at most %u fit in 64 KB",
               static_cast<uint32_t>(n), static_cast<unsigned>(max_count));
        return;
    }
    T* block = new (std::nothrow) T[n]();
    if (block == nullptr) {
        report("error", "Out of memory");
        return;
    }
    if (keep) std::copy(data_, data_ + std::min<uint32_t>(count_, n), block);
    delete[] data_;
    data_ = block;
    count_ = static_cast<uint16_t>(n);
}

template <class T>
void Array<T>::set_position(uint32_t r, const T& value) {
    if (r >= count_) {
        resize(r + 1, 1, 1);
        if (r >= count_) return;
    }
    data_[r] = value;
}

template <class T>
Array<T>& Array<T>::operator=(const Array& source) {
    if (this == &source) return *this;
    if (count_ == source.count_) {
        std::copy(source.data_, source.data_ + count_, data_);
        return *this;
    }
    T* block = new (std::nothrow) T[source.count_]();
    if (block == nullptr) {
        report("error", "Out of memory");
        return *this;
    }
    std::copy(source.data_, source.data_ + source.count_, block);
    if (owns_) delete[] data_;
    data_ = block;
    count_ = source.count_;
    base_ = source.base_;
    owns_ = 1;
    return *this;
}

template <class T>
bool Array<T>::operator==(const Array& other) const {
    if (count_ != other.count_ || base_ != other.base_) return false;
    for (uint16_t k = 0; k < count_; ++k) {
        if (!(data_[k] == other.data_[k])) return false;
    }
    return true;
}

template <class T>
template <class U>
requires array_detail::from_text<U> Array<T>::Array(const String& text) : Array(1, 0) {
    if (count_ == 0) return;
    const char* s = text.chars();
    const char* end = s + text.length();
    const char* p = std::strchr(s, '[');
    if (p == nullptr) {
        data_[0] = array_detail::element_from<T>(end, 0);
        return;
    }
    ++p;
    for (uint32_t m = 0;; ++m) {
        // The element text runs to the next "," or "]" outside any nested
        // brackets, or to the end of the text.
        const char* q = p;
        int level = 0;
        bool closed = false;
        for (; q < end; ++q) {
            if (*q == '[') {
                ++level;
            } else if (*q == ']') {
                if (level == 0) {
                    closed = true;
                    break;
                }
                --level;
            } else if (*q == ',' && level == 0) {
                break;
            }
        }
        if (m == count_) {
            resize(m + 1, 1, 1);
            if (m == count_) return;
        }
        data_[m] = array_detail::element_from<T>(p, static_cast<std::size_t>(q - p));
        if (closed || q >= end) return;
        p = q + 1;
    }
}

// Heap sort on positions 1 ... n; the steps are fixed so that equal
// elements always end in the same order.
template <class T>
template <class U>
requires array_detail::number<U>
void Array<T>::sort(int16_t ascending) {
    uint32_t n = count_;
    if (n < 2) return;
    auto a = [this](uint32_t k) -> T& { return data_[k - 1]; };
    auto before = [ascending](const T& x, const T& y) { return ascending ? x < y : y < x; };
    uint32_t l = n / 2 + 1;
    uint32_t r = n;
    for (;;) {
        T t;
        if (l > 1) {
            --l;
            t = a(l);
        } else {
            t = a(r);
            a(r) = a(1);
            --r;
            if (r == 1) {
                a(1) = t;
                return;
            }
        }
        uint32_t i = l;
        uint32_t j = 2 * l;
        while (j <= r) {
            if (j < r && before(a(j), a(j + 1))) ++j;
            if (before(t, a(j))) {
                a(i) = a(j);
                i = j;
                j = 2 * j;
            } else {
                j = r + 1;
            }
        }
        a(i) = t;
    }
}

template <class T>
template <class U>
requires array_detail::number<U>
void Array<T>::index(Array<int16_t>& x, int16_t ascending) const {
    uint32_t n = count_;
    if (n == 0) {
        x.resize(0, 0, 1);
        return;
    }
    if (n == 1) {
        if (x.count() == 0) x.resize(1, 0, 1);
        if (x.count() > 0) x.data()[0] = base_;
        return;
    }
    x.resize(n, 0, 1);
    if (x.count() != n) return;
    auto xs = [&x](uint32_t p) -> int16_t& { return x.data()[p - 1]; };
    auto k = [this](int16_t position) -> const T& { return data_[position - 1]; };
    auto before = [ascending](const T& a, const T& b) { return ascending ? a < b : b < a; };
    for (uint32_t p = 1; p <= n; ++p) xs(p) = static_cast<int16_t>(p);
    uint32_t l = n / 2 + 1;
    uint32_t r = n;
    for (;;) {
        int16_t t;
        if (l > 1) {
            --l;
            t = xs(l);
        } else {
            t = xs(r);
            xs(r) = xs(1);
            --r;
            if (r == 1) {
                xs(1) = t;
                break;
            }
        }
        const T q = k(t);
        uint32_t i = l;
        uint32_t j = 2 * l;
        while (j <= r) {
            if (j < r && before(k(xs(j)), k(xs(j + 1)))) ++j;
            if (before(q, k(xs(j)))) {
                xs(i) = xs(j);
                i = j;
                j = 2 * j;
            } else {
                j = r + 1;
            }
        }
        xs(i) = t;
    }
    for (uint32_t p = 1; p <= n; ++p) {
        xs(p) = static_cast<int16_t>(static_cast<uint16_t>(base_ + xs(p) - 1));
    }
}

template <class T>
void Array<T>::print(std::ostream& out) const {
    out << "[";
    for (uint16_t k = 0; k < count_; ++k) {
        if (k > 0) out << ", ";
        out << data_[k];
    }
    out << "]";
}

template <class T>
std::ostream& operator<<(std::ostream& out, const Array<T>& a) {
    a.print(out);
    return out;
}

// Reads one line (at most 1024 characters; a longer line comes in pieces
// with the following reads) and stores its k-th blank-separated token as
// element base + k, growing the array as needed; elements past the last
// token keep their values. An empty line or one starting with "//" changes
// nothing; so does a stream at its end.
template <class U>
requires array_detail::from_text<U> std::istream& operator>>(std::istream& in, Array<U>& a) {
    if (in.eof()) return in;
    char line[1025];
    if (!read_text_line(in, line, sizeof line)) return in;
    if (line[0] == '\0' || (line[0] == '/' && line[1] == '/')) return in;
    List<String> tokens;
    String(line).split(tokens, " \t\r\n");
    ListIter<String> it(tokens);
    uint32_t k = 0;
    for (it.first(); it.current != nullptr; it.next(), ++k) {
        const String& token = it.value();
        a.set_position(k, array_detail::element_from<U>(token.chars(), token.length()));
    }
    return in;
}

extern template class Array<int16_t>;
extern template class Array<uint16_t>;
extern template class Array<float>;
extern template class Array<Array<int16_t>>;
extern template class Array<Array<uint16_t>>;
