#include "lio/lio.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/dos.h"
#include "runtime/runtime.h"

namespace LIO {
namespace {

// Records of closed files, used again: a run over many modules opens two
// files a module. They live outside the run-time heap, which never frees
// and which fuzzers and tests give back between inputs.
std::vector<std::unique_ptr<FileDesc>> records;  // every record made
std::vector<File> spare;

File NewRecord() {
  if (spare.empty()) return records.emplace_back(std::make_unique<FileDesc>()).get();
  File f = spare.back();
  spare.pop_back();
  *f = FileDesc{};
  return f;
}

enum class Call { kOpenRead, kCreate };

void OpenWith(Call call, const char* name, File& f, std::int16_t& res) {
  f = NewRecord();
  f->forWriting = call != Call::kOpenRead;
  int handle = 0;
  switch (call) {
    case Call::kOpenRead:
      handle = Dos::OpenFile(name, Dos::kRead);
      break;
    case Call::kCreate:
      handle = Dos::CreateFile(name);
      break;
  }
  f->handle = static_cast<std::int16_t>(handle);
  res = f->handle != 0 ? 0 : 1;
}

void FillBuffer(File f) {
  long n = 0;
  if (f->textPos < f->textLen) {
    std::size_t k =
        std::min(f->textLen - f->textPos, static_cast<std::size_t>(kBufferSize));
    std::memcpy(f->buffer, f->text + f->textPos, k);
    f->textPos += k;
    n = static_cast<long>(k);
  } else if (f->handle != 0) {
    n = Dos::ReadFile(f->handle, f->buffer, kBufferSize);
  }
  f->bufLen = static_cast<std::int16_t>(n < -32767 ? -32767 : n);
  f->bufPos = 0;
}

void FlushBuffer(File f) {
  if (f->bufPos <= 0) return;
  if (f->memory != nullptr) {
    f->memory->append(f->buffer, static_cast<std::size_t>(f->bufPos));
  } else if (f->forWriting) {
    long n = f->handle != 0 ? Dos::WriteFile(f->handle, f->buffer, f->bufPos) : -EBADF;
    if (n < 0 && f->writeError == 0) {
      f->writeError = static_cast<std::int16_t>(n < -32767 ? -32767 : n);
    }
  }
  if (f->forWriting) f->flushed += static_cast<std::uint64_t>(f->bufPos);
  f->bufPos = 0;
}

// The next byte of the file, refilling as needed; -1 at the end.
int NextByte(File f) {
  if (f->bufPos >= f->bufLen) {
    FillBuffer(f);
    if (f->bufLen <= 0) return -1;
  }
  return static_cast<unsigned char>(f->buffer[f->bufPos++]);
}

void PutBlanks(File f, int n) {
  static constexpr char kBlanks[64] = {
      ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
      ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
      ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
      ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  while (n > 0) {
    int k = n < 64 ? n : 64;
    WriteString(f, std::string_view(kBlanks, static_cast<std::size_t>(k)));
    n -= k;
  }
}

// The length of the run of the avail bytes at from before their first CR
// or LF, copied to to. The SIMD unit takes 16 bytes at a time while whole
// blocks can be read before fromEnd and written before toEnd; so bytes
// after the run may reach to, where they lie behind the NUL that ends the
// caller's text. maybeZero: a NUL may be among the bytes copied.
std::size_t CopyRun(const char* from, std::size_t avail, const char* fromEnd, char* to,
                    const char* toEnd, bool& maybeZero) {
  std::size_t n = 0;
#if defined(__SSE2__)
  auto room = static_cast<std::size_t>(std::min(fromEnd - from, toEnd - to));
  if (room >= 16) {
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    __m128i zeros = _mm_setzero_si128();
    for (;;) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + n));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n), v);
      zeros = _mm_or_si128(zeros, _mm_cmpeq_epi8(v, _mm_setzero_si128()));
      auto ends = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
      if (ends != 0 || avail - n <= 16) {
        std::size_t length =
            ends != 0 ? static_cast<std::size_t>(std::countr_zero(ends)) : 16;
        n += std::min(length, avail - n);
        maybeZero = _mm_movemask_epi8(zeros) != 0;
        return n;
      }
      n += 16;
      if (room - n < 16) break;
    }
    maybeZero = _mm_movemask_epi8(zeros) != 0;
  }
