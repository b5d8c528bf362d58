// The scanner on arbitrary source bytes. Lexical errors, which end the run
// through the halt in the program, come back here as an exception; any
// other way out (a sanitizer report, an abort) is a fault. Then the same
// bytes are read by Scan and the plain reference scanner side by side, with
// NextSymbol, NextChar and KeepName mixed as the input's first bytes say:
// any difference in what they export is a fault.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/runtime.h"
#include "scanner/scan.h"
#include "scanner/scan_diff.h"
#include "scanner/scanx.h"

namespace {

struct LexicalError {
  std::int16_t number;
};

void Throw(std::int16_t n) { throw LexicalError{n}; }

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ScanX::Init();
  Scan::Reset();
  Scan::errorHandler = Throw;
  static const Runtime::HeapMark start = Runtime::Mark();
  Runtime::Release(start);
  static const std::string path = "/tmp/scan_fuzz_" + std::to_string(getpid());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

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
    Check(e.number == 1 || e.number == 3 || e.number == 5 || e.number == 6);
  }
  Scan::CloseSource();

  std::size_t opCount = size == 0 ? 0 : 1 + data[0] % 8;
  std::string ops(reinterpret_cast<const char*>(data), std::min(size, opCount));
  std::string difference = ScanDiff::Compare(path.c_str(), ops, 2 * size + 40);
  if (!difference.empty()) {
    std::fprintf(stderr, "scan_fuzz: the scanners differ %s\n", difference.c_str());
    std::abort();
  }
  return 0;
}
