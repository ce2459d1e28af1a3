/*
 * Walks two strings in step, folding only A to Z, until one ends.
 */
#include "platform/kernel/text.h"

namespace w16 {
namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool same_text_nocase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (lower(*a) != lower(*b)) return false;
    // "ab" against "abc" compares 0 with 'c': false.
    return *a == *b;
}

}  // namespace w16