#else
  (void)fromEnd;
  (void)toEnd;
#endif
  const char* rest = from + n;
  std::size_t limit = avail - n;
  const void* crAt = std::memchr(rest, '\r', limit);
  if (crAt != nullptr)
    limit = static_cast<std::size_t>(static_cast<const char*>(crAt) - rest);
  const void* lfAt = std::memchr(rest, '\n', limit);
  if (lfAt != nullptr)
    limit = static_cast<std::size_t>(static_cast<const char*>(lfAt) - rest);
  std::memcpy(to + n, rest, limit);
  maybeZero = maybeZero || std::memchr(rest, '\0', limit) != nullptr;
  return n + limit;
}

#if defined(__SSE2__)
// The search for a line end in whole blocks: moves the blocks at from to to,
// at most blocks of them, up to the one that holds a CR or LF, and returns
// the index of that CR or LF, or avail when none was found before avail.
// zero: a NUL was among the bytes moved (perhaps after the line end).
std::size_t FindLineEnd16(const char* from, char* to, std::size_t avail,
                          std::size_t blocks, bool& zero) {
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  __m128i zeros = _mm_setzero_si128();
  std::size_t n = 0;
  for (; blocks > 0 && n < avail; --blocks, n += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + n));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n), v);
    zeros = _mm_or_si128(zeros, _mm_cmpeq_epi8(v, _mm_setzero_si128()));
    auto ends = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
    if (ends != 0) {
      zero = _mm_movemask_epi8(zeros) != 0;
      return std::min(n + static_cast<std::size_t>(std::countr_zero(ends)), avail);
    }
  }
  return avail;
}

// The common case of ReadLine: the line's end lies in the buffer, before
// s is full, and the line can be moved in whole blocks through the SIMD
// unit. Returns false, having moved bytes into s but changed nothing in f,
// when that is not so. length: the text's length up to its first NUL.
bool QuickLine(File f, std::span<char> s, std::size_t& length) {
  auto pos = static_cast<std::size_t>(f->bufPos);
  const char* from = f->buffer + pos;
  std::size_t avail = std::min(static_cast<std::size_t>(f->bufLen) - pos, s.size() - 1);
  std::size_t room = std::min(sizeof f->buffer - pos, s.size());
  bool zero = false;
  std::size_t i = FindLineEnd16(from, s.data(), avail, room / 16, zero);
  if (i >= avail) return false;
  f->bufPos = static_cast<std::int16_t>(pos + i + 1);
  f->skipLineFeed = from[i] == '\r';
  f->lineEnded = true;
  length = i;
  if (zero) {
    const void* z = std::memchr(s.data(), '\0', i);
    if (z != nullptr)
      length = static_cast<std::size_t>(static_cast<const char*>(z) - s.data());
  }
  if (i == 0) {
    s[i++] = ' ';
    length = 1;
  }
  s[i] = '\0';
  return true;
}
#endif

std::size_t ReadPieces(File f, std::span<char> s);

}  // namespace

void Init() {}

void Open(const char* name, File& f, std::int16_t& res) {
  OpenWith(Call::kOpenRead, name, f, res);
}
void Create(const char* name, File& f, std::int16_t& res) {
  OpenWith(Call::kCreate, name, f, res);
}

std::size_t ReadLine(File f, std::span<char> s) {
  if (s.empty()) return 0;
  s[0] = '\0';
  if (f->forWriting || s.size() < 2) return 0;
  // The LF of a CR LF pair may stand at the start of the next block.
  if (f->skipLineFeed) {
    f->skipLineFeed = false;
    int c = NextByte(f);
    if (c >= 0 && c != '\n') --f->bufPos;
  }
#if defined(__SSE2__)
  if (f->bufPos < f->bufLen) {
    std::size_t n = 0;
    if (QuickLine(f, s, n)) return n;
  }
#endif
  return ReadPieces(f, s);
}

