// The reader's rules on small pieces of source, in process: each piece is
// read from a file by the real scanner and written to a real file.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "extractor/tarnel.h"
#include "lio/lio.h"
#include "parms/parms.h"
#include "scanner/scan.h"
#include "scanner/scanx.h"
#include "tests/support/tempdir.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;

class TarnelReader : public testing::Test {
 protected:
  void SetUp() override {
    LIO::Init();
    Scan::Init();
    ScanX::Init();
  }

  // Opens text as the source with its first symbol read, and a new output.
  void Open(const std::string& text, bool writing = true) {
    Scan::OpenSource(dir_.Write("In.Mod", text).c_str());
    Scan::NextSymbol();
    std::int16_t res = 1;
    LIO::Create((dir_ / "Out.DFN").c_str(), Tarnel::interfaceFile, res);
    ASSERT_EQ(res, 0);
    Tarnel::writing = writing;
    Tarnel::errorSeen = false;
    Tarnel::level = 0;
  }

  // Closes both files; what was written, without the line end that closing
  // adds to an unfinished line.
  std::string Output() {
    bool unfinished = Tarnel::interfaceFile->bufPos > 0;
    EXPECT_EQ(LIO::Close(Tarnel::interfaceFile), 0);
    Scan::CloseSource();
    std::string text = ReadFile(dir_ / "Out.DFN");
    if (unfinished && text.ends_with("\r\n")) text.resize(text.size() - 2);
    return text;
  }

  TempDir dir_;
};

// --- file names --------------------------------------------------------------

TEST(TarnelNames, ExtensionComesFromTheLastPathComponent) {
  struct Case {
    std::string argument, source, interface;
  } const kCases[] = {
      {"DEMO", "DEMO.MOD", "DEMO.DFN"},
      {"DEMO.TXT", "DEMO.TXT", "DEMO.DFN"},
      {"A.B.C", "A.B.C", "A.DFN"},
      {"../src/Demo.Mod", "../src/Demo.Mod", "../src/Demo.DFN"},
      {"dir.x/Demo", "dir.x/Demo.MOD", "dir.x/Demo.DFN"},
      {"a.b/c.d/e.f.g", "a.b/c.d/e.f.g", "a.b/c.d/e.DFN"},
      {"Demo.", "Demo.", "Demo.DFN"},
      {"Demo.X", "Demo.X", "Demo.DFN"},
      {"dir/", "dir/.MOD", "dir/.DFN"},
  };
  for (const auto& c : kCases) {
    Parms::ParamText source{}, interface {};
    ASSERT_TRUE(Tarnel::BuildNames(c.argument, source, interface)) << c.argument;
    EXPECT_EQ(std::string(source.data()), c.source);
    EXPECT_EQ(std::string(interface.data()), c.interface);
  }
}

TEST(TarnelNames, ANameThatDoesNotFitIsRefusedNotCut) {
  std::array<char, 12> source{}, interface {};
  struct Case {
    std::string argument;
    bool fits;
  } const kCases[] = {
      {"abcdefg", true},        // abcdefg.MOD and its NUL fill the 12 exactly
      {"abcdefgh", false},      // one more
      {"abcdefg.xyz", true},    // the source as given: 11 and the NUL
      {"abcdefg.xyzw", false},  // one more
      {"abcdefgh.x", false},    // abcdefgh.DFN would need 13
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Tarnel::BuildNames(c.argument, source, interface), c.fits) << c.argument;
  }
}

// --- expressions ---------------------------------------------------------------

