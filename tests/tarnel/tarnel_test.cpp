// tarnel as the user runs it: a process on real files, checked for the
// exact bytes of the interface file, what it shows and its exit code.
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/tempdir.h"
#include "tests/tarnel/tarnel_run.h"

namespace {

namespace fs = std::filesystem;
using tarneltest::Contents;
using tarneltest::Dated;
using tarneltest::Expected;
using tarneltest::HaltReport;
using tarneltest::Lines;
using tarneltest::Repeat;
using tarneltest::StoreFillingModule;
using tarneltest::Tarnel;
using tarneltest::TarnelRun;
using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::Result;
using testsupport::TempDir;

// --- golden interface files --------------------------------------------------

// Every X.Mod under cases/, dialects/ (the forms of Oberon-2, Oberon-07,
// the Oberon systems and today's compilers) and reports/ that has an X.DFN
// beside it.
std::vector<std::string> GoldenCases() {
  std::vector<std::string> names;
  for (const char* dir : {"cases", "dialects", "reports"}) {
    for (const auto& entry : fs::directory_iterator(fs::path(GOLDEN_DIR) / dir)) {
      const fs::path& p = entry.path();
      if (p.extension() != ".Mod") continue;
      if (fs::exists(fs::path(p).replace_extension(".DFN"))) {
        names.push_back(std::string(dir) + "/" + p.stem().string());
      }
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The text after "prefix" on the first line of text that holds it, past
// the line's indentation.
std::string After(const std::string& text, const std::string& prefix) {
  std::size_t at = text.find(prefix);
  if (at == std::string::npos) return "(none)";
  at += prefix.size();
  return text.substr(at, text.find("\r\n", at) - at);
}

// What tarnel says on the standard error about the interface file it
// wrote for source: nothing, that the file is empty, or where the report
// in it stands, what it found and its label.
std::string Told(const std::string& source, const std::string& interface) {
  if (interface.empty()) {
    return "tarnel: " + source +
           ": warning: no MODULE heading; the interface file is empty\n";
  }
  if (interface.find("**** Invalid syntax") == std::string::npos) return "";
  return "tarnel: " + source + ":" + After(interface, ">> Line:   ") +
         ": invalid syntax at " + After(interface, ">> Symbol: ") + " (" +
         After(interface, ">> Discovered in ") +
         "); the interface file holds the report\n";
}

class TarnelGolden : public testing::TestWithParam<std::string> {};

TEST_P(TarnelGolden, InterfaceFileMatchesByteForByte) {
  TempDir dir;
  std::string base = fs::path(GetParam()).filename().string();
  std::string golden = std::string(GOLDEN_DIR) + "/" + GetParam();
  fs::copy_file(golden + ".Mod", dir / (base + ".Mod"));
  TarnelRun r = Tarnel({base + ".Mod"}, dir.path());
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
  std::string written = dir / (base + ".DFN");
  EXPECT_EQ(ReadFile(written), Expected(golden + ".DFN", written, r));
  EXPECT_EQ(r.err, Told(base + ".Mod", ReadFile(golden + ".DFN")));
  EXPECT_EQ(ReadFile(dir / (base + ".Mod")), ReadFile(golden + ".Mod"));
}

std::string CaseName(const testing::TestParamInfo<std::string>& param) {
  std::string name = param.param;
  std::replace(name.begin(), name.end(), '/', '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Modules, TarnelGolden, testing::ValuesIn(GoldenCases()),
                         CaseName);

// Each report label has its broken module among the goldens, and each of
// those goldens holds exactly one report.
TEST(TarnelReports, EveryLabelHasItsBrokenModule) {
  const char* const kLabels[] = {"Chksym",
                                 "identdef",
                                 "identdef:wrong level",
                                 "qualident",
                                 "qualident2",
                                 "ActualParameters",
                                 "designator1",
                                 "designator2",
                                 "FPSection:ident",
                                 "FPSection:colon",
                                 "FPSection:colon1",
                                 "FormalParms:not rpar",
                                 "type:rpar",
                                 "type:rec not ended",
                                 "type:unknown kind",
                                 "ConstDec:eq",
                                 "TypeDec:eq",
                                 "VarDecl:colon",
                                 "DecSeq:semi",
                                 "DecSeq:not ended",
                                 "ConstDec:expression",
                                 "Body:name",
                                 "Module:name",
                                 "Module:period",
                                 "FormalParms:dots",
                                 "TypeArguments:rpar",
                                 "type:object not ended",
                                 "type:enum not ended"};
  std::vector<std::string> reports;
  for (const auto& entry : fs::directory_iterator(fs::path(GOLDEN_DIR) / "reports")) {
    if (entry.path().extension() == ".DFN") reports.push_back(ReadFile(entry.path()));
  }
  for (const char* label : kLabels) {
    std::string line = std::string(">> Discovered in ") + label + "\r\n";
    bool found = std::any_of(reports.begin(), reports.end(), [&](const std::string& r) {
      return r.find(line) != std::string::npos;
    });
    EXPECT_TRUE(found) << label;
  }
  for (const auto& r : reports) {
    std::string banner = "**** Invalid syntax in source file: compile it first ****";
    std::size_t first = r.find(banner);
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(r.find(banner, first + 1), std::string::npos);
  }
}

// --- the bundled example -----------------------------------------------------

TEST(TarnelExample, DemoGivesItsThirtyTwoLines) {
  TempDir dir;
  fs::copy_file(std::string(EXAMPLES_DIR) + "/Demo.Mod", dir / "Demo.Mod");
  TarnelRun r = Tarnel({"Demo.Mod"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  std::string written = dir / "Demo.DFN";
  struct Line {
    int blanks;
    std::string text;
  } const kLines[] = {
      {0, "DEFINITION Demo ;  (* @DATE@ *)"},
      {0, ""},
      {3, "IMPORT Files, T := Texts;"},
      {0, ""},
      {0, "CONST  "},
      {11, "Max = 100;"},
      {11, "Size = Max * 2;"},
      {11, ""},
      {0, "TYPE  "},
      {11, "Name =  ARRAY Size+1 OF CHAR ;"},
      {11, ""},
      {11, "Node = POINTER TO NodeDesc ;"},
      {11, ""},
      {11, "NodeDesc = RECORD"},
      {28, "key:INTEGER ;"},
      {28, "next:Node"},
      {22, "END ;"},
      {11, ""},
      {11, "Proc = PROCEDURE (VAR n:Node;x:INTEGER) ;"},
      {11, ""},
      {11, ""},
      {0, "VAR  "},
      {11, "count:INTEGER ;"},
      {11, ""},
      {11, "name:Name ;"},
      {11, ""},
      {11, ""},
      {11, ""},
      {0, "PROCEDURE Insert(VAR root:Node;key:INTEGER);"},
      {0, "PROCEDURE Count(s:ARRAY OF CHAR;VAR n:INTEGER);"},
      {0, ""},
      {0, "END Demo."},
  };
  static_assert(std::size(kLines) == 32);
  std::vector<std::string> lines;
  for (const auto& l : kLines) lines.push_back(std::string(l.blanks, ' ') + l.text);
  std::string text = ReadFile(written);
  EXPECT_EQ(text, Dated(Lines(lines), text, r));
}

// --- command line and file names ---------------------------------------------

TEST(TarnelCommandLine, NoFileHalts100) {
  const std::string kReport =
      "Run time error code:     100 \r\n"
      "in module Tarnel                             \r\n";
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"-c"}, {"--"}}) {
    TempDir dir;
    dir.Write("A.Mod", "MODULE A; END A.\n");
    dir.Write("B.Mod", "MODULE B; END B.\n");
    Result r = Tarnel(args, dir.path());
    EXPECT_EQ(r.exitCode, 100);
    EXPECT_EQ(r.out, kReport);
    EXPECT_EQ(r.err, "usage: tarnel FILE\n");
    EXPECT_FALSE(Exists(dir / "A.DFN"));
    EXPECT_FALSE(Exists(dir / "B.DFN"));
  }
}

TEST(TarnelCommandLine, NamesFollowTheLastPathComponent) {
  struct Case {
    std::string argument;
    std::string source;     // the file that is read
    std::string interface;  // the file that is written
  } const kCases[] = {
      {"DEMO", "DEMO.MOD", "DEMO.DFN"},
      {"DEMO.TXT", "DEMO.TXT", "DEMO.DFN"},
      {"A.B.C", "A.B.C", "A.DFN"},
      {"../src/Demo.Mod", "src/Demo.Mod", "src/Demo.DFN"},
      {"dir.x/Demo", "work/dir.x/Demo.MOD", "work/dir.x/Demo.DFN"},
      {"./Plain", "work/Plain.MOD", "work/Plain.DFN"},
      {"Demo", "work/Demo.Mod", "work/Demo.DFN"},  // the source's case is not needed
  };
  for (const auto& c : kCases) {
    TempDir dir;
    fs::create_directories(dir / "work/dir.x");
    fs::create_directories(dir / "src");
    std::string source =
        c.source.find('/') == std::string::npos ? "work/" + c.source : c.source;
    dir.Write(source, "MODULE Named; END Named.\n");
    Result r = Tarnel({c.argument}, dir / "work");
    EXPECT_EQ(r.exitCode, 0) << c.argument << r.out << r.err;
    std::string interface =
        c.interface.find('/') == std::string::npos ? "work/" + c.interface : c.interface;
    EXPECT_NE(ReadFile(dir / interface).find("DEFINITION Named ;"), std::string::npos)
        << c.argument;
    std::size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
      files += e.path().extension() == ".DFN" ? 1 : 0;
    }
    EXPECT_EQ(files, 1u) << c.argument;
  }
}

TEST(TarnelCommandLine, ANameThatCannotTakeItsExtensionIsRefused) {
  TempDir dir;
  // 4091 characters and ".MOD" fill the name buffer exactly: the name is
  // taken (and the system refuses it); two more are too long.
  Result fits = Tarnel({std::string(4091, 'a')}, dir.path());
  EXPECT_EQ(fits.exitCode, 133);
  // A name that long is shown by its ends.
  EXPECT_EQ(fits.err, "tarnel: " + std::string(60, 'a') + "..." + std::string(56, 'a') +
                          ".MOD: cannot open: File name too long\n");
  for (const std::string& arg : {std::string(4093, 'a'), std::string(4092, 'b') + ".c"}) {
    Result r = Tarnel({arg}, dir.path());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("too long"), std::string::npos) << r.err;
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// --- files that must not or cannot be written --------------------------------

// The names of the entries of a directory, sorted.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(TarnelFiles, AnInterfaceFileThatIsTheSourceIsRefused) {
  const std::string kText = "MODULE Self;\r\nCONST N* = 1;\r\nEND Self.\r\n";
  struct Case {
    std::string argument;
    std::string link;  // made a link to the source when not empty
    bool hard;
    std::string file = {};       // the source's name, when only its case matches
    std::string interface = {};  // the interface name, when not the file's own
  } const kCases[] = {
      {"Self.DFN", "", false},
      {"Self.Mod", "Self.DFN", false},
      {"Self.Mod", "Self.DFN", true},
      // the source found regardless of case, and a link to it
      {"self", "self.DFN", false, "SELF.MOD", "self.DFN"},
      {"self", "self.DFN", true, "SELF.MOD", "self.DFN"},
      // found regardless of case, the interface name is the source's but
      // for case: the same file where names are compared without case
      {"self.dfn", "", false, "SELF.DFN", "self.DFN"},
  };
  for (const auto& c : kCases) {
    TempDir dir;
    std::string file = c.file.empty() ? c.argument : c.file;
    std::string source = dir.Write(file, kText);
    if (!c.link.empty()) {
      if (c.hard) {
        fs::create_hard_link(source, dir / c.link);
      } else {
        fs::create_symlink(file, dir / c.link);
      }
    }
    std::vector<std::string> before = Entries(dir.path());
    std::string sourceName =
        c.argument.find('.') == std::string::npos ? c.argument + ".MOD" : c.argument;
    std::string interface =
        c.interface.empty() ? c.link.empty() ? file : c.link : c.interface;
    Result r = Tarnel({c.argument}, dir.path());
    EXPECT_EQ(r.exitCode, 2) << c.argument;
    EXPECT_EQ(r.out, "");
    std::string told = "tarnel: the interface file " + interface;
    told += " would be the source " + sourceName + " itself; nothing written\n";
    EXPECT_EQ(r.err, told);
    EXPECT_EQ(ReadFile(source), kText) << c.argument;
    EXPECT_EQ(Entries(dir.path()), before) << c.argument;
  }
}

// Names that differ in case alone are different files: a source with the
// extension dfn is read and its interface file written beside it.
TEST(TarnelFiles, ASourceNamedLikeTheInterfaceButForCaseIsRead) {
  const std::string kText = "MODULE x;\nCONST N* = 1;\nEND x.\n";
  TempDir dir;
  std::string source = dir.Write("x.dfn", kText);
  TarnelRun r = Tarnel({"x.dfn"}, dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  std::string text = ReadFile(dir / "x.DFN");
  EXPECT_EQ(text, Dated(Lines({"DEFINITION x ;  (* @DATE@ *)", "", "", "", "CONST  ",
                               "           N = 1;", "           ", "", "END x."}),
                        text, r));
  EXPECT_EQ(ReadFile(source), kText);
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"x.DFN", "x.dfn"}));
}

TEST(TarnelFiles, AnInterfaceFileThatCannotBeCreatedIsReported) {
  TempDir dir;
  dir.Write("Busy.Mod", "MODULE Busy; END Busy.\n");
  fs::create_directory(dir / "Busy.DFN");
  Result r = Tarnel({"Busy.Mod"}, dir.path());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "tarnel: cannot create Busy.DFN: Is a directory\n");
}

