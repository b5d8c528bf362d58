// Searching the current file for a text.
//
// Search(false) asks for a text and looks from the first line of the file;
// Search(true) looks again for the last text, from the line below the top
// line. A line that holds the text becomes top; the page is drawn in every
// case. The typed text is taken as UTF-8 when it is valid UTF-8 (chars.h),
// so that it finds the characters of the file as they are shown. The match
// is exact, character for character, within one line, and does not wrap
// round to the start.
#pragma once

#include <array>

namespace Leaflo {

inline constexpr int kPatternSize = 40;  // 39 characters and the 0X
using Pattern = std::array<char, kPatternSize>;

// The current file's last search text; an empty answer never replaces it.
extern Pattern pattern;

void Search(bool again);

}  // namespace Leaflo
