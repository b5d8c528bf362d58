// ReadLine on arbitrary bytes and capacities, checked against a plain
// model of the line rules, with the length it returns, the line ends
// searched 16 or (where the processor can) 32 bytes at a time.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lio/lio.h"
#include "runtime/runtime.h"

namespace {

// The lines as ReadLine must hand them out with capacity cap.
std::vector<std::string> Model(const std::string& bytes, std::size_t cap) {
  std::vector<std::string> lines;
  std::size_t max = cap - 1, i = 0;
  while (i < bytes.size()) {
    std::string line;
    bool ended = false;
    while (i < bytes.size() && line.size() < max) {
      char c = bytes[i++];
      if (c == '\r' || c == '\n') {
        if (c == '\r' && i < bytes.size() && bytes[i] == '\n') ++i;
        ended = true;
        break;
      }
      line += c;
    }
    if (ended && line.empty()) line = " ";
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::size_t cap = data[0] % 64 + 1;
  LIO::AllowWideBlocks((data[0] & 0x40) != 0);
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  // Long inputs cross block boundaries; repeat the bytes to get there.
  if (data[0] & 0x80) {
    std::string base = bytes;
    while (!base.empty() && bytes.size() < 9000) bytes += base;
  }
  static const Runtime::HeapMark start = Runtime::Mark();
  Runtime::Release(start);
  static const std::string path = [] {
    std::string p = "/tmp/lio_fuzz_" + std::to_string(getpid());
    return p;
  }();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);

  LIO::File file = nullptr;
  std::int16_t res = 1;
  LIO::Open(path.c_str(), file, res);
  if (res != 0) std::abort();
  std::vector<char> s(cap);
  if (cap < 2) {
    LIO::ReadLine(file, s);
    if (s[0] != '\0') std::abort();
  } else {
    for (const std::string& want : Model(bytes, cap)) {
      std::size_t n = LIO::ReadLine(file, s);
      if (std::memchr(s.data(), '\0', cap) == nullptr) std::abort();
      if (std::string(s.data()) != std::string(want.c_str())) std::abort();
      if (n != std::strlen(s.data())) std::abort();
    }
    for (int k = 0; k < 2; ++k) {  // the end repeats
      LIO::ReadLine(file, s);
      if (s[0] != '\0') std::abort();
    }
  }
  LIO::Close(file);
  return 0;
}
