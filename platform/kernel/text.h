// Comparing names as the platform's lookups do: class names, window titles
// and font families match whatever the case of their ASCII letters.
#pragma once

namespace w16 {

// True when a and b are the same text but for the case of ASCII letters.
bool same_text_nocase(const char* a, const char* b);

}  // namespace w16