namespace {

// ReadLine's general way, after a CR's LF has been passed over: across
// blocks, up to s's end, to the end of the file.
[[gnu::noinline]] std::size_t ReadPieces(File f, std::span<char> s) {
  const std::size_t max = s.size() - 1;
  std::size_t i = 0;
  std::size_t zero = max;  // index of the first NUL copied, max while none
  bool ended = false;
  // Copy the run before the next line end a block at a time.
  while (i < max) {
    if (f->bufPos >= f->bufLen) {
      FillBuffer(f);
      if (f->bufLen <= 0) break;
    }
    const char* start = f->buffer + f->bufPos;
    std::size_t avail = static_cast<std::size_t>(f->bufLen - f->bufPos);
    if (avail > max - i) avail = max - i;
    bool maybeZero = false;
    std::size_t n = CopyRun(start, avail, f->buffer + sizeof f->buffer, s.data() + i,
                            s.data() + s.size(), maybeZero);
    if (maybeZero && zero == max) {
      const void* z = std::memchr(s.data() + i, '\0', n);
      if (z != nullptr)
        zero = static_cast<std::size_t>(static_cast<const char*>(z) - s.data());
    }
    i += n;
    f->bufPos = static_cast<std::int16_t>(f->bufPos + n);
    if (n < avail) {
      ended = true;
      f->skipLineFeed = start[n] == '\r';
      ++f->bufPos;
      break;
    }
  }
  // A line that fills the array is a piece unless the file ends right here.
  f->lineEnded = ended || i < max;
  if (ended && i == 0) s[i++] = ' ';
  s[i] = '\0';
  return zero < i ? zero : i;
}

}  // namespace

std::size_t ReadBytes(File f, std::span<char> s) {
  if (f->forWriting) return 0;
  std::size_t n = 0;
  auto take = [&](const char* from, std::size_t count) {
    count = std::min(count, s.size() - n);
    std::memcpy(s.data() + n, from, count);
    n += count;
    return count;
  };
  if (f->bufPos < f->bufLen) {
    f->bufPos = static_cast<std::int16_t>(
        f->bufPos +
        take(f->buffer + f->bufPos, static_cast<std::size_t>(f->bufLen - f->bufPos)));
  }
  if (f->textPos < f->textLen)
    f->textPos += take(f->text + f->textPos, f->textLen - f->textPos);
  while (n < s.size() && f->handle != 0) {
    long got = Dos::ReadFile(f->handle, s.data() + n, s.size() - n);
    if (got <= 0) {
      f->bufPos = 0;
      f->bufLen = static_cast<std::int16_t>(got < -32767 ? -32767 : got);
      break;
    }
    n += static_cast<std::size_t>(got);
  }
  return n;
}

namespace {

// Oberon texts and documents; every number in them is little-endian.
constexpr int kMaxFoldDepth = 64;  // hidden texts within hidden texts
// A longer header is passed over unread, as that of a text without folds.
constexpr std::uint64_t kMaxHeader = std::uint64_t{64} << 20;
constexpr std::size_t kMaxDocumentName = 256;  // with its NUL
constexpr std::size_t kDocumentTagWindow = 512;

using Bytes = std::span<const unsigned char>;

std::uint32_t Le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// A text's tag at at in d, with a length (counted from the tag) of at least
// 6 that keeps the header within the file's size bytes.
bool TagAt(Bytes d, std::size_t at, std::uint64_t size) {
  if (at > d.size() || d.size() - at < 6) return false;
  bool tag = (d[at] == 0xF0 && d[at + 1] == 0x01) || (d[at] == 0x01 && d[at + 1] == 0xF0);
  std::uint64_t length = Le32(&d[at + 2]);
  return tag && length >= 6 && at + length <= size;
}

// The tag of the text in an Oberon document: after F7h 07h, the generator's
// name and four 16-bit numbers, the first tag within kDocumentTagWindow
// bytes. d is the file's first block.
bool DocumentTag(Bytes d, std::uint64_t size, std::size_t& tag) {
  if (d.size() < 2 || d[0] != 0xF7 || d[1] != 0x07) return false;
  const void* zero =
      std::memchr(d.data() + 2, 0, std::min(d.size() - 2, kMaxDocumentName));
  if (zero == nullptr) return false;
  auto name =
      static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - d.data());
  std::size_t from = name + 1 + 8;
  for (std::size_t at = from; at < from + kDocumentTagWindow && at < d.size(); ++at) {
    if (TagAt(d, at, size)) {
      tag = at;
      return true;
    }
  }
  return false;
}