TEST_F(TarnelReader, ExpressionsAreWrittenCompactly) {
  struct Case {
    std::string source, written;
    Scan::Symbol next;  // the symbol left for the caller
  } const kCases[] = {
      {"N * 2 + 1;", "N*2+1", Scan::semicolon},
      {"A DIV 2 OF", "A DIV 2", Scan::of},
      {"A MOD B - C OR D & E", "A MOD B-C OR D&E", Scan::eof},
      {"Max - 1", "Max-1", Scan::eof},
      {"-1", "-1", Scan::eof},
      {"+ x / y", "+x/y", Scan::eof},
      {"Consts.Size", "Consts.Size", Scan::eof},
      {"LEN(s)", "LEN(s)", Scan::eof},
      {"a.b.c[i, j + 1]^.d(T)", "a.b.c[i,j+1]^.d(T)", Scan::eof},
      {"f()", "f()", Scan::eof},
      {"{0 .. 3, 5} + {}", "{0 .. 3, 5}+{}", Scan::eof},
      {"0DX + 0DH + 13", "000DH+000DH+13", Scan::eof},
      {"0FFFFFFFFH", "0FFFFFFFFH", Scan::eof},
      {"13 + \"A\"", "13+0041H", Scan::eof},  // a character, as 41X
      {"\"ab\" # \"\"", "\"ab\"#\"\"", Scan::eof},
      {"NIL", "NIL ", Scan::eof},
      {"~(a = b)", "~(a=b)", Scan::eof},
      {"a = b = c", "a=b", Scan::eql},
      {"a <= b", "a<=b", Scan::eof},
      {"a >= b", "a>=b", Scan::eof},
      {"a < b", "a<b", Scan::eof},
      {"a > b", "a>b", Scan::eof},
      {"x IN s", "x IN s", Scan::eof},
      {"p IS T", "p IS T", Scan::eof},
      {") x", "", Scan::rparen},  // no factor: nothing read, nothing reported
  };
  for (const auto& c : kCases) {
    Open(c.source);
    Tarnel::expression();
    EXPECT_EQ(Scan::sym, c.next) << c.source;
    EXPECT_FALSE(Tarnel::errorSeen) << c.source;
    EXPECT_EQ(Output(), c.written) << c.source;
  }
}

TEST_F(TarnelReader, NothingIsWrittenWhileNotWriting) {
  for (std::string source :
       {"a.b[1](x)^ + {1, 2} * \"str\" - NIL", "ARRAY 5 OF RECORD a*: INTEGER END",
        "PROCEDURE (VAR a: ARRAY OF CHAR): INTEGER"}) {
    Open(source, false);
    if (source.starts_with("a.")) {
      Tarnel::expression();
    } else {
      Tarnel::type();
    }
    EXPECT_EQ(Scan::sym, Scan::eof) << source;
    EXPECT_EQ(Output(), "") << source;
  }
}

// Where an expression that is not written ends, what it reports and whether
// an operand was missing; the same for one that is written (and so read by
// the rules alone), and the symbols after it tell where the scanner stands.
struct ExpressionRead {
  Scan::Symbol sym;
  std::int32_t line;
  bool errorSeen, operandMissing;
  std::string report;
  std::vector<int> after;
  bool operator==(const ExpressionRead&) const = default;
};

class TarnelExpressions : public TarnelReader {
 protected:
  ExpressionRead Read(const std::string& source, bool writing) {
    Scan::sym = Scan::eof;  // what a "$" at the start is depends on the symbol before
    Open(source, writing);
    Tarnel::operandMissing = false;
    Tarnel::reportLabel.fill('\0');
    Tarnel::expression();
    ExpressionRead r{Scan::sym,
                     Scan::line,
                     Tarnel::errorSeen,
                     Tarnel::operandMissing,
                     Tarnel::errorSeen ? std::string(Tarnel::reportLabel.data()) + " " +
                                             std::to_string(Tarnel::reportLine) + " " +
                                             Tarnel::reportSymbol.data()
                                       : "",
                     {}};
    for (int k = 0; k < 4 && Scan::sym != Scan::eof; ++k) {
      Scan::NextSymbol();
      r.after.push_back(Scan::sym);
    }
    Output();
    return r;
  }

  void ExpectSameEnd(const std::string& source) {
    const ExpressionRead passed = Read(source, false), ruled = Read(source, true);
    EXPECT_EQ(passed, ruled) << source;
  }
};

TEST_F(TarnelExpressions, PassedOverTheyEndWhereTheRulesEnd) {
  std::string deep = "a";
  for (int k = 0; k < 20; ++k) deep = "f(" + deep + ")";
  std::string deeper = "x";
  for (int k = 0; k < 300; ++k) deeper = "(" + deeper + ")";
  const std::string negations(1000, '~');
  for (const std::string& source : std::vector<std::string>{
           "a THEN",
           "(k + v[t]\n DIV F(a, t - k) < ABS(k)) OR (cnt > p.x) & ~ok THEN",
           "a.b.c[i, j + 1]^.d(T) # NIL DO",
           "- x * -y OF",       // a sign after an operator: an operand missing
           "a = b = c THEN",    // one relation only
           "x IN {1, 2} THEN",  // a set, copied by the rules
           "f() THEN",          // no parameters: an operand missing
           "~~b THEN",
           "(a).b THEN",          // no selectors after brackets
           "v[a = b] + s$ THEN",  // a relation within; Component Pascal's $
           "a ! b THEN",          // a character that is no symbol
           "a[1) THEN",           // the wrong bracket
           "(a] THEN",
           "(a, b) THEN",  // a list within brackets
           "a.(b) THEN",   // no name after the point
           "a[1 2] THEN",  // no bracket where the expression ends
           "f(x THEN",     // brackets left open
           "\"s\" + 'c' + 41X + 0FFH + 1.5E3 <= 3 THEN",
           "a (* a comment *) +\n\n b\n THEN",
           ") THEN",  // no operand at all
           "THEN",
           "",
           deep + " THEN",  // more brackets open than the machine follows
           deeper + " THEN",
           negations + "b THEN",  // too deep for the rules
       }) {
    ExpectSameEnd(source);
  }
}