TEST(TarnelFiles, ALostWriteIsReported) {
  if (!Exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  dir.Write("Full.Mod", "MODULE Full; CONST N* = 1; END Full.\n");
  fs::create_symlink("/dev/full", dir / "Full.DFN");
  Result r = Tarnel({"Full.Mod"}, dir.path());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "tarnel: cannot write Full.DFN: No space left on device; the interface "
            "file is incomplete\n");
}

TEST(TarnelFiles, AMissingSourceHalts901BeforeAnythingIsCreated) {
  TempDir dir;
  Result r = Tarnel({"Absent"}, dir.path());
  EXPECT_EQ(r.exitCode, 133);
  EXPECT_EQ(r.out,
            "Run time error code:     901 \r\n"
            "in module Scan                               \r\n");
  EXPECT_EQ(r.err, "tarnel: Absent.MOD: cannot open: No such file or directory\n");
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// --- modules of many names ----------------------------------------------------

// The store of names grows past its first 8000 bytes: every name of a
// module with many long ones is written, and the statements that use them
// again are read without a report.
TEST(TarnelNames, AModuleWithManyLongNamesComesOutWhole) {
  std::string source = "MODULE Many;\nVAR\n";
  std::string body;
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) {
    std::string number = std::to_string(i);
    names.push_back("v" + std::string(120, 'x') + number);
    source += "  " + names.back() + "*: INTEGER;\n";
    body += "  " + names.back() + " := " + std::to_string(i) + ";\n";
  }
  source += "BEGIN\n" + body + "END Many.\n";
  TempDir dir;
  dir.Write("Many.Mod", source);
  Result r = Tarnel({"Many.Mod"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::string written = ReadFile(dir / "Many.DFN");
  std::size_t at = 0;
  for (const auto& name : names) {
    std::string line = "\r\n           " + name + ":INTEGER ;\r\n";
    std::size_t found = written.find(line, at);
    ASSERT_NE(found, std::string::npos) << name;
    at = found + line.size();
  }
  EXPECT_EQ(written.find("****"), std::string::npos);
  EXPECT_TRUE(written.ends_with("END Many.\r\n"));
}

// --- what tarnel tells on the standard error ---------------------------------

// Beside the halt report on the standard output, one line names the
// source, the line and what is wrong there.
TEST(TarnelMessages, EachLexicalErrorIsToldWithItsLine) {
  int fullAt = 0;
  const std::string names = StoreFillingModule("\n", fullAt);
  struct Case {
    std::string source;
    std::string told;
  } const kCases[] = {
      {"MODULE M;\nTYPE\n  A* = ARRAY 0AB OF CHAR;\nEND M.\n",
       "M.Mod:3: hexadecimal number without its H"},
      {"MODULE M;\nTYPE\n\n  C* = ARRAY 100000000X OF CHAR;\nEND M.\n",
       "M.Mod:4: character constant above 0FFFFFFFFX"},
      // the outermost comment left open, not the nested one nor the line
      // where the source ends
      {"MODULE M; (* closed *)\n(* open (* nested *)\n  (* nested\n  *)\nCONST A* = "
       "1;\nEND M.\n",
       "M.Mod:2: comment opened here is not closed"},
      {names, "M.Mod:" + std::to_string(fullAt) +
                  ": the name store is full (16777216 bytes of names and strings)"},
      {"0AB MODULE M; END M.\n", "M.Mod:1: hexadecimal number without its H"},
  };
  for (const auto& c : kCases) {
    TempDir dir;
    dir.Write("M.Mod", c.source);
    Result r = Tarnel({"M.Mod"}, dir.path());
    EXPECT_EQ(r.exitCode, 133) << c.told;
    EXPECT_EQ(r.out, HaltReport(901, "Scan")) << c.told;
    EXPECT_EQ(r.err, "tarnel: " + c.told + "\n");
  }
}

// The file holds the report; the line on the standard error says where it
// stands, the symbol it found (as the report names it) and its label.
TEST(TarnelMessages, ASyntaxReportIsToldWithItsLineSymbolAndLabel) {
  struct Case {
    std::string source;
    std::string told;
  } const kCases[] = {
      {"MODULE M;\n" + Repeat("\n", 8) + "TYPE\n  T* = INTEGER\nEND M.\n",
       "M.Mod:12: invalid syntax at END (Chksym)"},
      {"MODULE M;\nVAR a* b: INTEGER;\nEND M.\n",
       "M.Mod:2: invalid syntax at identifier: b (VarDecl:colon)"},
      {"MODULE M;\nCONST\n  Max* 100;\nEND M.\n",
       "M.Mod:3: invalid syntax at number (SHORTINT) 100 (ConstDec:eq)"},
      {"MODULE M;\nTYPE T* = ARRAY a[1 OF CHAR; S* = ;\nEND M.\n",
       "M.Mod:2: invalid syntax at OF (designator2)"},  // the first report only
  };
  for (const auto& c : kCases) {
    TempDir dir;
    dir.Write("M.Mod", c.source);
    Result r = Tarnel({"M.Mod"}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << c.told;
    EXPECT_EQ(r.out, "") << c.told;
    EXPECT_EQ(r.err, "tarnel: " + c.told + "; the interface file holds the report\n");
    EXPECT_EQ(Told("M.Mod", ReadFile(dir / "M.DFN")), r.err);
  }
}

// A report, then a lexical error further on: both are told, in order.
TEST(TarnelMessages, ALexicalErrorAfterAReportIsToldAfterIt) {
  TempDir dir;
  dir.Write("M.Mod", "MODULE M;\nCONST A 1;\nTYPE T* = ARRAY 0AB OF CHAR;\nEND M.\n");
  Result r = Tarnel({"M.Mod"}, dir.path());
  EXPECT_EQ(r.exitCode, 133);
  EXPECT_EQ(r.out, HaltReport(901, "Scan"));
  EXPECT_EQ(r.err,
            "tarnel: M.Mod:2: invalid syntax at number (SHORTINT) 1 (ConstDec:eq); the "
            "interface file holds the report\n"
            "tarnel: M.Mod:3: hexadecimal number without its H\n");
}

TEST(TarnelMessages, ASourceWithoutAHeadingIsWarnedAbout) {
  for (std::string source : {"CONST A* = 1;\n", "", "MODULE ;\nEND.\n",
                             "(* MODULE M; *) BEGIN END M.\n", "MODULE* 1;\n"}) {
    TempDir dir;
    dir.Write("N.Mod", source);
    Result r = Tarnel({"N.Mod"}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << source;
    EXPECT_EQ(r.out, "") << source;
    EXPECT_EQ(r.err,
              "tarnel: N.Mod: warning: no MODULE heading; the interface file is empty\n")
        << source;
    EXPECT_TRUE(Exists(dir / "N.DFN")) << source;
    EXPECT_EQ(ReadFile(dir / "N.DFN"), "") << source;
  }
}

// --- --help and --version ------------------------------------------------------

TEST(TarnelOptions, HelpAndVersionAnswerOnTheStandardOutput) {
  const std::string kHelp =
      "Usage: tarnel [OPTION]... FILE...\n"
      "Write the public interface of each Oberon module FILE as a DEFINITION\n"
      "text into a new file: FILE's name with its extension replaced by .DFN.\n"
      "A FILE without an extension is read as FILE.MOD.\n"
      "\n"
      "  -o, --output-dir=DIR  write the interface files into DIR\n"
      "  -c, --stdout          write the interfaces to the standard output\n"
      "      --doc             write the interface for reading, with its doc\n"
      "                        comments, into NAME.def\n"
      "      --html=DIR        write a page for each module and an index into DIR\n"
      "      --help            display this help and exit\n"
      "      --version         output version information and exit\n"
      "\n"
      "A syntax error is reported into the interface file (exit status 0).\n"
      "A source whose name begins with - is given as ./-x.Mod or after --.\n"
      "See tarnel(1).\n";
  const std::string kVersion = "tarnel " PROJECT_VERSION_TEXT
                               "\n"
                               "Copyright (c) 2026 the tarnel and leaflo authors.\n"
                               "License MIT <https://opensource.org/licenses/MIT>.\n";
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } const kCases[] = {
      {{"--help"}, kHelp},
      {{"--version"}, kVersion},
      {{"", "--version", ""}, kVersion},  // empty arguments count for nothing
      {{"--help", "A"}, kHelp},                 // with files, the answer and nothing more
      {{"--version", "--help"}, kHelp},
      {{"--vers"}, kVersion},  // a long option cut to a prefix that names one
  };
  for (const auto& c : kCases) {
    TempDir dir;
    // Files an option must not touch: sources of that name and their interfaces.
    dir.Write("--help.MOD", "MODULE Help; END Help.\n");
    dir.Write("--version.MOD", "MODULE Version; END Version.\n");
    std::vector<std::string> before = Entries(dir.path());
    Result r = Tarnel(c.args, dir.path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Entries(dir.path()), before);
  }
}

TEST(TarnelOptions, AModuleNamedLikeAnOptionIsReadWithItsPath) {
  TempDir dir;
  dir.Write("--help.MOD", "MODULE Help; CONST A* = 1; END Help.\n");
  Result r = Tarnel({"./--help"}, dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_NE(ReadFile(dir / "--help.DFN").find("DEFINITION Help ;"), std::string::npos);
}

// --- nesting deeper than the reader follows ----------------------------------

struct Nest {
  std::string name;
  std::string declarations;  // between the module heading and its END
};

// The report of a nesting that was refused: its label names a rule and
// "too deep".
bool ReportsTooDeep(const std::string& text) {
  std::size_t at = text.find(">> Discovered in ");
  std::size_t end = text.find("\r\n", at);
  return at != std::string::npos && end != std::string::npos &&
         text.substr(at, end - at).ends_with(":too deep");
}

std::vector<Nest> Nests(int n) {
  return {
      {"parentheses",
       "TYPE A* = ARRAY " + Repeat("(", n) + "1" + Repeat(")", n) + " OF CHAR;\n"},
      {"negations", "TYPE A* = ARRAY " + Repeat("~", n) + "b OF CHAR;\n"},
      {"index lists",
       "TYPE A* = ARRAY " + Repeat("a[", n) + "0" + Repeat("]", n) + " OF CHAR;\n"},
      {"arrays", "TYPE A* = " + Repeat("ARRAY 2 OF ", n) + "CHAR;\n"},
      {"pointers", "TYPE P* = " + Repeat("POINTER TO ", n) + "R;\n"},
      {"records",
       "TYPE R* = " + Repeat("RECORD f*: ", n) + "INTEGER" + Repeat(" END", n) + ";\n"},
      {"statements", "PROCEDURE P*;\nBEGIN\n" + Repeat("IF a THEN ", n) + "a := 1" +
                         Repeat(" END", n) + "\nEND P;\n"},
      {"procedures", Repeat("PROCEDURE P;\n", n) + Repeat("END P;\n", n)},
  };
}

// Lowers the stack limit of this process and its children for a scope.
class StackLimit {
 public:
  explicit StackLimit(rlim_t bytes) {
    getrlimit(RLIMIT_STACK, &saved_);
    rlimit lower = saved_;
    if (lower.rlim_cur == RLIM_INFINITY || lower.rlim_cur > bytes) lower.rlim_cur = bytes;
    setrlimit(RLIMIT_STACK, &lower);
  }
  ~StackLimit() { setrlimit(RLIMIT_STACK, &saved_); }
  StackLimit(const StackLimit&) = delete;
  StackLimit& operator=(const StackLimit&) = delete;

 private:
  rlimit saved_{};
};

// The refusal comes early enough to leave room on a stack of half the
// usual 8 MiB, sanitizers' large frames included.
TEST(TarnelNesting, TooDeepEndsWithAReportNotACrash) {
  StackLimit limit(4 << 20);
  for (const auto& nest : Nests(1000000)) {
    TempDir dir;
    std::string source = "MODULE Deep;\n" + nest.declarations + "END Deep.\n";
    dir.Write("Deep.Mod", source);
    Result r = Tarnel({"Deep.Mod"}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << nest.name << r.err.substr(0, 2000);
    std::string text = ReadFile(dir / "Deep.DFN");
    EXPECT_TRUE(ReportsTooDeep(text)) << nest.name;
    EXPECT_TRUE(text.ends_with("\r\nEND Deep.\r\n")) << nest.name;
    EXPECT_TRUE(Contents(dir / "Deep.Mod") == source) << nest.name;
  }
}

TEST(TarnelNesting, LimitIsReachedAtAThousandLevels) {
  for (const auto& nest : Nests(1200)) {
    TempDir dir;
    dir.Write("Deep.Mod", "MODULE Deep;\n" + nest.declarations + "END Deep.\n");
    Result r = Tarnel({"Deep.Mod"}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << nest.name << r.err.substr(0, 2000);
    std::string text = ReadFile(dir / "Deep.DFN");
    EXPECT_TRUE(ReportsTooDeep(text)) << nest.name;
  }
}

TEST(TarnelNesting, RealisticDepthsAreReadWithoutAReport) {
  for (const auto& nest : Nests(300)) {
    TempDir dir;
    dir.Write("Deep.Mod", "MODULE Deep;\n" + nest.declarations + "END Deep.\n");
    Result r = Tarnel({"Deep.Mod"}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << nest.name;
    std::string text = ReadFile(dir / "Deep.DFN");
    EXPECT_EQ(text.find("Invalid syntax"), std::string::npos) << nest.name;
    EXPECT_TRUE(text.ends_with("\r\nEND Deep.\r\n")) << nest.name;
  }
}

}  // namespace
