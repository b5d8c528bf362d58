#include "scanner/scan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lio/lio.h"
#include "runtime/runtime.h"

// How the scanner is fast: most symbols, blank runs and comment bodies lie
// whole inside the current piece of a line, so they are read straight from
// lineBuf, which always ends with a 0X at pieceEnd that stops every scan.
// Only what meets the piece's end, or a store that could fill, takes the
// general way of one NextChar per character; both ways leave the same
// state. NextSymbol itself holds the blanks, identifiers, decimal numbers,
// character constants and one- and two-character symbols, and calls
// nothing on their way but at the end, so that it needs no frame; the
// keyword search, other numbers (real numbers and those before "..", too),
// strings and comments are out of line.

namespace Scan {
namespace {

[[noreturn]] void HaltOnError(std::int16_t /*error*/) {
  Runtime::Halt(901, "Scan");
}

}  // namespace

Symbol sym = static_cast<Symbol>(0);
char ch = '\0';
std::int16_t numKind = 0;
std::int16_t intVal = 0;
std::int32_t longVal = 0;
std::int16_t radix = 0;
std::int16_t namePos = 0;
bool exported = false;
std::int32_t line = 0;
std::int32_t commentLine = 0;
ErrorHandler errorHandler = HaltOnError;

namespace {

constexpr int kLineCap = 256;        // LIO hands out at most 255 characters and a 0X
constexpr int kMaxTextLength = 255;  // what a length byte holds
constexpr int kLastPos = kNameStoreSize - 1;  // never part of an entry

bool initialised = false;

LIO::File source = nullptr;
// 0, or minus the error number of the first failed read of the source.
std::int16_t readError = 0;
// The current piece: its characters and a 0X after them (the first 0X).
// A 0X stands before it, which no character of a piece equals, so that
// the character before a position can be compared without a test of the
// piece's start.
std::array<char, 1 + kLineCap> lineArea{};
const std::span<char, kLineCap> lineBuf(lineArea.data() + 1, kLineCap);
// Positions in lineBuf as pointers, which the scanner's loops move along
// without converting indices: nextChar is the next character to hand
// out, pieceEnd the piece's 0X. nextChar > pieceEnd: the line is used up.
using Cursor = const unsigned char*;
Cursor nextChar = reinterpret_cast<Cursor>(lineBuf.data()) + 1;  // as MarkLineUsedUp leaves them
Cursor pieceEnd = reinterpret_cast<Cursor>(lineBuf.data());
// The text in lineBuf is a piece of a longer line: its end is no line end.
bool lineGoesOn = false;

char* names = nullptr;
int free = 1;
int nameEnd = 1;

struct Keyword {
  int pos;
  Symbol code;
};
constexpr int kKeywordCount = 33;
std::array<Keyword, kKeywordCount + 1> keywords{};  // entries 1 to 33
// The entries of each text length, first to last (empty when first > last).
struct Range {
  int first = 1, last = 0;
};
std::array<Range, 256> keywordsOfLength{};

// The scratch entry being written at free, on the general way.
int textPos = 0;    // position of its next character
int textLen = 0;    // characters stored so far
bool full = false;  // error 1 reported for this text

unsigned Byte(char c) {
  return static_cast<unsigned char>(c);
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsHexLetter(char c) {
  return (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

const unsigned char* Piece() {
  return reinterpret_cast<const unsigned char*>(lineBuf.data());
}

void MarkLineUsedUp() {
  lineBuf[0] = '\0';
  pieceEnd = Piece();
  nextChar = Piece() + 1;
  lineGoesOn = false;
}

// LIO hands out a failed read as the end of the file; the failure is kept
// for CloseSource. Returns the text's length up to its first 0X.
std::size_t ReadLine(std::span<char> s) {
  std::size_t n = LIO::ReadLine(source, s);
  if (source->bufLen < 0 && readError == 0) readError = source->bufLen;
  return n;
}

// Passes over the pieces of the current line still to come.
[[gnu::noinline]] void SkipRestOfLine() {
  std::array<char, kLineCap> rest{};
  while (!source->lineEnded) ReadLine(rest);
  lineGoesOn = false;
}

void ReadPiece() {
  std::size_t length = source != nullptr ? ReadLine(lineBuf) : 0;
  lineBuf[length] = '\0';  // a 0X inside the line ends it here
  nextChar = Piece();
  pieceEnd = Piece() + length;
  lineGoesOn = source != nullptr && !source->lineEnded;
  // A 0X inside the line ends it: the rest of the line is not seen.
  if (lineGoesOn && length < kLineCap - 1) SkipRestOfLine();
}

// NextChar's common case, inlined in the scanner's own loops.
inline void Advance() {
  if (nextChar < pieceEnd) {
    ch = static_cast<char>(*nextChar++);
  } else {
    NextChar();
  }
}

// ch := the character at at, after the ones before it in the piece were
// handed out: at the piece's end that is the line end's blank or the next
// piece's first character, as NextChar gives them.
inline void AdvanceTo(Cursor at) {
  if (at < pieceEnd) {
    ch = static_cast<char>(*at);
    nextChar = at + 1;
  } else if (at == pieceEnd && !lineGoesOn) {
    ch = ' ';  // the line end
    nextChar = at + 1;
  } else {
    nextChar = at;
    NextChar();
  }
}

// Whether ch is the character before p in the piece (else it is a line
// end's blank, the end of the file, or the 0X before the piece).
inline bool CameFromPiece(Cursor p, unsigned c) {
  return p <= pieceEnd && p[-1] == c && c != 0;
}

// Where in the piece ch was taken from, or nullptr.
inline Cursor PositionOfCh() {
  return CameFromPiece(nextChar, Byte(ch)) ? nextChar - 1 : nullptr;
}

// A run of characters that continues on the next piece cannot be read
// from this one alone.
inline bool EndsInPiece(Cursor end) {
  return end < pieceEnd || !lineGoesOn;
}

constexpr auto Table(bool (*member)(int)) {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(c)] = member(c);
  return t;
}

// Characters that continue an identifier.
constexpr std::array<bool, 256> kIdentChar = Table([](int c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
});
// The blanks: every character from 1X to 20X.
constexpr std::array<bool, 256> kBlank = Table([](int c) { return c >= 1 && c <= ' '; });
// The characters that a comment's text is searched for: 0X ends the piece.
constexpr std::array<bool, 256> kCommentStop =
    Table([](int c) { return c == '(' || c == '*' || c == 0; });

void Error(std::int16_t n) {
  errorHandler(n);
}

// Entering a keyword's text at free, as a retained entry.
void Enter(std::string_view text, Symbol code, int entry) {
  int n = static_cast<int>(text.size());
  if (free + n + 1 < kNameStoreSize) {
    keywords[static_cast<std::size_t>(entry)] = {free, code};
    names[free] = static_cast<char>(n);
    std::memcpy(names + free + 1, text.data(), text.size());
    free += n + 1;
    nameEnd = free;
  } else {
    Error(1);
  }
}

void BeginText() {
  textPos = free + 1;
  textLen = 0;
  full = false;
}

// A text longer than a length byte holds keeps its first 255 characters;
// the rest is read but not stored.
void PutChar(char c) {
  if (full || textLen == kMaxTextLength) return;
  if (textPos >= kLastPos) {
    full = true;
    Error(1);
    return;
  }
  names[textPos++] = c;
  ++textLen;
}

void EndText() {
  if (textPos > kLastPos) {  // an empty text whose length byte would stand at 7999
    textPos = kLastPos;
    if (!full) {
      full = true;
      Error(1);
    }
  }
  names[free] = static_cast<char>(textLen);
  nameEnd = textPos;
}

// The text of n characters at from, written as the scratch entry. The
// caller has made sure that it fits. Short texts, the usual ones, are
// moved in two overlapping words instead of a call.
inline void StoreText(const unsigned char* from, int n) {
  char* to = names + free + 1;
  auto count = static_cast<std::size_t>(n);
  if (n >= 8 && n <= 16) {
    std::uint64_t a = 0, b = 0;
    std::memcpy(&a, from, 8);
    std::memcpy(&b, from + count - 8, 8);
    std::memcpy(to, &a, 8);
    std::memcpy(to + count - 8, &b, 8);
  } else if (n >= 4 && n < 8) {
    std::uint32_t a = 0, b = 0;
    std::memcpy(&a, from, 4);
    std::memcpy(&b, from + count - 4, 4);
    std::memcpy(to, &a, 4);
    std::memcpy(to + count - 4, &b, 4);
  } else if (n > 0 && n < 4) {
    to[0] = static_cast<char>(from[0]);
    to[count / 2] = static_cast<char>(from[count / 2]);
    to[count - 1] = static_cast<char>(from[count - 1]);
  } else {
    std::memcpy(to, from, count);
  }
  names[free] = static_cast<char>(n);
  nameEnd = free + 1 + n;
}

// The keyword lengths that begin with each pair of letters: bit n of
// kKeywordStarts[(first - 'A') * 32 + (second & 31)]. The second letter is
// taken modulo 32, so a small letter or a digit may share a capital's
// entry; the table only rules texts out, the search decides.
constexpr std::array<std::uint16_t, 26 * 32> kKeywordStarts = [] {
  constexpr std::string_view kTexts[] = {
      "DO",    "IF",    "IN",    "IS",     "OF",     "OR",     "TO",     "DIV",
      "END",   "MOD",   "NIL",   "VAR",    "CASE",   "ELSE",   "EXIT",   "LOOP",
      "THEN",  "TYPE",  "WITH",  "ARRAY",  "BEGIN",  "CONST",  "ELSIF",  "UNTIL",
      "WHILE", "IMPORT", "MODULE", "RECORD", "REPEAT", "RETURN", "POINTER", "PROCEDURE",
      "DEFINITION"};
  std::array<std::uint16_t, 26 * 32> t{};
  for (std::string_view k : kTexts) {
    std::size_t i = static_cast<std::size_t>(k[0] - 'A') * 32 + (static_cast<unsigned>(k[1]) & 31);
    t[i] = static_cast<std::uint16_t>(t[i] | (1u << k.size()));
  }
  return t;
}();

// Texts of up to 8 characters as numbers that compare as the texts do
// when their lengths are equal: the characters in order, first highest.
constexpr int kMaxKeyLength = 8;
std::uint64_t KeyOf(const char* text, int n) {
  std::uint64_t key = 0;
  for (int i = 0; i < n; ++i) key = key << 8 | Byte(text[i]);
  return key;
}
// The same from a text with at least 8 characters of the store behind its
// start, read in one step.
inline std::uint64_t KeyOfWord(const char* text, int n) {
  std::uint64_t word = 0;
  std::memcpy(&word, text, 8);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word >> (64 - 8 * n);
}
// The key of each keyword's text in the store (lengths up to 8), made
// when the keywords are entered.
std::array<std::uint64_t, kKeywordCount + 1> keywordKeys{};
// keywordsOfLength for the lengths up to 8, small, with the shift that
// makes a key of the 8 characters read from a text of that length.
struct KeyRange {
  std::uint8_t first = 1, last = 0, shift = 0;
};
std::array<KeyRange, kMaxKeyLength + 1> keyRanges{};

// The keyword code of a text, or ident, by a binary search of the table.
// The table is ordered by length first, so the search runs over the
// keywords of the text's length alone: the same answer in fewer
// comparisons, each one of two keys for texts of up to 8 characters.
inline Symbol SearchKey(std::uint64_t key, int n) {
  auto length = static_cast<std::size_t>(n);
  int l = keywordsOfLength[length].first;
  int r = keywordsOfLength[length].last;
  unsigned m = 0;
  while (l <= r) {
    m = static_cast<unsigned>(l + r) / 2;
    std::uint64_t k = keywordKeys[m];
    if (key <= k) r = static_cast<int>(m) - 1;
    if (key >= k) l = static_cast<int>(m) + 1;
  }
  return l > r + 1 ? keywords[m].code : ident;
}

// The search over longer texts, character by character.
[[gnu::noinline]] Symbol SearchText(const char* text, int n) {
  auto length = static_cast<std::size_t>(n);
  int l = keywordsOfLength[length].first;
  int r = keywordsOfLength[length].last;
  unsigned m = 0;
  while (l <= r) {
    m = static_cast<unsigned>(l + r) / 2;
    const char* k = names + keywords[m].pos + 1;
    int d = 0;
    for (int i = 0; i < n && d == 0; ++i) {
      d = static_cast<int>(Byte(text[i])) - static_cast<int>(Byte(k[i]));
    }
    if (d <= 0) r = static_cast<int>(m) - 1;
    if (d >= 0) l = static_cast<int>(m) + 1;
  }
  return l > r + 1 ? keywords[m].code : ident;
}

// wordRoom: 8 characters of the store can be read from text on.
inline Symbol Search(const char* text, int n, bool wordRoom) {
  if (n > kMaxKeyLength) return SearchText(text, n);
  return SearchKey(wordRoom ? KeyOfWord(text, n) : KeyOf(text, n), n);
}

// Keywords are capitals of 2 to 10 letters, and the table of their first
// two letters passes over most other texts without a search.
inline bool MayBeKeyword(unsigned firstChar, const char* text, int n) {
  unsigned first = firstChar - 'A';
  if (first > 'Z' - 'A' || static_cast<unsigned>(n - 2) > 8) return false;
  return ((kKeywordStarts[first * 32 + (Byte(text[1]) & 31)] >> n) & 1) != 0;
}
inline bool MayBeKeyword(const char* text, int n) {
  return MayBeKeyword(Byte(text[0]), text, n);
}

inline Symbol Lookup(const char* text, int n, bool wordRoom) {
  return MayBeKeyword(text, n) ? Search(text, n, wordRoom) : ident;
}

// The symbol of the scratch entry, a text of n characters at text that
// may be a keyword, with 8 characters of the store from text on.
[[gnu::noinline]] void SearchedWord(const char* text, int n) {
  if (n <= kMaxKeyLength) {
    // SearchKey, with the keyword taken where the search finds it (both
    // bounds would move past m there, ending the search): no test after.
    const KeyRange& range = keyRanges[static_cast<std::size_t>(n)];
    std::uint64_t word = 0;
    std::memcpy(&word, text, 8);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    std::uint64_t key = word >> range.shift;
    int l = range.first;
    int r = range.last;
    while (l <= r) {
      unsigned m = static_cast<unsigned>(l + r) / 2;
      std::uint64_t k = keywordKeys[m];
      if (key == k) {
        sym = keywords[m].code;
        return;
      }
      if (key < k) {
        r = static_cast<int>(m) - 1;
      } else {
        l = static_cast<int>(m) + 1;
      }
    }
  } else {
    Symbol code = SearchText(text, n);
    if (code != ident) {
      sym = code;
      return;
    }
  }
  exported = false;
  sym = ident;
  namePos = static_cast<std::int16_t>(free);
}

// An identifier or keyword whose text is the scratch entry.
inline void EndIdentifier() {
  Symbol code = Lookup(names + free + 1, static_cast<int>(Byte(names[free])),
                       free + 1 + kMaxKeyLength <= kNameStoreSize);
  if (code != ident) {
    sym = code;
  } else {
    exported = false;
    sym = ident;
    namePos = static_cast<std::int16_t>(free);
  }
}

// The general way: one character at a time, across pieces, into a store
// that may fill.
[[gnu::noinline]] void SlowIdentifier() {
  BeginText();
  do {
    PutChar(ch);
    Advance();
  } while (kIdentChar[Byte(ch)]);
  EndText();
  EndIdentifier();
}

// Entered with ch a letter.
inline void Identifier() {
  Cursor start = PositionOfCh();
  if (start != nullptr) {
    Cursor end = start + 1;
    while (kIdentChar[*end]) ++end;
    auto n = static_cast<int>(end - start);
    if (EndsInPiece(end) && free + 1 + n < kLastPos) {
      StoreText(start, n);
      AdvanceTo(end);
      EndIdentifier();
      return;
    }
  }
  SlowIdentifier();
}

// Entered with ch the "." after the decimal digits of a number. A real
// number's fraction and scale factor are passed over: the number keeps the
// attributes of its integral part. A "." right after the first one makes
// that one the start of "..", no part of the number: it is handed back, so
// that ch is the first "." again and NextChar gives the second.
void Fraction() {
  Advance();
  if (ch == '.') {
    // The second "." came from the piece, just before nextChar (only a
    // line end's blank and 0X come from elsewhere): one back gives it
    // again. If the first "." ended the piece before, ch is not seen to
    // come from this piece, and the next symbol takes the general way.
    --nextChar;
    return;
  }
  while (IsDigit(ch)) Advance();
  if (ch == 'E' || ch == 'D') {
    Advance();
    if (ch == '+' || ch == '-') Advance();
    while (IsDigit(ch)) Advance();
  }
}

// Entered with ch the character after the digits. The value is kept in
// both radixes while the digits come, since only the suffix after them
// tells which one applies; so a number of any length is read whole,
// wrapping modulo 2^32 like a shorter one.
[[gnu::noinline]] void EndNumber(std::uint32_t decimal, std::uint32_t hex, bool isHex) {
  char suffix = ch;
  if (suffix == 'H' || suffix == 'X') {
    Advance();
    isHex = true;
  } else if (isHex) {
    Error(3);
  } else if (suffix == '.') {
    Fraction();
  }
  radix = isHex ? 16 : 10;
  std::uint32_t u = isHex ? hex : decimal;
  auto v = static_cast<std::int32_t>(u);
  sym = number;
  intVal = static_cast<std::int16_t>(static_cast<std::uint16_t>(u));
  longVal = v;
  if (suffix == 'X') {
    // A character constant lies in 0X..0FFX; 0FFFFFFFFX is no -1.
    if (u > 255) Error(5);
    numKind = kByteChar;
  } else if (v <= 127) {
    numKind = kShortInt;
  } else if ((isHex && v < 65536) || v <= 32767) {
    numKind = kInteger;
  } else {
    numKind = kLongInt;
  }
}

// The value of a digit or hexadecimal letter, 16 for any other character.
inline std::uint32_t DigitValue(unsigned c) {
  if (c - '0' < 10) return c - '0';
  unsigned letter = (c | 0x20u) - 'a';
  return letter < 6 ? letter + 10 : 16;
}

void Number();

// sym := a decimal number of the given value, with its attributes.
inline void DecimalNumber(std::uint32_t decimal) {
  radix = 10;
  sym = number;
  intVal = static_cast<std::int16_t>(static_cast<std::uint16_t>(decimal));
  longVal = static_cast<std::int32_t>(decimal);
  auto v = static_cast<std::int32_t>(decimal);
  numKind = v <= 127 ? kShortInt : v <= 32767 ? kInteger : kLongInt;
}

// A decimal number whose digits end at end, at a "." inside the piece: a
// real number, unless a second "." follows, or an integer before "..". A
// real that meets the piece's end takes the general way.
[[gnu::noinline]] void QuickFraction(std::uint32_t decimal, Cursor end) {
  Cursor after = end;  // where ch is taken from: the "." of "..", or the real's end
  if (end[1] != '.') {
    Cursor p = end + 1;  // pieceEnd at the latest, whose 0X stops every test
    while (IsDigit(static_cast<char>(*p))) ++p;
    if (*p == 'E' || *p == 'D') {
      ++p;
      if (*p == '+' || *p == '-') ++p;
      while (IsDigit(static_cast<char>(*p))) ++p;
    }
    if (!EndsInPiece(p)) {
      AdvanceTo(end);
      return EndNumber(decimal, 0, false);
    }
    after = p;
  }
  DecimalNumber(decimal);
  AdvanceTo(after);
}

// The rest of a number after its digits, which end at end inside the piece
// (end < pieceEnd): suffix and kind. Numbers that are errors take
// EndNumber, which reports them at the character the report expects.
inline void QuickNumberEnd(std::uint32_t decimal, std::uint32_t hex, bool isHex, Cursor end) {
  unsigned suffix = *end;
  bool character = suffix == 'X';
  if (character || suffix == 'H') {
    std::uint32_t u = hex;
    if (character && u > 255) {
      AdvanceTo(end);
      return EndNumber(decimal, hex, isHex);
    }
    radix = 16;
    sym = number;
    intVal = static_cast<std::int16_t>(static_cast<std::uint16_t>(u));
    longVal = static_cast<std::int32_t>(u);
    auto v = static_cast<std::int32_t>(u);
    numKind = character ? kByteChar : v <= 127 ? kShortInt : v < 65536 ? kInteger : kLongInt;
    return AdvanceTo(end + 1);
  }
  if (isHex) {
    AdvanceTo(end);
    return EndNumber(decimal, hex, isHex);
  }
  if (suffix == '.') return QuickFraction(decimal, end);
  DecimalNumber(decimal);
  ch = static_cast<char>(suffix);
  nextChar = end + 1;
}

// What may follow a digit inside a number: digits, hexadecimal letters,
// the suffixes H and X, the "." of a real number, and the 0X of the
// piece's end, which may hide any of them in the next piece.
constexpr std::array<bool, 256> kDigitGoesOn = Table([](int c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f') ||
         c == 'H' || c == 'X' || c == '.' || c == 0;
});

// The letters that are hexadecimal digits.
constexpr std::array<bool, 256> kHexLetter = Table([](int c) {
  return (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
});

// A number with hexadecimal letters among its digits, from start on.
[[gnu::noinline]] void QuickHexNumber(Cursor start) {
  std::uint32_t decimal = 0, hex = 0;
  bool isHex = false;
  Cursor end = start;
  for (std::uint32_t d = DigitValue(*end); d < 16; d = DigitValue(*++end)) {
    isHex = isHex || d >= 10;
    decimal = decimal * 10 + d;
    hex = hex * 16 + d;
  }
  if (end == pieceEnd) {
    nextChar = start + 1;
    ch = static_cast<char>(*start);
    return Number();
  }
  QuickNumberEnd(decimal, hex, isHex, end);
}

// A number whose digits start at start, where ch came from, in the piece.
[[gnu::noinline]] void QuickNumber(Cursor start) {
  unsigned c = *start - '0';
  std::uint32_t decimal = c, hex = c;
  Cursor end = start + 1;
  for (c = *end - '0'; c < 10; c = *++end - '0') {
    decimal = decimal * 10 + c;
    hex = hex * 16 + c;
  }
  if (kHexLetter[*end]) return QuickHexNumber(start);
  if (end == pieceEnd) {
    // The digits end the piece: the general way (from the first digit).
    nextChar = start + 1;
    ch = static_cast<char>(*start);
    return Number();
  }
  QuickNumberEnd(decimal, hex, false, end);
}

// Entered with ch a digit.
void Number() {
  std::uint32_t decimal = 0, hex = 0;
  bool isHex = false;
  Cursor start = PositionOfCh();
  if (start != nullptr) {
    Cursor end = start;
    for (std::uint32_t d = DigitValue(*end); d < 16; d = DigitValue(*++end)) {
      isHex = isHex || d >= 10;
      decimal = decimal * 10 + d;
      hex = hex * 16 + d;
    }
    if (EndsInPiece(end)) {
      AdvanceTo(end);
      EndNumber(decimal, hex, isHex);
      return;
    }
    decimal = hex = 0;
    isHex = false;
  }
  do {
    std::uint32_t d = DigitValue(Byte(ch));
    isHex = isHex || d >= 10;
    decimal = decimal * 10 + d;
    hex = hex * 16 + d;
    Advance();
  } while (IsDigit(ch) || IsHexLetter(ch));
  EndNumber(decimal, hex, isHex);
}

// Entered with ch the opening delimiter: a double or single quote, or the
// "$" of a hexadecimal string. The string ends at the same character.
[[gnu::noinline]] void String() {
  const char delimiter = ch;
  Cursor quote = PositionOfCh();
  const void* close = nullptr;
  if (quote != nullptr) {
    close = std::memchr(quote + 1, Byte(delimiter),
                        static_cast<std::size_t>(pieceEnd - quote - 1));
  }
  auto n = close != nullptr ? static_cast<int>(static_cast<Cursor>(close) - quote - 1) : 0;
  if (close != nullptr && free + 1 + n < kLastPos) {
    // The string ends inside the piece and fits.
    int kept = nameEnd;
    StoreText(quote + 1, n);
    if (n == 1) nameEnd = kept;  // a character constant leaves nameEnd
    textLen = n;
    AdvanceTo(quote + 1 + n + 1);
  } else {
    BeginText();
    Advance();
    while (ch != delimiter && ch != '\0') {
      PutChar(ch);
      Advance();
    }
    Advance();
    if (textLen != 1) EndText();
  }
  if (textLen == 1) {
    // A character constant, written back in hexadecimal like 41X.
    names[free] = 1;
    sym = number;
    numKind = kByteChar;
    intVal = static_cast<std::int16_t>(Byte(names[free + 1]));
    longVal = intVal;
    radix = 16;
  } else {
    sym = string;
    namePos = static_cast<std::int16_t>(free);
  }
}

// The first "(", "*" or 0X from p on; the 0X at the piece's end stops the
// search. Comments are long texts: they are searched 16 characters at a
// time where a whole block lies inside lineBuf.
inline Cursor FindCommentStop(Cursor p) {
#if defined(__SSE2__)
  const Cursor lastBlock = Piece() + kLineCap - 16;
  const __m128i open = _mm_set1_epi8('('), star = _mm_set1_epi8('*');
  for (; p <= lastBlock; p += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, open), _mm_cmpeq_epi8(v, star)),
                                 _mm_cmpeq_epi8(v, _mm_setzero_si128()));
    auto found = static_cast<unsigned>(_mm_movemask_epi8(stops));
    if (found != 0) return p + std::countr_zero(found);
  }
#endif
  while (!kCommentStop[*p]) ++p;
  return p;
}

// Passes over the text of a comment up to its next "(", "*" or 0X, as
// NextChar would one character at a time.
inline void SkipCommentText() {
  Cursor p = nextChar;
  if (p < pieceEnd) {
    p = FindCommentStop(p);
    if (p < pieceEnd) {
      ch = static_cast<char>(*p);
      nextChar = p + 1;
      return;
    }
    nextChar = pieceEnd;
  }
  NextChar();
}

// Entered after "(*". Comments nest; the depth is counted, so any depth
// passes without recursion.
[[gnu::noinline]] void Comment() {
  commentLine = line;  // the line of the "(*" just passed
  long depth = 1;
  while (depth > 0) {
    switch (ch) {
      case '\0':
        Error(6);
        return;
      case '(':
        Advance();
        if (ch == '*') {
          Advance();
          ++depth;
        }
        break;
      case '*':
        Advance();
        if (ch == ')') {
          Advance();
          --depth;
        }
        break;
      default:
        SkipCommentText();
        break;
    }
  }
}

// What a character starts.
enum Class : std::uint8_t {
  kNone,    // null
  kEnd,     // 0X
  kSpace,   // 1X to 20X
  kLetter,  // identifier or keyword
  kDigit,
  kQuote,  // a string's opening delimiter
  kOne,    // a symbol of one character
  kPair,   // ".", ":", "<", ">": alone or with the character after
  kParen,
};

// The symbol of each character that is one alone.
constexpr std::array<Symbol, 256> kSingle = [] {
  std::array<Symbol, 256> t{};
  constexpr std::pair<char, Symbol> kPairs[] = {
      {'+', plus},  {'-', minus},  {'*', times},  {'/', slash},  {'~', not_},   {'&', and_},
      {',', comma}, {';', semicolon}, {'|', bar}, {'[', lbrak},  {'{', lbrace}, {'^', arrow},
      {'#', neq},   {'=', eql},    {')', rparen}, {']', rbrak},  {'}', rbrace}};
  for (auto [c, s] : kPairs) t[static_cast<unsigned char>(c)] = s;
  return t;
}();

constexpr std::array<Class, 256> kClass = [] {
  std::array<Class, 256> t{};
  for (int c = 0; c < 256; ++c) {
    Class k = kNone;
    if (c == 0) {
      k = kEnd;
    } else if (c <= ' ') {
      k = kSpace;
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      k = kLetter;
    } else if (c >= '0' && c <= '9') {
      k = kDigit;
    } else if (kSingle[static_cast<std::size_t>(c)] != 0) {
      k = kOne;
    }
    t[static_cast<std::size_t>(c)] = k;
  }
  t['"'] = t['\''] = t['$'] = kQuote;
  t['.'] = t[':'] = t['<'] = t['>'] = kPair;
  t['('] = kParen;
  return t;
}();

// What each character starts, for the quick way: the symbol itself for a
// character that is a symbol alone (null for one that starts none), else
// one of the kinds from kQuickClasses on.
constexpr unsigned kQuickClasses = 64;
constexpr unsigned kQuickLetter = 64, kQuickDigit = 65, kQuickPair = 66, kQuickParen = 67,
                   kQuickQuote = 68, kQuickBlank = 69, kQuickEnd = 70;
static_assert(kSymbolCount <= kQuickClasses);
constexpr std::array<std::uint8_t, 256> kQuick = [] {
  std::array<std::uint8_t, 256> t{};
  constexpr std::uint8_t kOf[] = {0, kQuickEnd, kQuickBlank, kQuickLetter, kQuickDigit,
                                  kQuickQuote, 0, kQuickPair, kQuickParen};
  for (std::size_t c = 0; c < 256; ++c) {
    Class k = kClass[c];
    t[c] = k == kNone ? static_cast<std::uint8_t>(null)
           : k == kOne ? static_cast<std::uint8_t>(kSingle[c])
                       : kOf[k];
  }
  return t;
}();

// The symbols of ".", ":", "<" and ">" alone and with the character after
// them ("." and "=").
constexpr std::array<Symbol, 256> kPairAlone = [] {
  std::array<Symbol, 256> t{};
  t['.'] = period;
  t[':'] = colon;
  t['<'] = lss;
  t['>'] = gtr;
  return t;
}();
constexpr std::array<Symbol, 256> kPairBoth = [] {
  std::array<Symbol, 256> t{};
  t['.'] = upto;
  t[':'] = becomes;
  t['<'] = leq;
  t['>'] = geq;
  return t;
}();

// Below this free position any text of a piece fits the store with room
// for 8 characters more, so that the quick way needs no test per character.
constexpr int kQuickTextLimit = kLastPos - 1 - kMaxTextLength - kMaxKeyLength;
// Where the quick way writes a text: the scratch entry's first character,
// or nullptr when free has passed kQuickTextLimit. Set whenever free moves.
char* quickText = nullptr;

void FreeMoved() {
  quickText = free < kQuickTextLimit ? names + free + 1 : nullptr;
}

// A symbol that is c alone or c followed by second.
inline void Pair(char second, Symbol alone, Symbol both) {
  Advance();
  if (ch == second) {
    sym = both;
    Advance();
  } else {
    sym = alone;
  }
}

constexpr std::pair<std::string_view, Symbol> kKeywords[kKeywordCount] = {
    {"DO", do_},
    {"IF", if_},
    {"IN", in},
    {"IS", is},
    {"OF", of},
    {"OR", or_},
    {"TO", to},
    {"DIV", div},
    {"END", end},
    {"MOD", mod},
    {"NIL", nil},
    {"VAR", var},
    {"CASE", case_},
    {"ELSE", else_},
    {"EXIT", exit},
    {"LOOP", loop},
    {"THEN", then},
    {"TYPE", type},
    {"WITH", with},
    {"ARRAY", array},
    {"BEGIN", begin},
    {"CONST", const_},
    {"ELSIF", elsif},
    {"UNTIL", until},
    {"WHILE", while_},
    {"IMPORT", import},
    {"MODULE", module},
    {"RECORD", record},
    {"REPEAT", repeat},
    {"RETURN", return_},
    {"POINTER", pointer},
    {"PROCEDURE", procedure},
    {"DEFINITION", definition}};

// The steps of start-up after the store is allocated: no line yet, the
// store holding the keywords alone, sym eof.
void Start() {
  line = 0;
  commentLine = 0;
  MarkLineUsedUp();
  free = 1;
  nameEnd = 1;
  exported = false;
  // All of it, so that a store set up again after a run is the same as a new one.
  std::memset(names, 0, kNameStoreSize);
  for (int i = 0; i < kKeywordCount; ++i) {
    Enter(kKeywords[i].first, kKeywords[i].second, i + 1);
    int n = static_cast<int>(kKeywords[i].first.size());
    if (n <= kMaxKeyLength) {
      keywordKeys[static_cast<std::size_t>(i + 1)] = KeyOf(names + keywords[static_cast<std::size_t>(i + 1)].pos + 1, n);
    }
    Range& range = keywordsOfLength[kKeywords[i].first.size()];
    if (range.first > range.last) range.first = i + 1;
    range.last = i + 1;
  }
  for (std::size_t n = 1; n <= kMaxKeyLength; ++n) {
    keyRanges[n] = {static_cast<std::uint8_t>(keywordsOfLength[n].first),
                    static_cast<std::uint8_t>(keywordsOfLength[n].last),
                    static_cast<std::uint8_t>(64 - 8 * n)};
  }
  FreeMoved();
  sym = eof;
}

// One step of the general way, from any state, across pieces and lines:
// reads the symbol at ch and returns false, or passes over blanks (the
// end of a piece among them) or a comment and returns true: the symbol is
// still to come.
[[gnu::noinline]] bool GeneralStep() {
  switch (kClass[Byte(ch)]) {
    case kEnd:
      sym = eof;
      return false;
    case kSpace:
      // Up to a piece with characters left, which the quick way passes over.
      do {
        NextChar();
      } while (kBlank[Byte(ch)] && nextChar >= pieceEnd);
      return true;
    case kLetter:
      Identifier();
      return false;
    case kDigit:
      Number();
      return false;
    case kQuote:
      String();
      return false;
    case kOne:
      sym = kSingle[Byte(ch)];
      Advance();
      return false;
    case kPair:
      Pair(ch == '.' ? '.' : '=', kPairAlone[Byte(ch)], kPairBoth[Byte(ch)]);
      return false;
    case kParen:
      Advance();
      if (ch != '*') {
        sym = lparen;
        return false;
      }
      Advance();
      Comment();
      return true;
    case kNone:
      sym = null;
      Advance();
      return false;
  }
  return false;
}

// The common case: a symbol, after the blanks before it, that starts and
// ends in the piece, read from lineBuf without NextChar. Returns false when
// the symbol needs the general way; ch and nextChar then stand where the
// blanks end, as NextChar would have left them. Nothing is called on the
// way here but at its end, so that NextSymbol needs no frame of its own.
inline bool QuickSymbol() {
  Cursor p = nextChar;  // just after ch, when ch is a character of the piece
  unsigned c = Byte(ch);
  unsigned kind = kQuick[c];
  if (kind == kQuickBlank) {
    if (p >= pieceEnd) return false;
    while (kQuick[*p] == kQuickBlank) ++p;  // the 0X at the piece's end is no blank
    if (p == pieceEnd) {
      nextChar = p;
      return false;
    }
    c = *p++;
    kind = kQuick[c];
  } else if (p > pieceEnd || p[-1] != c) {
    return false;  // ch is no character of the piece (or is the 0X before it)
  }
  // By frequency, tested one after the other.
  if (kind == kQuickLetter) {
    if (char* text = quickText; text != nullptr) {
      // Copied into the store while it is scanned; if it reaches the
      // piece's end, the general way writes the same characters again.
      Cursor from = p - 1;
      Cursor end = p;
      char* to = text;
      *to++ = static_cast<char>(c);
      std::size_t next = *end;
      while (kIdentChar[next]) {
        *to++ = static_cast<char>(next);
        next = *++end;
      }
      auto n = static_cast<int>(to - text);
      if (end < pieceEnd) {
        text[-1] = static_cast<char>(n);
        nameEnd = free + 1 + n;
        ch = static_cast<char>(next);
        nextChar = end + 1;
        if (MayBeKeyword(c, text, n)) {
          SearchedWord(text, n);
        } else {
          exported = false;
          sym = ident;
          namePos = static_cast<std::int16_t>(free);
        }
        return true;
      }
      // Back to the identifier's start for the general way.
      ch = text[0];
      nextChar = from + 1;
      return false;
    }
  }
  if (kind < kQuickClasses) {  // one character, one symbol
    sym = static_cast<Symbol>(kind);
    AdvanceTo(p);
    return true;
  }
  if (kind == kQuickDigit) {
    // A decimal number without a suffix, the commonest kind, here; the
    // others, and a number that meets the piece's end, take QuickNumber
    // (those with hexadecimal letters QuickHexNumber, and a "." QuickFraction).
    std::uint32_t value = c - '0';
    Cursor end = p;
    for (unsigned d = *end - '0'; d < 10; d = *++end - '0') value = value * 10 + d;
    if (!kDigitGoesOn[*end] && end - p < 9) {
      DecimalNumber(value);  // at most 9 digits: no wrap
      AdvanceTo(end);
      return true;
    }
    if (kHexLetter[*end]) {
      QuickHexNumber(p - 1);
    } else if (*end == '.') {
      QuickFraction(value, end);  // the same value as QuickNumber's, wrapped or not
    } else {
      QuickNumber(p - 1);
    }
    return true;
  }
  if (kind == kQuickPair) {
    if (p < pieceEnd) {
      bool both = *p == (c == '.' ? '.' : '=');
      sym = both ? kPairBoth[c] : kPairAlone[c];
      AdvanceTo(p + (both ? 1 : 0));
      return true;
    }
  } else if (kind == kQuickParen) {
    if (p < pieceEnd && *p != '*') {
      sym = lparen;
      AdvanceTo(p);
      return true;
    }
  } else if (kind == kQuickQuote) {
    if (p + 1 < pieceEnd && p[1] == c && p[0] != c && free + 2 < kLastPos) {
      // A character constant like "A" or 'A', written at free as the
      // general way would, nameEnd left as it is.
      names[free] = 1;
      names[free + 1] = static_cast<char>(p[0]);
      sym = number;
      numKind = kByteChar;
      intVal = static_cast<std::int16_t>(p[0]);
      longVal = intVal;
      radix = 16;
      AdvanceTo(p + 2);
      return true;
    }
    ch = static_cast<char>(c);
    nextChar = p;
    String();
    return true;
  }
  ch = static_cast<char>(c);
  nextChar = p;
  return false;
}

// NextChar when the piece is used up: the next piece of this line follows
// at once; a new line is counted.
[[gnu::noinline]] void NextPiece() {
  if (!lineGoesOn && source != nullptr) {
    // The common case first: the next line, whole, with characters.
    std::size_t length = ReadLine(lineBuf);  // lineBuf[length] is 0X
    if (length > 0 && source->lineEnded) {
      pieceEnd = Piece() + length;
      ++line;
      ch = lineBuf[0];
      nextChar = Piece() + 1;
      return;
    }
    // Else as ReadPiece goes on after its read.
    lineBuf[length] = '\0';
    nextChar = Piece();
    pieceEnd = Piece() + length;
    lineGoesOn = !source->lineEnded;
    if (lineGoesOn && length < kLineCap - 1) SkipRestOfLine();
    ++line;
    if (length == 0) {
      ch = '\0';
      return;
    }
    ch = static_cast<char>(*nextChar++);
    return;
  }
  for (;;) {
    bool newLine = !lineGoesOn;
    ReadPiece();
    if (newLine) {
      ++line;
      if (pieceEnd == Piece()) {
        ch = '\0';
        return;
      }
    }
    // An empty piece within a line (the end of the file, or a 0X at the
    // piece's start) ends the line: nextChar = pieceEnd gives its blank.
    if (nextChar < pieceEnd) {
      ch = static_cast<char>(*nextChar++);
      return;
    }
    if (!lineGoesOn) {
      ch = ' ';
      ++nextChar;
      return;
    }
  }
}

// Where the quick way stopped: the general way, then the quick way again
// after each passage over blanks or a comment.
[[gnu::noinline]] void SlowSymbol() {
  for (;;) {
    if (kBlank[Byte(ch)]) {
      // The piece's end among blanks, the commonest case: up to the next
      // piece with characters left.
      do {
        NextChar();
      } while (kBlank[Byte(ch)] && nextChar >= pieceEnd);
    } else if (!GeneralStep()) {
      return;
    }
    if (QuickSymbol()) return;
  }
}

}  // namespace

void Init() {
  if (initialised) return;
  initialised = true;
  LIO::Init();
  errorHandler = HaltOnError;
  names = static_cast<char*>(Runtime::Allocate(kNameStoreSize, 1));
  Start();
}

void Reset() {
  Init();
  if (source != nullptr) LIO::Close(source);
  readError = 0;
  // The attributes as the program starts them: all 0.
  ch = '\0';
  numKind = intVal = radix = namePos = 0;
  longVal = 0;
  textPos = textLen = 0;
  full = false;
  Start();
}

void OpenSource(const char* name) {
  line = 0;
  readError = 0;
  MarkLineUsedUp();
  std::int16_t res = 1;
  LIO::Open(name, source, res);
  if (res != 0) Error(2);
  // A module saved by an Oberon system is read from its text on.
  if (res == 0) LIO::SkipTextHeader(source);
  Advance();
}

std::int16_t CloseSource() {
  if (source != nullptr) LIO::Close(source);
  MarkLineUsedUp();
  return readError;
}

std::int16_t SourceHandle() {
  return source != nullptr ? source->handle : 0;
}

void NextChar() {
  if (nextChar < pieceEnd) {
    ch = static_cast<char>(*nextChar++);
  } else if (nextChar == pieceEnd && !lineGoesOn) {
    ch = ' ';  // the line end
    ++nextChar;
  } else {
    NextPiece();
  }
}

void NextSymbol() {
  if (!QuickSymbol()) SlowSymbol();
}

void CopyName(std::int16_t position, std::span<char> text) {
  if (text.empty()) return;
  std::size_t n = 0;
  if (position > 0 && position < kNameStoreSize && names != nullptr) {
    n = Byte(names[position]);
    n = std::min({n, std::size_t{254}, text.size() - 1,
                  static_cast<std::size_t>(kNameStoreSize - 1 - position)});
    std::memcpy(text.data(), names + position + 1, n);
  }
  text[n] = '\0';
}

void KeepName() {
  free = nameEnd;
  FreeMoved();
}

std::span<const char> NameStore() {
  return {names, names != nullptr ? std::size_t{kNameStoreSize} : 0};
}

}  // namespace Scan
