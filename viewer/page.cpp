#include "viewer/page.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>

#include "console/disk.h"
#include "console/screen.h"
#include "console/term.h"
#include "runtime/runtime.h"
#include "viewer/chars.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Leaflo {

Text text{};
Pos top = 0;
std::int16_t hoff = 0;

namespace {

constexpr Pos kPageCols = 79;  // columns 0-78; column 79 is never written

char* NewChars(Pos n) {
  return static_cast<char*>(Runtime::Allocate(static_cast<std::size_t>(n), 1));
}

// ---- Reading ----

// Pieces of a file whose length is not known beforehand (a pipe, a
// device, a file that grows while it is read).
struct Chunk {
  Chunk* next = nullptr;
  char* data = nullptr;
  Pos size = 0;
  Pos used = 0;
};

constexpr Pos kFirstChunk = Pos{64} << 10;
constexpr Pos kLargestChunk = Pos{16} << 20;

Chunk* NewChunk(Pos size) {
  auto* c = Runtime::New<Chunk>();
  c->data = NewChars(size);
  c->size = size;
  return c;
}

// Reads the file to its end. data := its bytes with room for one more
// behind them; n := their number, or the negative result of a read that
// failed. A file of known size is read straight into one buffer one byte
// longer than the file, so that the read which meets the end finds room;
// anything else is read in growing chunks that are joined at the end.
void ReadWhole(std::int16_t handle, char*& data, Pos& n) {
  std::int64_t size = -1;
  Disk::Size(handle, size);
  Chunk* first = NewChunk(size >= 0 ? size + 1 : kFirstChunk);
  Chunk* last = first;
  Pos total = 0;
  for (;;) {
    if (last->used == last->size) {
      Chunk* c = NewChunk(std::clamp(2 * last->size, kFirstChunk, kLargestChunk));
      last->next = c;
      last = c;
    }
    std::int64_t got = 0;
    Disk::ReadBlock(
        {last->data + last->used, static_cast<std::size_t>(last->size - last->used)},
        handle, got);
    if (got < 0) {
      data = first->data;
      n = got;
      return;
    }
    if (got == 0) break;
    last->used += got;
    total += got;
  }
  n = total;
  if (first->used == total && total < first->size) {
    data = first->data;
    return;
  }
  data = NewChars(total + 1);
  Pos at = 0;
  for (const Chunk* c = first; c != nullptr; c = c->next) {
    std::memcpy(data + at, c->data, static_cast<std::size_t>(c->used));
    at += c->used;
  }
}

// The tag and the header's length in front of an Oberon text file.
constexpr Pos kTagSize = 6;

// The length of the header when the n bytes of b are an Oberon text file,
// otherwise 0. Such a file begins with F0h 01h (or 01h F0h) and a 32-bit
// little-endian length, counted from the start of the file; a length
// shorter than the tag or longer than the file makes it plain text.
Pos HeaderLength(const char* b, Pos n) {
  if (n < kTagSize) return 0;
  auto byte = [b](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[i]));
  };
  bool tagged =
      (byte(0) == 0xF0 && byte(1) == 0x01) || (byte(0) == 0x01 && byte(1) == 0xF0);
  if (!tagged) return 0;
  Pos length = byte(2) | byte(3) << 8 | byte(4) << 16 | byte(5) << 24;
  if (length < kTagSize || length > n) return 0;
  return length;
}

// ---- Lines ----

// The line ends of a text being cut, in blocks: every block but the last
// holds kBlockLines, so that line i's end is found by division. A block
// takes no more places than the text can still have lines, which keeps
// the block of a short file short.
struct Ends {
  Pos** dir = nullptr;
  Pos blocks = 0;    // blocks in dir
  Pos capacity = 0;  // places in dir
  Pos count = 0;     // ends so far
  Pos bound = 0;     // the most lines the text can have
  Pos* free = nullptr;
  Pos left = 0;  // places left in the last block
};

