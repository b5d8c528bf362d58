// SkipTextHeader, ReadLine and ReadText on arbitrary bytes and capacities,
// checked against a plain model of the Oberon text format and of the line rules,
// with the length ReadLine returns, the line ends searched 16 or (where the
// processor can) 32 bytes at a time.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "lio/lio.h"
#include "runtime/runtime.h"

namespace {

// The next line that ReadLine must hand out with capacity cap, from
// bytes[i] on (i < size), as start and length within bytes; moves i past
// it. An empty line comes as one blank (start kBlank). A byte at a time over
// inputs repeated to 9000 bytes: not traced by the fuzzer, as ReadLine's
// own code makes the same distinctions.
struct Line {
  std::size_t start, length;
};
constexpr std::size_t kBlank = static_cast<std::size_t>(-1);
#if defined(__clang__)
__attribute__((no_sanitize("coverage")))
#endif
Line NextLine(const char* bytes, std::size_t size, std::size_t cap, std::size_t& i) {
  const std::size_t max = cap - 1, start = i;
  std::size_t length = 0;
  while (i < size && length < max) {
    char c = bytes[i++];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i < size && bytes[i] == '\n') ++i;
      if (length == 0) return {kBlank, 1};
      break;
    }
    ++length;
  }
  return {start, length};
}

