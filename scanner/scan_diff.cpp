/*
 * Drives two scanners, Scan and ScanRef, in lockstep over one source and reports the first step
 * after which they disagree. The bytes of ops choose the calls, and after each step Difference
 * compares the public state, the errors so far, the current text and part of the name store. Both
 * scanners keep global state and the error lists here are shared, so only one comparison can run
 * at a time. Results name the Scan value first and the ScanRef value second.
 */
#include "scanner/scan_diff.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "scanner/scan.h"
#include "scanner/scan_reference.h"

namespace ScanDiff {
namespace {

// Thrown by the error handlers to leave a scanner in the middle of a call; caught in Compare's
// both.
struct Stop {};

// When false, the handlers return and the scanner goes on after the error.
bool throwing = false;
std::vector<std::int16_t> errors, refErrors;

void Record(std::int16_t n) {
  errors.push_back(n);
  if (throwing) throw Stop{};
}
void RecordRef(std::int16_t n) {
  refErrors.push_back(n);
  if (throwing) throw Stop{};
}

std::string Errors(const std::vector<std::int16_t>& e) {
  std::string s;
  for (std::int16_t n : e) s += " " + std::to_string(n);
  return s.empty() ? " none" : s;
}

// What differs between the two scanners now, or "". A step writes the
// store at the scratch entry only, so only that part is compared unless
// wholeStore.
std::string Difference(bool wholeStore = false) {
  std::string d;
  auto field = [&d](const char* name, long long a, long long b) {
    if (a != b) d += std::string(" ") + name + " " + std::to_string(a) + " / " + std::to_string(b);
  };
  field("sym", Scan::sym, ScanRef::sym);
  field("ch", static_cast<unsigned char>(Scan::ch), static_cast<unsigned char>(ScanRef::ch));
  field("numKind", Scan::numKind, ScanRef::numKind);
  field("intVal", Scan::intVal, ScanRef::intVal);
  field("longVal", Scan::longVal, ScanRef::longVal);
  field("radix", Scan::radix, ScanRef::radix);
  field("namePos", Scan::namePos, ScanRef::namePos);
  field("exported", Scan::exported, ScanRef::exported);
  field("line", Scan::line, ScanRef::line);
  if (errors != refErrors) d += " errors" + Errors(errors) + " /" + Errors(refErrors);
  // Zeroed, so that bytes CopyName leaves unwritten compare equal over the full 256.
  std::array<char, 256> a{}, b{};
  Scan::CopyName(Scan::namePos, a);
  ScanRef::CopyName(ScanRef::namePos, b);
  if (std::memcmp(a.data(), b.data(), a.size()) != 0) d += std::string(" text \"") + a.data() + "\" / \"" + b.data() + "\"";
  std::span<const char> store = Scan::NameStore(), refStore = ScanRef::NameStore();
  if (store.size() != refStore.size()) {
    d += " store size";
  } else {
    std::size_t from = 0, to = store.size();
    if (!wholeStore) {
      from = static_cast<std::size_t>(ScanRef::FreePosition());
      // With the free position at 177, bytes 177 to 432 are compared, cut off at the store's end.
      to = std::min(to, from + 1 + 255);
    }
    if (std::memcmp(store.data() + from, refStore.data() + from, to - from) != 0) {
      std::size_t p = from;
      while (store[p] == refStore[p]) ++p;
      d += " store at " + std::to_string(p) + ": " +
           std::to_string(static_cast<unsigned char>(store[p])) + " / " +
           std::to_string(static_cast<unsigned char>(refStore[p]));
    }
  }
  return d;
}

}  // namespace

std::string Compare(const char* path, std::string_view ops, std::size_t steps) {
  Scan::Init();
  Scan::Reset();
  ScanRef::Reset();
  Scan::errorHandler = Record;
  ScanRef::errorHandler = RecordRef;
  errors.clear();
  refErrors.clear();
  // The first byte carries the run's flags and is also the first step: 0xC5 throws on errors,
  // keeps every name, and begins with NextChar.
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
    // The reference runs even if the first scanner stopped, so both reach the same error; a stop
    // on one side alone shows as unequal error lists.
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

  bool stopped = both([path] { Scan::OpenSource(path); }, [path] { ScanRef::OpenSource(path); });
  std::string d = Difference();
  if (!d.empty()) return fail("OpenSource", d);
  for (std::size_t k = 0; k < steps && !stopped; ++k) {
    // ops is reused cyclically; when empty, every step is NextSymbol.
    unsigned op = ops.empty() ? 0 : static_cast<unsigned char>(ops[k % ops.size()]);
    if (op & 8) {
      Scan::exported = !Scan::exported;
      ScanRef::exported = !ScanRef::exported;
    }
    const char* name = "NextSymbol";
    // Codes 0 to 4 all mean NextSymbol, so arbitrary bytes mostly read symbols.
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
        stopped = both(Scan::NextSymbol, ScanRef::NextSymbol);
        if (keepAll && (Scan::sym == Scan::ident || Scan::sym == Scan::string)) {
          Scan::KeepName();
          ScanRef::KeepName();
        }
        break;
    }
    // A stop ends the loop, so the whole store is compared then.
    d = Difference(stopped);
    if (!d.empty()) return fail("step " + std::to_string(k) + " " + name, d);
  }
  std::int16_t closed = Scan::CloseSource(), refClosed = ScanRef::CloseSource();
  // Catches a write outside the window that the single steps compared.
  d = Difference(true);
  if (closed != refClosed) {
    d += " CloseSource " + std::to_string(closed) + " / " + std::to_string(refClosed);
  }
  if (!d.empty()) return fail("CloseSource", d);
  return "";
}

}  // namespace ScanDiff
