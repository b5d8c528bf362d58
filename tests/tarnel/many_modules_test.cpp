// tarnel over many modules in one run, its output folder, the standard
// output, and the options by the GNU conventions.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/tempdir.h"
#include "tests/tarnel/tarnel_run.h"

namespace {

namespace fs = std::filesystem;
using tarneltest::Tarnel;
using tarneltest::TarnelRun;
using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::TempDir;

const std::string kGood = "MODULE A;\nCONST X* = 1;\nEND A.\n";
const std::string kOther = "MODULE C;\nVAR v*: INTEGER;\nEND C.\n";
// Halts on a hexadecimal number without its suffix, on line 3.
const std::string kHalting =
    "MODULE Bad;\nCONST Y* = 1;\nTYPE T* = ARRAY 0AB OF CHAR;\nEND Bad.\n";
// A syntax report, line 2.
const std::string kReported = "MODULE R;\nCONST Z* 5;\nEND R.\n";

// The interface file without its heading's date, which differs between runs.
std::string Undated(std::string text) {
  for (std::size_t at = text.find("DEFINITION "); at != std::string::npos;
       at = text.find("DEFINITION ", at + 1)) {
    std::size_t open = text.find("(* ", at);
    std::size_t close = text.find(" *)", open);
    if (open == std::string::npos || close == std::string::npos) break;
    text.erase(open, close + 3 - open);
  }
  return text;
}

// What tarnel writes for one source alone, in a directory of its own.
std::string AloneWritten(const std::string& name, const std::string& source,
                         const std::string& interface) {
  TempDir dir;
  dir.Write(name, source);
  Tarnel({name}, dir.path());
  return Undated(ReadFile(dir / interface));
}

// Each module is written as a run of it alone would write it; one that
// halts, cannot be opened or gets a report is told with its file's name,
// and the run goes on. The exit status is the worst of the modules'.
TEST(TarnelManyModules, EachIsWrittenAsAloneAndABadOneDoesNotStopTheRun) {
  TempDir dir;
  dir.Write("A.Mod", kGood);
  dir.Write("Bad.Mod", kHalting);
  dir.Write("R.Mod", kReported);
  dir.Write("C.Mod", kOther);
  TarnelRun r = Tarnel({"A.Mod", "Bad.Mod", "Missing", "R.Mod", "C.Mod"}, dir.path());
  EXPECT_EQ(r.exitCode, 133);
  EXPECT_EQ(r.out, "");  // the halt report belongs to a run of one module
  EXPECT_EQ(r.err,
            "tarnel: Bad.Mod:3: hexadecimal number without its H\n"
            "tarnel: Missing.MOD: cannot open: No such file or directory\n"
            "tarnel: R.Mod:2: invalid syntax at number (SHORTINT) 5 (ConstDec:eq); the "
            "interface file holds the report\n");
  EXPECT_EQ(Undated(ReadFile(dir / "A.DFN")), AloneWritten("A.Mod", kGood, "A.DFN"));
  EXPECT_EQ(Undated(ReadFile(dir / "Bad.DFN")),
            AloneWritten("Bad.Mod", kHalting, "Bad.DFN"));
  EXPECT_EQ(Undated(ReadFile(dir / "R.DFN")), AloneWritten("R.Mod", kReported, "R.DFN"));
  EXPECT_EQ(Undated(ReadFile(dir / "C.DFN")), AloneWritten("C.Mod", kOther, "C.DFN"));
  EXPECT_FALSE(Exists(dir / "Missing.DFN"));
}

TEST(TarnelManyModules, TheWorstStatusOfOneModuleIsTheRunsStatus) {
  struct Case {
    std::vector<std::string> args;
    int status;
  } const kCases[] = {
      {{"A.Mod", "C.Mod"}, 0},     {{"A.Mod", "R.Mod"}, 0},  // a report is no failure
      {{"A.Mod", "C.DFN"}, 2},      // C.DFN would be its own interface file
      {{"C.DFN", "Bad.Mod"}, 133},  // a halt outweighs a refusal
      {{"Bad.Mod", "A.Mod"}, 133},
  };
  for (const auto& c : kCases) {
    TempDir dir;
    dir.Write("A.Mod", kGood);
    dir.Write("C.Mod", kOther);
    dir.Write("C.DFN", kOther);
    dir.Write("R.Mod", kReported);
    dir.Write("Bad.Mod", kHalting);
    TarnelRun r = Tarnel(c.args, dir.path());
    EXPECT_EQ(r.exitCode, c.status) << c.args[0] << " " << c.args[1] << r.err;
    EXPECT_TRUE(Exists(dir / "A.DFN") || c.args[0] != "A.Mod");
  }
}

// -o puts every interface file into one folder, made when it is missing;
// two sources of the same name would give one file, and the second is
// refused.
TEST(TarnelManyModules, AnOutputFolderTakesEveryInterfaceFile) {
  for (const std::vector<std::string>& options :
       std::vector<std::vector<std::string>>{{"-o", "out"},
                                             {"-oout"},
                                             {"--output-dir=out"},
                                             {"--output-dir", "out"},
                                             {"--out=out"}}) {
    TempDir dir;
    dir.Write("A.Mod", kGood);
    fs::create_directory(dir / "sub");
    dir.Write("sub/C.Mod", kOther);
    std::vector<std::string> args = options;
    args.insert(args.end(), {"A.Mod", "sub/C.Mod"});
    TarnelRun r = Tarnel(args, dir.path());
    EXPECT_EQ(r.exitCode, 0) << options[0] << r.err;
    EXPECT_EQ(Undated(ReadFile(dir / "out/A.DFN")),
              AloneWritten("A.Mod", kGood, "A.DFN"));
    EXPECT_EQ(Undated(ReadFile(dir / "out/C.DFN")),
              AloneWritten("C.Mod", kOther, "C.DFN"));
    EXPECT_FALSE(Exists(dir / "A.DFN"));
    EXPECT_FALSE(Exists(dir / "sub/C.DFN"));
  }
  TempDir dir;
  dir.Write("A.Mod", kGood);
  fs::create_directory(dir / "sub");
  dir.Write("sub/A.Mod", kOther);
  TarnelRun r = Tarnel({"-o", "out", "A.Mod", "sub/A.Mod"}, dir.path());
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(
      r.err,
      "tarnel: the interface file out/A.DFN was written for another source of this run; "
      "nothing written\n");
  EXPECT_EQ(Undated(ReadFile(dir / "out/A.DFN")), AloneWritten("A.Mod", kGood, "A.DFN"));
}

// -c writes the interfaces, one after the other, to the standard output
// and nothing to disk; every message goes to the standard error.
TEST(TarnelManyModules, TheStandardOutputHoldsTheInterfacesAlone) {
  TempDir dir;
  dir.Write("A.Mod", kGood);
  dir.Write("Bad.Mod", kHalting);
  dir.Write("C.Mod", kOther);
  TarnelRun r = Tarnel({"-c", "A.Mod", "Bad.Mod", "--stdout", "C.Mod"}, dir.path());
  EXPECT_EQ(r.exitCode, 133);
  EXPECT_EQ(r.err, "tarnel: Bad.Mod:3: hexadecimal number without its H\n");
  EXPECT_EQ(Undated(r.out), AloneWritten("A.Mod", kGood, "A.DFN") +
                                AloneWritten("Bad.Mod", kHalting, "Bad.DFN") +
                                AloneWritten("C.Mod", kOther, "C.DFN"));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path()))
    names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A.Mod", "Bad.Mod", "C.Mod"}));
}

