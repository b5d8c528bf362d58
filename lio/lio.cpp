#include "lio/lio.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#include <cpuid.h>
#include <immintrin.h>
#endif

#include "platform/dos.h"
#include "runtime/runtime.h"

namespace LIO {
namespace {

bool initialised = false;

enum class Call { kOpenRead, kOpenWrite, kCreate };

void OpenWith(Call call, const char* name, File& f, std::int16_t& res) {
  f = Runtime::New<FileDesc>();
  f->forWriting = call != Call::kOpenRead;
  int handle = 0;
  switch (call) {
    case Call::kOpenRead:
      handle = Dos::OpenFile(name, Dos::kRead);
      break;
    case Call::kOpenWrite:
      handle = Dos::OpenFile(name, Dos::kWrite);
      break;
    case Call::kCreate:
      handle = Dos::CreateFile(name);
      break;
  }
  f->handle = static_cast<std::int16_t>(handle);
  res = f->handle != 0 ? 0 : 1;
}

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
// Line ends are searched 32 bytes at a time: the processor has AVX2 and the
// system saves its registers. Asked with three CPUIDs once a file fills a
// whole block, not at start-up: in a virtual machine a CPUID takes some
// microseconds, and the run-time library's own probe, dozens of them, made
// a tenth of the run on a small module.
bool wideBlocks = false;
bool wideBlocksProbed = false;

[[gnu::target("xsave")]] bool HasAvx2() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
  if ((c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) return false;
  if ((_xgetbv(0) & 6) != 6) return false;  // the XMM and YMM state
  if (__get_cpuid_max(0, nullptr) < 7) return false;
  __cpuid_count(7, 0, a, b, c, d);
  return (b & bit_AVX2) != 0;
}

void ProbeWideBlocks() {
  if (wideBlocksProbed) return;
  wideBlocksProbed = true;
  wideBlocks = HasAvx2();
}
#else
void ProbeWideBlocks() {}
#endif

void FillBuffer(File f) {
  long n = f->handle != 0 ? Dos::ReadFile(f->handle, f->buffer, kBufferSize) : 0;
  if (n == kBufferSize) ProbeWideBlocks();
  f->bufLen = static_cast<std::int16_t>(n < -32767 ? -32767 : n);
  f->bufPos = 0;
}

void FlushBuffer(File f) {
  if (f->bufPos <= 0) return;
  if (f->forWriting) {
    long n = f->handle != 0 ? Dos::WriteFile(f->handle, f->buffer, f->bufPos) : -EBADF;
    if (n < 0 && f->writeError == 0) {
      f->writeError = static_cast<std::int16_t>(n < -32767 ? -32767 : n);
    }
  }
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
// after the run may reach to, where they lie behind the 0X that ends the
// caller's text. maybeZero: a 0X may be among the bytes copied.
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
        std::size_t length = ends != 0 ? static_cast<std::size_t>(std::countr_zero(ends)) : 16;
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
  if (crAt != nullptr) limit = static_cast<std::size_t>(static_cast<const char*>(crAt) - rest);
  const void* lfAt = std::memchr(rest, '\n', limit);
  if (lfAt != nullptr) limit = static_cast<std::size_t>(static_cast<const char*>(lfAt) - rest);
  std::memcpy(to + n, rest, limit);
  maybeZero = maybeZero || std::memchr(rest, '\0', limit) != nullptr;
  return n + limit;
}

#if defined(__SSE2__)
// The search for a line end in whole blocks: moves the blocks at from to to,
// at most blocks of them, up to the one that holds a CR or LF, and returns
// the index of that CR or LF, or avail when none was found before avail.
// zero: a 0X was among the bytes moved (perhaps after the line end).
std::size_t FindLineEnd16(const char* from, char* to, std::size_t avail, std::size_t blocks,
                          bool& zero) {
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

#if defined(__x86_64__) || defined(__i386__)
// The same 32 bytes at a time, where the processor has AVX2.
[[gnu::target("avx2")]] std::size_t FindLineEnd32(const char* from, char* to,
                                                   std::size_t avail, std::size_t blocks,
                                                   bool& zero) {
  const __m256i cr = _mm256_set1_epi8('\r'), lf = _mm256_set1_epi8('\n');
  __m256i zeros = _mm256_setzero_si256();
  std::size_t n = 0;
  for (; blocks > 0 && n < avail; --blocks, n += 32) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + n));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + n), v);
    zeros = _mm256_or_si256(zeros, _mm256_cmpeq_epi8(v, _mm256_setzero_si256()));
    auto ends = static_cast<unsigned>(_mm256_movemask_epi8(
        _mm256_or_si256(_mm256_cmpeq_epi8(v, cr), _mm256_cmpeq_epi8(v, lf))));
    if (ends != 0) {
      zero = _mm256_movemask_epi8(zeros) != 0;
      return std::min(n + static_cast<std::size_t>(std::countr_zero(ends)), avail);
    }
  }
  return avail;
}

#endif

