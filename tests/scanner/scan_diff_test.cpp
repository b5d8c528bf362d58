// Scan against the plain reference scanner on generated sources: every
// kind of symbol, blank and line end, long lines, NUL bytes, Oberon text
// headers and a name store filled to its end, read with NextSymbol,
// PassStatement, NextChar and KeepName mixed. The generator is seeded, so a failure
// repeats.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "tests/scanner/scan_diff.h"
#include "tests/support/tempdir.h"

namespace {

using namespace std::string_literals;
using testsupport::TempDir;

class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool Chance(int percent) { return Int(0, 99) < percent; }
  template <typename T, std::size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[static_cast<std::size_t>(Int(0, static_cast<int>(N) - 1))];
  }

  std::string Letters(int n, std::string_view alphabet) {
    std::string s;
    for (int i = 0; i < n; ++i) {
      s += alphabet[static_cast<std::size_t>(
          Int(0, static_cast<int>(alphabet.size()) - 1))];
    }
    return s;
  }

  std::string Identifier() {
    static const char* const kKeywords[] = {
        "DO",     "IF",     "IN",      "IS",        "OF",        "OR",     "TO",
        "DIV",    "END",    "MOD",     "NIL",       "VAR",       "CASE",   "ELSE",
        "EXIT",   "LOOP",   "THEN",    "TYPE",      "WITH",      "ARRAY",  "BEGIN",
        "CONST",  "ELSIF",  "UNTIL",   "WHILE",     "IMPORT",    "MODULE", "RECORD",
        "REPEAT", "RETURN", "POINTER", "PROCEDURE", "DEFINITION"};
    static constexpr std::string_view kIdent =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
    switch (Int(0, 9)) {
      case 0:
      case 1:
      case 2:
        return Pick(kKeywords);
      case 3: {  // near a keyword
        std::string k = Pick(kKeywords);
        switch (Int(0, 4)) {
          case 0:
            return k + Letters(1, "AZ09a");
          case 1:
            return k.substr(0, k.size() - 1);
          case 2:
            k[0] = static_cast<char>(k[0] + 32);
            return k;
          case 3:
            k.back() = static_cast<char>(k.back() + (Chance(50) ? 1 : -1));
            return k;
          default:
            return Letters(1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ") + k;
        }
      }
      case 4:
        return Letters(1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ") +
               Letters(Int(1, 9), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
      case 5:
        return Letters(1, kIdent.substr(0, 52)) +
               Letters(Int(0, Chance(3) ? 300 : 20), kIdent);
      default:
        return Letters(1, kIdent.substr(0, 52)) + Letters(Int(0, 6), kIdent);
    }
  }

  std::string Number() {
    static constexpr std::string_view kDigits = "0123456789";
    static constexpr std::string_view kHex = "0123456789ABCDEFabcdef";
    std::string n = Letters(1, kDigits);
    switch (Int(0, 9)) {
      case 0:
        return n + Letters(Int(0, 12), kDigits);
      case 1:
        return n + Letters(Int(0, 10), kHex) + "H";
      case 2:
        return n + Letters(Int(0, 3), kHex) + "X";
      case 3:
        return n + Letters(Int(0, 4), kHex) + Letters(1, "hxHX .;");  // often error 3
      case 4: {
        static const char* const kEdges[] = {"0FFFFFFFFH",
                                             "8000H",
                                             "100X",
                                             "2554X",
                                             "10FFFFX",
                                             "110000X",
                                             "0FFFFFFFFX",
                                             "100000000X",
                                             "000000001X",
                                             "0FFL",
                                             "12L",
                                             "0FFFFFFFFFFFFFFFFL",
                                             "7L.5",
                                             "1L2",
                                             "0x1F",
                                             "0xff",
                                             "0x",
                                             "0xg",
                                             "0x7FF8000000000001",
                                             "0xFFFFFFFF",
                                             "00x1",
                                             "0x0FFH",
                                             "10x1"};
        return Pick(kEdges);
      }
      case 5:  // a real number, its scale factor whole, cut short or followed by letters
        return n + Letters(Int(0, 12), kDigits) + "." + Letters(Int(0, 8), kDigits) +
               (Chance(50) ? ""
                           : Letters(1, "EDed") + Letters(Int(0, 1), "+-") +
                                 Letters(Int(0, 3), kDigits)) +
               Letters(Int(0, 1), "EDHXAF.");
      case 6:  // before a range, or a point after hexadecimal digits
        return n + Letters(Int(0, 3), Chance(80) ? kDigits : kHex) +
               (Chance(70) ? ".." : ".") + Letters(Int(0, 2), kDigits);
      default:
        return n + Letters(Int(0, 4), kDigits);
    }
  }

  std::string String() {
    static constexpr std::string_view kDelimiters = "\"\"'$";
    std::string delimiter = Letters(1, kDelimiters);
    std::string body;
    switch (Int(0, 4)) {
      case 0:
        body = "";
        break;
      case 1:
        body = Letters(1, "A z;*()\t");
        break;
      case 2:
        body = Letters(Int(250, 300), "abc ");
        break;
      default:
        body = Letters(Int(2, 20), "ab (*)*;\r\n\t:=\"'$");
        break;
    }
    // Another delimiter inside is an ordinary character; the string's own
    // ends it early.
    return delimiter + body + (Chance(97) ? delimiter : "");
  }

  // A pragma, closed or not; inside, a comment bracket is text.
  std::string Pragma() {
    std::string s = "<*" + Letters(Int(0, 12), "aX =:(*)\r\n") + (Chance(80) ? "*>" : "");
    return s;
  }

  // A line of conditional compilation, or a "#" that is none.
  std::string Directive() {
    static const char* const kDirectives[] = {"#IF A THEN",
                                              "#ELSIF ~B & C THEN",
                                              "#ELSE",
                                              "#END",
                                              "#ENDX",
                                              "#IFX",
                                              "#IF A\r\n THEN",
                                              "# IF",
                                              "#if",
                                              "#IF (* THEN *) x THEN",
                                              "#IF THENX",
                                              "#ELSIF"};
    return Pick(kDirectives);
  }

  std::string Comment(int depth = 0) {
    if (depth == 0 && Chance(20)) return Pragma();
    std::string s = "(*";
    int parts = Int(0, 5);
    for (int i = 0; i < parts; ++i) {
      switch (Int(0, 5)) {
        case 0:
          if (depth < 4) s += Comment(depth + 1);
          break;
        case 1:
          s += Letters(Int(1, 3), "(*)");
          break;
        case 2:
          s += Letters(Int(1, 60), "abc \r\n\t\"");
          break;
        case 3:
          s += Letters(Int(1, 300), "xy ");
          break;
        default:
          s += Letters(Int(1, 10), "abcdefgh ");
          break;
      }
    }
    if (Chance(97)) s += Chance(80) ? "*)" : "**)";
    return s;
  }

  std::string Operator() {
    static const char* const kOps[] = {
        "+",    "-",    "*",    "/",   "~", "&", ".",  ",", ";",  "|", "(",
        "[",    "{",    ":=",   "^",   "#", "<", "<=", "=", ">=", ">", "..",
        ":",    ")",    "]",    "}",   "!", "%", "?",  "@", "\\", "_", "`",
        "\x7F", "\x80", "\xFF", "(*)", ":", "<", ">",  ".", "$"};
    return Pick(kOps);
  }

  std::string Blank() {
    switch (Int(0, 19)) {
      case 0:
        return "\r\n";
      case 1:
        return "\n";
      case 2:
        return "\r";
      case 3:
        return "\r\n    ";
      case 4:
        return std::string(1, static_cast<char>(Int(1, 31)));
      case 5:
        return Chance(20) ? std::string(1, '\0') : "\t";
      case 6:
        return "\r\n\r\n";
      case 7:
      case 8:
        return "";
      default:
        return " ";
    }
  }

  std::string Token() {
    switch (Int(0, 19)) {
      case 0:
      case 1:
      case 2:
        return Number();
      case 3:
        return String();
      case 4:
        return Chance(15) ? Directive() : Comment();
      case 5:
      case 6:
      case 7:
      case 8:
      case 9:
      case 10:
        return Operator();
      default:
        return Identifier();
    }
  }

  // A source of tokens and blanks; now and then the line is padded so that
  // the next token starts at a column around 255 or 510.
  std::string Source(int tokens) {
    std::string s;
    if (Chance(5)) {
      // An Oberon text header, right or wrong.
      std::uint32_t length = static_cast<std::uint32_t>(Int(0, 40));
      s += Chance(50) ? "\xF0\x01" : "\x01\xF0";
      for (int i = 0; i < 4; ++i) s += static_cast<char>((length >> (8 * i)) & 0xFF);
      s += Letters(Int(0, 40), "ab\r\n\x01\xF0");
    }
    std::size_t lineStart = s.size();
    for (int i = 0; i < tokens; ++i) {
      if (Chance(4)) {
        int column = static_cast<int>(s.size() - lineStart);
        int target = Pick({250, 252, 253, 254, 255, 256, 505, 509, 510, 511});
        if (column < target)
          s += std::string(static_cast<std::size_t>(target - column), ' ');
      }
      s += Token();
      s += Blank();
      std::size_t lf = s.find_last_of("\r\n");
      if (lf != std::string::npos && lf + 1 > lineStart) lineStart = lf + 1;
    }
    return s;
  }

  std::string Ops() {
    std::string ops;
    int n = Int(1, 12);
    for (int i = 0; i < n; ++i) {
      unsigned op = Chance(70) ? 0 : static_cast<unsigned>(Int(0, 15));
      ops += static_cast<char>(op);
    }
    ops[0] = static_cast<char>((static_cast<unsigned char>(ops[0]) & 0x3F) |
                               (Chance(30) ? 0x40 : 0) | (Chance(20) ? 0x80 : 0));
    return ops;
  }

 private:
  std::mt19937 rng_;
};

std::string Shown(const std::string& bytes) {
  std::string s;
  for (char c : bytes.substr(0, 600)) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 32 && u < 127 && c != '\\') {
      s += c;
    } else {
      static const char* const kHex = "0123456789ABCDEF";
      s += "\\x";
      s += kHex[u >> 4];
      s += kHex[u & 15];
    }
  }
  return bytes.size() > 600 ? s + "..." : s;
}

