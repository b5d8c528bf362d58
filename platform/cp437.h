// The PC's character set (code page 437) in Unicode, both ways: every byte
// has a glyph, so a cell never sends a control byte to the terminal.
#pragma once

#include <cstdint>
#include <optional>

namespace Cp437 {

// The glyph of a byte. 00h is shown blank, as the PC showed it; 01h-1Fh
// and 7Fh are the PC's picture characters (☺ ☻ ♥ ... ⌂); FFh is the
// no-break space.
char32_t ToUnicode(unsigned char byte);

// The byte whose glyph is c, for typed characters: ASCII 00h-7Fh as it is,
// the glyphs of 80h-FFh as their bytes; nothing for any other character.
std::optional<unsigned char> FromUnicode(char32_t c);

}  // namespace Cp437