std::uint64_t Le32(const std::string& b, std::size_t at) {
  std::uint64_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

struct Run {
  std::uint64_t length;  // a piece's; 0 for an element
  std::string data;      // an element's
  bool fold;
};

// The runs of the text whose length field lies at base in b, and where its
// body starts; false when the header does not parse or the body does not
// end within limit.
bool ParseRuns(const std::string& b, std::size_t base, std::uint64_t limit,
               std::vector<Run>& runs, std::size_t& body) {
  if (base + 4 > b.size()) return false;
  std::uint64_t length = Le32(b, base);
  if (length < 11 || base + length - 2 > b.size()) return false;
  body = static_cast<std::size_t>(base + length - 2);
  std::size_t end = body - 4, p = base + 4;
  auto name = [&](std::string& s) {
    std::size_t zero = b.find('\0', p);
    if (zero == std::string::npos || zero >= end) return false;
    s = b.substr(p, zero - p);
    p = zero + 1;
    return true;
  };
  unsigned fonts = 0, elems = 0;
  std::map<unsigned, bool> fold;  // the element numbers introduced
  std::uint64_t total = 0;
  for (;;) {
    if (p >= end) return false;
    unsigned font = static_cast<unsigned char>(b[p++]);
    if (font == 0) break;
    std::string fontName, module, procedure;
    if (font > fonts && !name(fontName)) return false;
    fonts = std::max(fonts, font);
    if (p + 6 > end) return false;
    auto n = static_cast<std::int32_t>(static_cast<std::uint32_t>(Le32(b, p + 2)));
    p += 6;
    if (n > 0) {
      runs.push_back({static_cast<std::uint64_t>(n), {}, false});
      total += static_cast<std::uint64_t>(n);
      continue;
    }
    if (p + 9 > end) return false;
    p += 8;
    unsigned e = static_cast<unsigned char>(b[p++]);
    if (e > elems) {
      elems = e;
      if (!name(module) || !name(procedure)) return false;
      fold[e] = module == "FoldElems" && procedure == "New";
    } else if (fold.count(e) == 0) {
      return false;
    }
    auto size = static_cast<std::uint64_t>(-static_cast<std::int64_t>(n));
    if (p + size > end) return false;
    runs.push_back({0, b.substr(p, static_cast<std::size_t>(size)), fold[e]});
    p += static_cast<std::size_t>(size);
    total += 1;
  }
  return p == end && Le32(b, end) == total && body + total <= limit;
}

// Appends the body of that text to out, each collapsed fold's label
// replaced by its hidden text, rebuilt the same way.
bool Rebuild(const std::string& b, std::size_t base, std::uint64_t limit, int depth,
             std::string& out, bool& collapsed) {
  std::vector<Run> runs;
  std::size_t q = 0;
  if (!ParseRuns(b, base, limit, runs, q)) return false;
  bool label = false;
  for (const Run& r : runs) {
    if (r.length > 0) {
      if (!label) out += b.substr(q, static_cast<std::size_t>(r.length));
      q += static_cast<std::size_t>(r.length);
      continue;
    }
    char c = b[q++];
    if (!r.fold) {
      if (!label) out += c;
      continue;
    }
    if (r.data.empty()) return false;
    unsigned k = static_cast<unsigned char>(r.data[0]);
    if (label) {
      if (k % 4 == 1 || k % 4 == 2) {
        out += c;
        label = false;
      }
      continue;
    }
    out += c;
    if (k % 4 != 0) continue;
    collapsed = label = true;
    bool nested = false;
    if (k < 4 &&
        (depth == 64 || !Rebuild(r.data, 1, r.data.size(), depth + 1, out, nested)))
      return false;
  }
  return true;
}

// What reading hands out after SkipTextHeader; skipped: what it returns.
std::string Read(const std::string& b, bool& skipped) {
  auto tagAt = [&](std::size_t at) {
    if (at + 6 > b.size()) return false;
    std::string tag = b.substr(at, 2);
    std::uint64_t length = Le32(b, at + 2);
    return (tag == "\xF0\x01" || tag == std::string("\x01\xF0", 2)) && length >= 6 &&
           at + length <= b.size();
  };
  std::size_t tag = std::string::npos;
  if (tagAt(0)) {
    tag = 0;
  } else if (b.size() >= 2 && b.substr(0, 2) == "\xF7\x07") {
    std::size_t zero = b.find('\0', 2);  // after the name, four 16-bit numbers
    if (zero < 2 + 256) {
      for (std::size_t at = zero + 9; at < zero + 9 + 512 && tag == std::string::npos;
           ++at) {
        if (tagAt(at)) tag = at;
      }
    }
  }
  skipped = tag != std::string::npos;
  if (!skipped) return b;
  auto bodyAt = static_cast<std::size_t>(tag + Le32(b, tag + 2));
  std::string out;
  bool collapsed = false;
  if (Rebuild(b, tag + 2, b.size(), 0, out, collapsed) && collapsed) {
    return out + b.substr(static_cast<std::size_t>(bodyAt + Le32(b, bodyAt - 4)));
  }
  return b.substr(bodyAt);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::size_t cap = data[0] % 64 + 1;
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  // Long inputs cross block boundaries; repeat the bytes to get there.
  if (data[0] & 0x80) {
    std::string base = bytes;
    while (!base.empty() && bytes.size() < 9000) bytes += base;
  }
  static const Runtime::HeapMark start = Runtime::Mark();
  Runtime::Release(start);
  // In memory where the system has a RAM disk: the file is written anew
  // for every input.
  static const std::string path = [] {
    std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return dir + "/lio_fuzz_" + std::to_string(getpid());
  }();
  static const bool removedAtExit = [] {  // registered after path: runs before its end
    std::atexit([] { std::remove(path.c_str()); });
    return true;
  }();
  (void)removedAtExit;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);

  LIO::File file = nullptr;
  std::int16_t res = 1;
  LIO::Open(path.c_str(), file, res);
  if (res != 0) std::abort();
  bool skipped = false;
  std::string text = Read(bytes, skipped);
  if (LIO::SkipTextHeader(file) != skipped) std::abort();
  // The reader of a file held whole in memory gives the same text.
  LIO::TextInMemory whole = LIO::ReadText(bytes);
  if (whole.oberon != skipped) std::abort();
  std::string_view inMemory =
      whole.rebuilt ? std::string_view(whole.text.data(), whole.text.size())
                    : std::string_view(bytes).substr(whole.oberon ? whole.from : 0);
  if (inMemory != text) std::abort();
  std::vector<char> s(cap);
  if (cap < 2) {
    LIO::ReadLine(file, s);
    if (s[0] != '\0') std::abort();
  } else {
    const std::string_view all(text);
    for (std::size_t i = 0; i < all.size();) {
      Line line = NextLine(all.data(), all.size(), cap, i);
      std::string_view want =
          line.start == kBlank ? " " : all.substr(line.start, line.length);
      // What s must hold: the line up to its first NUL, then a NUL.
      want = want.substr(0, want.find('\0'));
      std::size_t n = LIO::ReadLine(file, s);
      if (std::memchr(s.data(), '\0', cap) == nullptr) std::abort();
      if (std::memcmp(s.data(), want.data(), want.size()) != 0 || s[want.size()] != '\0')
        std::abort();
      if (n != want.size()) std::abort();
    }
    for (int k = 0; k < 2; ++k) {  // the end repeats
      LIO::ReadLine(file, s);
      if (s[0] != '\0') std::abort();
    }
  }
  LIO::Close(file);
  return 0;
}