std::size_t StepsFor(const std::string& source) {
  return 2 * source.size() + 40;  // enough to pass the end and see it repeat
}

TEST(ScanDiff, GeneratedSources) {
  TempDir dir;
  std::string path = dir / "gen.mod";
  for (unsigned seed = 1; seed <= 1500; ++seed) {
    Generator g(seed);
    std::string source = g.Source(g.Int(0, 60));
    std::string ops = g.Ops();
    dir.Write("gen.mod", source);
    ASSERT_EQ(ScanDiff::Compare(path.c_str(), ops, StepsFor(source)), "")
        << "seed " << seed << ": " << Shown(source);
    // Passed over a statement at a time, with the same handlers and store.
    const std::string passing(1, static_cast<char>(0x08 | (ops[0] & 0xC0)));
    ASSERT_EQ(ScanDiff::Compare(path.c_str(), passing, StepsFor(source)), "")
        << "seed " << seed << " passing statements: " << Shown(source);
  }
}

// Identifiers of 2 to 255 characters, all retained, fill the store; then
// each kind of text meets its end at every position around 7999. With a
// higher limit the same texts make the store grow instead.
TEST(ScanDiff, NameStoreFilledToItsEnd) {
  TempDir dir;
  std::string path = dir / "full.mod";
  for (unsigned seed = 1; seed <= 150; ++seed) {
    Generator g(seed);
    std::string source;
    std::size_t names = 0;
    int room = 8000 - 177 - g.Int(0, 300);
    while (room > 0) {
      int n = std::min(g.Int(1, 255), std::max(room - 1, 1));
      source += g.Letters(1, "abcXYZ") + g.Letters(n - 1, "abc0") + g.Blank() + " ";
      room -= n + 1;
      ++names;
    }
    std::string tokens;
    for (int i = 0; i < 30; ++i) tokens += g.Token() + g.Blank();
    source += tokens;
    // Every identifier and string retained; the handler returns or throws.
    std::string ops(1, static_cast<char>(0x80 | (seed % 2 == 0 ? 0x40 : 0)));
    if (seed % 3 == 0) ops += std::string("\x00\x05\x00\x07", 4);
    dir.Write("full.mod", source);
    ASSERT_EQ(ScanDiff::Compare(path.c_str(), ops, StepsFor(source)), "")
        << "seed " << seed << ": " << Shown(source);
    // The same with room to grow: the stores are doubled, the texts kept.
    ASSERT_EQ(ScanDiff::Compare(path.c_str(), ops, StepsFor(source), 0, 2 * 8192), "")
        << "seed " << seed << " growing: " << Shown(source);
    // The names read first, the last tokens stepped through in every way
    // with the store at its end.
    if (seed % 5 == 0) {
      ASSERT_EQ(ScanDiff::Compare(path.c_str(), std::string("\x08\x05\x07\x06\x00", 5),
                                  StepsFor(tokens), names),
                "")
          << "seed " << seed << " after the names: " << Shown(source);
    }
  }
}

