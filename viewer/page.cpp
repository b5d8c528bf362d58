#include "viewer/page.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>

#include "console/disk.h"
#include "console/screen.h"
#include "console/term.h"
#include "lio/lio.h"
#include "runtime/runtime.h"
#include "viewer/chars.h"
#include "viewer/files.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Leaflo {
namespace {

constexpr Pos kPageCols = 79;  // columns 0-78; column 79 is never written

// The name of the file being loaded, for the message when memory runs out.
std::string_view loading;

[[noreturn]] void NoMemory(Pos bytes) {
  Runtime::OutOfMemory(std::string{loading} + ": out of memory (" +
                       std::to_string(bytes) + " bytes for its text)");
}

char* NewBlock(Pos size) {
  char* block = nullptr;
  Disk::NewBlock(size, block);
  if (block == nullptr) NoMemory(size);
  return block;
}

void GrowBlock(char*& block, Pos size, Pos newSize) {
  bool done = false;
  Disk::ResizeBlock(block, size, newSize, done);
  if (!done) NoMemory(newSize);
}

// ---- Reading ----

// A file of unknown size (a pipe, a device) starts in a block of this
// size, which doubles as it fills: its pages cost only once written, and
// a larger block moves without a copy.
constexpr Pos kFirstBlock = Pos{64} << 10;

// Reads the file to its end into the block of m: n := its bytes, with
// room for one more behind them, or the negative result of a read that
// failed. A file of known size is read into a block one byte longer than
// the file, so that the read which meets the end finds room; one that
// grows while it is read, or has no size, into a block that doubles.
void ReadWhole(std::int16_t handle, TextMemory& m, Pos& n) {
  std::int64_t size = -1;
  Disk::Size(handle, size);
  Pos capacity = size >= 0 ? size + 1 : kFirstBlock;
  m.chars = NewBlock(capacity);
  m.charsSize = capacity;
  Pos used = 0;
  for (;;) {
    if (used == m.charsSize) {
      GrowBlock(m.chars, m.charsSize, 2 * m.charsSize);
      m.charsSize *= 2;
    }
    std::int64_t got = 0;
    Disk::ReadBlock({m.chars + used, static_cast<std::size_t>(m.charsSize - used)},
                    handle, got);
    if (got < 0) {
      n = got;
      return;
    }
    if (got == 0) break;
    used += got;
  }
  n = used;
  if (used == m.charsSize) {
    GrowBlock(m.chars, m.charsSize, used + 1);
    m.charsSize = used + 1;
  }
}

// ---- Lines ----

// The line ends of a text being cut, in one block that doubles as it
// fills (without a copy), up to the most lines the text can have.
struct Ends {
  TextMemory* m = nullptr;
  Pos count = 0;  // ends so far
  Pos bound = 0;  // the most lines the text can have
};

// A page of line ends to begin with: a short text needs no more.
constexpr Pos kFirstEnds = 512;

void StartEnds(Ends& e, TextMemory& m, Pos bound) {
  e.m = &m;
  e.count = 0;
  e.bound = std::max<Pos>(bound, 1);
  m.endsSize = std::min(e.bound, kFirstEnds);
  m.ends = reinterpret_cast<Pos*>(NewBlock(m.endsSize * Pos{sizeof(Pos)}));
}

void MoreEnds(Ends& e) {
  TextMemory& m = *e.m;
  Pos more = std::min(2 * m.endsSize, e.bound);
  auto* block = reinterpret_cast<char*>(m.ends);
  GrowBlock(block, m.endsSize * Pos{sizeof(Pos)}, more * Pos{sizeof(Pos)});
  m.ends = reinterpret_cast<Pos*>(block);
  m.endsSize = more;
}

void AddEnd(Ends& e, Pos at) {
  if (e.count == e.m->endsSize) MoreEnds(e);
  e.m->ends[e.count++] = at;
}

#if defined(__SSE2__)
// Sixty-four bytes at a time, byte k of p as bit k: controls := a bit for
// each byte below 20h, high := a bit for each byte from 80h up.
void Masks64(const char* p, std::uint64_t& controls, std::uint64_t& high) {
  __m128i x[4];
  std::memcpy(x, p, sizeof x);
  controls = high = 0;
  const __m128i blank = _mm_set1_epi8(0x20);
  for (int k = 0; k < 4; ++k) {
    // Bytes from 80h up are negative, so below 20h as well.
    auto below = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(x[k], blank)));
    auto up = static_cast<unsigned>(_mm_movemask_epi8(x[k]));
    controls |= std::uint64_t{below & ~up} << (16 * k);
    high |= std::uint64_t{up} << (16 * k);
  }
}
#endif

