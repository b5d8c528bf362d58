// tarnel on input that is broken, huge, or no regular file at all, run as
// the user runs it: each run ends as designed (its exit code, what it
// shows, the interface file's exact bytes) and leaves every input as it was.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/tempdir.h"
#include "tests/tarnel/tarnel_run.h"

namespace {

namespace fs = std::filesystem;
using tarneltest::Contents;
using tarneltest::Dated;
using tarneltest::HaltReport;
using tarneltest::kHung;
using tarneltest::Repeat;
using tarneltest::StoreFillingModule;
using tarneltest::Tarnel;
using tarneltest::TarnelRun;
using testsupport::Exists;
using testsupport::Result;
using testsupport::TempDir;

const std::string kHalt901 = HaltReport(901, "Scan");

// The heading line of module name and the empty line after it, its date
// to be filled in by Dated.
std::string Heading(const std::string& name) {
  return "DEFINITION " + name + " ;  (* @DATE@ *)\r\n\r\n";
}

// The interface file at path, and what it should be, dated for the run.
void ExpectInterface(const std::string& path, const std::string& want,
                     const TarnelRun& run, const std::string& name) {
  std::string text = Contents(path);
  EXPECT_EQ(text, Dated(want, text, run)) << name;
}

const std::string kNoHeading =
    "tarnel: M.Mod: warning: no MODULE heading; the interface file is empty\n";

// n bytes drawn from a fixed generator, each one of the bytes in set (all
// 256 when set is empty).
std::string Garbage(std::size_t n, const std::string& set = {}) {
  std::mt19937 random(1993);
  std::string bytes(n, '\0');
  for (auto& b : bytes) {
    auto r = static_cast<unsigned char>(random() >> 24);
    b = set.empty() ? static_cast<char>(r) : set[r % set.size()];
  }
  return bytes;
}

// Every byte but the digits, "(" and the double quote, which may start a
// lexical error, and NUL, which ends the source at a line's start.
std::string HarmlessBytes() {
  std::string set;
  for (int c = 1; c < 256; ++c) {
    if ((c < '0' || c > '9') && c != '(' && c != '"') set += static_cast<char>(c);
  }
  return set;
}

// --- lexical errors ------------------------------------------------------------

// The lines of the interface file that the halt leaves: those completed
// before it (a full buffer also reaches the file, 4096 bytes at a time).
TEST(TarnelHalts, EachLexicalErrorHalts901AfterTheLinesWritten) {
  const std::string kConst = "MODULE M;\r\nCONST A* = 1;\r\n";
  int fullAt = 0;
  const std::string names = StoreFillingModule("\r\n", fullAt);
  struct Case {
    std::string name;
    std::string source;
    std::optional<std::string> after;  // the interface file after its heading
    std::string told;                  // on the standard error
  } const kCases[] = {
      {"hexadecimal without suffix (error 3)",
       kConst + "VAR v*: ARRAY 0AB OF CHAR;\r\nEND M.\r\n",
       "\r\n\r\nCONST  \r\n           A = 1;\r\n           \r\nVAR  \r\n",
       "M.Mod:3: hexadecimal number without its H"},
      {"hexadecimal without suffix in a constant's value (error 3)",
       kConst + "CONST Mask* = 0FF;\r\nEND M.\r\n",
       "\r\n\r\nCONST  \r\n           A = 1;\r\n           \r\nCONST  \r\n           "
       "Mask = 0FF;\r\n",
       "M.Mod:3: hexadecimal number without its H"},
      {"character above 0FFFFFFFFX (error 5)",
       kConst + "TYPE C* = ARRAY 100000000X OF CHAR;\r\nEND M.\r\n",
       "\r\n\r\nCONST  \r\n           A = 1;\r\n           \r\nTYPE  \r\n",
       "M.Mod:3: character constant above 0FFFFFFFFX"},
      {"comment not closed (error 6)", kConst + "(* open (* *)\r\nEND M.\r\n",
       "\r\n\r\nCONST  \r\n           A = 1;\r\n",
       "M.Mod:3: comment opened here is not closed"},
      {"name store full (error 1)", names, "\r\n\r\nVAR  \r\n",
       "M.Mod:" + std::to_string(fullAt) +
           ": the name store is full (16777216 bytes of names and strings)"},
      {"error at the first symbol", "0AB MODULE M; END M.\r\n", std::nullopt,
       "M.Mod:1: hexadecimal number without its H"},
      {"comment not closed before MODULE", "(* MODULE M; END M.\r\n", std::nullopt,
       "M.Mod:1: comment opened here is not closed"},
  };
  for (const auto& c : kCases) {
    TempDir dir;
    dir.Write("M.Mod", c.source);
    TarnelRun r = Tarnel({"M.Mod"}, dir.path());
    EXPECT_EQ(r.exitCode, 133) << c.name;
    EXPECT_EQ(r.out, kHalt901) << c.name;
    EXPECT_EQ(r.err, "tarnel: " + c.told + "\n") << c.name;
    std::string dfn = dir / "M.DFN";
    if (c.after) {
      ExpectInterface(dfn, Heading("M") + *c.after, r, c.name);
    } else {
      EXPECT_FALSE(Exists(dfn)) << c.name;
    }
    EXPECT_EQ(Contents(dir / "M.Mod"), c.source) << c.name;
  }
}

// --- arguments ---------------------------------------------------------------

TEST(TarnelHalts, EmptyArgumentsCountForNothing) {
  const std::string kHalt100 = HaltReport(100, "Tarnel");
  for (const auto& args : std::vector<std::vector<std::string>>{{""}, {"", ""}}) {
    TempDir dir;
    dir.Write("A.Mod", "MODULE A; END A.\n");
    Result r = Tarnel(args, dir.path());
    EXPECT_EQ(r.exitCode, 100) << args.size();
    EXPECT_EQ(r.out, kHalt100);
    EXPECT_EQ(r.err, "usage: tarnel FILE\n");
    EXPECT_EQ(fs::directory_iterator(dir.path())->path().filename(), "A.Mod");
    EXPECT_FALSE(Exists(dir / "A.DFN"));
  }
  TempDir dir;
  dir.Write("A.Mod", "MODULE A; END A.\n");
  Result one = Tarnel({"", "A.Mod", ""}, dir.path());  // one argument after all
  EXPECT_EQ(one.exitCode, 0) << one.out << one.err;
  EXPECT_TRUE(Exists(dir / "A.DFN"));
}

// A source that cannot be opened halts before the interface file exists.
TEST(TarnelHalts, SourcesThatCannotBeOpenedHalt901) {
  struct Case {
    std::string name;
    std::string argument;
    std::function<void(const TempDir&)> make;
    std::string told;  // on the standard error
  } const kCases[] = {
      {"a directory", "Dir.Mod",
       [](const TempDir& d) { fs::create_directory(d / "Dir.Mod"); },
       "Dir.Mod: cannot open: Is a directory"},
      {"a directory for the name without extension", "Dir",
       [](const TempDir& d) { fs::create_directory(d / "Dir.MOD"); },
       "Dir.MOD: cannot open: Is a directory"},
      {"a name ending in a slash", "Dir/",
       [](const TempDir& d) { fs::create_directory(d / "Dir"); },
       "Dir/.MOD: cannot open: No such file or directory"},
      {"a dangling link", "Gone.Mod",
       [](const TempDir& d) { fs::create_symlink("Nowhere.Mod", d / "Gone.Mod"); },
       "Gone.Mod: cannot open: No such file or directory"},
      {"a loop of links", "Loop.Mod",
       [](const TempDir& d) {
         fs::create_symlink("Loop2.Mod", d / "Loop.Mod");
         fs::create_symlink("Loop.Mod", d / "Loop2.Mod");
       },
       "Loop.Mod: cannot open: Too many levels of symbolic links"},
      {"a directory in the path that is a file", "File.Mod/X.Mod",
       [](const TempDir& d) { d.Write("File.Mod", "MODULE F; END F.\n"); },
       "File.Mod/X.Mod: cannot open: Not a directory"},
  };
  for (const auto& c : kCases) {
    TempDir dir;
    c.make(dir);
    std::vector<std::string> before;
    for (const auto& e : fs::directory_iterator(dir.path())) before.push_back(e.path());
    Result r = Tarnel({c.argument}, dir.path());
    EXPECT_EQ(r.exitCode, 133) << c.name;
    EXPECT_EQ(r.out, kHalt901) << c.name;
    EXPECT_EQ(r.err, "tarnel: " + c.told + "\n") << c.name;
    std::vector<std::string> after;
    for (const auto& e : fs::directory_iterator(dir.path())) after.push_back(e.path());
    EXPECT_EQ(after.size(), before.size()) << c.name;  // no interface file
  }
}

// --- huge and binary sources -----------------------------------------------------

struct Huge {
  std::string name;
  std::string source;
  int exitCode;
  std::string out;
  // The interface file of M.Mod with its date placeholder, or nullopt when
  // none may exist.
  std::function<std::optional<std::string>()> interface;
  // The standard error; when it ends in "...", only its start is known.
  std::string err = {};
};

// The line on the standard error for the report of cut below.
std::string Cut(const std::string& line) {
  return "tarnel: M.Mod:" + line +
         ": invalid syntax at eof (DecSeq:not ended); the interface file holds the "
         "report\n";
}

std::vector<Huge> HugeSources() {
  const int kMillion = 1000000;
  const std::string longValue = Repeat("x", kMillion);
  const std::string longName = Repeat("v", kMillion);
  auto empty = [] { return std::string(); };
  auto constant = [](const std::string& value) {
    return [value]() {
      return Heading("M") + "\r\n\r\nCONST  \r\n           A = " + value +
             ";\r\n           \r\n\r\nEND M.\r\n";
    };
  };
  // The same constant in a module cut off before its END: the source's end
  // (on the given line) is reported where the declarations stop.
  auto cut = [](const std::string& value, const std::string& line) {
    return [value, line]() {
      return Heading("M") + "\r\n\r\nCONST  \r\n           A = " + value +
             ";\r\n           \r\n\r\n**** Invalid syntax in source file: compile it "
             "first "
             "****\r\n>> Line:   " +
             line +
             "\r\n>> Symbol: eof\r\n>> Discovered in DecSeq:not ended\r\n\r\n\r\n\r\nEND "
             "M.\r\n";
    };
  };
  return {
      {"8 MB of random bytes", Garbage(8 << 20), 133, kHalt901, empty,
       "tarnel: M.Mod:..."},
      {"8 MB of bytes read to their end", Garbage(8 << 20, HarmlessBytes()), 0, "", empty,
       kNoHeading},
      {"8 MB of 0X", std::string(8 << 20, '\0'), 0, "", empty, kNoHeading},
      {"a module, then 0X to the end",
       "MODULE M;\r\nCONST A* = 1;\r\n" + std::string(1 << 20, '\0'), 0, "",
       cut("1", "3"), Cut("3")},
      {"a million lines of a CR each",
       "MODULE M;" + std::string(kMillion, '\r') + "CONST A* = 1; END M.", 0, "",
       constant("1")},
      {"a constant on a line of a million characters",
       "MODULE M; CONST A* = " + longValue + "; END M.\r\n", 0, "", constant(longValue)},
      {"a line of a million characters without a line end",
       "MODULE M; CONST A* = " + longValue + ";", 0, "", cut(longValue, "2"), Cut("2")},
      {"a name of a million characters",
       "MODULE M; VAR " + longName + "*: INTEGER; END M.\r\n", 0, "",
       [longName]() {
         return Heading("M") + "\r\n\r\nVAR  \r\n           " + longName.substr(0, 254) +
                ":INTEGER ;\r\n           \r\n           \r\n           \r\n\r\nEND "
                "M.\r\n";
       }},
      {"a string of a million characters",
       "MODULE M; TYPE S* = ARRAY LEN(\"" + longValue + "\") OF CHAR; END M.\r\n", 0, "",
       [longValue]() {
         return Heading("M") + "\r\n\r\nTYPE  \r\n           S =  ARRAY LEN(\"" +
                longValue.substr(0, 254) +
                "\") OF CHAR ;\r\n           \r\n           \r\n\r\nEND M.\r\n";
       }},
      {"a million nested comments",
       "MODULE M; " + Repeat("(*", kMillion) + Repeat("*)", kMillion) +
           " CONST A* = 1; END M.\r\n",
       0, "", constant("1")},
      {"a million comments in a row",
       "MODULE M; CONST A* = 1;" + Repeat("(**)", kMillion) + " END M.\r\n", 0, "",
       constant("1")},
      {"a million nested comments, not closed",
       "MODULE M; CONST A* = 1;" + Repeat("(*", kMillion) + Repeat("*)", kMillion - 1),
       133, kHalt901,
       [] { return Heading("M") + "\r\n\r\nCONST  \r\n           A = 1;\r\n"; },
       "tarnel: M.Mod:1: comment opened here is not closed\n"},
  };
}

TEST(TarnelHugeSources, EndAsDesignedAndLeaveTheSource) {
  for (const auto& c : HugeSources()) {
    TempDir dir;
    dir.Write("M.Mod", c.source);
    auto started = std::chrono::steady_clock::now();
    TarnelRun r = Tarnel({"M.Mod"}, dir.path());
    EXPECT_NE(r.exitCode, kHung) << c.name;
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << r.err.substr(0, 2000);
    EXPECT_EQ(r.out, c.out) << c.name;
    if (c.err.ends_with("...")) {
      std::string start = c.err.substr(0, c.err.size() - 3);
      EXPECT_TRUE(r.err.starts_with(start) && r.err.ends_with("\n") &&
                  r.err.find('\n') == r.err.size() - 1)
          << c.name << ": " << r.err;
    } else {
      EXPECT_EQ(r.err, c.err) << c.name;
    }
    std::string dfn = dir / "M.DFN";
    std::optional<std::string> want = c.interface();
    if (want) {
      ExpectInterface(dfn, *want, r, c.name);
    } else {
      EXPECT_FALSE(Exists(dfn)) << c.name;
    }
    EXPECT_TRUE(Contents(dir / "M.Mod") == c.source) << c.name;
    RecordProperty(c.name,
                   std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - started)
                                      .count()) +
                       " ms");
  }
}

