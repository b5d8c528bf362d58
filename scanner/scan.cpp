#include "scanner/scan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "lio/lio.h"
#include "runtime/runtime.h"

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
ErrorHandler errorHandler = HaltOnError;

namespace {

constexpr int kLineCap = 256;        // LIO hands out at most 255 characters and a 0X
constexpr int kMaxTextLength = 255;  // what a length byte holds
constexpr int kLastPos = kNameStoreSize - 1;  // never part of an entry

bool initialised = false;

LIO::File source = nullptr;
// 0, or minus the error number of the first failed read of the source.
std::int16_t readError = 0;
std::array<char, kLineCap> lineBuf{};
int lineLen = 0;
int linePos = 1;  // linePos > lineLen: the line is used up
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

// The scratch entry being written at free.
int textPos = 0;    // position of its next character
int textLen = 0;    // characters stored so far
bool full = false;  // error 1 reported for this text

unsigned Byte(char c) {
  return static_cast<unsigned char>(c);
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsHexLetter(char c) {
  return (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

void MarkLineUsedUp() {
  lineLen = 0;
  linePos = 1;
  lineGoesOn = false;
}

// LIO hands out a failed read as the end of the file; the failure is kept
// for CloseSource.
void ReadLine(std::span<char> s) {
  LIO::ReadLine(source, s);
  if (source->bufLen < 0 && readError == 0) readError = source->bufLen;
}

// Passes over the pieces of the current line still to come.
void SkipRestOfLine() {
  std::array<char, kLineCap> rest{};
  while (!source->lineEnded) ReadLine(rest);
  lineGoesOn = false;
}

void ReadPiece() {
  linePos = 0;
  lineBuf[0] = '\0';
  if (source != nullptr) ReadLine(lineBuf);
  lineLen = static_cast<int>(strnlen(lineBuf.data(), lineBuf.size()));
  lineGoesOn = source != nullptr && !source->lineEnded;
  // A 0X inside the line ends it: the rest of the line is not seen.
  if (lineGoesOn && lineLen < kLineCap - 1) SkipRestOfLine();
}

// NextChar's common case, inlined in the scanner's own loops.
inline void Advance() {
  if (linePos < lineLen) {
    ch = lineBuf[static_cast<std::size_t>(linePos++)];
  } else {
    NextChar();
  }
}

// Characters that continue an identifier.
constexpr std::array<bool, 256> kIdentChar = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c) {
    t[static_cast<std::size_t>(c)] =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  }
  return t;
}();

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

// The keyword code of the scratch entry, or ident. The table is ordered
// by length first, so the search runs over the keywords of the entry's
// length alone: the same answer in fewer comparisons.
Symbol Lookup() {
  // Keywords are capitals of 2 to 10 letters: others need no search.
  int length = static_cast<int>(Byte(names[free]));
  if (length < 2 || length > 10 || names[free + 1] < 'A' || names[free + 1] > 'Z')
    return ident;
  int l = keywordsOfLength[static_cast<std::size_t>(length)].first;
  int r = keywordsOfLength[static_cast<std::size_t>(length)].last;
  int m = 0;
  while (l <= r) {
    m = (l + r) / 2;
    int d = std::memcmp(names + free + 1,
                        names + keywords[static_cast<std::size_t>(m)].pos + 1,
                        static_cast<std::size_t>(length));
    if (d <= 0) r = m - 1;
    if (d >= 0) l = m + 1;
  }
  return l > r + 1 ? keywords[static_cast<std::size_t>(m)].code : ident;
}

// The common case of an identifier that ends inside the current piece and
// fits the store: copied in one step. Returns false to take the general way.
bool QuickIdentifier() {
  int start = linePos - 1;  // where ch came from, if it came from lineBuf
  if (start < 0 || start >= lineLen || lineBuf[static_cast<std::size_t>(start)] != ch) {
    return false;
  }
  int end = linePos;
  while (end < lineLen && kIdentChar[Byte(lineBuf[static_cast<std::size_t>(end)])]) ++end;
  int n = end - start;
  if (end >= lineLen || n > kMaxTextLength || textPos + n >= kLastPos) return false;
  std::memcpy(names + textPos, lineBuf.data() + start, static_cast<std::size_t>(n));
  textPos += n;
  textLen = n;
  ch = lineBuf[static_cast<std::size_t>(end)];
  linePos = end + 1;
  return true;
}

void Identifier() {
  BeginText();
  if (!QuickIdentifier()) do {
      PutChar(ch);
      Advance();
    } while (kIdentChar[Byte(ch)]);
  EndText();
  Symbol code = Lookup();
  if (code != ident) {
    sym = code;
  } else {
    exported = false;
    sym = ident;
    namePos = static_cast<std::int16_t>(free);
  }
}

// The value is kept in both radixes while the digits come, since only the
// suffix after them tells which one applies; so a number of any length is
// read whole, wrapping modulo 2^32 like a shorter one.
void Number() {
  std::uint32_t decimal = 0, hex = 0;
  bool isHex = false;
  do {
    std::uint32_t d = IsDigit(ch) ? Byte(ch) - '0' : (Byte(ch) | 0x20u) - 'a' + 10;
    isHex = isHex || d >= 10;
    decimal = decimal * 10 + d;
    hex = hex * 16 + d;
    Advance();
  } while (IsDigit(ch) || IsHexLetter(ch));
  char suffix = ch;
  if (suffix == 'H' || suffix == 'X') {
    Advance();
    isHex = true;
  } else if (isHex) {
    Error(3);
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

void String() {
  BeginText();
  Advance();
  while (ch != '"' && ch != '\0') {
    PutChar(ch);
    Advance();
  }
  Advance();
  if (textLen == 1) {
    // A character constant, written back in hexadecimal like 41X.
    names[free] = 1;
    sym = number;
    numKind = kByteChar;
    intVal = static_cast<std::int16_t>(Byte(names[free + 1]));
    longVal = intVal;
    radix = 16;
  } else {
    EndText();
    sym = string;
    namePos = static_cast<std::int16_t>(free);
  }
}

// Entered after "(*". Comments nest; the depth is counted, so any depth
// passes without recursion.
void Comment() {
  long depth = 1;
  while (depth > 0) {
    if (ch == '\0') {
      Error(6);
      return;
    }
    if (ch == '(') {
      Advance();
      if (ch == '*') {
        Advance();
        ++depth;
      }
    } else if (ch == '*') {
      Advance();
      if (ch == ')') {
        Advance();
        --depth;
      }
    } else {
      Advance();
    }
  }
}

// A symbol of one character, or 0.
Symbol Single(char c) {
  switch (c) {
    case '+':
      return plus;
    case '-':
      return minus;
    case '*':
      return times;
    case '/':
      return slash;
    case '~':
      return not_;
    case '&':
      return and_;
    case ',':
      return comma;
    case ';':
      return semicolon;
    case '|':
      return bar;
    case '[':
      return lbrak;
    case '{':
      return lbrace;
    case '^':
      return arrow;
    case '#':
      return neq;
    case '=':
      return eql;
    case ')':
      return rparen;
    case ']':
      return rbrak;
    case '}':
      return rbrace;
    default:
      return static_cast<Symbol>(0);
  }
}

// A symbol that is c alone or c followed by second.
void Pair(char second, Symbol alone, Symbol both) {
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
  MarkLineUsedUp();
  free = 1;
  nameEnd = 1;
  exported = false;
  // All of it, so that a store set up again after a run is the same as a new one.
  std::memset(names, 0, kNameStoreSize);
  for (int i = 0; i < kKeywordCount; ++i) {
    Enter(kKeywords[i].first, kKeywords[i].second, i + 1);
    Range& range = keywordsOfLength[kKeywords[i].first.size()];
    if (range.first > range.last) range.first = i + 1;
    range.last = i + 1;
  }
  sym = eof;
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
  for (;;) {
    if (linePos < lineLen) {
      ch = lineBuf[static_cast<std::size_t>(linePos++)];
      return;
    }
    if (linePos == lineLen && !lineGoesOn) {
      ch = ' ';  // the line end
      ++linePos;
      return;
    }
    // The next piece of this line follows at once; a new line is counted.
    bool newLine = !lineGoesOn;
    ReadPiece();
    if (newLine) {
      ++line;
      if (lineLen == 0) {
        ch = '\0';
        return;
      }
    }
    // An empty piece within a line (the end of the file, or a 0X at the
    // piece's start) ends the line: linePos = lineLen gives its blank.
  }
}

void NextSymbol() {
  for (;;) {
    while (ch != '\0' && Byte(ch) <= ' ') Advance();
    if (ch == '\0') {
      sym = eof;
      return;
    }
    if (IsLetter(ch)) return Identifier();
    if (IsDigit(ch)) return Number();
    switch (ch) {
      case '"':
        return String();
      case '.':
        return Pair('.', period, upto);
      case ':':
        return Pair('=', colon, becomes);
      case '<':
        return Pair('=', lss, leq);
      case '>':
        return Pair('=', gtr, geq);
      case '(':
        Advance();
        if (ch != '*') {
          sym = lparen;
          return;
        }
        Advance();
        Comment();
        continue;
      default:
        break;
    }
    Symbol s = Single(ch);
    sym = s != 0 ? s : null;
    Advance();
    return;
  }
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
}

std::span<const char> NameStore() {
  return {names, names != nullptr ? std::size_t{kNameStoreSize} : 0};
}

}  // namespace Scan