// TRUE when byte i of the n bytes of b ends a line: a line feed, or a
// carriage return that no line feed follows.
bool EndsLine(const char* b, Pos i, Pos n) {
  return b[i] == '\n' || (b[i] == '\r' && (i + 1 == n || b[i + 1] != '\n'));
}

// Finds the line ends of the len bytes of b (EndsLine), makes each the
// line's 0X and adds it to e, and makes every other control character,
// the carriage return before a line feed included, a blank. Bytes from
// 80h up are left alone. Returns where the first byte from 80h up is, or
// the start of the block of 64 that holds it, or len without one. The
// bytes go through the SIMD unit 64 at a time (SSE2, on every x86-64); the
// bytes after the last whole block, and all of them on a processor
// without it, one at a time.
Pos CutLines(char* b, Pos len, Ends& e) {
  Pos high = len;
  // The block being filled is kept here: a store into the text could be a
  // store into e for all the compiler knows.
  Pos* ends = e.m->ends;
  Pos places = e.m->endsSize;
  Pos count = e.count;
  auto control = [&](Pos j) {
    if (EndsLine(b, j, len)) {
      b[j] = '\0';
      if (count == places) {
        e.count = count;
        MoreEnds(e);
        ends = e.m->ends;
        places = e.m->endsSize;
      }
      ends[count++] = j;
    } else {
      b[j] = ' ';
    }
  };
  Pos i = 0;
#if defined(__SSE2__)
  for (; i + 64 <= len; i += 64) {
    std::uint64_t m = 0, up = 0;
    Masks64(b + i, m, up);
    if (high == len && up != 0) high = i;
    for (; m != 0; m &= m - 1) control(i + std::countr_zero(m));
  }
#endif
  for (; i < len; ++i) {
    auto c = static_cast<unsigned char>(b[i]);
    if (high == len && c >= 0x80) high = i;
    if (c < 0x20) control(i);
  }
  e.count = count;
  return high;
}

void OberonLetters(char* b, Pos from, Pos len) {
  for (Pos i = from; i < len; ++i)
    b[i] = static_cast<char>(Chars::FromOberon(static_cast<unsigned char>(b[i])));
}

// Text after the last line end is the last line.
void EndLastLine(Ends& e, Pos len) {
  if (len > 0 && (e.count == 0 || e.m->ends[e.count - 1] != len - 1)) AddEnd(e, len);
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The n bytes of b in m's block, with room for a 0X behind them, become a
// text: line ends and control characters; the bytes from 80h up as the
// text's kind says (chars.h). A byte-order mark in front of UTF-8 is
// passed over.
Text BuildLines(TextMemory& m, char* b, Pos n, bool oberon) {
  Ends e;
  StartEnds(e, m, n + 1);
  Pos high = CutLines(b, n, e);
  bool utf8 = false;
  if (high < n) {
    if (oberon) {
      OberonLetters(b, high, n);
    } else {
      utf8 = Chars::IsUtf8({b + high, static_cast<std::size_t>(n - high)});
    }
  }
  if (utf8 && std::string_view(b, static_cast<std::size_t>(std::min<Pos>(n, 3))) ==
                  kByteOrderMark) {
    // The mark's bytes end no line: every end lies behind it.
    auto k = static_cast<Pos>(kByteOrderMark.size());
    for (Pos i = 0; i < e.count; ++i) m.ends[i] -= k;
    b += k;
    n -= k;
  }
  b[n] = '\0';
  EndLastLine(e, n);
  Text t;
  t.buf = b;
  t.len = n;
  t.count = e.count;
  t.ends = m.ends;
  t.utf8 = utf8;
  t.memory = m;
  return t;
}

// A text of lines empty lines (0 or 1) and no characters.
Text EmptyText(TextMemory& m, Pos lines) {
  if (m.chars == nullptr) {
    m.chars = NewBlock(1);
    m.charsSize = 1;
  }
  m.chars[0] = '\0';
  Ends e;
  StartEnds(e, m, lines);
  for (Pos i = 0; i < lines; ++i) AddEnd(e, 0);
  Text t;
  t.buf = m.chars;
  t.count = e.count;
  t.ends = m.ends;
  t.memory = m;
  return t;
}

// The UTF-8 characters of a line of b from index from up to limit, the
// first skip of them passed over, as at most out.size() PC characters.
// Returns how many. The text is valid UTF-8 (LoadFile made sure).
std::size_t Utf8Row(const char* b, Pos from, Pos limit, std::int16_t skip,
                    std::span<char> out) {
  Pos i = from;
  for (std::int16_t k = 0; k < skip && i < limit; ++k) i += Chars::LeadLength(b[i]);
  std::size_t n = 0;
  while (n < out.size() && i < limit) {
    auto c = static_cast<unsigned char>(b[i]);
    if (c < 0x80) {
      out[n++] = static_cast<char>(c);
      ++i;
      continue;
    }
    std::size_t k = Chars::LeadLength(b[i]);
    out[n++] = static_cast<char>(Chars::FromUnicode(Chars::Decode(b + i, k)));
    i += static_cast<Pos>(k);
  }
  return n;
}

}  // namespace