// --- reading on after the report -------------------------------------------------

// After the report every check is silent and leaves the symbol in place,
// while the reader goes on from where a step read on without a check (as
// at the end of a constant): every loop must still end.
TEST(TarnelAfterAReport, TheReaderStillComesToTheEnd) {
  const std::string kReport =
      "\r\n\r\n**** Invalid syntax in source file: compile it first ****\r\n"
      ">> Line:   2\r\n>> Symbol: number (SHORTINT) 1\r\n>> Discovered in "
      "ConstDec:eq\r\n\r\n";
  struct Case {
    std::string name;
    std::string body;  // the procedure body after a constant without "="
  } const kCases[] = {
      {"a WITH without a guard", "WITH 5 END"},
      {"a WITH whose second guard is no name", "WITH v: T DO x := 1 | 5 END"},
      {"a CASE with labels and no colon", "CASE x OF 1 END"},
  };
  for (const auto& c : kCases) {
    TempDir dir;
    std::string source = "MODULE M;\r\nCONST A 1;\r\nPROCEDURE P;\r\nBEGIN " + c.body +
                         "\r\nEND P;\r\nEND M.\r\n";
    dir.Write("M.Mod", source);
    TarnelRun r = Tarnel({"M.Mod"}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(r.err,
              "tarnel: M.Mod:2: invalid syntax at number (SHORTINT) 1 (ConstDec:eq); the "
              "interface file holds the report\n")
        << c.name;
    std::string dfn = dir / "M.DFN";
    ExpectInterface(dfn, Heading("M") + "\r\n\r\n" + kReport + "\r\n\r\nEND M.\r\n", r,
                    c.name);
    EXPECT_EQ(Contents(dir / "M.Mod"), source) << c.name;
  }
}

// --- sources that are no plain readable file -----------------------------------

const std::string kModule = "MODULE F;\r\nCONST A* = 1;\r\nEND F.\r\n";

// The interface file of kModule, its date to be filled in.
std::string ModuleInterface() {
  return Heading("F") +
         "\r\n\r\nCONST  \r\n           A = 1;\r\n           \r\n\r\nEND F.\r\n";
}

TEST(TarnelFilesNotPlain, AReadThatFailsIsReported) {
  TempDir dir;
  // Reading the process's own memory at offset 0 fails with EIO.
  fs::create_symlink("/proc/self/mem", dir / "Mem.Mod");
  Result r = Tarnel({"Mem.Mod"}, dir.path());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "tarnel: cannot read Mem.Mod: Input/output error; the interface file is "
            "incomplete\n");
  EXPECT_EQ(Contents(dir / "Mem.DFN"), "");
}

