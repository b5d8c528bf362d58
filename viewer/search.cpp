#include "viewer/search.h"

#include <cstring>
#include <string_view>

#include "viewer/chars.h"
#include "viewer/page.h"

namespace Leaflo {

Pattern pattern{};

namespace {

// The first line from `from` on whose end is at or after at.
Pos LineAt(Pos from, Pos at) {
  Pos lo = from, hi = text.count;
  while (lo < hi) {
    Pos mid = lo + (hi - lo) / 2;
    if (LineLimit(mid) < at) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

}  // namespace

void Search(bool again) {
  Pattern s{};
  Pos p = 0;
  if (again) {
    s = pattern;
    // With no line at all top is past the end, and so is the line after it.
    p = top < text.count ? top + 1 : text.count;
  } else {
    Ask(s, "Search for:");
    s.back() = '\0';
    Chars::TypedToPc(s);
    p = 0;
  }
  std::size_t n = strnlen(s.data(), s.size() - 1);
  if (n > 0) {
    pattern = s;
    // A line's 0X matches no character of the text, so a match found in
    // the rest of the text lies within one line.
    if (p < text.count) {
      Pos from = LineStart(p);
      std::string_view rest(text.buf + from, static_cast<std::size_t>(text.len - from));
      if (std::size_t at = rest.find({s.data(), n}); at != std::string_view::npos)
        top = LineAt(p, from + static_cast<Pos>(at));
    }
  }
  ShowPage();
}

}  // namespace Leaflo