// A text's layout: the run list from runs to runsEnd, then the body's
// length total, then the body.
struct Frame {
  std::size_t runs = 0, runsEnd = 0, body = 0;
  std::uint64_t total = 0;
};

// The frame of the text whose length field lies at base in d: the body
// starts length - 2 bytes after that field. False when the run list and the
// body's length do not lie within d.
bool FrameAt(Bytes d, std::size_t base, Frame& t) {
  if (base > d.size() || d.size() - base < 4) return false;
  std::uint64_t length = Le32(&d[base]);
  // The length field, the NUL that ends the runs, the body's length.
  if (length < 4 + 1 + 4 + 2 || length - 2 > d.size() - base) return false;
  t.runs = base + 4;
  t.body = base + static_cast<std::size_t>(length - 2);
  t.runsEnd = t.body - 4;
  t.total = Le32(&d[t.runsEnd]);
  return true;
}

// Passes p over a name and its NUL before end; false when there is no NUL.
bool PassName(Bytes d, std::size_t& p, std::size_t end) {
  const void* zero = std::memchr(d.data() + p, 0, end - p);
  if (zero == nullptr) return false;
  p = static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - d.data()) + 1;
  return true;
}

bool NameIs(Bytes d, std::size_t from, std::size_t to, std::string_view name) {
  return std::string_view(reinterpret_cast<const char*>(d.data()) + from,
                          to - from - 1) == name;
}

// Where a body's bytes come from while it is rebuilt: the bytes at hand,
// then, for the file's own text, the file.
struct BodySource {
  const unsigned char* at = nullptr;
  std::size_t left = 0;
  int handle = 0;
};

