#include "scanner/scanx.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "scanner/scan.h"
#include "tests/support/tempdir.h"

namespace {

using testsupport::TempDir;

std::string Text(std::int16_t sym, std::size_t cap = 80) {
  ScanX::Init();
  std::vector<char> text(cap, 'x');
  ScanX::SymbolText(sym, text);
  return text.data();
}

// Reads the symbols of bytes; the scanner's attributes are then those of
// the last one.
void Read(std::string_view bytes) {
  ScanX::Init();
  TempDir dir;
  Scan::OpenSource(dir.Write("src.mod", bytes).c_str());
  for (Scan::NextSymbol(); Scan::ch != '\0'; Scan::NextSymbol()) {
  }
  Scan::CloseSource();
}

TEST(ScanX, EveryFixedSymbolHasItsText) {
  const char* texts[] = {
      "eof",    "null",   "",       "",      "",           "+",         "-",
      "*",      "/",      "~",      "&",     ".",          ",",         ";",
      "|",      "(",      "[",      "{",     ":=",         "^",         "#",
      "<",      "<=",     "=",      ">=",    ">",          "..",        ":",
      ")",      "]",      "}",      "END",   "ELSE",       "ELSIF",     "UNTIL",
      "ARRAY",  "BEGIN",  "CASE",   "CONST", "DEFINITION", "DIV",       "DO",
      "EXIT",   "IF",     "IMPORT", "IN",    "IS",         "LOOP",      "MOD",
      "MODULE", "NIL",    "OF",     "OR",    "POINTER",    "PROCEDURE", "RECORD",
      "REPEAT", "RETURN", "THEN",   "TO",    "TYPE",       "VAR",       "WHILE",
      "WITH"};
  static_assert(std::size(texts) == Scan::kSymbolCount);
  for (int code = 1; code <= Scan::kSymbolCount; ++code) {
    if (code >= Scan::number && code <= Scan::string) continue;
    EXPECT_EQ(Text(static_cast<std::int16_t>(code)), std::string(" ") + texts[code - 1])
        << code;
  }
  for (std::int16_t code : {0, 65, -1, SHRT_MIN, SHRT_MAX}) {
    EXPECT_EQ(Text(code), " <??\?\?>") << code;
  }
}

TEST(ScanX, NumbersShowKindValueAndCharacter) {
  struct Case {
    std::int16_t kind;
    std::int32_t value;
    const char* text;
  } cases[] = {
      {Scan::kByteChar, 65, " number (BYTE/CHAR) 65 A"},
      {Scan::kByteChar, 13, " number (BYTE/CHAR) 13"},
      {Scan::kByteChar, 32, " number (BYTE/CHAR) 32"},
      {Scan::kByteChar, 33, " number (BYTE/CHAR) 33 !"},
      {Scan::kInteger, 1000, " number (INTEGER) 1000"},
      {Scan::kInteger, 65, " number (INTEGER) 65"},  // no character but for BYTE/CHAR
      {Scan::kShortInt, -1, " number (SHORTINT) -1"},
      {Scan::kShortInt, 0, " number (SHORTINT) 0"},
      {Scan::kLongInt, INT32_MAX, " number (LONGINT) 2147483647"},
      {Scan::kShortInt, INT32_MIN, " number (SHORTINT) -2147483648"},
      {0, 0, " number (type ?) 0"},
      {5, 7, " number (type ?) 7"},
      {-1, 7, " number (type ?) 7"},
  };
  for (const auto& c : cases) {
    Scan::numKind = c.kind;
    Scan::longVal = c.value;
    Scan::intVal = static_cast<std::int16_t>(c.value & 0xFFFF);
    EXPECT_EQ(Text(Scan::number), c.text);
  }
}

TEST(ScanX, NumbersAsTheScannerReadsThem) {
  struct Case {
    const char* source;
    const char* text;
  } cases[] = {
      {"41X", " number (BYTE/CHAR) 65 A"},
      {"\"A\"", " number (BYTE/CHAR) 65 A"},
      {"0DX", " number (BYTE/CHAR) 13"},
      {"20X", " number (BYTE/CHAR) 32"},
      {"1000", " number (INTEGER) 1000"},
      {"0FFFFFFFFH", " number (SHORTINT) -1"},
      {"80000000H", " number (SHORTINT) -2147483648"},
      {"100000H", " number (LONGINT) 1048576"},
  };
  for (const auto& c : cases) {
    Read(c.source);
    EXPECT_EQ(Text(Scan::number), c.text) << c.source;
  }
}

TEST(ScanX, IdentifiersAndStringsShowTheStoredText) {
  struct Case {
    std::string source;
    std::int16_t sym;
    std::string text;
  } cases[] = {
      {"abc", Scan::ident, " identifier: abc"},
      {std::string(100, 'i'), Scan::ident, " identifier: " + std::string(63, 'i')},
      {"\"ab\"", Scan::string, " string ' ab ' "},
      {"\"\"", Scan::string, " string '  ' "},
      {"\"" + std::string(40, 's') + "\"", Scan::string,
       " string ' " + std::string(29, 's') + " ' "},
      {"\"text\"", Scan::ident, " identifier: text"},  // whatever namePos names
  };
  for (const auto& c : cases) {
    Read(c.source);
    EXPECT_EQ(Text(c.sym), c.text) << c.source;
  }
  Scan::namePos = 0;
  EXPECT_EQ(Text(Scan::ident), " identifier: ");
  EXPECT_EQ(Text(Scan::string), " string '  ' ");
}

TEST(ScanX, CallersArrayIsNeverOverrun) {
  Read(std::string(100, 'i'));
  // The vector has exactly cap elements, so the sanitizer sees any overrun.
  EXPECT_EQ(Text(Scan::ident, 10), " identifi");
  EXPECT_EQ(Text(Scan::ident, 2), " ");
  EXPECT_EQ(Text(Scan::ident, 1), "");
  EXPECT_EQ(Text(Scan::end, 3), " E");
  std::vector<char> none;
  ScanX::SymbolText(Scan::ident, none);
  // Leading blank and 63 characters fit the 80 characters the report passes.
  EXPECT_EQ(Text(Scan::ident, 80).size(), 76u);
}

}  // namespace
