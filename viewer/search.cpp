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

// TRUE when s stands at index k of a raw text, each character as it is
// shown, with no line end among them.
bool StandsAt(Pos k, std::string_view s) {
  for (std::size_t j = 0; j < s.size(); ++j) {
    Pos i = k + static_cast<Pos>(j);
    char c = text.buf[i];
    if (c == s[j]) continue;
    // Every other control character shows as a blank.
    if (s[j] != ' ' || static_cast<unsigned char>(c) >= 0x20 ||
        EndsLine(text.buf, i, text.len))
      return false;
  }
  return true;
}

// The first index from `from` on where s (no 0X in it) stands within one
// line, or -1.
Pos Find(Pos from, std::string_view s) {
  if (!text.raw) {
    // A line's 0X matches no character of s, so a match found in the rest
    // of the text lies within one line.
    std::string_view rest(text.buf + from, static_cast<std::size_t>(text.len - from));
    std::size_t at = rest.find(s);
    return at == std::string_view::npos ? -1 : from + static_cast<Pos>(at);
  }
  // A raw text shows no character below 20h.
  for (char c : s) {
    if (static_cast<unsigned char>(c) < 0x20) return -1;
  }
  Pos last = text.len - static_cast<Pos>(s.size());  // the last place s fits
  std::size_t j = s.find_first_not_of(' ');
  if (j == std::string_view::npos) {
    for (Pos k = from; k <= last; ++k) {
      if (StandsAt(k, s)) return k;
    }
    return -1;
  }
  // No character but s[j] itself shows as s[j], a character that is no
  // blank: the places to try are where it stands.
  auto jp = static_cast<Pos>(j);
  for (Pos k = from; k <= last;) {
    const void* q =
        std::memchr(text.buf + k + jp, s[j], static_cast<std::size_t>(last - k + 1));
    if (q == nullptr) return -1;
    Pos at = static_cast<const char*>(q) - text.buf - jp;
    if (StandsAt(at, s)) return at;
    k = at + 1;
  }
  return -1;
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
    if (p < text.count) {
      if (Pos at = Find(LineStart(p), {s.data(), n}); at >= 0) top = LineAt(p, at);
    }
  }
  ShowPage();
}

}  // namespace Leaflo