void NewBlock(Ends& e) {
  if (e.blocks == e.capacity) {
    Pos more = std::max<Pos>(8, 2 * e.capacity);
    auto** dir = static_cast<Pos**>(
        Runtime::Allocate(static_cast<std::size_t>(more) * sizeof(Pos*), alignof(Pos*)));
    std::copy_n(e.dir, e.blocks, dir);
    e.dir = dir;
    e.capacity = more;
  }
  e.left = std::clamp<Pos>(e.bound - e.count, 1, kBlockLines);
  e.free = static_cast<Pos*>(
      Runtime::Allocate(static_cast<std::size_t>(e.left) * sizeof(Pos), alignof(Pos)));
  e.dir[e.blocks++] = e.free;
}

inline void AddEnd(Ends& e, Pos at) {
  if (e.left == 0) NewBlock(e);
  *e.free++ = at;
  --e.left;
  ++e.count;
}

Pos& EndAt(const Ends& e, Pos i) {
  return e.dir[i / kBlockLines][i % kBlockLines];
}

constexpr std::uint64_t kHigh = 0x8080808080808080u;
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;

// The high bit of each byte of w below 20h (a control character).
std::uint64_t Controls(std::uint64_t w) {
  return ~(((w & kLow7) + 0x6060606060606060u) | w) & kHigh;
}
// The high bit of each byte of w that is 0.
std::uint64_t Zeros(std::uint64_t w) {
  return ~(((w & kLow7) + kLow7) | w) & kHigh;
}

std::uint64_t Word(const char* p) {
  std::uint64_t w = 0;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Eight bytes at a time, where the first byte of a word is its lowest.
constexpr bool kWords = std::endian::native == std::endian::little;

#if defined(__SSE2__)
// Sixty-four bytes at a time, byte k of p as bit k: controls := a bit for
// each byte below 20h, or with kClean false only for each line feed and
// carriage return; high := a bit for each byte from 80h up, or with kClean
// false anything but 0 when there is such a byte.
template <bool kClean>
void Masks64(const char* p, std::uint64_t& controls, std::uint64_t& high) {
  __m128i x[4];
  std::memcpy(x, p, sizeof x);
  controls = high = 0;
  if constexpr (kClean) {
    const __m128i blank = _mm_set1_epi8(0x20);
    for (int k = 0; k < 4; ++k) {
      // Bytes from 80h up are negative, so below 20h as well.
      auto below = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(x[k], blank)));
      auto up = static_cast<unsigned>(_mm_movemask_epi8(x[k]));
      controls |= std::uint64_t{below & ~up} << (16 * k);
      high |= std::uint64_t{up} << (16 * k);
    }
  } else {
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (int k = 0; k < 4; ++k) {
      __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(x[k], lf), _mm_cmpeq_epi8(x[k], cr));
      controls |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(ends))}
                  << (16 * k);
    }
    high = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_or_si128(x[0], x[1]), _mm_or_si128(x[2], x[3]))));
  }
}
#endif

// Finds the line ends of the len bytes of b (EndsLine) and adds them to
// e. With kClean each line end becomes the line's 0X and every other
// control character, the carriage return before a line feed included, a
// blank; without it b is only read. Bytes from 80h up are left alone.
// Returns the start of the first word that holds such a byte, or len.
template <bool kClean>
Pos CutLines(std::conditional_t<kClean, char*, const char*> b, Pos len, Ends& e) {
  Pos high = len;
  // The block being filled is kept here: a store into the text could be a
  // store into e for all the compiler knows.
  Pos* free = e.free;
  Pos left = e.left;
  Pos count = e.count;
  auto control = [&](Pos j) {
    if (EndsLine(b, j, len)) {
      if constexpr (kClean) b[j] = '\0';
      if (left == 0) {
        e.count = count;
        NewBlock(e);
        free = e.free;
        left = e.left;
      }
      *free++ = j;
      --left;
      ++count;
    } else if constexpr (kClean) {
      b[j] = ' ';
    }
  };
  Pos i = 0;
#if defined(__SSE2__)
  for (; i + 64 <= len; i += 64) {
    std::uint64_t m = 0, up = 0;
    Masks64<kClean>(b + i, m, up);
    if (high == len && up != 0) high = i;
    for (; m != 0; m &= m - 1) control(i + std::countr_zero(m));
  }
#endif
  if constexpr (kWords) {
    for (; i + 8 <= len; i += 8) {
      std::uint64_t w = Word(b + i);
      if (high == len && (w & kHigh) != 0) high = i;
      for (std::uint64_t m = Controls(w); m != 0; m &= m - 1)
        control(i + std::countr_zero(m) / 8);
    }
  }
  for (; i < len; ++i) {
    auto c = static_cast<unsigned char>(b[i]);
    if (high == len && c >= 0x80) high = i;
    if (c < 0x20) control(i);
  }
  e.free = free;
  e.left = left;
  e.count = count;
  return high;
}

