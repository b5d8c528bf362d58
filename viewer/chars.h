// What the bytes of a file or of typed text mean as PC characters.
//
// The screen shows the PC's character set (code page 437), one byte per
// cell. A file's bytes are taken in one of three ways, decided once when
// it is loaded: the letters of the Oberon systems (80X-96X) in an Oberon
// text file; UTF-8, one PC character per Unicode character, in a file that
// is valid UTF-8 and holds at least one character of two or more bytes;
// PC characters as they are in any other file. Typed text (a search text,
// a file's name for its title) is taken as UTF-8 when it is valid UTF-8
// and as PC characters otherwise.
#pragma once

#include <cstddef>
#include <span>

namespace Chars {

// Builds the tables. Idempotent; the operations below call it.
void Init();

// The cell of a Unicode character that the PC's character set lacks: the
// small square, FEh.
inline constexpr unsigned char kReplacement = 0xFE;

// The PC character showing the Unicode character c: c itself below 80h,
// the byte of its glyph (the picture characters 01h-1Fh and 7Fh included),
// or kReplacement.
unsigned char FromUnicode(char32_t c);

// The PC character of a byte of an Oberon text: 80X-96X are the Oberon
// systems' letters (Ä Ö Ü ä ö ü â ê î ô û à è ì ò ù é ë ï ç á ñ ß), every
// other byte is the PC character of its own code.
unsigned char FromOberon(unsigned char b);

// The length of the valid UTF-8 character that begins at text[0]: 1 to 4,
// or 0 when none begins there (an invalid, overlong or cut sequence).
std::size_t CharLength(std::span<const char> text);

// The Unicode character of a sequence that CharLength measured n > 1.
char32_t Decode(const char* p, std::size_t n);

// The length of the character that begins with the byte b of valid UTF-8:
// 1 to 4 (at least 1 for any byte).
inline std::size_t LeadLength(char b) {
  auto c = static_cast<unsigned char>(b);
  return c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
}

// The PC character whose glyph is c: c itself below 80h, the byte of its
// glyph from 80h up (the picture characters 01h-1Fh and 7Fh included), or
// -1 when the PC's set has no glyph for c.
int PcByte(char32_t c);

// TRUE when text is valid UTF-8 and holds at least one character of two or
// more bytes.
bool IsUtf8(std::span<const char> text);

// Typed text, ended by a 0X within its array, becomes PC characters in
// place: when it is valid UTF-8 with at least one character of two or more
// bytes, one PC character per Unicode character (a sequence cut short at
// the very end, where a full array cut it, is dropped); otherwise it stays
// as it is.
void TypedToPc(std::span<char> text);

// The characters of a typed text (up to its 0X or the end of the array),
// read as TypedToPc reads them: of valid UTF-8, its Unicode characters;
// otherwise each byte's PC character. At most out.size() of them are
// stored; returns how many.
std::size_t TypedCharacters(std::span<const char> text, std::span<char32_t> out);

}  // namespace Chars
