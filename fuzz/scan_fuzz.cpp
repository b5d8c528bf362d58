// The scanner on arbitrary source bytes. Lexical errors, which end the run
// through the halt in the program, come back here as an exception; any
// other way out (a sanitizer report, an abort) is a fault. Then the same
// bytes are read by Scan and the plain reference scanner side by side, with
// NextSymbol, NextChar and KeepName mixed as the input's first bytes say:
// any difference in what they export is a fault; when the first byte says
// so (kFill), they read a fixed text that nearly fills the name store
// before the input, so that the inputs stay short.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "runtime/runtime.h"
#include "scanner/scan.h"
#include "scanner/scanx.h"
#include "tests/scanner/scan_diff.h"

namespace {

struct LexicalError {
  Scan::LexError error;
};

void Throw(Scan::LexError n) {
  throw LexicalError{n};
}

void Check(bool ok) {
  if (!ok) std::abort();
}

// The source file, rewritten for each input: in memory where the system
// has a RAM disk, as writing and reading it again is a good part of a run.
const std::string kPath = [] {
  std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  return dir + "/scan_fuzz_" + std::to_string(getpid());
}();

// A first byte with these bits (every text kept, see ScanDiff::Compare):
// the scanners compared read a fixed text of kFillerTexts strings, which
// fill the name store to 512 bytes below its end, before the input, so
// that a short input reaches the full store. They read that prefix the
// same way each time (NextSymbol, every text kept), so that it adds nothing
// for the fuzzer to tell inputs apart by; the input's steps come after it.
// Long strings on lines of their own are the cheapest way to fill it.
constexpr std::uint8_t kFill = 0xB0;
constexpr int kTextLength = 250;
constexpr int kFillerTexts = (Scan::kNameStoreSize - 512 - 177) / (1 + kTextLength);
const std::string kFiller = [] {
  std::string text;
  for (int k = 0; k < kFillerTexts; ++k) {
    text += '"';
    text += std::to_string(k);
    text.append(kTextLength - std::to_string(k).size(), 'f');
    text += "\"\r\n";
  }
  return text;
}();

// Writes prefix and then the input to path.
bool Write(const std::string& path, std::string_view prefix, const std::uint8_t* data,
           std::size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  bool ok =
      write(fd, prefix.data(), prefix.size()) == static_cast<ssize_t>(prefix.size()) &&
      write(fd, data, size) == static_cast<ssize_t>(size);
  close(fd);
  return ok;
}

void RemoveFile() {
  std::remove(kPath.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool started = [] {
    std::atexit(RemoveFile);
    return true;
  }();
  (void)started;
  ScanX::Init();
  Scan::Reset();
  Scan::errorHandler = Throw;
  static const Runtime::HeapMark start = Runtime::Mark();
  Runtime::Release(start);
  const std::string& path = kPath;
  if (!Write(path, "", data, size)) return 0;

  std::array<char, 256> name{};
  std::array<char, 80> text{};
  try {
    Scan::OpenSource(path.c_str());
    // Every symbol but eof takes at least one character.
    for (std::size_t k = 0; k <= size + 1; ++k) {
      Scan::NextSymbol();
      Check(Scan::sym >= Scan::eof && Scan::sym <= Scan::with);
      Check(Scan::namePos >= 0 && Scan::namePos < Scan::kNameStoreSize);
      Scan::CopyName(Scan::namePos, name);
      Check(std::memchr(name.data(), '\0', name.size()) != nullptr);
      ScanX::SymbolText(Scan::sym, std::span<char>(text.data(), 1 + k % text.size()));
      Check(text[0] == '\0' || text[0] == ' ');
      if (Scan::sym == Scan::eof) break;
      Check(k <= size);
    }
    Scan::NextSymbol();
    Check(Scan::sym == Scan::eof);
  } catch (const LexicalError& e) {
    Check(e.error != Scan::LexError::cannotOpen);
  }
  Scan::CloseSource();

  std::size_t opCount = size == 0 ? 0 : 1 + data[0] % 8;
  std::string ops(reinterpret_cast<const char*>(data), std::min(size, opCount));
  std::size_t prefix = 0;
  if (size > 0 && (data[0] & kFill) == kFill) {
    if (!Write(path, kFiller, data, size)) return 0;
    prefix = kFillerTexts;
  }
  std::string difference = ScanDiff::Compare(path.c_str(), ops, 2 * size + 40, prefix);
  if (!difference.empty()) {
    std::fprintf(stderr, "scan_fuzz: the scanners differ %s\n", difference.c_str());
    std::abort();
  }
  return 0;
}
