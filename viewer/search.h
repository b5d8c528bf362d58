// Searching the text of a view (files.h).
//
// Search(v, false) asks for a text and looks from the first line of the
// file; Search(v, true) looks again for the view's last text, from the line
// below the top line. A line that holds the text becomes top; the page is
// drawn in every case. The typed text is taken as UTF-8 when it is valid UTF-8 (chars.h),
// and its characters are compared with the text's as the characters they
// are: the Unicode characters of a UTF-8 file, the PC characters of any
// other (the Oberon letters of an Oberon text among them), so that a
// character shown as the small square matches only itself. The match is
// exact, character for character, within one line, and does not wrap
// round to the start.
#pragma once

#include <array>

namespace Leaflo {

inline constexpr int kPatternSize = 40;  // 39 bytes as typed and the 0X
using Pattern = std::array<char, kPatternSize>;

struct View;

void Search(View& v, bool again);

}  // namespace Leaflo