TEST(TarnelOptions, ASourceNamedLikeAnOptionComesAfterDoubleDashOrWithItsPath) {
  TempDir dir;
  dir.Write("-x.Mod", kGood);
  dir.Write("-o.Mod", kOther);
  TarnelRun r = Tarnel({"--", "-x.Mod", "-o.Mod"}, dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Exists(dir / "-x.DFN"));
  EXPECT_TRUE(Exists(dir / "-o.DFN"));
  fs::remove(dir / "-x.DFN");
  r = Tarnel({"./-x.Mod"}, dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Exists(dir / "-x.DFN"));
}

// A wrong command line is told with the hint to --help, exit status 2,
// and nothing is read or written.
TEST(TarnelOptions, AWrongCommandLineIsRefused) {
  const std::string kTry = "Try 'tarnel --help' for more information.\n";
  struct Case {
    std::vector<std::string> args;
    std::string told;
  } const kCases[] = {
      {{"-x", "A.Mod"}, "invalid option -- 'x'"},
      {{"-cx", "A.Mod"}, "invalid option -- 'x'"},
      {{"--frob", "A.Mod"}, "unrecognized option '--frob'"},
      {{"A.Mod", "-o"}, "option requires an argument -- 'o'"},
      {{"A.Mod", "--output-dir"}, "option '--output-dir' requires an argument"},
      {{"--doc=yes", "A.Mod"}, "option '--doc' doesn't allow an argument"},
      {{"--h", "A.Mod"}, "option '--h' is ambiguous; possibilities: '--html' '--help'"},
      {{"--html", "pages", "-c", "A.Mod"},
       "--html writes files, --stdout writes none: choose one"},
  };
  for (const auto& c : kCases) {
    TempDir dir;
    dir.Write("A.Mod", kGood);
    TarnelRun r = Tarnel(c.args, dir.path());
    EXPECT_EQ(r.exitCode, 2) << c.told;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tarnel: " + c.told + "\n" + kTry);
    EXPECT_FALSE(Exists(dir / "A.DFN")) << c.told;
    EXPECT_FALSE(Exists(dir / "pages")) << c.told;
  }
}

}  // namespace
