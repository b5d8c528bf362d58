// The scanner's rules written the plain way, one character at a time, and
// written from the rules alone: the source comes a line at a time from
// LIO.ReadLine, every character through NextChar, every text character
// through PutChar, numbers are collected into a digit buffer and valued
// after, and the keyword search runs over the whole table comparing from
// the length byte on. Where the scanner's behaviour is its own choice
// (real numbers, long texts, a NUL inside a line or at its start, a read
// that fails, the radix of a one-character string, when a number's error
// is reported) this does the same, so that the two agree on every input.
#include "tests/scanner/scan_reference.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "lio/lio.h"

namespace ScanRef {

Scan::Symbol sym = Scan::eof;
char ch = '\0';
std::int16_t numKind = 0;
std::int16_t intVal = 0;
std::int32_t longVal = 0;
std::int16_t radix = 0;
Scan::Position namePos = 0;
bool numberAsText = false;
std::int32_t line = 0;
Scan::ErrorHandler errorHandler = nullptr;

namespace {

using namespace std::literals;

using namespace Scan;  // the symbol codes

// Lines of up to this many characters come from LIO whole; a longer one
// comes in pieces, which the scanner's rules join (and LIO gives a piece
// that ends its line exactly at the capacity one blank too many).
constexpr int kLineCap = 1 << 16;
constexpr int kMaxTextLength = 255;  // a length byte's largest value

LIO::File source = nullptr;
std::int16_t readError = 0;
// A line that began with a NUL ended the source: no line is read after it.
bool sourceEnded = false;
std::vector<char> lineBuf(kLineCap);
int lineLen = 0;
int linePos = 1;
// The text in lineBuf is a piece of a longer line, which goes on in the
// next piece without a line end between.
bool lineGoesOn = false;

// The store grows, doubling, as a text needs it, up to its limit; its last
// position is never part of an entry.
std::vector<char> names(kNameStoreSize);
int limit = kNameStoreLimit;
int firstFree = 1;
int nameEnd = 1;
std::string numberText;  // the last number's text, when it is written as text

struct Keyword {
  int pos;
  Symbol code;
};
constexpr int kKeywordCount = 33;
std::array<Keyword, kKeywordCount + 1> keywords{};

int textPos = 0;
int textLen = 0;
bool full = false;

unsigned Byte(char c) {
  return static_cast<unsigned char>(c);
}
char& At(int position) {
  return names[static_cast<std::size_t>(position)];
}
int LastPos() {
  return static_cast<int>(names.size()) - 1;
}
// Whether position may take a character: the store grows to make it so.
bool Room(int position) {
  while (position >= LastPos() && static_cast<int>(names.size()) < limit) {
    names.resize(
        std::min<std::size_t>(2 * names.size(), static_cast<std::size_t>(limit)));
  }
  return position < LastPos();
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsNameChar(char c) {
  return IsLetter(c) || IsDigit(c) || c == '_';
}
bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

void Error(LexError n) {
  if (errorHandler != nullptr) errorHandler(n);
}

void MarkLineUsedUp() {
  lineLen = 0;
  linePos = 1;
  lineGoesOn = false;
}

void ReadLine(std::span<char> s) {
  LIO::ReadLine(source, s);
  if (source->bufLen < 0 && readError == 0) readError = source->bufLen;
}

// The next piece of the source into lineBuf; at its end, or after a line
// that began with a NUL, an empty one.
void ReadPiece() {
  linePos = 0;
  lineBuf[0] = '\0';
  bool newLine = !lineGoesOn;
  if (source != nullptr && !sourceEnded) ReadLine(lineBuf);
  lineLen = static_cast<int>(strnlen(lineBuf.data(), lineBuf.size()));
  lineGoesOn = source != nullptr && !sourceEnded && !source->lineEnded;
  if (newLine && lineLen == 0 && source != nullptr && !sourceEnded) {
    // The end of the file, or a line whose first character is NUL.
    sourceEnded = true;
    lineGoesOn = false;
  }
  if (lineGoesOn && lineLen < kLineCap - 1) {
    // A NUL inside the line: the rest of the line is not seen.
    std::vector<char> rest(kLineCap);
    while (!source->lineEnded) ReadLine(rest);
    lineGoesOn = false;
  }
}

void Enter(std::string_view text, Symbol code, int entry) {
  int n = static_cast<int>(text.size());
  if (firstFree + n + 1 < static_cast<int>(names.size())) {
    keywords[static_cast<std::size_t>(entry)] = {firstFree, code};
    At(firstFree) = static_cast<char>(n);
    for (int i = 0; i < n; ++i) {
      At(firstFree + 1 + i) = text[static_cast<std::size_t>(i)];
    }
    firstFree += n + 1;
    nameEnd = firstFree;
  } else {
    Error(LexError::storeFull);
  }
}

void BeginText() {
  textPos = firstFree + 1;
  textLen = 0;
  full = false;
}

void PutChar(char c) {
  if (full || textLen == kMaxTextLength) return;
  if (!Room(textPos)) {
    full = true;
    Error(LexError::storeFull);
    return;
  }
  At(textPos++) = c;
  ++textLen;
}

void EndText() {
  if (textPos > LastPos() && !Room(textPos - 1)) {
    textPos = LastPos();
    if (!full) {
      full = true;
      Error(LexError::storeFull);
    }
  }
  At(firstFree) = static_cast<char>(textLen);
  nameEnd = textPos;
}

// Stored texts a and b compared from their length bytes on.
int Compare(int a, int b) {
  if (a == b) return 0;
  int n = static_cast<int>(Byte(At(a)));
  for (int i = 0; i <= n; ++i) {
    int d = static_cast<int>(Byte(At(a + i))) - static_cast<int>(Byte(At(b + i)));
    if (d != 0) return d;
  }
  return 0;
}

Symbol Lookup() {
  int l = 1, r = kKeywordCount, m = 0;
  while (l <= r) {
    m = (l + r) / 2;
    int d = Compare(firstFree, keywords[static_cast<std::size_t>(m)].pos);
    if (d <= 0) r = m - 1;
    if (d >= 0) l = m + 1;
  }
  return l > r + 1 ? keywords[static_cast<std::size_t>(m)].code : ident;
}

void Identifier() {
  BeginText();
  do {
    PutChar(ch);
    NextChar();
  } while (IsNameChar(ch));
  EndText();
  Symbol code = Lookup();
  if (code != ident) {
    sym = code;
  } else {
    sym = ident;
    namePos = firstFree;
  }
}

// The character that NextChar would hand out next, or the one after it,
// without taking it.
char PeekAt(int k) {
  if (linePos + k < lineLen) return lineBuf[static_cast<std::size_t>(linePos + k)];
  return ' ';  // a line end, or the end (neither is a digit or a point)
}
char Peek() {
  return PeekAt(0);
}

// The digits of a number without its leading zeros.
std::size_t Significant(const std::string& digits) {
  std::size_t zeros = digits.find_first_not_of('0');
  return zeros == std::string::npos ? 0 : digits.size() - zeros;
}

int Value(char c) {
  if (IsDigit(c)) return c - '0';
  return (Byte(c) | 0x20) - 'a' + 10;
}

void Number() {
  std::string digits;  // the digit buffer, of any length
  std::string text;    // every character taken into the number
  auto take = [&text] {
    text += ch;
    NextChar();
  };
  if (ch == '0' && Peek() == 'x' && IsHexDigit(PeekAt(1))) {
    // Active Oberon's 0x and hexadecimal digits, written as they stand.
    take();
    take();
    while (IsHexDigit(ch)) {
      digits += ch;
      take();
    }
    std::uint32_t v = 0;
    for (char c : digits) v = v * 16 + static_cast<std::uint32_t>(Value(c));
    auto value = static_cast<std::int32_t>(v);
    sym = number;
    radix = 16;
    intVal = static_cast<std::int16_t>(v & 0xFFFF);
    longVal = value;
    numberAsText = true;
    numberText = text;
    if (Significant(digits) > 8) {
      numKind = kLongInt;  // more than 32 bits
    } else if (value <= 127) {
      numKind = kShortInt;
    } else {
      numKind = value < 65536 ? kInteger : kLongInt;
    }
    return;
  }
  bool letters = false;
  do {
    digits += ch;
    letters = letters || !IsDigit(ch);
    take();
  } while (IsHexDigit(ch));
  char suffix = ch;
  bool isSuffix = suffix == 'H' || suffix == 'X' || suffix == 'L';
  bool isHex = letters || isSuffix;
  bool error3 = letters && !isSuffix;
  bool real = false;
  if (isSuffix) {
    take();
  } else if (!isHex && suffix == '.' && Peek() != '.') {
    // A real number: fraction and scale factor, not valued.
    real = true;
    take();
    while (IsDigit(ch)) take();
    if (ch == 'E' || ch == 'D') {
      take();
      if (ch == '+' || ch == '-') take();
      while (IsDigit(ch)) take();
    }
  }
  radix = isHex ? 16 : 10;
  std::uint32_t v = 0;
  for (char c : digits)
    v = v * static_cast<std::uint32_t>(radix) + static_cast<std::uint32_t>(Value(c));
  auto value = static_cast<std::int32_t>(v);
  sym = number;
  intVal = static_cast<std::int16_t>(v & 0xFFFF);
  longVal = value;
  numberAsText = real || suffix == 'L';
  numberText = text;
  if (suffix == 'X') {
    numKind = kByteChar;
  } else if (suffix != 'L' && value <= 127) {
    numKind = kShortInt;
  } else if (suffix != 'L' && ((isHex && value < 65536) || value <= 32767)) {
    numKind = kInteger;
  } else {
    numKind = kLongInt;  // the suffix L, or a value above 32767
  }
  if (error3) {
    Error(LexError::hexWithoutSuffix);
  } else if (suffix == 'X' && Significant(digits) > 8) {
    Error(LexError::charTooLarge);
  }
}

// Entered with ch the opening delimiter: a double or single quote, or "$".
void String() {
  char delimiter = ch;
  BeginText();
  NextChar();
  while (ch != delimiter && ch != '\0') {
    PutChar(ch);
    NextChar();
  }
  NextChar();
  if (textLen == 1) {
    At(firstFree) = 1;
    sym = number;
    numKind = kByteChar;
    intVal = static_cast<std::int16_t>(Byte(At(firstFree + 1)));
    longVal = intVal;
    radix = 16;
  } else {
    EndText();
    sym = string;
    namePos = firstFree;
  }
}

// Entered with ch the character after "(*"; nested comments recursively.
void Comment() {
  for (;;) {
    if (ch == '\0') {
      Error(LexError::commentNotClosed);
      return;
    }
    if (ch == '(') {
      NextChar();
      if (ch == '*') {
        NextChar();
        Comment();
        if (ch == '\0') return;
      }
    } else if (ch == '*') {
      NextChar();
      if (ch == ')') {
        NextChar();
        return;
      }
    } else {
      NextChar();
    }
  }
}

// Entered with ch the character after "<*"; up to the first "*>".
void Pragma() {
  for (;;) {
    if (ch == '\0') {
      Error(LexError::commentNotClosed);
      return;
    }
    char c = ch;
    NextChar();
    if (c == '*' && ch == '>') {
      NextChar();
      return;
    }
  }
}

// Active Oberon's conditional compilation: "#" followed by IF, ELSIF, ELSE
// or END in capitals, no name character after the word, all on the line.
// Every branch is read: the directive is passed over, for IF and ELSIF
// up to the word THEN. False, with nothing taken, for a "#" that is none.
bool Directive() {
  for (std::string_view word : {"IF"sv, "ELSIF"sv, "ELSE"sv, "END"sv}) {
    auto n = static_cast<int>(word.size());
    if (linePos + n > lineLen) continue;
    if (std::string_view(lineBuf.data() + linePos, word.size()) != word) continue;
    if (linePos + n < lineLen &&
        IsNameChar(lineBuf[static_cast<std::size_t>(linePos + n)])) {
      continue;
    }
    for (int i = 0; i <= n; ++i) NextChar();
    if (word == "IF" || word == "ELSIF") {
      while (ch != '\0') {
        if (!IsLetter(ch)) {
          NextChar();
          continue;
        }
        std::string name;
        while (IsNameChar(ch)) {
          name += ch;
          NextChar();
        }
        if (name == "THEN") break;
      }
    }
    return true;
  }
  return false;
}

void Pair(char second, Symbol alone, Symbol both) {
  NextChar();
  if (ch == second) {
    sym = both;
    NextChar();
  } else {
    sym = alone;
  }
}

// The keyword table as it stands in the scanner's description.
constexpr std::pair<std::string_view, Symbol> kKeywords[kKeywordCount] = {
    {"DO", do_},
    {"IF", if_},
    {"IN", in},
    {"IS", is},
    {"OF", of},
    {"OR", or_},
    {"TO", to},
    {"DIV", Scan::div},
    {"END", end},
    {"MOD", mod},
    {"NIL", nil},
    {"VAR", var},
    {"CASE", case_},
    {"ELSE", else_},
    {"EXIT", Scan::exit},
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

}  // namespace

void Reset() {
  if (source != nullptr) LIO::Close(source);
  readError = 0;
  sourceEnded = false;
  ch = '\0';
  numKind = intVal = radix = 0;
  namePos = 0;
  longVal = 0;
  numberAsText = false;
  numberText.clear();
  textPos = textLen = 0;
  full = false;
  line = 0;
  MarkLineUsedUp();
  firstFree = 1;
  nameEnd = 1;
  names.assign(kNameStoreSize, '\0');
  for (int i = 0; i < kKeywordCount; ++i)
    Enter(kKeywords[i].first, kKeywords[i].second, i + 1);
  sym = eof;
}

void OpenSource(const char* name) {
  line = 0;
  readError = 0;
  sourceEnded = false;
  MarkLineUsedUp();
  std::int16_t res = 1;
  LIO::Open(name, source, res);
  if (res != 0) Error(LexError::cannotOpen);
  if (res == 0) LIO::SkipTextHeader(source);
  NextChar();
}

std::int16_t CloseSource() {
  if (source != nullptr) LIO::Close(source);
  MarkLineUsedUp();
  return readError;
}

void NextChar() {
  for (;;) {
    if (linePos < lineLen) {
      ch = lineBuf[static_cast<std::size_t>(linePos++)];
      return;
    }
    if (linePos == lineLen && !lineGoesOn) {
      ch = ' ';
      ++linePos;
      return;
    }
    bool newLine = !lineGoesOn;
    ReadPiece();
    if (newLine) {
      ++line;
      if (lineLen == 0) {
        ch = '\0';
        return;
      }
    }
  }
}

void NextSymbol() {
  for (;;) {
    while (ch != '\0' && Byte(ch) <= ' ') NextChar();
    if (IsLetter(ch)) return Identifier();
    if (IsDigit(ch)) return Number();
    switch (ch) {
      case '\0':
        sym = eof;
        return;
      case '"':
      case '\'':
        return String();
      case '$':
        // After a name or a closing bracket: Component Pascal's operator.
        if (sym == ident || sym == rparen || sym == rbrak) {
          sym = null;
          NextChar();
          return;
        }
        return String();
      case '.':
        return Pair('.', period, upto);
      case ':':
        return Pair('=', colon, becomes);
      case '<':
        NextChar();
        if (ch == '*') {
          NextChar();
          Pragma();
          continue;
        }
        if (ch == '=') {
          sym = leq;
          NextChar();
        } else {
          sym = lss;
        }
        return;
      case '>':
        return Pair('=', gtr, geq);
      case '(':
        NextChar();
        if (ch != '*') {
          sym = lparen;
          return;
        }
        NextChar();
        Comment();
        continue;
      case '+':
        sym = plus;
        break;
      case '-':
        sym = minus;
        break;
      case '*':
        sym = times;
        break;
      case '/':
        sym = slash;
        break;
      case '~':
        sym = not_;
        break;
      case '&':
        sym = and_;
        break;
      case ',':
        sym = comma;
        break;
      case ';':
        sym = semicolon;
        break;
      case '|':
        sym = bar;
        break;
      case '[':
        sym = lbrak;
        break;
      case '{':
        sym = lbrace;
        break;
      case '^':
        sym = arrow;
        break;
      case '#':
        if (Directive()) continue;
        sym = neq;
        break;
      case '=':
        sym = eql;
        break;
      case ')':
        sym = rparen;
        break;
      case ']':
        sym = rbrak;
        break;
      case '}':
        sym = rbrace;
        break;
      default:
        sym = null;
        break;
    }
    NextChar();
    return;
  }
}

void CopyName(Scan::Position position, std::span<char> text) {
  if (text.empty()) return;
  std::size_t n = 0;
  if (position > 0 && position < static_cast<int>(names.size())) {
    n = Byte(At(position));
    n = std::min({n, std::size_t{254}, text.size() - 1,
                  names.size() - 1 - static_cast<std::size_t>(position)});
    std::memcpy(text.data(), names.data() + position + 1, n);
  }
  text[n] = '\0';
}

void KeepName() {
  firstFree = nameEnd;
}

std::span<const char> NameStore() {
  return names;
}

void SetNameStoreLimit(Scan::Position bytes) {
  limit = std::max(bytes, kNameStoreSize);
}

void CopyNumber(std::span<char> text) {
  if (text.empty()) return;
  std::size_t n = numberAsText ? std::min(numberText.size(), text.size() - 1) : 0;
  std::memcpy(text.data(), numberText.data(), n);
  text[n] = '\0';
}

int FreePosition() {
  return firstFree;
}

int NameEnd() {
  return nameEnd;
}

}  // namespace ScanRef
