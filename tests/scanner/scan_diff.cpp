#include "tests/scanner/scan_diff.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "scanner/scan.h"
#include "tests/scanner/scan_reference.h"

namespace ScanDiff {
namespace {

struct Stop {};

bool throwing = false;
std::vector<std::int16_t> errors, refErrors;

// The lists' sizes and the stores, where the checks after every step can
// take them without a call.
std::size_t errorCount = 0, refErrorCount = 0;
const char* names = nullptr;
const char* refNames = nullptr;
std::size_t namesSize = 0, refNamesSize = 0;

void TakeStores() {
  std::span<const char> a = Scan::NameStore(), b = ScanRef::NameStore();
  names = a.data();
  namesSize = a.size();
  refNames = b.data();
  refNamesSize = b.size();
}

void Record(Scan::LexError n) {
  errors.push_back(static_cast<std::int16_t>(n));
  errorCount = errors.size();
  if (throwing) throw Stop{};
}
void RecordRef(Scan::LexError n) {
  refErrors.push_back(static_cast<std::int16_t>(n));
  refErrorCount = refErrors.size();
  if (throwing) throw Stop{};
}

// The checks after every step are the fuzz target's hot path: the common
// case, agreement, is found without building any text and without
// coverage tracing (the comparisons are no part of what is explored).
#if defined(__clang__)
#define QUIET __attribute__((no_sanitize("coverage")))
#define QUIET_READ __attribute__((no_sanitize("coverage", "address", "undefined")))
#else
#define QUIET
#define QUIET_READ
#endif

// memcmp(a, b, n) == 0, without the sanitizer's interceptor, which checks
// both ranges on every call; a and b lie in the name stores or here. No
// early exit: the loop is vectorised.
QUIET_READ bool Equal(const char* a, const char* b, std::size_t n) {
  std::uint64_t d = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x = 0, y = 0;
    __builtin_memcpy(&x, a + i, 8);
    __builtin_memcpy(&y, b + i, 8);
    d |= x ^ y;
  }
  for (; i < n; ++i) d |= static_cast<unsigned char>(a[i] ^ b[i]);
  return d == 0;
}

std::string Errors(const std::vector<std::int16_t>& e) {
  std::string s;
  for (std::int16_t n : e) s += " " + std::to_string(n);
  return s.empty() ? " none" : s;
}

// The part of the stores that holds texts: the retained entries and the
// scratch entry, up to the end of the text written last. What lies after
// it is left over from longer texts before, which neither scanner reads
// again; a step writes the scratch entry only, so only that part is
// compared unless wholeStore.
std::size_t TextsFrom(bool wholeStore) {
  return wholeStore ? 0 : static_cast<std::size_t>(ScanRef::FreePosition());
}
std::size_t TextsEnd(std::size_t size) {
  return std::min(size, static_cast<std::size_t>(ScanRef::NameEnd()));
}

// What differs between the two scanners now, or "".
std::string Difference(bool wholeStore = false) {
  std::string d;
  auto field = [&d](const char* name, long long a, long long b) {
    if (a != b)
      d += std::string(" ") + name + " " + std::to_string(a) + " / " + std::to_string(b);
  };
  field("sym", Scan::sym, ScanRef::sym);
  field("ch", Scan::ch, static_cast<unsigned char>(ScanRef::ch));
  field("numKind", Scan::numKind, ScanRef::numKind);
  field("intVal", Scan::intVal, ScanRef::intVal);
  field("longVal", Scan::longVal, ScanRef::longVal);
  field("radix", Scan::radix, ScanRef::radix);
  field("namePos", Scan::namePos, ScanRef::namePos);
  field("numberAsText", Scan::numberAsText, ScanRef::numberAsText);
  field("line", Scan::line, ScanRef::line);
  if (errors != refErrors) d += " errors" + Errors(errors) + " /" + Errors(refErrors);
  std::array<char, 256> a{}, b{};
  Scan::CopyName(Scan::namePos, a);
  ScanRef::CopyName(ScanRef::namePos, b);
  if (std::memcmp(a.data(), b.data(), a.size()) != 0)
    d += std::string(" text \"") + a.data() + "\" / \"" + b.data() + "\"";
  std::array<char, 256> na{}, nb{};
  Scan::CopyNumber(na);
  ScanRef::CopyNumber(nb);
  if (std::memcmp(na.data(), nb.data(), na.size()) != 0)
    d += std::string(" number \"") + na.data() + "\" / \"" + nb.data() + "\"";
  std::span<const char> store = Scan::NameStore(), refStore = ScanRef::NameStore();
  {
    std::size_t from = TextsFrom(wholeStore),
                to = std::min(TextsEnd(store.size()), TextsEnd(refStore.size()));
    if (from < to &&
        std::memcmp(store.data() + from, refStore.data() + from, to - from) != 0) {
      std::size_t p = from;
      while (store[p] == refStore[p]) ++p;
      d += " store at " + std::to_string(p) + ": " +
           std::to_string(static_cast<unsigned char>(store[p])) + " / " +
           std::to_string(static_cast<unsigned char>(refStore[p]));
    }
  }
  return d;
}

// The entries of errors before checkedErrors have been found equal (the
// lists only grow).
std::size_t checkedErrors = 0;

// CopyName's text depends on the position and the store from there on
// alone (at most 256 bytes). The two texts at textPos were last found
// equal while both stores held textSeen there: as long as they still do,
// the texts are the same again.
constexpr std::size_t kTextSpan = 256;
int textPos = -1;
std::array<char, kTextSpan> textSeen{};

// Both scanners' texts at namePos (equal in both) are the same. covered:
// the caller compares the stores at namePos (n bytes) next, so that a
// difference there is found anyway.
QUIET_READ bool SameText(bool covered) {
  int pos = ScanRef::namePos;
  const char* here = nullptr;
  const char* refHere = nullptr;
  std::size_t n = 0;
  if (pos > 0 && static_cast<std::size_t>(pos) < refNamesSize) {
    here = names + pos;
    refHere = refNames + pos;
    n = refNamesSize - static_cast<std::size_t>(pos);
    if (n > kTextSpan) n = kTextSpan;
    if (pos == textPos && Equal(refHere, textSeen.data(), n) &&
        (covered || Equal(here, refHere, n))) {
      return true;
    }
  }
  std::array<char, kTextSpan> a{}, b{};
  Scan::CopyName(Scan::namePos, a);
  ScanRef::CopyName(ScanRef::namePos, b);
  if (!Equal(a.data(), b.data(), a.size())) return false;
  textPos = -1;
  if (n > 0 && (covered || Equal(here, refHere, n))) {
    textPos = pos;
    __builtin_memcpy(textSeen.data(), refHere, n);
  }
  return true;
}

// True when the scanners agree on everything Difference compares.
QUIET_READ bool Agree(bool wholeStore) {
  TakeStores();
  if (Scan::sym != ScanRef::sym || Scan::ch != static_cast<unsigned char>(ScanRef::ch) ||
      Scan::numKind != ScanRef::numKind || Scan::intVal != ScanRef::intVal ||
      Scan::longVal != ScanRef::longVal || Scan::radix != ScanRef::radix ||
      Scan::namePos != ScanRef::namePos || Scan::line != ScanRef::line ||
      errorCount != refErrorCount || Scan::numberAsText != ScanRef::numberAsText) {
    return false;
  }
  if (Scan::numberAsText) {
    std::array<char, 64> a{}, b{};
    Scan::CopyNumber(a);
    ScanRef::CopyNumber(b);
    if (!Equal(a.data(), b.data(), a.size())) return false;
  }
  for (; checkedErrors < errorCount; ++checkedErrors) {
    if (errors[checkedErrors] != refErrors[checkedErrors]) return false;
  }
  std::size_t from = TextsFrom(wholeStore),
              to = std::min(TextsEnd(namesSize), TextsEnd(refNamesSize));
  if (TextsEnd(namesSize) != TextsEnd(refNamesSize)) return false;
  if (to < from) to = from;
  // A text read last stands at the scratch entry, compared below anyway.
  bool covered = wholeStore || static_cast<std::size_t>(ScanRef::namePos) == from;
  return SameText(covered) && Equal(names + from, refNames + from, to - from);
}

}  // namespace

