// ScanX: printable texts of symbols for tarnel's syntax report.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "scanner/scan.h"

namespace ScanX {

void Init();

// text := one blank and the name of sym; for number, ident and string the
// scanner's current value or text. Never written beyond text.
void SymbolText(std::int16_t sym, std::span<char> text);

// text := what a lexical error is, for a message after the file's name and
// line: "hexadecimal number without its H". Never written beyond text.
void ErrorText(Scan::LexError error, std::span<char> text);

}  // namespace ScanX
