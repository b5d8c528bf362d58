// ScanDiff: Scan and the plain reference scanner (ScanRef) read the same
// file side by side, and every variable either exports is compared after
// each step. For the differential test and the scanner's fuzz target.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "scanner/scan.h"

namespace ScanDiff {

// Both scanners start as after start-up, open the file at path and take
// the same steps, one for each byte of ops, in turn, until steps have been
// taken (ops empty: NextSymbol only). A byte chooses
//   bits 0-2: 0-4 NextSymbol, 5 and 6 NextChar, 7 KeepName;
//   bit 3:    with 0-4, PassStatement instead of NextSymbol: the reference
//             scanner takes NextSymbol until a symbol ends a statement.
// The first byte also sets the run: bit 6, the error handlers throw (the
// run ends at the first error, as in the program) instead of returning;
// bit 7, every identifier and string is retained, so that the store fills.
// Before those steps come prefix NextSymbol steps that retain every
// identifier and string, for a source whose start fills the store. The
// stores grow up to storeLimit bytes.
// Returns an empty text when the scanners agreed throughout, else what
// differed first.
std::string Compare(const char* path, std::string_view ops, std::size_t steps,
                    std::size_t prefix = 0,
                    Scan::Position storeLimit = Scan::kNameStoreSize);

}  // namespace ScanDiff