// Read where the reader is nested deep already, an expression that the
// machine could pass takes the rules' levels too, up to their limit.
TEST_F(TarnelExpressions, PassedOverDeepInTheReaderTheyEndWhereTheRulesEnd) {
  for (int held : {0, 900, 940, 960, 990, 995, 999}) {
    std::function<void()> at = [&] { ExpectSameEnd("((((a + b) * c))) THEN"); };
    for (int k = 0; k < held; ++k) {
      at = [inner = std::move(at)] {
        Tarnel::Nesting level("test");
        inner();
      };
    }
    at();
    EXPECT_EQ(Tarnel::Nesting::Depth(), 0);
  }
}

// Expressions made by the grammar, then most of them spoilt in one place:
// a symbol replaced, left out or put in.
class ExpressionMaker {
 public:
  explicit ExpressionMaker(unsigned seed) : seed_(seed) {}

  std::vector<std::string> Make() {
    std::vector<std::string> out;
    Expression(out, 0);
    if (Next() % 4 != 0) {
      const std::size_t at = Next() % (out.size() + 1);
      const std::string& piece = kPieces[Next() % kPieces.size()];
      switch (Next() % 3) {
        case 0:
          if (at < out.size()) out[at] = piece;
          break;
        case 1:
          if (at < out.size()) out.erase(out.begin() + static_cast<std::ptrdiff_t>(at));
          break;
        default:
          out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), piece);
          break;
      }
    }
    return out;
  }

 private:
  // Pieces between blanks, so that no two make a lexical error together.
  static inline const std::vector<std::string> kPieces = {
      "a", "b1", "F",  "3",    "0FFH", "41X",     "1.5", "\"s\"", "NIL",
      "+", "-",  "*",  "/",    "DIV",  "MOD",     "&",   "OR",    "~",
      "=", "#",  "<",  "<=",   ">",    ">=",      "IN",  "IS",    "(",
      ")", "[",  "]",  ",",    ".",    "^",       "$",   "!",     "{1, 2}",
      ":", ";",  "..", "THEN", "END",  "(* c *)", "\n",  "|",     ":="};

  unsigned Next() {
    seed_ = seed_ * 1103515245u + 12345u;
    return seed_ >> 16;
  }
  const char* Pick(std::initializer_list<const char*> some) {
    return some.begin()[Next() % some.size()];
  }
  void Expression(std::vector<std::string>& out, int depth) {
    Simple(out, depth);
    if (Next() % 3 == 0) {
      out.emplace_back(Pick({"=", "#", "<", "<=", ">", ">=", "IN", "IS"}));
      Simple(out, depth);
    }
  }
  void Simple(std::vector<std::string>& out, int depth) {
    if (Next() % 6 == 0) out.emplace_back(Pick({"+", "-"}));
    Factor(out, depth);
    while (Next() % 3 == 0) {
      out.emplace_back(Pick({"+", "-", "OR", "*", "/", "DIV", "MOD", "&"}));
      Factor(out, depth);
    }
  }
  void Factor(std::vector<std::string>& out, int depth) {
    const unsigned choice = depth > 4 ? Next() % 3 : Next() % 7;
    if (choice == 0) {
      out.emplace_back(Pick({"3", "0FFH", "41X", "1.5", "\"s\"", "NIL", "{1, 2}"}));
    } else if (choice <= 3) {
      out.emplace_back(Pick({"a", "b1", "F"}));
      while (Next() % 3 == 0) {
        switch (Next() % 4) {
          case 0:
            out.emplace_back(".");
            out.emplace_back("x");
            break;
          case 1:
            out.emplace_back("^");
            break;
          default:
            out.emplace_back(Next() % 2 == 0 ? "[" : "(");
            const bool index = out.back() == "[";
            do Expression(out, depth + 1);
            while (Next() % 3 == 0 && (out.emplace_back(","), true));
            out.emplace_back(index ? "]" : ")");
            break;
        }
      }
    } else if (choice <= 5) {
      out.emplace_back("(");
      Expression(out, depth + 1);
      out.emplace_back(")");
    } else {
      out.emplace_back("~");
      Factor(out, depth + 1);
    }
  }

  unsigned seed_;
};

