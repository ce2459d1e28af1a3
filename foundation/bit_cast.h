// std::bit_cast for the code that computes pictures: the C++ library of
// some targets (the web's) lacks it yet, and both compilers have the
// builtin it stands on.
#pragma once

namespace bits {

template <class To, class From>
constexpr To bit_cast(const From& from) {
    static_assert(sizeof(To) == sizeof(From));
    return __builtin_bit_cast(To, from);
}

}  // namespace bits
