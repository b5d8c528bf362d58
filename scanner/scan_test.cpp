#include "scanner/scan.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include "runtime/runtime.h"
#include "tests/support/process.h"
#include "tests/support/tempdir.h"

namespace {

using namespace std::string_literals;
using testsupport::RunProgram;
using testsupport::TempDir;
using S = Scan::Symbol;
using Syms = std::vector<S>;

// In-process tests replace the halting handler by one that throws.
struct ScanError {
  int number;
};
void Throw(Scan::LexError n) {
  throw ScanError{static_cast<int>(n)};
}

// The source file of one test, open while the object lives.
class Source {
 public:
  explicit Source(std::string_view bytes) {
    Scan::Init();
    Scan::errorHandler = Throw;
    Scan::OpenSource(dir_.Write("src.mod", bytes).c_str());
  }
  ~Source() { Scan::CloseSource(); }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

 private:
  TempDir dir_;
};

// Every symbol up to eof (eof not included).
Syms Symbols(std::string_view bytes) {
  Source src(bytes);
  Syms syms;
  for (Scan::NextSymbol(); Scan::sym != Scan::eof && syms.size() < 10000;
       Scan::NextSymbol()) {
    syms.push_back(Scan::sym);
  }
  return syms;
}

// The number of the lexical error that reading bytes to eof reports, or 0.
int ErrorOf(std::string_view bytes) {
  try {
    Symbols(bytes);
  } catch (const ScanError& e) {
    return e.number;
  }
  return 0;
}

std::string Name(Scan::Position pos) {
  std::array<char, 256> text{};
  Scan::CopyName(pos, text);
  return text.data();
}

std::vector<int> LinesOf(std::string_view bytes);

std::string Repeat(std::string_view s, int n) {
  std::string r;
  r.reserve(s.size() * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

TEST(Scan, EveryOperatorAndDelimiter) {
  Syms all;
  for (int c = Scan::plus; c <= Scan::rbrace; ++c) all.push_back(static_cast<S>(c));
  EXPECT_EQ(Symbols("+ - * / ~ & . , ; | ( [ { := ^ # < <= = >= > .. : ) ] }"), all);
  EXPECT_EQ(Symbols("+-*/~&.,;|([{:=^#<<==>=>..:)]}"), all);
}

TEST(Scan, TwoCharacterSymbolsAreFormedOnlyFromAdjacentCharacters) {
  using enum Scan::Symbol;
  struct Case {
    const char* text;
    Syms syms;
  } cases[] = {
      {"a:=b", {ident, becomes, ident}},
      {"a: =b", {ident, colon, eql, ident}},
      {"a:\r\n=b", {ident, colon, eql, ident}},
      {"x..y", {ident, upto, ident}},
      {"3..5", {number, upto, number}},
      {"...", {upto, period}},
      {". .", {period, period}},
      {"< =", {lss, eql}},
      {"> =", {gtr, eql}},
      {":==", {becomes, eql}},
      {"<>", {lss, gtr}},
      {"( *", {lparen, times}},
      {"((", {lparen, lparen}},
  };
  for (const auto& c : cases) EXPECT_EQ(Symbols(c.text), c.syms) << c.text;
}

TEST(Scan, KeywordsAreFoundOnlyInCapitals) {
  using enum Scan::Symbol;
  // In the order of the codes, so that every entry of the search is hit.
  EXPECT_EQ(
      Symbols("END ELSE ELSIF UNTIL ARRAY BEGIN CASE CONST DEFINITION DIV DO EXIT IF "
              "IMPORT IN IS LOOP MOD MODULE NIL OF OR POINTER PROCEDURE RECORD REPEAT "
              "RETURN THEN TO TYPE VAR WHILE WITH"),
      [] {
        Syms s;
        for (int c = end; c <= with; ++c) s.push_back(static_cast<S>(c));
        return s;
      }());
  for (const char* text :
       {"Begin", "begin", "DEFINITIONS", "Do", "DO2", "ENDE", "EN", "A", "Z",
        "ZZZZZZZZZZZ", "AAAAAAAAAA", "IT", "WITHIN", "DIVMOD", "EN2D"}) {
    EXPECT_EQ(Symbols(text), Syms{ident}) << text;
  }
}

TEST(Scan, CharactersThatStartNoSymbolAreNull) {
  using enum Scan::Symbol;
  struct Case {
    std::string text;
    Syms syms;
  } cases[] = {
      {"_a", {null, ident}},
      {"!%?@\\`", {null, null, null, null, null, null}},
      {"\x7F\x80\xFF", {null, null, null}},
      {"x\xE4y", {ident, null, ident}},
  };
  for (const auto& c : cases) EXPECT_EQ(Symbols(c.text), c.syms) << c.text;
}

TEST(Scan, NullTellsItsCharacter) {
  Source src("! a ?");
  Scan::NextSymbol();
  EXPECT_EQ(Scan::sym, Scan::null);
  EXPECT_EQ(Scan::NullChar(), '!');
  Scan::NextSymbol();
  EXPECT_EQ(Scan::NullChar(), '\0');  // no null now
  Scan::NextSymbol();
  EXPECT_EQ(Scan::NullChar(), '?');
}

// A name is a letter followed by letters, digits and "_".
TEST(Scan, NamesHoldUnderscores) {
  Source src("UART_FR mask_1b a__ END_ _x Dev_IO");
  std::vector<std::string> names;
  for (Scan::NextSymbol(); Scan::sym != Scan::eof; Scan::NextSymbol()) {
    names.push_back(Scan::sym == Scan::ident ? Name(Scan::namePos) : "null");
  }
  EXPECT_EQ(names, (std::vector<std::string>{"UART_FR", "mask_1b", "a__", "END_", "null",
                                             "x", "Dev_IO"}));
}

TEST(Scan, ControlCharactersAreBlanks) {
  using enum Scan::Symbol;
  EXPECT_EQ(Symbols("a\tb\fc\x1A"
                    "d\x01"
                    "e\x1F"
                    "f\x0B:\x7F"),
            (Syms{ident, ident, ident, ident, ident, ident, colon, null}));
}

TEST(Scan, ZeroByteEndsTheLineOrAtALineStartTheSource) {
  using enum Scan::Symbol;
  struct Case {
    std::string bytes;
    Syms syms;
  } cases[] = {
      {"a\0b c\r\nd"s, {ident, ident}},  // the rest of the line is not seen
      {"a\r\n\0b\r\nc"s, {ident}},       // a line that begins with NUL ends the source
      {"\0"s, {}},
      {"a \"b\0c\" d\r\n)"s, {ident, string}},     // also inside a string
      {"a (* b\0 *) c\r\n*) d"s, {ident, ident}},  // and inside a comment
  };
  for (const auto& c : cases) EXPECT_EQ(Symbols(c.bytes), c.syms) << c.bytes;
}

// A NUL that begins a line is the end of the source for NextChar too: past
// it come the end's blank and the end again, never the lines after it.
TEST(Scan, ZeroByteAtALineStartEndsTheSourceForNextChar) {
  Source src("a\r\n\0b\r\nc"s);
  std::string chars;
  std::vector<int> lines;
  for (int i = 0; i < 6; ++i) {
    chars += Scan::ch;
    lines.push_back(Scan::line);
    Scan::NextChar();
  }
  EXPECT_EQ(chars, "a \0 \0 "s);
  EXPECT_EQ(lines, (std::vector<int>{1, 1, 2, 2, 3, 3}));
  Scan::NextSymbol();
  EXPECT_EQ(Scan::sym, Scan::eof);
}

TEST(Scan, EmptyFileGivesEofForEver) {
  Source src("");
  for (int i = 0; i < 5; ++i) {
    Scan::NextSymbol();
    EXPECT_EQ(Scan::sym, Scan::eof);
    EXPECT_EQ(Scan::ch, '\0');
  }
  EXPECT_GE(Scan::line, 1);
}

// The characters NextChar hands out, with the line count after each.
TEST(Scan, NextCharGivesOneBlankPerLineEndAndZeroAtTheEnd) {
  Source src("ab\r\n\r\nc");
  std::string chars;
  std::vector<int> lines;
  for (int i = 0; i < 9; ++i) {
    chars += Scan::ch;
    lines.push_back(Scan::line);
    Scan::NextChar();
  }
  EXPECT_EQ(chars, "ab   c \0 "s);  // an empty line reads as two blanks
  EXPECT_EQ(lines, (std::vector<int>{1, 1, 1, 2, 2, 3, 3, 4, 4}));
  // The end does not stick: after its blank the file is read and counted again.
  EXPECT_EQ(Scan::ch, '\0');
  EXPECT_EQ(Scan::line, 5);
}

TEST(Scan, NextCharLeavesTheSymbolAndNextSymbolGoesOnFromCh) {
  Source src("CONST a = {1, 2}; b");
  Scan::NextSymbol();
  Scan::NextSymbol();
  Scan::NextSymbol();
  ASSERT_EQ(Scan::sym, Scan::eql);
  std::string copied;
  while (Scan::ch != ';') {
    copied += Scan::ch;
    Scan::NextChar();
  }
  EXPECT_EQ(copied, " {1, 2}");
  EXPECT_EQ(Scan::sym, Scan::eql);
  Scan::NextSymbol();
  EXPECT_EQ(Scan::sym, Scan::semicolon);
  Scan::NextSymbol();
  EXPECT_EQ(Name(Scan::namePos), "b");
}

// A doc comment (** ... *) is known to the symbol right after it, and only
// to that one: the last of several, or with first the first.
TEST(Scan, TheDocCommentBeforeASymbolIsKnownToIt) {
  Source src("a (** one *) (* plain *) (** two *)\r\n b c (**) d (** (* x *) *) <*p*> e");
  Scan::NextSymbol();
  EXPECT_EQ(Scan::DocComment(), "");
  Scan::NextSymbol();  // b
  EXPECT_EQ(Scan::DocComment(), "(** two *)");
  EXPECT_EQ(Scan::DocComment(true), "(** one *)");
  Scan::NextSymbol();  // c
  EXPECT_EQ(Scan::DocComment(), "");
  Scan::NextSymbol();  // d: (**) is an empty comment, no doc comment
  EXPECT_EQ(Scan::DocComment(), "");
  Scan::NextSymbol();  // e
  EXPECT_EQ(Scan::DocComment(), "(** (* x *) *)");
}

TEST(Scan, CommentsNestAndArePassedOverWhole) {
  using enum Scan::Symbol;
  struct Case {
    std::string text;
    Syms syms;
  } cases[] = {
      {"a (* x *) b", {ident, ident}},
      {"(* outer (* inner *) still outer *) b", {ident}},
      {"(*)*) b", {ident}},           // "(*)" opens and does not close
      {"(* x **) b", {ident}},        // "**)" closes
      {"(* ( *) b", {ident}},         // a "(" alone opens nothing
      {"(* ((* x *) *) b", {ident}},  // the character after "(" is looked at again
      {"(**)(**)b", {ident}},
      {"(* a\r\n b *) c", {ident}},
      {"(* \"*)\" *) c", {string}},  // quotes mean nothing inside a comment
      {"( * x *)", {lparen, times, ident, times, rparen}},
  };
  for (const auto& c : cases) EXPECT_EQ(Symbols(c.text), c.syms) << c.text;
}

TEST(Scan, DeepAndManyCommentsUseNoStack) {
  const int n = 1000000;
  EXPECT_EQ(Symbols(Repeat("(*", n) + Repeat("*)", n) + " b"), Syms{Scan::ident});
  EXPECT_EQ(Symbols(Repeat("(**)", n) + " b"), Syms{Scan::ident});
  EXPECT_EQ(ErrorOf(Repeat("(*", n) + Repeat("*)", n - 1)), 6);
}

// Error 6 comes at the source's end; the comment left open is known by the
// line on which it was opened, the outermost one when they nest.
TEST(Scan, AnOpenCommentIsKnownByItsFirstLine) {
  struct Case {
    std::string text;
    std::int32_t line;
  } const cases[] = {
      {"(* open", 1},
      {"a (*\r\n x", 1},  // opened at a line's end
      {"a\n(* x *)\n(* open (* inner *)\n more\n", 3},
      {"(* closed *) b\n\n(* open\n(* nested\n*)\n\n", 3},
      {"a (* long\n\n*) (* *) b\n(*\n(*", 4},
      {"x\n" + std::string(300, ' ') + "(* on a long line\n*", 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf(c.text), 6) << c.text;
    EXPECT_EQ(Scan::commentLine, c.line) << c.text;
  }
}

TEST(Scan, LexicalErrorsHaveTheirNumbers) {
  struct Case {
    const char* text;
    int error;
  } cases[] = {
      {"0AB ", 3},
      {"1E3", 3},
      {"0ABh", 3},
      {"0FF", 3},
      {"100000000X", 5},
      {"0FFFFFFFFX", 0},
      {"00000000000110000X", 0},
      {"12G", 0},  // a decimal number, then a name
      {"(* open", 6},
      {"(* (* *)", 6},
      {"0FFX 99X 0X", 0},
      {"\"open", 0},  // an unclosed string is no
                      // error
      {"'open", 0},
      {"$open", 0},
      {"0A.5", 3},
      {"1E.5", 3},
      {"1E3.5", 3},  // a point after hexadecimal digits
      {"1.5E3H", 0},
      {"1.5AB", 0},  // after a fraction, letters begin the next symbol
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.text), c.error) << c.text;
}

TEST(Scan, SourceThatCannotBeOpenedIsError2) {
  Scan::Init();
  Scan::errorHandler = Throw;
  TempDir dir;
  int error = 0;
  try {
    Scan::OpenSource((dir / "missing.mod").c_str());
  } catch (const ScanError& e) {
    error = e.number;
  }
  Scan::CloseSource();
  EXPECT_EQ(error, 2);
}

TEST(Scan, NumbersHaveValueRadixAndKind) {
  using Scan::kByteChar, Scan::kInteger, Scan::kLongInt, Scan::kShortInt;
  struct Case {
    std::string text;
    std::int32_t value;
    int radix;
    int kind;
  } cases[] = {
      {"0FFH", 255, 16, kInteger},
      {"0ffH", 255, 16, kInteger},
      {"10X", 16, 16, kByteChar},
      {"0X", 0, 16, kByteChar},
      {"0FFX", 255, 16, kByteChar},
      {"0FFFFFFFFH", -1, 16, kShortInt},
      {"80000000H", INT32_MIN, 16, kShortInt},
      {"8000H", 32768, 16, kInteger},
      {"0FFFFH", 65535, 16, kInteger},
      {"10000H", 65536, 16, kLongInt},
      {"7FH", 127, 16, kShortInt},
      {"80H", 128, 16, kInteger},
      {"32767", 32767, 10, kInteger},
      {"32768", 32768, 10, kLongInt},
      {"127", 127, 10, kShortInt},
      {"128", 128, 10, kInteger},
      {"0", 0, 10, kShortInt},
      {"12H", 18, 16, kShortInt},
      {"1E3H", 483, 16, kInteger},
      {"2147483647", INT32_MAX, 10, kLongInt},
      {"2147483648", INT32_MIN, 10, kShortInt},  // wraps, and is negative
      {"4294967296", 0, 10, kShortInt},
      {"100000001H", 1, 16, kShortInt},
      {"00000000000000000000000000000000000000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000000000000000000000000000000000000042",
       42, 10, kShortInt},
      {Repeat("0", 100) + "0ABCDEFH", 0xABCDEF, 16, kLongInt},
      {Repeat("9", 90), -1, 10, kShortInt},  // 10^90 - 1 wraps to 2^32 - 1
  };
  for (const auto& c : cases) {
    Source src(c.text + " z");
    Scan::NextSymbol();
    EXPECT_EQ(Scan::sym, Scan::number) << c.text;
    EXPECT_EQ(Scan::longVal, c.value) << c.text;
    EXPECT_EQ(Scan::intVal, static_cast<std::int16_t>(c.value & 0xFFFF)) << c.text;
    EXPECT_EQ(Scan::radix, c.radix) << c.text;
    EXPECT_EQ(Scan::numKind, c.kind) << c.text;
    Scan::NextSymbol();  // the whole run was one number
    EXPECT_EQ(Scan::sym, Scan::ident) << c.text;
    EXPECT_EQ(Name(Scan::namePos), "z") << c.text;
  }
}

// A real number is one symbol number that carries the attributes of the
// decimal integer before its point; ch is the first character after it.
TEST(Scan, RealNumbersAreOneNumberWithTheValueOfTheirIntegralPart) {
  using Scan::kInteger, Scan::kLongInt, Scan::kShortInt;
  using enum Scan::Symbol;
  struct Case {
    std::string text;
    std::int32_t value;
    int kind;
    char next;   // ch after the number
    Syms after;  // the symbols after it
  } cases[] = {
      {"0.5", 0, kShortInt, ' ', {}},  // the line end reads as a blank
      {"3.75;", 3, kShortInt, ';', {semicolon}},
      {"1.5E3", 1, kShortInt, ' ', {}},
      {"2.0D0", 2, kShortInt, ' ', {}},
      {"1.E-5", 1, kShortInt, ' ', {}},
      {"6.02E+23)", 6, kShortInt, ')', {rparen}},
      {"1.", 1, kShortInt, ' ', {}},
      {"1.\r\n.5", 1, kShortInt, ' ', {period, number}},
      {"200.25", 200, kInteger, ' ', {}},
      {"40000.0", 40000, kLongInt, ' ', {}},
      {"007.5", 7, kShortInt, ' ', {}},
      {"12345678901.5", -539222987, kShortInt, ' ', {}},  // wraps as the integer does
      {"1.5..2", 1, kShortInt, '.', {upto, number}},
      {"1.5.3", 1, kShortInt, '.', {period, number}},
      {"1.5E", 1, kShortInt, ' ', {}},  // the scale factor's letter is always taken,
      {"1.5E-)", 1, kShortInt, ')', {rparen}},  // and a sign after it
      {"1.5EX", 1, kShortInt, 'X', {ident}},
      {"1.5E3E3", 1, kShortInt, 'E', {ident}},
      {"1.5DE3", 1, kShortInt, 'E', {ident}},
      {"1.5e3", 1, kShortInt, 'e', {ident}},  // only capitals
      {"1.5H", 1, kShortInt, 'H', {ident}},
      {"1.5X", 1, kShortInt, 'X', {ident}},
      {"1.5F", 1, kShortInt, 'F', {ident}},
      {"1.5 E3", 1, kShortInt, ' ', {ident}},
      {"1.5\"a\"", 1, kShortInt, '"', {number}},
  };
  for (const auto& c : cases) {
    Source src(c.text);
    Scan::NextSymbol();
    EXPECT_EQ(Scan::sym, Scan::number) << c.text;
    EXPECT_EQ(Scan::longVal, c.value) << c.text;
    EXPECT_EQ(Scan::intVal, static_cast<std::int16_t>(c.value & 0xFFFF)) << c.text;
    EXPECT_EQ(Scan::radix, 10) << c.text;
    EXPECT_EQ(Scan::numKind, c.kind) << c.text;
    EXPECT_EQ(Scan::ch, c.next) << c.text;
    Syms after;
    for (Scan::NextSymbol(); Scan::sym != Scan::eof && after.size() < 10;
         Scan::NextSymbol()) {
      after.push_back(Scan::sym);
    }
    EXPECT_EQ(after, c.after) << c.text;
  }
}

TEST(Scan, APointIsTakenIntoANumberOnlyAfterDecimalDigitsAndBeforeNoSecondPoint) {
  using enum Scan::Symbol;
  struct Case {
    std::string text;
    Syms syms;
  } cases[] = {
      {"a[1..5]", {ident, lbrak, number, upto, number, rbrak}},
      {"x>0.5", {ident, gtr, number}},
      {"1.5..2", {number, upto, number}},
      {"1...2", {number, upto, period, number}},
      {"1H.5", {number, period, number}},
      {"0AH..0FH", {number, upto, number}},
      {"1X.5", {number, period, number}},
      {"1 .5", {number, period, number}},
      {"1. 5", {number, number}},
      {"1.:=", {number, becomes}},
      {"1.(* c *)", {number}},
      {"r.x", {ident, period, ident}},
  };
  for (const auto& c : cases) EXPECT_EQ(Symbols(c.text), c.syms) << c.text;
}

// What the reader copies with NextChar after the number before "..": both
// points, then the rest.
TEST(Scan, NextCharAfterTheNumberBeforeARangeGivesBothPoints) {
  Source src("{1..5} 2.5");
  Scan::NextSymbol();
  Scan::NextSymbol();
  ASSERT_EQ(Scan::sym, Scan::number);
  std::string copied;
  while (Scan::ch != '}') {
    copied += Scan::ch;
    Scan::NextChar();
  }
  EXPECT_EQ(copied, "..5");
  Scan::NextChar();
  Scan::NextSymbol();
  EXPECT_EQ(Scan::sym, Scan::number);
  EXPECT_EQ(Scan::longVal, 2);
  Scan::NextSymbol();
  EXPECT_EQ(Scan::sym, Scan::eof);
}

// On a long line the range's points, and the characters of a real, stand
// at every column around 255.
TEST(Scan, RangesAndRealsAtAnyColumn) {
  using enum Scan::Symbol;
  for (std::size_t pad = 244; pad <= 256; ++pad) {
    std::string blanks(pad, ' ');
    {
      Source src(blanks + "{1..5} 12.375E+2 x\r\ny");
      Scan::NextSymbol();
      Scan::NextSymbol();
      ASSERT_EQ(Scan::sym, number) << pad;
      EXPECT_EQ(Scan::longVal, 1) << pad;
      std::string copied;
      while (Scan::ch != '}') {
        copied += Scan::ch;
        Scan::NextChar();
      }
      EXPECT_EQ(copied, "..5") << pad;
      Scan::NextChar();
      Scan::NextSymbol();
      EXPECT_EQ(Scan::sym, number) << pad;
      EXPECT_EQ(Scan::longVal, 12) << pad;
      EXPECT_EQ(Scan::radix, 10) << pad;
      EXPECT_EQ(Scan::ch, ' ') << pad;
      Scan::NextSymbol();
      EXPECT_EQ(Scan::sym, ident) << pad;
      EXPECT_EQ(Name(Scan::namePos), "x") << pad;
      EXPECT_EQ(Scan::line, 1) << pad;
    }
    EXPECT_EQ(Symbols(blanks + "{1..5, 1.5..2, 3.}"),
              (Syms{lbrace, number, upto, number, comma, number, upto, number, comma,
                    number, rbrace}))
        << pad;
    EXPECT_EQ(Symbols(blanks + "a[1..5]"),
              (Syms{ident, lbrak, number, upto, number, rbrak}))
        << pad;
  }
}

// Character constants reach 0FFFFFFFFX; a number with the suffix L is
// hexadecimal and long, and like a real number it is written as it stands.
TEST(Scan, WideCharactersLongNumbersAndTheirTexts) {
  struct Case {
    const char* text;
    std::int32_t value;
    std::int16_t kind;
    std::int16_t radix;
    const char* asText;  // "" when the number is written from its value
  } cases[] = {
      {"2554X", 0x2554, Scan::kByteChar, 16, ""},
      {"10FFFFX", 0x10FFFF, Scan::kByteChar, 16, ""},
      {"110000X", 0x110000, Scan::kByteChar, 16, ""},
      {"0FFFFFFFFX", -1, Scan::kByteChar, 16, ""},
      {"0FFL", 255, Scan::kLongInt, 16, "0FFL"},
      {"12L", 0x12, Scan::kLongInt, 16, "12L"},
      {"0FFFFFFFFFFFFFFFFL", -1, Scan::kLongInt, 16, "0FFFFFFFFFFFFFFFFL"},
      {"3.14E-2", 3, Scan::kShortInt, 10, "3.14E-2"},
      {"100.", 100, Scan::kShortInt, 10, "100."},
      {"7FH", 127, Scan::kShortInt, 16, ""},
  };
  for (const auto& c : cases) {
    Source src(std::string(c.text) + " x");
    Scan::NextSymbol();
    ASSERT_EQ(Scan::sym, Scan::number) << c.text;
    EXPECT_EQ(Scan::longVal, c.value) << c.text;
    EXPECT_EQ(Scan::numKind, c.kind) << c.text;
    EXPECT_EQ(Scan::radix, c.radix) << c.text;
    std::array<char, 64> text{};
    Scan::CopyNumber(text);
    EXPECT_EQ(std::string(text.data()), c.asText) << c.text;
    EXPECT_EQ(Scan::numberAsText, *c.asText != '\0') << c.text;
    Scan::NextSymbol();
    EXPECT_EQ(Scan::sym, Scan::ident) << c.text;
  }
  Source range("1..5");
  Scan::NextSymbol();
  EXPECT_FALSE(Scan::numberAsText);
}

// Pragmas are passed over like comments, wherever a comment may stand;
// they do not nest and end at the first "*>".
TEST(Scan, PragmasArePassedOverLikeComments) {
  using enum Scan::Symbol;
  EXPECT_EQ(Symbols("a <* Warnings := FALSE *> b <*IF X THEN*>c<*END*>d <** *> e"),
            (Syms{ident, ident, ident, ident, ident}));
  EXPECT_EQ(Symbols("a < * b <= c <*<* *> d"),
            (Syms{ident, lss, times, ident, leq, ident, ident}));
  EXPECT_EQ(Symbols("(* <* *) a <* (* *> b"), (Syms{ident, ident}));
  EXPECT_EQ(LinesOf("<* x\r\n y\n *> a\r\nb"), (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(ErrorOf("a\n<* open\n"), 6);
}

// Active Oberon's #IF ... THEN, #ELSIF ... THEN, #ELSE and #END: every
// branch is read, the lines themselves are passed over like pragmas.
TEST(Scan, ConditionalCompilationLinesArePassedOver) {
  using enum Scan::Symbol;
  EXPECT_EQ(Symbols("#IF A & ~B THEN x #ELSIF C THEN y #ELSE z #END w"),
            (Syms{ident, ident, ident, ident}));
  EXPECT_EQ(Symbols("#IF I386 THEN\r\n#IF ~LEGACY THEN a #END\r\n#END(**)#END b"),
            (Syms{ident, ident}));
  // A "#" without one of the four words after it is the operator.
  EXPECT_EQ(Symbols("a # b #ENDX # IF #if #END_"),
            (Syms{ident, neq, ident, neq, ident, neq, if_, neq, ident, neq, ident}));
  EXPECT_EQ(LinesOf("#IF A\r\n\nTHEN a\n#END\nb"), (std::vector<int>{3, 5, 6}));
  {
    Source src("#IF A THEN x #END");
    const std::int32_t before = Scan::pragmas;
    Scan::NextSymbol();
    EXPECT_EQ(Scan::pragmas - before, 1);
    Scan::NextSymbol();
    EXPECT_EQ(Scan::sym, eof);
    EXPECT_EQ(Scan::pragmas - before, 2);
  }
  EXPECT_EQ(Symbols("#IF A"), (Syms{}));  // no THEN: the condition runs to the end
}

// The hexadecimal numbers 0x... of Active Oberon are written as they stand;
// an x that does not follow a lone 0 with a digit after it is a name's.
TEST(Scan, PrefixedHexadecimalNumbers) {
  struct Case {
    const char* text;
    std::int32_t value;
    std::int16_t kind;
    const char* asText;
    const char* next;  // the name after the number
  } cases[] = {
      {"0x1F z", 31, Scan::kShortInt, "0x1F", "z"},
      {"0xff z", 255, Scan::kInteger, "0xff", "z"},
      {"0x7FF8000000000001 z", 1, Scan::kLongInt, "0x7FF8000000000001", "z"},
      {"0xg", 0, Scan::kShortInt, "", "xg"},
      {"3x", 3, Scan::kShortInt, "", "x"},
      {"00x1", 0, Scan::kShortInt, "", "x1"},
  };
  for (const auto& c : cases) {
    Source src(c.text);
    Scan::NextSymbol();
    ASSERT_EQ(Scan::sym, Scan::number) << c.text;
    EXPECT_EQ(Scan::longVal, c.value) << c.text;
    EXPECT_EQ(Scan::numKind, c.kind) << c.text;
    std::array<char, 64> text{};
    Scan::CopyNumber(text);
    EXPECT_EQ(std::string(text.data()), c.asText) << c.text;
    Scan::NextSymbol();
    EXPECT_EQ(Name(Scan::namePos), c.next) << c.text;
  }
}

TEST(Scan, OnlyCapitalsAreNumberSuffixes) {
  Source src("12h 12x");
  Scan::NextSymbol();
  EXPECT_EQ(Scan::longVal, 12);
  EXPECT_EQ(Scan::radix, 10);
  Scan::NextSymbol();
  EXPECT_EQ(Scan::sym, Scan::ident);
  EXPECT_EQ(Name(Scan::namePos), "h");
  Scan::NextSymbol();
  EXPECT_EQ(Scan::sym, Scan::number);
  Scan::NextSymbol();
  EXPECT_EQ(Name(Scan::namePos), "x");
}

TEST(Scan, AttributesKeepTheirValuesAcrossOtherSymbols) {
  Source src("0FFH abc ; \"xy\" END 7");
  Scan::NextSymbol();
  Scan::NextSymbol();
  std::int16_t abc = Scan::namePos;
  Scan::NextSymbol();
  EXPECT_EQ(Scan::longVal, 255);
  EXPECT_EQ(Scan::radix, 16);
  EXPECT_EQ(Scan::numKind, Scan::kInteger);
  EXPECT_EQ(Scan::namePos, abc);
  Scan::NextSymbol();
  EXPECT_EQ(Scan::sym, Scan::string);
  Scan::NextSymbol();
  EXPECT_EQ(Scan::sym, Scan::end);
  EXPECT_EQ(Scan::namePos, abc);          // a keyword leaves namePos alone,
  EXPECT_EQ(Name(Scan::namePos), "END");  // but writes over the scratch entry
  EXPECT_EQ(Scan::longVal, 255);
}

TEST(Scan, StringsOfOneCharacterAreCharacterConstants) {
  Source src("\"A\" \"\" \"ab\" \"a\r\nb\" \"\xFF\"");
  Scan::NextSymbol();
  EXPECT_EQ(Scan::sym, Scan::number);
  EXPECT_EQ(Scan::numKind, Scan::kByteChar);
  EXPECT_EQ(Scan::longVal, 65);
  EXPECT_EQ(Scan::intVal, 65);
  EXPECT_EQ(Scan::radix, 16);
  Scan::NextSymbol();
  EXPECT_EQ(Scan::sym, Scan::string);
  EXPECT_EQ(Name(Scan::namePos), "");
  Scan::NextSymbol();
  EXPECT_EQ(Scan::sym, Scan::string);
  EXPECT_EQ(Name(Scan::namePos), "ab");
  Scan::NextSymbol();
  EXPECT_EQ(Scan::sym, Scan::string);
  EXPECT_EQ(Name(Scan::namePos), "a b");  // a line end inside reads as one blank
  EXPECT_EQ(Scan::line, 2);
  Scan::NextSymbol();
  EXPECT_EQ(Scan::sym, Scan::number);
  EXPECT_EQ(Scan::longVal, 255);  // the code as an unsigned byte
}

TEST(Scan, SingleQuotesAndDollarSignsDelimitStringsToo) {
  using enum Scan::Symbol;
  // The fields stand in the order the cases read.
  // NOLINTNEXTLINE(clang-analyzer-optin.performance.Padding)
  struct Case {
    std::string text;
    Scan::Symbol sym;
    std::string body;  // a string's text
    int code;          // a character constant's code
    Syms after;
  } cases[] = {
      {"'ab' z", string, "ab", 0, {ident}},
      {"'' z", string, "", 0, {ident}},
      {"'A' z", number, "", 65, {ident}},
      {"'say \"hi\"' z", string, "say \"hi\"", 0, {ident}},  // a double quote inside
      {"'\"' z", number, "", 34, {ident}},
      {"\"it's\" z", string, "it's", 0, {ident}},  // a single quote inside
      {"\"'\" z", number, "", 39, {ident}},
      {"\"$\" '$'", number, "", 36, {number}},
      {"$41 42 00$ z", string, "41 42 00", 0, {ident}},
      {"$$ z", string, "", 0, {ident}},
      {"$A$ z", number, "", 65, {ident}},
      {"$'\"$", string, "'\"", 0, {}},
      {"'a\r\nb' z", string, "a b", 0, {ident}},  // a line end reads as one blank
      {"$0D\r\n   0A$", string, "0D    0A", 0, {}},
      {"'open\r\nx", string, "open x ", 0, {}},  // runs to the end of the file
      {"$open \"x\"", string, "open \"x\" ", 0, {}},
      {"'a'b'cd'", number, "", 97, {ident, string}},
  };
  for (const auto& c : cases) {
    Source src(c.text);
    Scan::NextSymbol();
    EXPECT_EQ(Scan::sym, c.sym) << c.text;
    if (c.sym == string) {
      EXPECT_EQ(Name(Scan::namePos), c.body) << c.text;
    } else {
      EXPECT_EQ(Scan::longVal, c.code) << c.text;
      EXPECT_EQ(Scan::numKind, Scan::kByteChar) << c.text;
      EXPECT_EQ(Scan::radix, 16) << c.text;
    }
    Syms after;
    for (Scan::NextSymbol(); Scan::sym != Scan::eof && after.size() < 10;
         Scan::NextSymbol()) {
      after.push_back(Scan::sym);
    }
    EXPECT_EQ(after, c.after) << c.text;
  }
}

// After a name or a closing bracket "$" is Component Pascal's operator
// (s$, the string held in an array): a null symbol, not a string's start.
TEST(Scan, DollarAfterAnOperandIsAnOperator) {
  using enum Scan::Symbol;
  struct Case {
    const char* text;
    Syms syms;
  } cases[] = {
      {"s$ = t$", {ident, null, eql, ident, null}},
      {"a[1]$ f()$", {ident, lbrak, number, rbrak, null, ident, lparen, rparen, null}},
      {"a (* c *) $", {ident, null}},  // the symbol before counts, not the character
      {"x := $ab$", {ident, becomes, string}},
      {"($ab$)", {lparen, string, rparen}},
      {"= $A$ $ab$", {eql, number, string}},
  };
  for (const auto& c : cases) {
    Source src(c.text);
    Syms syms;
    for (Scan::NextSymbol(); Scan::sym != Scan::eof && syms.size() < 12;
         Scan::NextSymbol()) {
      syms.push_back(Scan::sym);
    }
    EXPECT_EQ(syms, c.syms) << c.text;
  }
}

TEST(Scan, RadixAfterAOneCharacterStringIsHexadecimal) {
  // Not an echo of the number before it.
  Source src("10 \"A\" 0AH \"B\"");
  Scan::NextSymbol();
  EXPECT_EQ(Scan::radix, 10);
  Scan::NextSymbol();
  EXPECT_EQ(Scan::radix, 16);
  Scan::NextSymbol();
  Scan::NextSymbol();
  EXPECT_EQ(Scan::radix, 16);
}

TEST(Scan, OneCharacterStringLeavesNamePos) {
  Source src("x \"A\"");
  Scan::NextSymbol();
  std::int16_t x = Scan::namePos;
  Scan::NextSymbol();
  EXPECT_EQ(Scan::namePos, x);
}

TEST(Scan, UnclosedStringRunsToTheEndWithoutError) {
  Source src("a \"bc\r\nd");
  Scan::NextSymbol();
  Scan::NextSymbol();
  EXPECT_EQ(Scan::sym, Scan::string);
  EXPECT_EQ(Name(Scan::namePos), "bc d ");
  Scan::NextSymbol();
  EXPECT_EQ(Scan::sym, Scan::eof);
}

TEST(Scan, IdentifiersShareTheScratchEntryUntilKept) {
  Source src("alpha beta gamma delta");
  Scan::NextSymbol();
  Scan::Position first = Scan::namePos;
  Scan::NextSymbol();
  EXPECT_EQ(Scan::namePos, first);
  EXPECT_EQ(Name(first), "beta");  // written over
  Scan::KeepName();
  Scan::NextSymbol();
  EXPECT_EQ(Scan::namePos, first + 5);
  Scan::NextSymbol();
  EXPECT_EQ(Scan::namePos, first + 5);
  EXPECT_EQ(Name(first), "beta");  // retained for good
  EXPECT_EQ(Name(first + 5), "delta");
  EXPECT_EQ(Name(0), "");
}

// NameIs answers for the text just read and for retained ones alike, and
// a name is the word only when it ends where the word does.
TEST(Scan, NameIsAndNameTextGiveWholeTexts) {
  Source src("FOR FORM FO CODE (* c *) BY\r\nx");
  Scan::NextSymbol();
  EXPECT_TRUE(Scan::NameIs(Scan::namePos, "FOR"));
  EXPECT_FALSE(Scan::NameIs(Scan::namePos, "FO"));
  EXPECT_FALSE(Scan::NameIs(Scan::namePos, "FORM"));
  Scan::Position kept = Scan::namePos;
  Scan::KeepName();
  for (const char* word : {"FORM", "FO", "CODE", "BY"}) {
    Scan::NextSymbol();
    EXPECT_TRUE(Scan::NameIs(Scan::namePos, word)) << word;
    EXPECT_FALSE(Scan::NameIs(Scan::namePos, "FOR")) << word;
    EXPECT_TRUE(Scan::NameIs(kept, "FOR")) << word;
    EXPECT_EQ(Scan::NameText(Scan::namePos), word);
    EXPECT_EQ(Scan::NameText(kept), "FOR") << word;
  }
  EXPECT_EQ(Scan::ch, ' ');  // the line end after BY
  EXPECT_TRUE(Scan::NameIs(0, ""));
  EXPECT_FALSE(Scan::NameIs(Scan::kNameStoreSize, "FOR"));
  EXPECT_EQ(Scan::NameText(0), "");
  EXPECT_EQ(Scan::NameText(Scan::kNameStoreSize), "");
}

TEST(Scan, LongTextsKeep255CharactersAndAreNoKeywords) {
  using enum Scan::Symbol;
  struct Case {
    std::string text;
    Scan::Symbol sym;
  } cases[] = {
      {std::string(300, 'a'), ident},
      {"DO"s + std::string(256, 'O'), ident},   // 258 characters: no "DO"
      {"END"s + std::string(253, '0'), ident},  // 256 characters: no "END"
      {"\""s + std::string(300, 's') + "\"", string},
      {"\""s + std::string(257, 's') + "\"", string},  // 257: not one character
  };
  for (const auto& c : cases) {
    Source src(c.text + " next");
    Scan::NextSymbol();
    EXPECT_EQ(Scan::sym, c.sym) << c.text.size();
    Scan::Position pos = Scan::namePos;
    EXPECT_EQ(Name(pos), c.text.substr(c.sym == string ? 1 : 0, 254));
    Scan::KeepName();
    Scan::NextSymbol();
    EXPECT_EQ(Scan::sym, ident);
    EXPECT_EQ(Name(Scan::namePos), "next") << c.text.size();
    EXPECT_EQ(Scan::namePos, pos + 256) << c.text.size();  // length byte and 255
  }
}

TEST(Scan, CopyNameFitsTheTextItIsGiven) {
  Source src(std::string(255, 'q'));
  Scan::NextSymbol();
  std::array<char, 256> big{};
  Scan::CopyName(Scan::namePos, big);
  EXPECT_EQ(std::string(big.data()), std::string(254, 'q'));
  std::vector<char> small(5, 'x');
  Scan::CopyName(Scan::namePos, small);
  EXPECT_EQ(std::string(small.data()), "qqqq");
  std::vector<char> one(1, 'x');
  Scan::CopyName(Scan::namePos, one);
  EXPECT_EQ(one[0], '\0');
  Scan::CopyName(Scan::namePos, std::span<char>{});  // writes nothing
  EXPECT_EQ(Name(-1), "");
  EXPECT_EQ(Name(Scan::kNameStoreSize), "");
}

// The line count at each identifier, then at eof.
std::vector<int> LinesOf(std::string_view bytes) {
  Source src(bytes);
  std::vector<int> lines;
  do {
    Scan::NextSymbol();
    lines.push_back(Scan::line);
  } while (Scan::sym != Scan::eof && lines.size() < 1000);
  return lines;
}

TEST(Scan, LinesAreCountedOverEveryKindOfLineEnd) {
  using V = std::vector<int>;
  struct Case {
    std::string bytes;
    V lines;
  } cases[] = {
      {"a\r\nb\r\nc", {1, 2, 3, 4}},
      {"a\nb\nc\n", {1, 2, 3, 4}},
      {"a\rb\rc\r", {1, 2, 3, 4}},
      {"a\r\nb\nc\rd", {1, 2, 3, 4, 5}},
      {"a\r\n\r\n\r\nb", {1, 4, 5}},
      {"a\n\n\nb", {1, 4, 5}},
      {"a\r\r\rb", {1, 4, 5}},
      {"\r\n\r\na", {3, 4}},
      {"", {1}},
  };
  for (const auto& c : cases) EXPECT_EQ(LinesOf(c.bytes), c.lines) << c.bytes;
}

TEST(Scan, LongLinesAreReadWhole) {
  std::string words;  // "w0001 w0002 ...": words at every column
  for (int i = 1; words.size() < 700; ++i) words += "w"s + std::to_string(1000 + i) + " ";
  Source src(std::string(250, ' ') + "abcdefghijklmnopqrstuvwxyz 1234567 " +
             std::string(222, ' ') + "\"string across\"\r\n" + words + "\r\nlast");
  Scan::NextSymbol();
  EXPECT_EQ(Name(Scan::namePos), "abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(Scan::line, 1);
  Scan::NextSymbol();
  EXPECT_EQ(Scan::longVal, 1234567);
  Scan::NextSymbol();
  EXPECT_EQ(Scan::sym, Scan::string);
  EXPECT_EQ(Name(Scan::namePos), "string across");
  EXPECT_EQ(Scan::line, 1);
  for (int i = 1; 6 * i <= static_cast<int>(words.size()); ++i) {
    Scan::NextSymbol();
    ASSERT_EQ(Scan::sym, Scan::ident);
    EXPECT_EQ(Name(Scan::namePos), "w"s + std::to_string(1000 + i));
    EXPECT_EQ(Scan::line, 2);
  }
  Scan::NextSymbol();
  EXPECT_EQ(Name(Scan::namePos), "last");
  EXPECT_EQ(Scan::line, 3);
}

// Also a line of 255 or 510 characters, which once read with a blank more.
TEST(Scan, LongLineEndsWithOneBlank) {
  for (std::size_t n : {254, 255, 256, 300, 510, 70000}) {
    std::string text = std::string(n, 'x');
    for (const std::string& end : {"\r\n"s, "\n"s, "\r"s}) {
      Source src(text + end + "y");
      std::string got;
      while (Scan::ch != 'y' && got.size() < n + 5) {
        got += Scan::ch;
        Scan::NextChar();
      }
      EXPECT_EQ(got, text + " ") << n;
      EXPECT_EQ(Scan::line, 2) << n;
    }
  }
}

TEST(Scan, LinesOfAnyLength) {
  struct Case {
    std::string bytes;
    std::vector<std::string> idents;
    std::vector<int> lines;
  } cases[] = {
      // exactly 255 characters, then the next line
      {std::string(250, ' ') + "abcde\r\nb", {"abcde", "b"}, {1, 2}},
      {std::string(255, ' ') + "\r\nb", {"b"}, {2}},
      {std::string(256, ' ') + "ab\r\nb", {"ab", "b"}, {1, 2}},
      // a NUL inside a long line hides the rest of that line only
      {std::string(10, ' ') + "a\0"s + std::string(300, 'z') + "\r\nb",
       {"a", "b"},
       {1, 2}},
      {std::string(250, ' ') + "abcde\0"s + "zz\r\nb", {"abcde", "b"}, {1, 2}},
      {std::string(249, ' ') + "abcde\0"s + "zz\r\nb", {"abcde", "b"}, {1, 2}},
      // a long last line without a line end
      {std::string(300, ' ') + "ab", {"ab"}, {1}},
      {std::string(253, ' ') + "ab", {"ab"}, {1}},
  };
  for (const auto& c : cases) {
    Source src(c.bytes);
    std::vector<std::string> idents;
    std::vector<int> lines;
    for (Scan::NextSymbol(); Scan::sym != Scan::eof; Scan::NextSymbol()) {
      idents.push_back(Name(Scan::namePos));
      lines.push_back(Scan::line);
    }
    EXPECT_EQ(idents, c.idents) << c.bytes.size();
    EXPECT_EQ(lines, c.lines) << c.bytes.size();
    EXPECT_EQ(Scan::line, c.lines.back() + 1) << c.bytes.size();
  }
}

// --- The real program: scan_probe prints the symbols of a file.

std::string HaltReport() {
  return Runtime::HaltReport(901, "Scan");
}

TEST(Scan, ProbeShowsSymbolsAndFirstPositions) {
  TempDir dir;
  auto r =
      RunProgram({SCAN_PROBE, "-k", dir.Write("m.mod", "MODULE a;\r\n bb := 10X\r\n c")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "1 50 MODULE\n"
            "1 4 identifier: a at 177\n"
            "1 14 ;\n"
            "2 4 identifier: bb at 179\n"
            "2 19 :=\n"
            "2 3 number (BYTE/CHAR) 16 radix 16\n"
            "3 4 identifier: c at 182\n"
            "4 1 eof\n");
  auto empty = RunProgram({SCAN_PROBE, dir.Write("e.mod", "")});
  EXPECT_EQ(empty.exitCode, 0);
  EXPECT_EQ(empty.out, "1 1 eof\n");
}

TEST(Scan, ProbeReadsRealsAndStringsOfEveryDelimiter) {
  TempDir dir;
  auto r = RunProgram({SCAN_PROBE, dir.Write("r.mod",
                                             "x := 1.5E3 * 2;\r\n"
                                             "s := 'it\"s' + $0D 0A$ + 'A' + a[1..2]")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "1 4 identifier: x at 177\n"
            "1 19 :=\n"
            "1 3 number (SHORTINT) 1 radix 10\n"
            "1 8 *\n"
            "1 3 number (SHORTINT) 2 radix 10\n"
            "1 14 ;\n"
            "2 4 identifier: s at 177\n"
            "2 19 :=\n"
            "2 5 string ' it\"s '  at 177\n"
            "2 6 +\n"
            "2 5 string ' 0D 0A '  at 177\n"
            "2 6 +\n"
            "2 3 number (BYTE/CHAR) 65 A radix 16\n"
            "2 6 +\n"
            "2 4 identifier: a at 177\n"
            "2 17 [\n"
            "2 3 number (SHORTINT) 1 radix 10\n"
            "2 27 ..\n"
            "2 3 number (SHORTINT) 2 radix 10\n"
            "2 30 ]\n"
            "3 1 eof\n");
}

TEST(Scan, LexicalErrorsEndTheRunWithHalt901) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    std::string before;  // what the probe wrote before the halt
  } cases[] = {
      {"hex.mod", "x 0AB ", "1 4 identifier: x at 177\n"},
      {"e.mod", "1E3", ""},
      {"point.mod", "0A.5", ""},
      {"char.mod", "100000000X", ""},
      {"pragma.mod", "x <* open", "1 4 identifier: x at 177\n"},
      {"comment.mod", "a (* (* *) ", "1 4 identifier: a at 177\n"},
      {"deep.mod", Repeat("(*", 1000000), ""},
  };
  for (const auto& c : cases) {
    auto r = RunProgram({SCAN_PROBE, dir.Write(c.name, c.bytes)});
    EXPECT_EQ(r.exitCode, 133) << c.name;
    EXPECT_EQ(r.out, c.before + HaltReport()) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
  }
  auto missing = RunProgram({SCAN_PROBE, dir / "missing.mod"});
  EXPECT_EQ(missing.exitCode, 133);
  EXPECT_EQ(missing.out, HaltReport());
}

// Identifiers of ten bytes each (length byte and 9 characters) from 177 on:
// after 781 of them the next free position is 7987.
std::string FillTo7987() {
  std::string s;
  for (int i = 0; i < 781; ++i) {
    s += 'a';
    s += std::to_string(10000000 + i);
    s += ' ';
  }
  return s;
}

TEST(Scan, FullNameStoreEndsTheRun) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string last;  // written at 7987
    bool fits;
  } cases[] = {
      {"fits.mod", "b0123456789", true},    // ends at 7998
      {"over.mod", "b01234567890", false},  // would reach 7999
      {"string.mod", "\"0123456789a\"", true},
  };
  for (const auto& c : cases) {
    auto r = RunProgram({SCAN_PROBE, "-k", "-l", "8000",
                         dir.Write(c.name, FillTo7987() + c.last + " z")});
    EXPECT_EQ(r.exitCode, 133) << c.name;
    ASSERT_GE(r.out.size(), HaltReport().size()) << c.name;
    EXPECT_EQ(r.out.substr(r.out.size() - HaltReport().size()), HaltReport()) << c.name;
    std::string body = r.out.substr(0, r.out.size() - HaltReport().size());
    EXPECT_NE(body.find(" at 7977\n"), std::string::npos) << c.name;
    EXPECT_EQ(body.find(" at 7987\n") != std::string::npos, c.fits) << c.name;
    EXPECT_EQ(body.find(" z "), std::string::npos) << c.name;  // "z" did not fit
  }
  // An empty string has no room for its length byte at 7999.
  auto r = RunProgram({SCAN_PROBE, "-k", "-l", "8000",
                       dir.Write("empty.mod", FillTo7987() + "b0123456789 \"\"")});
  EXPECT_EQ(r.exitCode, 133);
  EXPECT_EQ(r.out.find("string"), std::string::npos);
}

}  // namespace

// The store grows as the names need it, the texts kept where they stand;
// at its limit a text that would reach the last position is error 1.
TEST(Scan, TheNameStoreGrowsToItsLimit) {
  std::string names;
  for (int i = 0; i < 3000; ++i) names += "n" + std::to_string(100000000 + i) + " ";
  for (Scan::Position limit : {Scan::kNameStoreLimit, Scan::kNameStoreSize}) {
    Scan::SetNameStoreLimit(limit);
    Scan::Reset();
    std::vector<Scan::Position> at;
    int error = 0;
    try {
      Source src(names);
      for (Scan::NextSymbol(); Scan::sym == Scan::ident; Scan::NextSymbol()) {
        at.push_back(Scan::namePos);
        Scan::KeepName();
      }
    } catch (const ScanError& e) {
      error = e.number;
    }
    if (limit == Scan::kNameStoreLimit) {
      EXPECT_EQ(error, 0);
      ASSERT_EQ(at.size(), 3000u);
      for (int i = 0; i < 3000; i += 499) {
        EXPECT_EQ(Name(at[static_cast<std::size_t>(i)]),
                  "n" + std::to_string(100000000 + i));
      }
      EXPECT_EQ(at.back(), 177 + 2999 * 11);
      EXPECT_GE(Scan::NameStore().size(), 177u + 3000 * 11);
    } else {
      EXPECT_EQ(error, 1);
      EXPECT_EQ(at.size(), (8000u - 1 - 177) / 11);
    }
  }
  Scan::SetNameStoreLimit(Scan::kNameStoreLimit);
  Scan::Reset();
  EXPECT_EQ(Scan::NameStore().size(), static_cast<std::size_t>(Scan::kNameStoreSize));
}

// A machine for the tests: brackets "(" and "[" that must close with their
// own kind, "," within either, ";" ends, "|" gives up; every other symbol
// goes on.
constexpr Scan::Machine kBrackets = [] {
  Scan::Machine m{};
  for (auto& step : m.steps[0]) step = {Scan::Machine::kGo, 0};
  m.steps[0][Scan::lparen] = {Scan::Machine::kOpen, 0, 0, 0};
  m.steps[0][Scan::lbrak] = {Scan::Machine::kOpen, 0, 0, 1};
  m.steps[0][Scan::rparen] = {Scan::Machine::kClose, 0, 0, 1 << 0};
  m.steps[0][Scan::rbrak] = {Scan::Machine::kClose, 0, 0, 1 << 1};
  m.steps[0][Scan::comma] = {Scan::Machine::kNext, 0, 0, 3};
  m.steps[0][Scan::semicolon] = {Scan::Machine::kEnd};
  m.steps[0][Scan::eof] = {Scan::Machine::kEnd};
  m.steps[0][Scan::bar] = {Scan::Machine::kGiveUp};
  return m;
}();

// What the scanner's state shows of where it stands and what it read last.
struct Seen {
  int sym, line, ch, numKind, radix;
  std::int32_t longVal;
  bool asText;
  std::string name, number;
  std::vector<int> rest;  // the symbols after, up to the end
  bool operator==(const Seen&) const = default;
};
Seen Look(bool all) {
  std::array<char, 64> number{};
  Scan::CopyNumber(number);
  Seen seen{Scan::sym,          Scan::line,
            Scan::ch,           Scan::numKind,
            Scan::radix,        Scan::longVal,
            Scan::numberAsText, Name(Scan::namePos),
            number.data(),      {}};
  if (!all)
    seen.numKind = seen.radix = seen.longVal = seen.asText = 0,
    seen.name = seen.number = "";
  for (Scan::NextSymbol(); Scan::sym != Scan::eof; Scan::NextSymbol()) {
    seen.rest.push_back(Scan::sym);
  }
  return seen;
}

// What PassWith(kBrackets) does, by NextSymbol: true when the construct
// ended; after giving up back at the start.
bool StepByStep() {
  const Scan::Mark start = Scan::MarkHere();
  std::vector<int> open;
  for (;; Scan::NextSymbol()) {
    const Scan::Machine::Step& step = kBrackets.steps[0][Scan::sym];
    bool giveUp = step.op == Scan::Machine::kGiveUp;
    if (step.op == Scan::Machine::kEnd) {
      if (open.empty()) return true;
      giveUp = true;
    } else if (step.op == Scan::Machine::kOpen) {
      giveUp = open.size() == Scan::Machine::kDepth;
      open.push_back(step.arg);
    } else if (step.op == Scan::Machine::kClose || step.op == Scan::Machine::kNext) {
      if (open.empty()) return true;
      giveUp = (step.arg >> open.back() & 1) == 0;
      if (step.op == Scan::Machine::kClose) open.pop_back();
    }
    if (giveUp) {
      Scan::Rewind(start);
      return false;
    }
  }
}

// PassWith ends where NextSymbol would have read to, with the state that
// the symbols on the way left (the last name, number, line); when it gives
// up, the scanner is back at the start and reads on as before.
TEST(Scan, PassWithLeavesWhatTheSymbolsLeave) {
  std::vector<std::string> sources = {
      "a := f(x, y[1]); b",
      "a := (x]; b",                         // the wrong bracket
      "a := \"s\" + 0FFH (* c *) + (x]; b",  // given up after symbols that wrote the
                                             // state
      "x | y; z",
      "(* c *) a (* d *) ;",
      "a + 12 ; b",
      "a + 0FFH ;",
      "a + 1.5E3 (* x *) ;",
      "x := \"str\" ;",
      "x := \"one\r\ntwo\" ) ; y",
      "x := 'c' ]",
      "(((((((((((((((((((a))))))))))))))))))) ;",  // deeper than the machine
      "a\r\n\r\n  b\n  c\r d ;",
      "s$ + $str$ ;",
      "x <* p *> y # z ;",
      "a[i, j](k) , b ;",
      "f(a, b",  // the end of the text
      "DIV MOD IF THEN x ;",
  };
  for (std::string& source : sources) source = "START " + source + " ; tail";
  for (const std::string& source : sources) {
    bool passed = false, stepped = false;
    Seen byPass, bySteps;
    {
      Source src(source);
      Scan::NextSymbol();
      passed = Scan::PassWith(kBrackets);
      byPass = Look(passed);
    }
    {
      Source src(source);
      Scan::NextSymbol();
      stepped = StepByStep();
      bySteps = Look(stepped);
    }
    EXPECT_EQ(passed, stepped) << source;
    EXPECT_EQ(byPass, bySteps) << source;
  }
}

// The handler of a lexical error meets the state that NextSymbol would
// have left at it.
TEST(Scan, PassWithMeetsALexicalErrorWhereNextSymbolWould) {
  for (std::string_view source :
       {"a (b\n c 3F d) ;", "a (* open\n\n", "a \"s\"\n 0FFFFFFFFFX ;"}) {
    int lines[2] = {0, 0};
    for (int way = 0; way < 2; ++way) {
      Source src(source);
      Scan::NextSymbol();
      try {
        if (way == 0) {
          Scan::PassWith(kBrackets);
        } else {
          StepByStep();
        }
      } catch (const ScanError&) {
        lines[way] = Scan::line;
      }
    }
    EXPECT_NE(lines[0], 0) << source;
    EXPECT_EQ(lines[0], lines[1]) << source;
  }
}

// After Rewind the scanner reads again from the mark: what a reader copied
// with NextChar it can then read as symbols.
TEST(Scan, MarkAndRewindReadAStretchAgain) {
  Source src("A = 1\r\n\r\n + 2; B");
  Scan::NextSymbol();
  Scan::NextSymbol();
  ASSERT_EQ(Scan::sym, Scan::eql);
  Scan::Mark mark = Scan::MarkHere();
  std::string copied;
  while (Scan::ch != ';') {
    copied += Scan::ch;
    Scan::NextChar();
  }
  EXPECT_EQ(copied, " 1    + 2");
  EXPECT_EQ(Scan::line, 3);
  Scan::Rewind(mark);
  EXPECT_EQ(Scan::line, 1);
  EXPECT_EQ(Scan::ch, ' ');
  EXPECT_EQ(Scan::sym, Scan::eql);
  std::vector<Scan::Symbol> syms;
  for (Scan::NextSymbol(); Scan::sym != Scan::semicolon; Scan::NextSymbol()) {
    syms.push_back(Scan::sym);
  }
  EXPECT_EQ(syms, (Syms{Scan::number, Scan::plus, Scan::number}));
  EXPECT_EQ(Scan::line, 3);
  Scan::NextSymbol();
  EXPECT_EQ(Name(Scan::namePos), "B");
}

TEST(Scan, ResetLeavesTheKeywordsAloneInTheStore) {
  TempDir dir;
  std::string full = dir.Write("full.mod", FillTo7987() + "b0123456789");
  std::string next = dir.Write("next.mod", "x := 7; END");
  for (int round = 0; round < 3; ++round) {
    Scan::Reset();
    Scan::errorHandler = Throw;
    EXPECT_EQ(Scan::sym, Scan::eof);
    EXPECT_EQ(Scan::namePos, 0);
    EXPECT_EQ(Scan::longVal, 0);
    EXPECT_EQ(Scan::line, 0);
    Scan::OpenSource(full.c_str());
    int kept = 0;
    for (Scan::NextSymbol(); Scan::sym == Scan::ident; Scan::NextSymbol()) {
      Scan::KeepName();
      ++kept;
    }
    EXPECT_EQ(kept, 782) << round;
    Scan::Reset();  // closes the source too: nothing more is read from it
    Scan::NextSymbol();
    EXPECT_EQ(Scan::sym, Scan::eof);
    Scan::OpenSource(next.c_str());
    Scan::NextSymbol();
    EXPECT_EQ(Scan::namePos, 177);
    EXPECT_EQ(Name(177), "x");
    Scan::NextSymbol();
    Scan::NextSymbol();
    EXPECT_EQ(Scan::longVal, 7);
    Scan::NextSymbol();
    Scan::NextSymbol();
    EXPECT_EQ(Scan::sym, Scan::end);
    Scan::CloseSource();
  }
}

TEST(Scan, AFailedReadEndsTheSourceAndIsReportedAtClose) {
  TempDir dir;
  std::string good = dir.Write("good.mod", "a b");
  Scan::Init();
  Scan::OpenSource(good.c_str());
  EXPECT_GT(Scan::SourceHandle(), 0);
  do {
    Scan::NextSymbol();
  } while (Scan::sym != Scan::eof);
  EXPECT_EQ(Scan::CloseSource(), 0);
  EXPECT_EQ(Scan::SourceHandle(), 0);
  // Reading the process's own memory at offset 0 fails with EIO.
  std::string mem = dir / "mem.mod";
  ASSERT_EQ(symlink("/proc/self/mem", mem.c_str()), 0);
  Scan::OpenSource(mem.c_str());
  EXPECT_EQ(Scan::ch, '\0');
  Scan::NextSymbol();
  EXPECT_EQ(Scan::sym, Scan::eof);
  EXPECT_EQ(Scan::CloseSource(), -EIO);
  Scan::OpenSource(good.c_str());  // the next source starts afresh
  EXPECT_EQ(Scan::CloseSource(), 0);
}