TEST_F(TarnelExpressions, PassedOverAnySymbolsTheyEndWhereTheRulesEnd) {
  ExpressionMaker maker(18);
  for (int k = 0; k < 3000; ++k) {
    std::string source;
    for (const std::string& piece : maker.Make()) source += piece + " ";
    ExpectSameEnd(source + "THEN x");
  }
}

// --- types -----------------------------------------------------------------------

TEST_F(TarnelReader, TypesAreWrittenInTheirNormalForm) {
  struct Case {
    std::string source;
    std::vector<std::string> lines;  // written from column 0
  } const kCases[] = {
      {"INTEGER", {"INTEGER"}},
      {"Files.File", {"Files.File"}},
      {"ARRAY 10 OF CHAR", {" ARRAY 10 OF CHAR"}},
      {"ARRAY N, M OF INTEGER", {" ARRAY N,M OF INTEGER"}},
      {"ARRAY OF CHAR", {" ARRAY  OF CHAR"}},
      {"POINTER TO Node", {"POINTER TO Node"}},
      {"PROCEDURE", {"PROCEDURE "}},
      {"PROCEDURE (x: INTEGER; VAR s: ARRAY OF CHAR)",
       {"PROCEDURE (x:INTEGER;VAR s:ARRAY OF CHAR)"}},
      {"PROCEDURE (x: INTEGER): BOOLEAN", {"PROCEDURE (x:INTEGER):BOOLEAN"}},
      {"PROCEDURE (): Files.File", {"PROCEDURE ():Files.File"}},
      {"RECORD a*, b: INTEGER; c*: CHAR END",
       {"RECORD", "      a:INTEGER ;", "      c:CHAR", "END"}},
      {"RECORD a, b: INTEGER END", {"RECORD", "      ", "END"}},
      {"RECORD a*: INTEGER; END", {"RECORD", "      a:INTEGER ;", "      ", "END"}},
      {"RECORD (Base) a*: INTEGER END", {"RECORD(Base)", "      a:INTEGER", "END"}},
      {"RECORD x*: RECORD y*: INTEGER END; z*: CHAR END",
       {"RECORD", "      x:RECORD", "              y:INTEGER", "        END ;",
        "      z:CHAR", "END"}},
  };
  for (const auto& c : kCases) {
    Open(c.source);
    Tarnel::type();
    EXPECT_EQ(Scan::sym, Scan::eof) << c.source;
    EXPECT_FALSE(Tarnel::errorSeen) << c.source;
    std::string expected;
    for (const auto& line : c.lines) expected += (expected.empty() ? "" : "\r\n") + line;
    EXPECT_EQ(Output(), expected) << c.source;
  }
}

TEST_F(TarnelReader, ARecordRestoresTheIndentationItFound) {
  Open("RECORD a*: RECORD b*: INTEGER END END");
  LIO::SetIndent(Tarnel::interfaceFile, 3);
  Tarnel::type();
  std::int16_t indent = -1;
  LIO::GetIndent(Tarnel::interfaceFile, indent);
  EXPECT_EQ(indent, 3);
  Output();
}

TEST_F(TarnelReader, ATypeUnderAReportStillReadsOn) {
  // The symbol after the lengths is taken as OF, whatever it is.
  Open("ARRAY a[1 OF CHAR; x");
  Tarnel::type();
  EXPECT_TRUE(Tarnel::errorSeen);
  EXPECT_EQ(Scan::sym, Scan::semicolon);
  Output();
}

// --- names and raw text ----------------------------------------------------------

TEST_F(TarnelReader, IdentListWritesTheMarkedNamesOnly) {
  struct Case {
    std::string source;
    bool wr;
    std::string written;
    bool any;
  } const kCases[] = {
      {"a*, b, c*", true, "a,c", true}, {"a, b*", true, "b", true},
      {"a, b", true, "", false},        {"a*, b*", false, "", true},
      {"a*", true, "a", true},
  };
  for (const auto& c : kCases) {
    Open(c.source);
    bool any = !c.any;
    Tarnel::IdentList(c.wr, any);
    EXPECT_EQ(any, c.any) << c.source;
    EXPECT_EQ(Output(), c.written) << c.source;
  }
}

