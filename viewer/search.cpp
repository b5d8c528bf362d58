#include "viewer/search.h"

#include <string.h>  // memmem

#include <array>
#include <string_view>

#include "viewer/chars.h"
#include "viewer/files.h"
#include "viewer/page.h"

namespace Leaflo {
namespace {

// The first line of t from `from` on whose end is at or after at.
Pos LineAt(const Text& t, Pos from, Pos at) {
  Pos lo = from, hi = t.count;
  while (lo < hi) {
    Pos mid = lo + (hi - lo) / 2;
    if (LineLimit(t, mid) < at) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// The bytes that a pattern's characters are in the current text: UTF-8
// in a text of UTF-8, PC characters in any other. At most four bytes a
// character.
using Needle = std::array<char, std::size_t{4} * kPatternSize>;

// The needle of the n characters c in a text of UTF-8 (utf8) or of PC
// characters: its length, or -1 when one of them is no character of a text
// of PC characters, which then holds none of it (a character the PC lacks
// shows there as nothing that it is).
int MakeNeedle(std::span<const char32_t> c, bool utf8, Needle& needle) {
  std::size_t k = 0;
  for (char32_t u : c) {
    if (!utf8) {
      int b = Chars::PcByte(u);
      if (b < 0) return -1;
      needle[k++] = static_cast<char>(b);
    } else if (u < 0x80) {
      needle[k++] = static_cast<char>(u);
    } else {
      int n = u < 0x800 ? 2 : u < 0x10000 ? 3 : 4;
      static constexpr unsigned char kLead[] = {0, 0, 0xC0, 0xE0, 0xF0};
      for (int i = n - 1; i > 0; --i) {
        needle[k + static_cast<std::size_t>(i)] = static_cast<char>(0x80 | (u & 0x3F));
        u >>= 6;
      }
      needle[k] = static_cast<char>(kLead[n] | u);
      k += static_cast<std::size_t>(n);
    }
  }
  return static_cast<int>(k);
}

// The first index of t from `from` on where s (no 0X in it) stands, or
// -1. A line's 0X matches no character of s, so a match lies within one
// line; in UTF-8 one that begins and ends on a character's bounds.
Pos Find(const Text& t, Pos from, std::string_view s) {
  const void* at =
      memmem(t.buf + from, static_cast<std::size_t>(t.len - from), s.data(), s.size());
  return at == nullptr ? -1 : static_cast<const char*>(at) - t.buf;
}

}  // namespace

void Search(View& v, bool again) {
  const Text& text = v.text;
  Pattern s{};
  Pos p = 0;
  if (again) {
    s = v.pattern;
    // With no line at all top is past the end, and so is the line after it.
    p = v.top < text.count ? v.top + 1 : text.count;
  } else {
    Ask(v, s, "Search for:");
    s.back() = '\0';
    p = 0;
  }
  std::array<char32_t, kPatternSize> chars{};
  std::size_t n = Chars::TypedCharacters(s, chars);
  if (n > 0) {
    v.pattern = s;
    Needle needle{};
    int k = MakeNeedle({chars.data(), n}, text.utf8, needle);
    if (k > 0 && p < text.count) {
      Pos at =
          Find(text, LineStart(text, p), {needle.data(), static_cast<std::size_t>(k)});
      if (at >= 0) v.top = LineAt(text, p, at);
    }
  }
  ShowPage(v);
}

}  // namespace Leaflo
