#include "viewer/chars.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/cp437.h"

namespace Chars {
namespace {

bool initialised = false;

// The highest glyph of the PC's character set is U+266B (the notes, 0Eh).
constexpr char32_t kTableEnd = 0x2670;
// The byte of each glyph from 80h up, 0 for a character without one.
std::array<unsigned char, kTableEnd> fromUnicode{};
std::array<unsigned char, 256> fromOberon{};

// The Oberon systems' letters, 80X to 96X.
constexpr std::array<char16_t, 0x17> kOberonLetters = {
    u'Ä', u'Ö', u'Ü', u'ä', u'ö', u'ü', u'â', u'ê', u'î', u'ô', u'û', u'à',
    u'è', u'ì', u'ò', u'ù', u'é', u'ë', u'ï', u'ç', u'á', u'ñ', u'ß'};

unsigned char Byte(const char* p, std::size_t i) {
  return static_cast<unsigned char>(p[i]);
}

bool Continuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

// TRUE when the bytes begin a valid character but are too few for it.
bool CutShort(std::span<const char> bytes) {
  unsigned char lead = Byte(bytes.data(), 0);
  std::size_t need = lead >= 0xC2 && lead <= 0xDF   ? 2
                     : lead >= 0xE0 && lead <= 0xEF ? 3
                     : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                    : 0;
  if (bytes.size() >= need) return false;
  // Completed with the smallest bytes that the lead allows.
  std::array<char, 4> whole{};
  for (std::size_t i = 0; i < need; ++i) {
    whole[i] = i < bytes.size() ? bytes[i]
               : i > 1          ? '\x80'
               : lead == 0xE0   ? '\xA0'
               : lead == 0xF0   ? '\x90'
                                : '\x80';
  }
  return CharLength({whole.data(), need}) == need;
}

}  // namespace

void Init() {
  if (initialised) return;
  initialised = true;
  for (unsigned b = 1; b < 256; ++b) {
    char32_t u = Cp437::ToUnicode(static_cast<unsigned char>(b));
    if (u >= 0x80 && u < kTableEnd) fromUnicode[u] = static_cast<unsigned char>(b);
  }
  for (unsigned b = 0; b < 256; ++b) fromOberon[b] = static_cast<unsigned char>(b);
  for (std::size_t i = 0; i < kOberonLetters.size(); ++i)
    fromOberon[0x80 + i] = FromUnicode(kOberonLetters[i]);
}

int PcByte(char32_t c) {
  Init();
  if (c < 0x80) return static_cast<int>(c);
  unsigned char b = c < kTableEnd ? fromUnicode[c] : 0;
  return b != 0 ? b : -1;
}

unsigned char FromUnicode(char32_t c) {
  int b = PcByte(c);
  return b >= 0 ? static_cast<unsigned char>(b) : kReplacement;
}

unsigned char FromOberon(unsigned char b) {
  Init();
  return fromOberon[b];
}

std::size_t CharLength(std::span<const char> text) {
  if (text.empty()) return 0;
  const char* p = text.data();
  unsigned char b = Byte(p, 0);
  if (b < 0x80) return 1;
  // The second byte's range depends on the first, so that no character is
  // encoded in more bytes than it needs, no surrogate is encoded and
  // nothing lies beyond U+10FFFF.
  std::size_t n = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < n) return 0;
  if (Byte(p, 1) < low || Byte(p, 1) > high) return 0;
  for (std::size_t i = 2; i < n; ++i) {
    if (!Continuation(Byte(p, i))) return 0;
  }
  return n;
}

char32_t Decode(const char* p, std::size_t n) {
  static constexpr unsigned char kLeadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
  char32_t c = Byte(p, 0) & kLeadBits[n];
  for (std::size_t i = 1; i < n; ++i) c = c << 6 | (Byte(p, i) & 0x3F);
  return c;
}

bool IsUtf8(std::span<const char> text) {
  bool wide = false;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    // Runs of plain ASCII go by eight bytes at a time.
    if (i + 8 <= n) {
      std::uint64_t w = 0;
      std::memcpy(&w, text.data() + i, 8);
      if ((w & 0x8080808080808080u) == 0) {
        i += 8;
        continue;
      }
    }
    std::size_t k = CharLength(text.subspan(i));
    if (k == 0) return false;
    wide = wide || k > 1;
    i += k;
  }
  return wide;
}

namespace {

// How many bytes of the n bytes of typed text are read as UTF-8: all of
// them, or all but a last sequence that a full array cut short, when that
// much is valid UTF-8 with a character of two or more bytes; otherwise
// none (the text is PC characters).
std::size_t Utf8Part(std::span<const char> text) {
  std::size_t n = text.size();
  std::size_t whole = n;
  for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
    if (!Continuation(Byte(text.data(), n - back))) {
      if (CutShort(text.subspan(n - back, back))) whole = n - back;
      break;
    }
  }
  return IsUtf8(text.first(whole)) ? whole : 0;
}

}  // namespace

void TypedToPc(std::span<char> text) {
  std::size_t n = strnlen(text.data(), text.size());
  if (n == text.size()) return;  // no 0X: not a text
  std::size_t whole = Utf8Part(text.first(n));
  if (whole == 0 && n > 0) return;
  std::size_t w = 0;
  for (std::size_t r = 0; r < whole;) {
    std::size_t k = CharLength(text.subspan(r, whole - r));
    text[w++] = static_cast<char>(k == 1 ? text[r] : FromUnicode(Decode(&text[r], k)));
    r += k;
  }
  text[w] = '\0';
}

std::size_t TypedCharacters(std::span<const char> text, std::span<char32_t> out) {
  std::size_t n = strnlen(text.data(), text.size());
  std::size_t whole = Utf8Part(text.first(n));
  std::size_t count = 0;
  if (whole == 0) {
    for (std::size_t i = 0; i < n && count < out.size(); ++i) {
      unsigned char b = Byte(text.data(), i);
      out[count++] = b < 0x80 ? char32_t{b} : Cp437::ToUnicode(b);
    }
    return count;
  }
  for (std::size_t r = 0; r < whole && count < out.size();) {
    std::size_t k = CharLength(text.subspan(r, whole - r));
    out[count++] = k == 1 ? char32_t{Byte(text.data(), r)} : Decode(&text[r], k);
    r += k;
  }
  return count;
}

}  // namespace Chars