// The common case of ReadLine: the line's end lies in the buffer, before
// s is full, and the line can be moved in whole blocks through the SIMD
// unit. Returns false, having moved bytes into s but changed nothing in f,
// when that is not so. length: the text's length up to its first 0X.
bool QuickLine(File f, std::span<char> s, std::size_t& length) {
  auto pos = static_cast<std::size_t>(f->bufPos);
  const char* from = f->buffer + pos;
  std::size_t avail = std::min(static_cast<std::size_t>(f->bufLen) - pos, s.size() - 1);
  std::size_t room = std::min(sizeof f->buffer - pos, s.size());
  bool zero = false;
  std::size_t i = avail;
#if defined(__x86_64__) || defined(__i386__)
  if (wideBlocks) {
    i = FindLineEnd32(from, s.data(), avail, room / 32, zero);
  } else {
    i = FindLineEnd16(from, s.data(), avail, room / 16, zero);
  }
#else
  i = FindLineEnd16(from, s.data(), avail, room / 16, zero);
#endif
  if (i >= avail) return false;
  f->bufPos = static_cast<std::int16_t>(pos + i + 1);
  f->skipLineFeed = from[i] == '\r';
  f->lineEnded = true;
  length = i;
  if (zero) {
    const void* z = std::memchr(s.data(), '\0', i);
    if (z != nullptr) length = static_cast<std::size_t>(static_cast<const char*>(z) - s.data());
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

void Init() {
  if (initialised) return;
  initialised = true;
  Dos::Init();
}

void Open(const char* name, File& f, std::int16_t& res) {
  OpenWith(Call::kOpenRead, name, f, res);
}
void OpenWrite(const char* name, File& f, std::int16_t& res) {
  OpenWith(Call::kOpenWrite, name, f, res);
}
void Create(const char* name, File& f, std::int16_t& res) {
  OpenWith(Call::kCreate, name, f, res);
}

std::size_t ReadLine(File f, std::span<char> s) {
  if (s.empty()) return 0;
  s[0] = '\0';
  if (f->forWriting || s.size() < 2) return 0;
  // The 0AX of a 0DX 0AX pair may stand at the start of the next block.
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

// ReadLine's general way, after a 0DX's 0AX has been passed over: across
// blocks, up to s's end, to the end of the file.
[[gnu::noinline]] std::size_t ReadPieces(File f, std::span<char> s) {
  const std::size_t max = s.size() - 1;
  std::size_t i = 0;
  std::size_t zero = max;  // index of the first 0X copied, max while none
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
      if (z != nullptr) zero = static_cast<std::size_t>(static_cast<const char*>(z) - s.data());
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

void AllowWideBlocks(bool allow) {
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
  // Not allowed: as if probed and not found. Allowed: probed again when a
  // file next fills a block.
  wideBlocks = false;
  wideBlocksProbed = !allow;
#else
  (void)allow;
#endif
}

bool SkipTextHeader(File f) {
  if (f->forWriting || f->handle == 0 || f->bufPos != 0 || f->bufLen != 0) return false;
  FillBuffer(f);
  if (f->bufLen < 6) return false;
  auto byte = [f](int i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(f->buffer[i]));
  };
  bool tagged =
      (byte(0) == 0xF0 && byte(1) == 0x01) || (byte(0) == 0x01 && byte(1) == 0xF0);
  if (!tagged) return false;
  std::uint32_t length = byte(2) | byte(3) << 8 | byte(4) << 16 | byte(5) << 24;
  long long size = Dos::FileSize(f->handle);
  if (length < 6 || size < 0 || length > static_cast<unsigned long long>(size))
    return false;
  std::uint32_t left = length;
  while (left > static_cast<std::uint32_t>(f->bufLen - f->bufPos)) {
    left -= static_cast<std::uint32_t>(f->bufLen - f->bufPos);
    FillBuffer(f);
    if (f->bufLen <= 0) return true;  // the file shrank: nothing is left to read
  }
  f->bufPos = static_cast<std::int16_t>(f->bufPos + left);
  return true;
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
  FlushBuffer(f);
  f->column = 0;
  PutBlanks(f, f->indent);
}

void WriteInt(File f, std::int32_t x) {
  char digits[12];
  int n = 0;
  // Work on the magnitude as unsigned, so that -2^31 has its exact digits.
  std::uint32_t m =
      x < 0 ? 0u - static_cast<std::uint32_t>(x) : static_cast<std::uint32_t>(x);
  do {
    digits[n++] = static_cast<char>('0' + m % 10);
    m /= 10;
  } while (m != 0);
  if (x < 0) WriteChar(f, '-');
  while (n > 0) WriteChar(f, digits[--n]);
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

void UnpackDate(std::uint16_t date, std::uint16_t time, std::int16_t& year,
                std::int16_t& month, std::int16_t& day, std::int16_t& hour,
                std::int16_t& minute) {
  year = static_cast<std::int16_t>(1980 + (date >> 9));
  month = static_cast<std::int16_t>((date >> 5) & 15);
  day = static_cast<std::int16_t>(date & 31);
  hour = static_cast<std::int16_t>(time >> 11);
  minute = static_cast<std::int16_t>((time >> 5) & 63);
}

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

std::int16_t Close(File& f) {
  if (f == nullptr) return 0;
  if (f->forWriting && f->bufPos > 0) {
    // The blanks that this line end's indentation adds are not written.
    std::int16_t indent = f->indent;
    f->indent = 0;
    WriteLn(f);
    f->indent = indent;
  }
  std::int16_t result = f->writeError;
  if (f->handle != 0) {
    int closed = Dos::CloseFile(f->handle);
    if (result == 0 && f->forWriting && closed < 0) {
      result = static_cast<std::int16_t>(closed < -32767 ? -32767 : closed);
    }
  }
  f = nullptr;
  return result;
}

}  // namespace LIO