TEST_F(TarnelReader, AnExportMarkInsideAProcedureIsReported) {
  Open("x* y");
  Tarnel::level = 1;
  Scan::Position n = 0;
  Tarnel::identdef(n);
  EXPECT_NE(n, 0);
  EXPECT_FALSE(Tarnel::exported);
  EXPECT_EQ(Scan::sym, Scan::eof);
  EXPECT_NE(Output().find(">> Discovered in identdef:wrong level\r\n"),
            std::string::npos);
}

// Reads the source's first symbol, then copies from the look-ahead on.
TEST_F(TarnelReader, CopyTextTakesStringsWholeAndPassesTheStop) {
  struct Case {
    std::string source;  // read from its second character on
    std::string copied;
    Scan::Symbol next;
  } const kCases[] = {
      {"= 10; x", "10", Scan::ident},
      {"= \"a;b\" + \";\"; x", "\"a;b\" + \";\"", Scan::ident},
      {"= 1 (* c; *) ; x", "1 (* c; *) ", Scan::ident},
      {"= 1 (* (* ; *) \" ' ; *) ; x", "1 (* (* ; *) \" ' ; *) ", Scan::ident},
      {"= 1 (*) ; *) ; x", "1 (*) ; *) ", Scan::ident},
      {"= 'a;b' + '\"'; x", "'a;b' + '\"'", Scan::ident},
      {"= \"it's\" + \"(*\"; x", "\"it's\" + \"(*\"", Scan::ident},
      {"= 1\n  + 2; x", "1   + 2", Scan::ident},
      {"= \"open", "\"open ", Scan::eof},  // the line end reads as a blank
      {"= 1", "1 ", Scan::eof},
  };
  for (const auto& c : kCases) {
    Open(c.source);
    Scan::NextChar();  // past the blank after '='
    Tarnel::Text dest{};
    Tarnel::CopyText(';', dest);
    EXPECT_EQ(std::string(dest.data()), c.copied) << c.source;
    Scan::NextSymbol();
    EXPECT_EQ(Scan::sym, c.next) << c.source;
    Output();
  }
}

TEST_F(TarnelReader, CopyTextWritesALongValueWholeInPieces) {
  std::string value;
  for (int i = 0; value.size() < 1000; ++i) value += "Unit" + std::to_string(i) + " + ";
  value += "\"" + std::string(300, ';') + "\"";
  for (bool writing : {true, false}) {
    Open("= " + value + "; next", writing);
    Scan::NextChar();
    Tarnel::Text dest{};
    Tarnel::CopyText(';', dest);
    if (writing) LIO::WriteString(Tarnel::interfaceFile, dest.data());
    Scan::NextSymbol();
    EXPECT_EQ(Scan::sym, Scan::ident);
    EXPECT_EQ(Output(), writing ? value : "");
  }
}

// --- statements --------------------------------------------------------------------

TEST_F(TarnelReader, BodiesArePassedOverToTheirEnd) {
  const std::string kBodies[] = {
      "x := 1; P(x, y); a[i].f := b^",
      "IF a THEN x := 1 ELSIF b THEN y := 2 ELSE z := 3 END",
      "WHILE i < n DO INC(i) END; REPEAT DEC(i) UNTIL i = 0",
      "LOOP IF x THEN EXIT END END; RETURN",
      "RETURN x + 1",
      "CASE c OF \"a\": x := 1 | \"b\", \"c\": IF y THEN z := 1 END | 1 .. 3: END",
      "CASE c OF | 1: WHILE a DO END | 2: x := 1 ELSE LOOP EXIT END END",
      "CASE c OF 1: x := 1 | 2: CASE d OF 3: y := 1 | 4: WHILE a DO END END END",
      "WITH v: T DO v.f := 1 END",
      "WITH v: T DO x := 1 | v: U DO IF a THEN b := 1 END ELSE c := 1 END",
      "WITH v: M.T DO x := 1 | v: U DO END",
      ";;",
      "FOR i := 0 TO n - 1 DO a[i] := 0 END",
      "FOR i := n TO 0 BY -1 DO FOR j := 0 TO i DO IF a THEN EXIT END END END",
      "FOR := 1; BY := FOR; FOR(BY); FOR.x := 2; FOR[i] := 3; FOR^.y := 4",
      "FOR; IF a THEN x := 1 END",
      "WHILE a DO x := 1 ELSIF b DO y := 2 ELSIF c DO END",
      "x := 1.5E3 * y; IF x > 0.5 THEN z := 'a;b' END",
      "x := 1 RETURN x",
  };
  for (const auto& body : kBodies) {
    Open(body + " END next", false);
    Tarnel::StatSeq();
    EXPECT_EQ(Scan::sym, Scan::end) << body;
    EXPECT_FALSE(Tarnel::errorSeen) << body;
    EXPECT_EQ(Output(), "") << body;
  }
}