// Moves the next n bytes of the body to to, or passes over them when to is
// nullptr. Returns how many it moved or passed: fewer than n when the file
// ends or a read fails first.
std::uint64_t Take(BodySource& b, std::uint64_t n, char* to) {
  auto done = static_cast<std::size_t>(std::min<std::uint64_t>(n, b.left));
  if (to != nullptr) std::memcpy(to, b.at, done);
  b.at += done;
  b.left -= done;
  char scratch[kBufferSize];
  while (done < n && b.handle != 0) {
    char* into = to != nullptr ? to + done : scratch;
    auto count = static_cast<std::size_t>(
        to != nullptr ? n - done : std::min<std::uint64_t>(n - done, sizeof scratch));
    long got = Dos::ReadFile(b.handle, into, count);
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

// The rebuilt text: size bytes so far at at, room for room.
struct Rebuilt {
  char* at = nullptr;  // nullptr while the text is only measured
  std::uint64_t size = 0, room = 0;
};

// Walks the run list of the text framed by t in d and appends its body to
// out: its pieces, one byte for each element, and after a collapsed fold's
// left end its hidden text (walked the same way) instead of its label. With
// body nullptr, checks the header and counts the bytes only; else takes the
// body's bytes from body. The body must end within bodyLimit (in d's
// offsets). collapsed: set when the text holds a collapsed fold. False when
// the header does not parse, or (taking the bytes) when the file ended.
bool Walk(Bytes d, const Frame& t, std::uint64_t bodyLimit, int depth, BodySource* body,
          Rebuilt& out, bool& collapsed) {
  enum : unsigned char { kNone, kOther, kFold };
  std::array<unsigned char, 256> kinds{};  // by element number; kNone: not introduced
  unsigned fonts = 0, elems = 0;
  std::uint64_t total = 0;
  // Between a collapsed fold's left end and its right end, or the end of the
  // text when the right end stands outside.
  bool label = false;
  auto put = [&](std::uint64_t n, bool keep) {
    if (body == nullptr) {
      if (keep) out.size += n;
      return true;
    }
    char* to = nullptr;
    if (keep) {
      if (n > out.room - out.size) return false;
      to = out.at + out.size;
    }
    std::uint64_t moved = Take(*body, n, to);
    if (keep) out.size += moved;
    return moved == n;
  };
  const std::size_t end = t.runsEnd;
  std::size_t p = t.runs;
  for (;;) {
    if (p >= end) return false;
    unsigned font = d[p++];
    if (font == 0) break;
    if (font > fonts) {
      fonts = font;
      if (!PassName(d, p, end)) return false;
    }
    if (end - p < 6) return false;  // colour, offset, length
    auto n = static_cast<std::int32_t>(Le32(&d[p + 2]));
    p += 6;
    if (n > 0) {
      total += static_cast<std::uint64_t>(n);
      if (!put(static_cast<std::uint64_t>(n), !label)) return false;
      continue;
    }
    if (end - p < 9) return false;  // width, height, element number
    p += 8;
    unsigned e = d[p++];
    if (e > elems) {
      elems = e;
      std::size_t module = p;
      if (!PassName(d, p, end)) return false;
      std::size_t procedure = p;
      if (!PassName(d, p, end)) return false;
      kinds[e] =
          NameIs(d, module, procedure, "FoldElems") && NameIs(d, procedure, p, "New")
              ? kFold
              : kOther;
    } else if (kinds[e] == kNone) {
      return false;
    }
    auto length = static_cast<std::uint64_t>(-static_cast<std::int64_t>(n));
    if (length > end - p) return false;
    Bytes data = d.subspan(p, static_cast<std::size_t>(length));
    p += data.size();
    total += 1;
    if (kinds[e] != kFold) {
      if (!put(1, !label)) return false;
      continue;
    }
    if (data.empty()) return false;
    unsigned mode = data[0] % 4;
    if (label) {  // the label is dropped up to the fold's right end
      bool right = mode == 1 || mode == 2;
      if (!put(1, right)) return false;
      label = !right;
      continue;
    }
    if (!put(1, true)) return false;
    if (mode != 0) continue;
    collapsed = true;
    label = true;
    if (data[0] >= 4) continue;  // nothing hidden
    Frame hidden;
    if (depth >= kMaxFoldDepth || !FrameAt(data, 1, hidden)) return false;
    BodySource inner{data.data() + hidden.body, data.size() - hidden.body, 0};
    bool nested = false;
    if (!Walk(data, hidden, data.size(), depth + 1, body != nullptr ? &inner : nullptr,
              out, nested)) {
      return false;
    }
  }
  return p == end && total == t.total && t.body + total <= bodyLimit;
}

// Passes over the first n bytes of the file as reading would.
void PassOver(File f, std::uint64_t n) {
  while (n > static_cast<std::uint64_t>(f->bufLen - f->bufPos)) {
    n -= static_cast<std::uint64_t>(f->bufLen - f->bufPos);
    FillBuffer(f);
    if (f->bufLen <= 0) return;  // the file shrank: nothing is left to read
  }
  f->bufPos = static_cast<std::int16_t>(f->bufPos + static_cast<int>(n));
}

// The tag of the text that an Oberon text file or document holds, found in
// the file's first block (of kBufferSize bytes, or the whole of a shorter
// file) and its size: tag := where it stands, bodyAt := where the body
// begins. False for any other file.
bool FindTag(Bytes block, std::uint64_t size, std::size_t& tag, std::uint64_t& bodyAt) {
  tag = 0;
  if (!TagAt(block, 0, size) && !DocumentTag(block, size, tag)) return false;
  bodyAt = tag + Le32(&block[tag + 2]);
  return true;
}

// The text whose tag is at tag in d (the file's bytes up to the body's
// start at least) rebuilt, when it holds a collapsed fold and its header
// parses: the body with each label replaced by the hidden text, then what
// follows the body, from the bytes of d behind bodyAt and then, with a
// handle, from the file. allocate(n) gives the room for the n bytes that
// out then holds. False, with nothing allocated, for a text to be read from
// its body's start as it stands.
template <typename Allocate>
bool Expand(Bytes d, std::size_t tag, std::uint64_t bodyAt, std::uint64_t size,
            int handle, Allocate allocate, Rebuilt& out) {
  Frame top;
  bool collapsed = false;
  Rebuilt measured;
  if (!FrameAt(d, tag + 2, top) || !Walk(d, top, size, 0, nullptr, measured, collapsed) ||
      !collapsed) {
    return false;
  }
  // The rebuilt body, and what the file holds after it that is at hand.
  std::uint64_t bodyEnd = top.body + top.total;
  std::size_t rest =
      d.size() > bodyEnd ? d.size() - static_cast<std::size_t>(bodyEnd) : 0;
  out.room = measured.size + rest;
  out.at = allocate(static_cast<std::size_t>(out.room));
  BodySource source{d.data() + bodyAt, d.size() - static_cast<std::size_t>(bodyAt),
                    handle};
  // When the file ends, or a read fails, within the body, the text ends
  // there, and the next refill asks the file again.
  if (Walk(d, top, size, 0, &source, out, collapsed)) {
    auto n = static_cast<std::size_t>(
        std::min<std::uint64_t>(source.left, out.room - out.size));
    std::memcpy(out.at + out.size, source.at, n);
    out.size += n;
  }
  return true;
}

}  // namespace

bool SkipTextHeader(File f) {
  if (f->forWriting || f->handle == 0 || f->bufPos != 0 || f->bufLen != 0) return false;
  FillBuffer(f);
  if (f->bufLen < 6) return false;
  long long fileSize = Dos::FileSize(f->handle);
  if (fileSize < 0) return false;
  auto size = static_cast<std::uint64_t>(fileSize);
  const auto first = static_cast<std::size_t>(f->bufLen);
  Bytes block(reinterpret_cast<const unsigned char*>(f->buffer), first);
  std::size_t tag = 0;
  std::uint64_t bodyAt = 0;
  if (!FindTag(block, size, tag, bodyAt)) return false;
  if (bodyAt > kMaxHeader) {
    PassOver(f, bodyAt);
    return true;
  }

  // The whole header at hand; the file then stands at the body's start,
  // where reading goes on unless the text is rebuilt.
  std::vector<unsigned char> header;
  Bytes d = block;
  if (bodyAt > first) {
    header.resize(static_cast<std::size_t>(bodyAt));
    std::memcpy(header.data(), f->buffer, first);
    auto want = static_cast<std::size_t>(bodyAt) - first;
    long got = Dos::ReadFile(f->handle, header.data() + first, want);
    f->bufPos = 0;
    f->bufLen = 0;
    if (got < 0 || static_cast<std::size_t>(got) != want) return true;
    d = Bytes(header.data(), header.size());
  }
  Rebuilt out;
  auto allocate = [](std::size_t n) {
    return static_cast<char*>(Runtime::Allocate(n, 1));
  };
  if (!Expand(d, tag, bodyAt, size, f->handle, allocate, out)) {
    if (bodyAt <= first) f->bufPos = static_cast<std::int16_t>(bodyAt);
    return true;
  }
  f->text = out.at;
  f->textLen = static_cast<std::size_t>(out.size);
  f->textPos = 0;
  f->bufPos = 0;
  f->bufLen = 0;
  return true;
}

TextInMemory ReadText(std::span<const char> file) {
  TextInMemory t;
  Bytes all(reinterpret_cast<const unsigned char*>(file.data()), file.size());
  std::size_t tag = 0;
  std::uint64_t bodyAt = 0;
  // The tag is looked for where SkipTextHeader looks: in the first block.
  if (!FindTag(all.first(std::min<std::size_t>(all.size(), kBufferSize)), all.size(), tag,
               bodyAt)) {
    return t;
  }
  t.oberon = true;
  t.from = static_cast<std::size_t>(bodyAt);
  if (bodyAt > kMaxHeader) return t;
  Rebuilt out;
  auto allocate = [&t](std::size_t n) {
    t.text.resize(n);
    return t.text.data();
  };
  if (Expand(all, tag, bodyAt, all.size(), 0, allocate, out)) {
    t.rebuilt = true;
    t.text.resize(static_cast<std::size_t>(out.size));
  }
  return t;
}

void WriteString(File f, std::string_view s) {
  for (char c : s) {
    if (c == '\0') return;
    if (f->bufPos >= kBufferSize) FlushBuffer(f);
    f->buffer[f->bufPos++] = c;
    ++f->column;
  }
}

void WriteChar(File f, char c) {
  if (c != '\0') WriteString(f, std::string_view(&c, 1));
}

void WriteLn(File f) {
  f->buffer[f->bufPos] = '\r';
  f->buffer[f->bufPos + 1] = '\n';
  f->bufPos = static_cast<std::int16_t>(f->bufPos + 2);
  if (f->lineByLine || f->bufPos >= kBufferSize) FlushBuffer(f);
  f->column = 0;
  PutBlanks(f, f->indent);
}

void WriteInt(File f, std::int32_t x) {
  std::array<char, 12> digits{};
  auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), x);
  (void)ec;  // 12 characters hold every 32-bit value
  WriteString(
      f, std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data())));
}