std::string Compare(const char* path, std::string_view ops, std::size_t steps,
                    std::size_t prefix, Scan::Position storeLimit) {
  Scan::Init();
  Scan::SetNameStoreLimit(storeLimit);
  ScanRef::SetNameStoreLimit(storeLimit);
  Scan::Reset();
  ScanRef::Reset();
  Scan::errorHandler = Record;
  ScanRef::errorHandler = RecordRef;
  errors.clear();
  refErrors.clear();
  errorCount = refErrorCount = checkedErrors = 0;
  textPos = -1;

  unsigned first = ops.empty() ? 0 : static_cast<unsigned char>(ops[0]);
  throwing = (first & 0x40) != 0;
  bool keepAll = (first & 0x80) != 0;

  // One step of both; true when an error ended the run.
  auto both = [](auto step, auto refStep) {
    bool stopped = false;
    try {
      step();
    } catch (const Stop&) {
      stopped = true;
    }
    try {
      refStep();
    } catch (const Stop&) {
      stopped = true;
    }
    return stopped;
  };
  auto fail = [](const std::string& what, const std::string& d) {
    return "after " + what + ":" + d;
  };

  bool stopped =
      both([path] { Scan::OpenSource(path); }, [path] { ScanRef::OpenSource(path); });
  if (!Agree(false)) return fail("OpenSource", Difference());
  for (std::size_t k = 0; k < prefix && !stopped; ++k) {
    stopped = both(Scan::NextSymbol, ScanRef::NextSymbol);
    if (Scan::sym == Scan::ident || Scan::sym == Scan::string) {
      Scan::KeepName();
      ScanRef::KeepName();
    }
    if (!Agree(stopped)) {
      return fail("prefix step " + std::to_string(k), Difference(stopped));
    }
  }
  for (std::size_t k = 0, at = 0; k < steps && !stopped; ++k) {
    unsigned op = 0;
    if (!ops.empty()) {
      op = static_cast<unsigned char>(ops[at]);
      if (++at == ops.size()) at = 0;
    }
    const char* name = "NextSymbol";
    switch (op & 7) {
      case 5:
      case 6:
        name = "NextChar";
        stopped = both(Scan::NextChar, ScanRef::NextChar);
        break;
      case 7:
        name = "KeepName";
        Scan::KeepName();
        ScanRef::KeepName();
        break;
      default:
        if ((op & 8) != 0) {
          name = "PassStatement";
          stopped = both(Scan::PassStatement, [] {
            do ScanRef::NextSymbol();
            while (!Scan::kStatementEnds.Has(ScanRef::sym));
          });
          break;
        }
        stopped = both(Scan::NextSymbol, ScanRef::NextSymbol);
        if (keepAll && (Scan::sym == Scan::ident || Scan::sym == Scan::string)) {
          Scan::KeepName();
          ScanRef::KeepName();
        }
        break;
    }
    if (!Agree(stopped))
      return fail("step " + std::to_string(k) + " " + name, Difference(stopped));
  }
  std::int16_t closed = Scan::CloseSource(), refClosed = ScanRef::CloseSource();
  std::string d = Difference(true);
  if (closed != refClosed) {
    d += " CloseSource " + std::to_string(closed) + " / " + std::to_string(refClosed);
  }
  if (!d.empty()) return fail("CloseSource", d);
  return "";
}

}  // namespace ScanDiff