bool LoadFile(const char* name, Text& text) {
  Chars::Init();
  loading = name;
  std::int16_t handle = 0;
  bool result = false;
  TextMemory m;
  Disk::Open(name, handle, 0);
  if (handle == 0) {
    ShowMessage("Cannot find file");
  } else {
    Pos n = 0;
    ReadWhole(handle, m, n);
    if (n < 0) {
      Text t = EmptyText(m, 0);
      t.len = n;
      text = t;
      result = true;
    } else {
      // Of an Oberon text the text as tarnel reads it: its body, the hidden
      // text of a collapsed fold in place of the fold's label.
      LIO::TextInMemory oberon = LIO::ReadText({m.chars, static_cast<std::size_t>(n)});
      Pos from = static_cast<Pos>(oberon.from);
      if (oberon.rebuilt) {
        n = static_cast<Pos>(oberon.text.size());
        if (n + 1 > m.charsSize) {
          GrowBlock(m.chars, m.charsSize, n + 1);
          m.charsSize = n + 1;
        }
        std::memcpy(m.chars, oberon.text.data(), oberon.text.size());
        from = 0;
      }
      Text t = BuildLines(m, m.chars + from, n - from, oberon.oberon);
      if (t.count == 0) {
        ShowMessage("File is empty");
      } else {
        text = t;
        result = true;
      }
    }
  }
  if (handle != 0) Disk::Close(handle);
  if (!result) {
    if (m.ends != nullptr)
      Disk::FreeBlock(reinterpret_cast<char*>(m.ends), m.endsSize * Pos{sizeof(Pos)});
    m.ends = nullptr;
    text = EmptyText(m, 1);
  }
  return result;
}

void FreeText(Text& t) {
  TextMemory& m = t.memory;
  Disk::FreeBlock(m.chars, m.charsSize);
  Disk::FreeBlock(reinterpret_cast<char*>(m.ends), m.endsSize * Pos{sizeof(Pos)});
  t = {};
}

void ShowPage(const View& v) {
  const Text& text = v.text;
  // The visible part of a row of UTF-8, each character as it is shown.
  std::array<char, kPageCols> shown{};
  std::int16_t row = 0;
  for (Pos p = v.top; p < text.count && row < kPageRows; ++p, ++row) {
    Pos start = LineStart(text, p), limit = LineLimit(text, p);
    if (text.utf8) {
      std::size_t n = Utf8Row(text.buf, start, limit, v.hoff, shown);
      Screen::WriteSpan(shown, 0, static_cast<std::int16_t>(n), row, 0);
      continue;
    }
    Pos from = start + v.hoff;
    Pos n = std::clamp<Pos>(limit - from, 0, kPageCols);
    Screen::WriteSpan({text.buf + std::min(from, limit), static_cast<std::size_t>(n)}, 0,
                      static_cast<std::int16_t>(n), row, 0);
  }
  for (; row < kPageRows; ++row) Screen::WriteSpan({}, 0, 0, row, 0);
}

void PageDown(View& v) {
  // With no line at all top stays past the end.
  for (int i = 0; i < 22 && v.top + 1 < v.text.count; ++i) ++v.top;
  ShowPage(v);
}

void PageUp(View& v) {
  for (int i = 0; i < 23 && v.top > 0; ++i) --v.top;
  ShowPage(v);
}

void ShowMessage(std::string_view message) {
  std::int16_t saved = Screen::attr;
  Screen::attr = kInverse;
  Screen::ClearLine(0);
  Screen::WriteAt(message, 0, 0);
  Screen::ClearLine(1);
  Screen::WriteAt("Press any key to continue", 1, 0);
  char ch = 0;
  Term::ReadKey(ch);
  if (ch == '\0') Term::ReadKey(ch);  // the scan code of an extended key
  Screen::attr = saved;
}

void Ask(const View& v, std::span<char> answer, std::string_view prompt) {
  std::int16_t saved = Screen::attr;
  Screen::attr = kInverse;
  Screen::ClearLine(0);
  Screen::WriteAt(prompt, 0, 0);
  Screen::SetCursor(0, static_cast<std::int16_t>(prompt.size()));
  Screen::CursorOn();
  Term::ReadLongLine(answer);
  Screen::CursorOff();
  Screen::attr = saved;
  if (answer[0] == '\0') ShowPage(v);
}

}  // namespace Leaflo
