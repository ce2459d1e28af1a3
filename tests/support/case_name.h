// Readable names for the cases of a table-driven test, for the last
// argument of INSTANTIATE_TEST_SUITE_P: a case's description ("enter on OK",
// "S / T", "power 1.5") becomes a name GoogleTest accepts (EnterOnOK,
// SOverT, Power1Point5), so test lists say what each case checks instead of
// printing the bytes of its parameter.
#pragma once

#include <cctype>
#include <string>

namespace test_support {

inline std::string case_name(const std::string& text) {
    static const struct {
        char c;
        const char* word;
    } kSymbols[] = {{'+', "Plus"}, {'-', "Minus"}, {'/', "Over"},  {'*', "Times"}, {'^', "Pow"},
                    {'=', "Is"},   {'|', "Abs"},   {'<', "Below"}, {'>', "Above"}};
    auto digit = [&](size_t i) {
        return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
    };
    std::string name;
    bool word_start = true;
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        const unsigned char u = static_cast<unsigned char>(ch);
        if (std::isalnum(u) || ch == '_') {
            name += word_start ? static_cast<char>(std::toupper(u)) : ch;
            word_start = false;
            continue;
        }
        word_start = true;
        if (ch == '.' && i > 0 && digit(i - 1) && digit(i + 1)) name += "Point";
        for (const auto& s : kSymbols)
            if (s.c == ch) name += s.word;
    }
    return name.empty() ? "Case" : name;
}

// The generator for tables whose cases describe themselves in `what`.
struct NamedByWhat {
    template <class Info>
    std::string operator()(const Info& info) const {
        return case_name(info.param.what);
    }
};

}  // namespace test_support