TEST(TarnelFilesNotPlain, ASourceWithoutReadRightHalts901) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads a file without read rights";
  TempDir dir;
  std::string source = dir.Write("Locked.Mod", kModule);
  fs::permissions(source, fs::perms::none);
  Result r = Tarnel({"Locked.Mod"}, dir.path());
  fs::permissions(source, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(r.exitCode, 133);
  EXPECT_EQ(r.out, kHalt901);
  EXPECT_EQ(r.err, "tarnel: Locked.Mod: cannot open: Permission denied\n");
  EXPECT_FALSE(Exists(dir / "Locked.DFN"));
  EXPECT_EQ(Contents(source), kModule);
}

TEST(TarnelFilesNotPlain, AFifoWithoutAWriterIsAnEmptySource) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "F.Mod").c_str(), 0600), 0);
  Result r = Tarnel({"F.Mod"}, dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "tarnel: F.Mod: warning: no MODULE heading; the interface file is empty\n");
  EXPECT_EQ(Contents(dir / "F.DFN"), "");
}

TEST(TarnelFilesNotPlain, AFifoIsReadFromItsWriter) {
  TempDir dir;
  std::string fifo = dir / "F.Mod";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The writer's open waits for tarnel to open the other end.
  std::thread writer([&] {
    int fd = open(fifo.c_str(), O_WRONLY);
    if (fd < 0) return;
    // A module in pieces, so that tarnel waits for each.
    for (std::size_t at = 0; at < kModule.size(); at += 7) {
      std::string piece = kModule.substr(at, 7);
      if (write(fd, piece.data(), piece.size()) < 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    close(fd);
  });
  TarnelRun r = Tarnel({"F.Mod"}, dir.path());
  // Should tarnel never have opened it, this lets the writer's open return.
  int unblock = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  writer.join();
  if (unblock >= 0) close(unblock);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  ExpectInterface(dir / "F.DFN", ModuleInterface(), r, "F.DFN");
}

// --- interface files that cannot take the output --------------------------------

TEST(TarnelOutput, AFifoWithoutAReaderIsNotWaitedFor) {
  TempDir dir;
  std::string source = dir.Write("F.Mod", kModule);
  ASSERT_EQ(mkfifo((dir / "F.DFN").c_str(), 0600), 0);
  Result r = Tarnel({"F.Mod"}, dir.path());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "tarnel: cannot create F.DFN: No such device or address\n");
  EXPECT_EQ(Contents(source), kModule);
}

TEST(TarnelOutput, AFifoWithAReaderGetsTheInterface) {
  TempDir dir;
  dir.Write("F.Mod", kModule);
  std::string fifo = dir / "F.DFN";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The interface fits the FIFO's buffer: it is read after the run.
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  TarnelRun r = Tarnel({"F.Mod"}, dir.path());
  std::string got(4096, '\0');
  ssize_t n = read(reader, got.data(), got.size());
  close(reader);
  got.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(got, Dated(ModuleInterface(), got, r));
}

// Constants with long values: an interface of many blocks.
const std::string kLongValue = Repeat("x", 200);

std::string ManyConstants(int n) {
  std::string s = "MODULE F;\r\nCONST\r\n";
  for (int i = 0; i < n; ++i)
    s += "  C" + std::to_string(i) + "* = " + kLongValue + ";\r\n";
  return s + "END F.\r\n";
}

TEST(TarnelOutput, AFullDiskLosesNoSourceByte) {
  if (!Exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  const std::string kSource = ManyConstants(500);
  std::string source = dir.Write("F.Mod", kSource);
  fs::create_symlink("/dev/full", dir / "F.DFN");
  Result r = Tarnel({"F.Mod"}, dir.path());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "tarnel: cannot write F.DFN: No space left on device; the interface file is "
            "incomplete\n");
  EXPECT_EQ(Contents(source), kSource);
  EXPECT_TRUE(fs::is_symlink(dir / "F.DFN"));
}

// Lowers the largest file this process and its children may write, for a
// scope; a write past it fails (EFBIG) instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : signal_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lower = saved_;
    lower.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lower);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, signal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*signal_)(int);
};

TEST(TarnelOutput, AWriteThatFailsHalfwayLeavesTheFirstBytes) {
  TempDir dir;
  const std::string kSource = ManyConstants(500);
  std::string source = dir.Write("F.Mod", kSource);
  TarnelRun r;
  {
    FileSizeLimit limit(10000);
    r = Tarnel({"F.Mod"}, dir.path());
  }
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "tarnel: cannot write F.DFN: File too large; the interface file is "
            "incomplete\n");
  std::string dfn = dir / "F.DFN";
  std::string whole = Heading("F") + "\r\n\r\nCONST  \r\n";
  for (int i = 0; whole.size() < 10000; ++i) {
    whole += "           C" + std::to_string(i) + " = " + kLongValue + ";\r\n";
  }
  std::string text = Contents(dfn);
  EXPECT_EQ(text, Dated(whole, text, r, 10000));
  EXPECT_EQ(Contents(source), kSource);
}

}  // namespace