void OberonLetters(char* b, Pos from, Pos len) {
  for (Pos i = from; i < len; ++i)
    b[i] = static_cast<char>(Chars::FromOberon(static_cast<unsigned char>(b[i])));
}

// The first line whose end is at or after at.
Pos FirstEndFrom(const Ends& e, Pos at) {
  Pos lo = 0, hi = e.count;
  while (lo < hi) {
    Pos mid = lo + (hi - lo) / 2;
    if (EndAt(e, mid) < at) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// Valid UTF-8 from index from on (before it ASCII alone) becomes one PC
// character per Unicode character, in place; the ends move with their
// lines. A byte-order mark at the start of the text is dropped.
void DecodeUtf8(char* b, Pos& len, Pos from, Ends& e) {
  Pos r = from, w = from;
  if (from == 0 && len >= 3 && std::memcmp(b, "\xEF\xBB\xBF", 3) == 0) r = 3;
  Pos k = FirstEndFrom(e, from);
  while (r < len) {
    auto c = static_cast<unsigned char>(b[r]);
    if (c >= 0x80) {
      std::size_t n = Chars::CharLength({b + r, static_cast<std::size_t>(len - r)});
      b[w++] = static_cast<char>(Chars::FromUnicode(Chars::Decode(b + r, n)));
      r += static_cast<Pos>(n);
    } else if (std::uint64_t word = 0;
               kWords && r + 8 <= len && ((word = Word(b + r)) & kHigh) == 0) {
      for (std::uint64_t z = Zeros(word); z != 0; z &= z - 1)
        EndAt(e, k++) = w + std::countr_zero(z) / 8;
      std::memcpy(b + w, &word, sizeof word);
      r += 8;
      w += 8;
    } else {
      if (c == 0) EndAt(e, k++) = w;
      b[w++] = static_cast<char>(c);
      ++r;
    }
  }
  len = w;
}

// Text after the last line end is the last line.
void EndLastLine(Ends& e, Pos len) {
  if (len > 0 && (e.count == 0 || EndAt(e, e.count - 1) != len - 1)) AddEnd(e, len);
}

// The n bytes of b, with room for a 0X behind them, become a text: line
// ends, control characters, and the bytes from 80h up as the text's kind
// says (chars.h).
Text BuildLines(char* b, Pos n, bool oberon) {
  Ends e;
  e.bound = n + 1;
  Pos high = CutLines<true>(b, n, e);
  if (high < n) {
    if (oberon) {
      OberonLetters(b, high, n);
    } else if (Chars::IsUtf8({b + high, static_cast<std::size_t>(n - high)})) {
      DecodeUtf8(b, n, high, e);
    }
  }
  b[n] = '\0';
  EndLastLine(e, n);
  Text t;
  t.buf = b;
  t.len = n;
  t.count = e.count;
  t.ends = e.dir;
  return t;
}

// Below this size a file is read: it costs little, and its text then
// holds its characters as they are shown.
constexpr Pos kMapFrom = Pos{1} << 20;

// A raw text of the whole file, mapped, when it is large and holds PC
// characters; an Oberon text file or a UTF-8 one is rewritten as it is
// read, and so is not kept mapped. FALSE when the file is to be read.
bool MapText(std::int16_t handle, Text& t) {
  std::int64_t size = -1;
  Disk::Size(handle, size);
  if (size < kMapFrom) return false;
  const char* data = nullptr;
  Disk::Map(handle, data, size);
  if (data == nullptr) return false;
  if (HeaderLength(data, size) == 0) {
    Ends e;
    e.bound = size + 1;
    Pos high = CutLines<false>(data, size, e);
    if (high == size ||
        !Chars::IsUtf8({data + high, static_cast<std::size_t>(size - high)})) {
      EndLastLine(e, size);
      t.buf = data;
      t.len = size;
      t.count = e.count;
      t.ends = e.dir;
      t.raw = true;
      return true;
    }
  }
  Disk::Unmap(data, size);
  return false;
}

// A text of lines empty lines (0 or 1) and no characters.
Text EmptyText(Pos lines) {
  Text t;
  char* b = NewChars(1);
  b[0] = '\0';
  t.buf = b;
  Ends e;
  e.bound = lines;
  for (Pos i = 0; i < lines; ++i) AddEnd(e, 0);
  t.count = e.count;
  t.ends = e.dir;
  return t;
}

}  // namespace

bool LoadFile(const char* name) {
  Chars::Init();
  std::int16_t handle = 0;
  bool result = false;
  Disk::Open(name, handle, 0);
  if (handle == 0) {
    ShowMessage("Cannot find file");
  } else if (Text t; MapText(handle, t)) {
    text = t;
    result = true;
  } else {
    char* data = nullptr;
    Pos n = 0;
    ReadWhole(handle, data, n);
    if (n < 0) {
      t = EmptyText(0);
      t.len = n;
      text = t;
      result = true;
    } else {
      Pos header = HeaderLength(data, n);
      t = BuildLines(data + header, n - header, header != 0);
      if (t.count == 0) {
        ShowMessage("File is empty");
      } else {
        text = t;
        result = true;
      }
    }
  }
  if (handle != 0) Disk::Close(handle);
  if (!result) text = EmptyText(1);
  return result;
}

void ShowPage() {
  // The visible part of a row, each character as it is shown.
  std::array<char, kPageCols> shown{};
  std::int16_t row = 0;
  for (Pos p = top; p < text.count && row < kPageRows; ++p, ++row) {
    Pos from = LineStart(p) + hoff;
    Pos n = std::clamp<Pos>(LineLimit(p) - from, 0, kPageCols);
    auto count = static_cast<std::int16_t>(n);
    if (!text.raw && n > 0) {
      // A text read into the buffer shows its characters as they stand there.
      Screen::WriteSpan({text.buf + from, static_cast<std::size_t>(n)}, 0, count, row, 0);
      continue;
    }
    for (Pos k = 0; k < n; ++k)
      shown[static_cast<std::size_t>(k)] = Shown(text, text.buf[from + k]);
    Screen::WriteSpan(shown, 0, count, row, 0);
  }
  for (; row < kPageRows; ++row) Screen::WriteSpan({}, 0, 0, row, 0);
}

void PageDown() {
  // With no line at all top stays past the end.
  for (int i = 0; i < 22 && top + 1 < text.count; ++i) ++top;
  ShowPage();
}

void PageUp() {
  for (int i = 0; i < 23 && top > 0; ++i) --top;
  ShowPage();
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

void Ask(std::span<char> answer, std::string_view prompt) {
  std::int16_t saved = Screen::attr;
  Screen::attr = kInverse;
  Screen::ClearLine(0);
  Screen::WriteAt(prompt, 0, 0);
  Screen::SetCursor(0, static_cast<std::int16_t>(prompt.size()));
  Screen::CursorOn();
  Term::ReadLine(answer);
  Screen::CursorOff();
  Screen::attr = saved;
  if (answer[0] == '\0') ShowPage();
}

}  // namespace Leaflo