// Long lines made of one repeated token, so that the token stands at
// every column.
TEST(ScanDiff, TokensAtEveryColumnOfLongLines) {
  TempDir dir;
  std::string path = dir / "long.mod";
  const char* const kTokens[] = {
      "abc ",     "ab",         "12 ",        "0FFH ",     "\"ab\" ",  "\"a\"",
      "(* x *) ", "(**)",       ":= ",        ":=",        "..",       "END ",
      "  ",       "\"long str", "(* (",       "\t",        "1.5 ",     "1..5 ",
      "12.5E+3",  "3.",         "2..",        "7.25D-2 ",  "1.E",      "'ab' ",
      "'a'",      "$0D 0A$",    "'x\"y\"z' ", "\"it's\" ", "'long str"};
  for (const char* token : kTokens) {
    for (int pad = 0; pad < 8; ++pad) {
      std::string line = std::string(static_cast<std::size_t>(pad), ' ');
      while (line.size() < 530) line += token;
      for (const std::string& end : {"\r\n"s, "\n"s, ""s, "\0x"s}) {
        std::string source = line + end + "z";
        dir.Write("long.mod", source);
        ASSERT_EQ(ScanDiff::Compare(path.c_str(), "", StepsFor(source)), "")
            << token << " pad " << pad;
        ASSERT_EQ(ScanDiff::Compare(path.c_str(), std::string("\x00\x05\x05", 3),
                                    StepsFor(source)),
                  "")
            << token << " pad " << pad << " with NextChar";
      }
    }
  }
}

}  // namespace