void WriteHex(File f, std::int32_t x) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  auto u = static_cast<std::uint32_t>(x);
  int bytes = (u >> 16) == 0 ? 2 : 4;
  unsigned first = (u >> (8 * (bytes - 1))) & 0xFF;
  if (first >= 0xA0) WriteChar(f, '0');
  for (int b = bytes - 1; b >= 0; --b) {
    unsigned v = (u >> (8 * b)) & 0xFF;
    WriteChar(f, kDigits[v >> 4]);
    WriteChar(f, kDigits[v & 15]);
  }
  WriteChar(f, 'H');
}

void SetIndent(File f, std::int16_t n) {
  f->indent = n;
}
void GetIndent(File f, std::int16_t& n) {
  n = f->indent;
}
void ResetIndent(File f) {
  f->indent = 0;
}
void IndentHere(File f) {
  f->indent = f->column;
}

namespace {

// Unpacks DOS date and time words.
void UnpackDate(std::uint16_t date, std::uint16_t time, std::int16_t& year,
                std::int16_t& month, std::int16_t& day, std::int16_t& hour,
                std::int16_t& minute) {
  year = static_cast<std::int16_t>(1980 + (date >> 9));
  month = static_cast<std::int16_t>((date >> 5) & 15);
  day = static_cast<std::int16_t>(date & 31);
  hour = static_cast<std::int16_t>(time >> 11);
  minute = static_cast<std::int16_t>((time >> 5) & 63);
}

}  // namespace