// An assembler body, read as characters up to the word END: the symbol
// after it, and the line it stands on.
TEST_F(TarnelReader, AssemblerIsPassedOverToTheWordEnd) {
  struct Case {
    std::string code;  // after CODE
    Scan::Symbol next;
    std::int32_t line;
  } const kCases[] = {
      {" MOV EAX, 1\nEND P", Scan::ident, 2},
      {" ; END of nothing\nEND P", Scan::ident, 2},
      {" (* END (* END *) END *) END P", Scan::ident, 1},
      {" DB \"END\", 'END' ; \"\n ENDX: XEND 0END END P", Scan::ident, 2},
      {"{SYSTEM.i386}END;", Scan::semicolon, 1},
      {" ; comment at the end", Scan::eof, 2},
      {" DB \"open", Scan::eof, 2},
  };
  for (const auto& c : kCases) {
    Open("CODE" + c.code, false);
    ASSERT_TRUE(Tarnel::IsWord("CODE"));
    Tarnel::SkipAssembler();
    if (Scan::sym == Scan::end) Scan::NextSymbol();
    EXPECT_EQ(Scan::sym, c.next) << c.code;
    EXPECT_EQ(Scan::line, c.line) << c.code;
    Output();
  }
}

// --- the report --------------------------------------------------------------------

TEST_F(TarnelReader, OnlyTheFirstFailureIsReported) {
  Open("a b");
  Tarnel::Chksym(Scan::ident);  // succeeds: nothing written
  EXPECT_EQ(Scan::sym, Scan::ident);
  Tarnel::Chksym(Scan::semicolon);
  EXPECT_EQ(Scan::sym, Scan::eof);
  std::int16_t line = Scan::line;
  Tarnel::Error("second");
  Tarnel::ErrorWanted("third", Scan::colon);
  Tarnel::Chksym(Scan::colon);
  EXPECT_EQ(Scan::sym, Scan::eof);
  EXPECT_EQ(Output(),
            "\r\n\r\n"
            "**** Invalid syntax in source file: compile it first ****\r\n"
            ">> Line:   " +
                std::to_string(line) +
                "\r\n"
                ">> Symbol: identifier: b\r\n"
                ">> Discovered in Chksym\r\n\r\n"
                "wanted>14\r\n"
                "       ;\r\n"
                "found> 4\r\n"
                "       identifier: b\r\n");
}

TEST_F(TarnelReader, AFailureAfterTheReportLeavesTheSymbol) {
  Open("a");
  Tarnel::errorSeen = true;
  Tarnel::Error("type:unknown kind");
  EXPECT_EQ(Scan::sym, Scan::ident);
  EXPECT_EQ(Output(), "");
}

// --- the heading's date --------------------------------------------------------------

TEST_F(TarnelReader, DateStampHasNoLeadingZeros) {
  struct Case {
    int year, month, day, hour, minute;
    std::string written;
  } const kCases[] = {
      {1993, 3, 5, 9, 7, "5 March 1993   9:7"},
      {2024, 12, 31, 23, 59, "31 December 2024   23:59"},
      {2001, 1, 1, 0, 0, "1 January 2001   0:0"},
      {1999, 9, 10, 10, 5, "10 September 1999   10:5"},
  };
  for (const auto& c : kCases) {
    Open("");
    std::tm tm{};
    tm.tm_year = c.year - 1900;
    tm.tm_mon = c.month - 1;
    tm.tm_mday = c.day;
    tm.tm_hour = c.hour;
    tm.tm_min = c.minute;
    tm.tm_isdst = -1;
    timespec times[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir_ / "Out.DFN").c_str(), times, 0), 0);
    Tarnel::DateStamp();
    EXPECT_EQ(Output(), c.written);
  }
}

}  // namespace
