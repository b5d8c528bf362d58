// Searching the current file for a text.
//
// Search(false) asks for a text and looks from the first line of the file;
// Search(true) looks again for the last text, from the line below the top
// line. A line that holds the text becomes top; the page is drawn in every
// case. The match is exact, byte for byte, within one line, and does not
// wrap round to the start.
#pragma once

#include <array>

namespace Leaflo {

inline constexpr int kPatternSize = 40;  // 39 characters and the 0X
using Pattern = std::array<char, kPatternSize>;

// The current file's last search text; an empty answer never replaces it.
extern Pattern pattern;

void Search(bool again);

}  // namespace Leaflo