void GetHandleDate(std::int16_t& year, std::int16_t& month, std::int16_t& day,
                   std::int16_t& hour, std::int16_t& minute, std::int16_t handle) {
  std::uint16_t date = 0, time = 0;
  Dos::GetFileDateTime(handle, date, time);
  UnpackDate(date, time, year, month, day, hour, minute);
}

void GetDate(std::int16_t& year, std::int16_t& month, std::int16_t& day,
             std::int16_t& hour, std::int16_t& minute, File f) {
  GetHandleDate(year, month, day, hour, minute, f->handle);
}

void CreateInMemory(std::string& text, File& f) {
  text.clear();
  f = NewRecord();
  f->forWriting = true;
  f->memory = &text;
}

void WriteToHandle(int handle, File& f) {
  f = NewRecord();
  f->forWriting = true;
  f->handle = static_cast<std::int16_t>(handle);
}

std::uint64_t Written(File f) {
  return f->flushed + static_cast<std::uint64_t>(std::max<std::int16_t>(f->bufPos, 0));
}

void WriteInBlocks(File f) {
  f->lineByLine = false;
}

void Abandon(File& f) {
  if (f == nullptr) return;
  // What waits in the buffer up to its last line end is lines completed.
  std::string_view waiting(
      f->buffer, static_cast<std::size_t>(std::max<std::int16_t>(f->bufPos, 0)));
  std::size_t end = waiting.rfind('\n');
  f->bufPos = static_cast<std::int16_t>(end == std::string_view::npos ? 0 : end + 1);
  FlushBuffer(f);
  Close(f);
}

std::int16_t Close(File& f) {
  if (f == nullptr) return 0;
  if (f->forWriting && f->bufPos > 0) {
    // A line begun gets its line end; the blanks that this line end's
    // indentation adds are not written.
    if (f->buffer[f->bufPos - 1] != '\n') {
      std::int16_t indent = f->indent;
      f->indent = 0;
      WriteLn(f);
      f->indent = indent;
    }
    FlushBuffer(f);
  }
  std::int16_t result = f->writeError;
  if (f->handle != 0) {
    int closed = Dos::CloseFile(f->handle);
    if (result == 0 && f->forWriting && closed < 0) {
      result = static_cast<std::int16_t>(closed < -32767 ? -32767 : closed);
    }
  }
  spare.push_back(f);
  f = nullptr;
  return result;
}

}  // namespace LIO
