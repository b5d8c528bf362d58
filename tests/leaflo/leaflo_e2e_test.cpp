// leaflo in a real terminal: a private tmux server at 80 x 25 runs it, the
// tests type keys and read the pane back, characters and colours.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/leaflo/leaflo_fixture.h"
#include "tests/support/process.h"

namespace {

using namespace leaflotest;

TEST_F(Leaflo, ShowsThePageStatusLineAndTitleInTheirColours) {
  std::string text = Numbered(30);
  std::string wide(100, 'w');
  text.insert(text.find("line 3\n"), wide + "\n");
  Write("notes.txt", text);
  Start("notes.txt");
  Pane p = T().WaitForRow(24, "notes.txt   " + kStatus);
  EXPECT_EQ(Tmux::Trim(p.rows[0]), "line 1");
  EXPECT_EQ(Tmux::Trim(p.rows[2]), std::string(79, 'w'));  // cut at 79 columns
  EXPECT_EQ(Tmux::Trim(p.rows[23]), "line 23");
  for (int c = 0; c < 80; ++c) {
    EXPECT_EQ(p.colours[24][static_cast<std::size_t>(c)], c < 74 ? kInverse : kPage) << c;
    for (int r : {0, 12, 23}) {
      EXPECT_EQ(p.colours[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)],
                kPage)
          << r << "," << c;
    }
  }
  EXPECT_FALSE(p.cursorShown);
  T().Keys({"Escape"});
  ExpectCleanEnd();
}

TEST_F(Leaflo, PgDnEndAndArrowsMoveThePage) {
  Write("notes.txt", Numbered(30));
  Start("notes.txt");
  T().WaitForRow(0, "line 1");
  T().Keys({"NPage"});
  Pane p = T().WaitForRow(0, "line 23");
  EXPECT_EQ(Tmux::Trim(p.rows[7]), "line 30");
  EXPECT_EQ(Tmux::Trim(p.rows[8]), "");
  T().Keys({"End"});
  p = T().WaitForRow(0, "line 8");
  EXPECT_EQ(Tmux::Trim(p.rows[22]), "line 30");
  EXPECT_EQ(Tmux::Trim(p.rows[23]), "");
  T().Keys({"Up", "Right", "Right"});
  T().WaitForRow(0, "ne 7");
  T().Keys({"C-Left", "Home"});
  T().WaitForRow(0, "line 1");
  T().Keys({"Escape"});
  ExpectCleanEnd();
}

TEST_F(Leaflo, SearchTypedAtThePromptBringsTheLineUp) {
  std::string text = Numbered(40);
  text.replace(text.find("line 17"), 7, "line 17 needle");
  text.replace(text.find("line 33"), 7, "line 33 needle");
  Write("notes.txt", text);
  Start("notes.txt");
  T().WaitForRow(0, "line 1");
  T().Keys({"/"});
  Pane p = T().WaitForRow(0, "Search for:");
  EXPECT_EQ(p.colours[0][0], kInverse);
  EXPECT_TRUE(p.cursorShown);
  EXPECT_EQ(p.cursorRow, 0);
  EXPECT_EQ(p.cursorCol, 11);
  T().Type("needle");
  T().WaitForRow(0, "Search for:needle");
  T().Keys({"Enter"});
  p = T().WaitForRow(0, "line 17 needle");
  EXPECT_FALSE(p.cursorShown);
  EXPECT_EQ(p.colours[0][0], kPage);
  T().Keys({"\\"});
  T().WaitForRow(0, "line 33 needle");
  T().Keys({"Escape"});
  ExpectCleanEnd();
}

// Characters outside the PC's set all show as the small square, but a
// search typed in UTF-8 compares the characters themselves: it passes over
// lines of other such characters, even where they show the same squares.
TEST_F(Leaflo, ASearchForCharactersThePcCannotShowSkipsOtherSuchCharacters) {
  std::string text =
      "plain 1\n一行中文的字 2\nПока, мир 3\nПривет, мир 4\n🎉 😀 5\n😀 🎉 6\na square ■ 7\n";
  text += Numbered(40);
  Write("utf8.txt", text);
  Start("utf8.txt");
  T().WaitForRow(0, "plain 1");
  struct Case {
    std::string typed, top;
  };
  auto squares = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += Utf8(U'■');
    return s;
  };
  // Each text's squares stand on a line above the one that holds it.
  const Case cases[] = {
      {"Привет", squares(6) + ", " + squares(3) + " 4"},
      {"мир", squares(4) + ", " + squares(3) + " 3"},
      {"😀 🎉", squares(1) + " " + squares(1) + " 6"},
      {"■", "a square " + squares(1) + " 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    T().Keys({"/"});
    T().WaitForRow(0, "Search for:");
    T().Type(c.typed);
    T().Keys({"Enter"});
    Pane p = T().WaitForRow(0, c.top);
    EXPECT_EQ(p.colours[0][0], kPage);
  }
  T().Keys({"Escape"});
  ExpectCleanEnd();
}

TEST_F(Leaflo, NOpensASecondFileAndFGoesBack) {
  Write("first.txt", Numbered(50));
  Write("second.txt", "the second file\n");
  Start("first.txt");
  T().WaitForRow(0, "line 1");
  T().Keys({"Down", "Down"});
  T().WaitForRow(0, "line 3");
  T().Keys({"N"});
  Pane p = T().WaitForRow(0, "New file name:");
  EXPECT_EQ(p.cursorCol, 14);
  T().Type("second.txt");
  T().Keys({"Enter"});
  p = T().WaitForRow(0, "the second file");
  EXPECT_EQ(Tmux::Trim(p.rows[24]), "second.txt  " + kStatus);
  T().Keys({"f"});
  p = T().WaitForRow(0, "line 3");
  EXPECT_EQ(Tmux::Trim(p.rows[24]), "first.txt   " + kStatus);
  T().Keys({"Escape"});
  ExpectCleanEnd();
}

TEST_F(Leaflo, AMissingFileIsReportedAndOneKeyEndsTheRun) {
  Start("missing.txt");
  Pane p = T().WaitForRow(0, "Cannot find file");
  EXPECT_EQ(Tmux::Trim(p.rows[1]), "Press any key to continue");
  EXPECT_EQ(p.colours[0][0], kInverse);
  EXPECT_EQ(p.colours[1][30], kInverse);
  // The message screen shows the file's title.
  EXPECT_EQ(Tmux::Trim(p.rows[24]), "missing.txt " + kStatus);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(Ended()) << "the message must wait for a key";
  T().Keys({"Down"});  // an extended key is taken whole
  ExpectCleanEnd();
}

TEST_F(Leaflo, AFileThatCannotBeOpenedWithNStaysInTheRing) {
  Write("first.txt", Numbered(50));
  Start("first.txt");
  T().WaitForRow(0, "line 1");
  T().Keys({"n"});
  T().WaitForRow(0, "New file name:");
  T().Type("missing.txt");
  T().Keys({"Enter"});
  Pane p = T().WaitForRow(0, "Cannot find file");
  EXPECT_EQ(Tmux::Trim(p.rows[1]), "Press any key to continue");
  EXPECT_EQ(Tmux::Trim(p.rows[2]), "line 3");
  EXPECT_EQ(Tmux::Trim(p.rows[24]), "missing.txt " + kStatus);
  T().Keys({"F1"});
  p = T().WaitForRow(1, "");
  EXPECT_EQ(Tmux::Trim(p.rows[0]), "");
  EXPECT_EQ(p.colours[0][0], kPage);
  T().Keys({"F"});
  p = T().WaitForRow(0, "line 1");
  EXPECT_EQ(Tmux::Trim(p.rows[24]), "first.txt   " + kStatus);
  T().Keys({"F"});
  p = T().WaitForRow(0, "");
  EXPECT_EQ(Tmux::Trim(p.rows[24]), "missing.txt " + kStatus);
  T().Keys({"Escape"});
  ExpectCleanEnd();
}

// A path of more than 300 bytes on the command line opens; the title
// shows the file's own name.
TEST_F(Leaflo, ALongPathIsTakenWhole) {
  std::string rel;
  for (int i = 0; i < 30; ++i) {
    rel += (i ? "/" : "") + std::string("directory") + std::to_string(i);
    ASSERT_EQ(mkdir((dir_ / rel).c_str(), 0755), 0);
  }
  std::string path = dir_ / (rel + "/deep.txt");
  ASSERT_GT(path.size(), 300u);
  Write(rel + "/deep.txt", "found at the bottom\n");
  Start("'" + path + "'");
  Pane p = T().WaitForRow(0, "found at the bottom");
  EXPECT_EQ(Tmux::Trim(p.rows[24]), "deep.txt    " + kStatus);
  T().Keys({"Escape"});
  ExpectCleanEnd();
}

// The text shown is the viewer's own copy of the file as it was read: a
// log cut short (copy and truncate) or written over while it is shown
// neither ends the run nor changes the page.
TEST_F(Leaflo, AFileCutShorterOrWrittenOverWhileShownKeepsItsText) {
  std::string path = Write("big.txt", Numbered(200000));
  Start("big.txt");
  T().WaitForRow(0, "line 1");
  std::filesystem::resize_file(path, 1000);
  T().Keys({"End"});
  Pane p = T().WaitForRow(22, "line 200000");
  EXPECT_EQ(Tmux::Trim(p.rows[0]), "line 199978");
  {
    std::ofstream over(path, std::ios::in | std::ios::out | std::ios::binary);
    over << std::string(1000, '#');
  }
  T().Keys({"Home"});
  p = T().WaitForRow(0, "line 1");
  EXPECT_EQ(Tmux::Trim(p.rows[23]), "line 24");
  T().Keys({"/"});
  T().WaitForRow(0, "Search for:");
  T().Type("line 150000");
  T().Keys({"Enter"});
  T().WaitForRow(0, "line 150000");
  T().Keys({"Escape"});
  ExpectCleanEnd();
}

// When the system has no memory for a text (a sparse file of 4 TiB) the
// run ends with the heap's report, after the terminal is back.
TEST_F(Leaflo, RunningOutOfMemoryRestoresTheTerminalAndSaysSo) {
  std::ifstream overcommit("/proc/sys/vm/overcommit_memory");
  int mode = 0;
  if (overcommit >> mode && mode == 1)
    GTEST_SKIP() << "the system would promise the memory";
  std::string path = Write("huge.txt", "");
  if (truncate(path.c_str(), off_t{1} << 42) != 0) GTEST_SKIP() << "no sparse file here";
  Start("huge.txt 2>'" + (dir_ / "err") + "'");
  Pane p = ExpectEnd("203");
  EXPECT_EQ(Tmux::Trim(p.rows[0]), "Run time error code:     203");
  EXPECT_EQ(Tmux::Trim(p.rows[1]), "in module Heap");
  EXPECT_EQ(ReadFile(dir_ / "err"),
            "leaflo: huge.txt: out of memory (4398046511105 bytes for its text)\n");
}

// The usage comes once the terminal is back, so it stays readable.
TEST_F(Leaflo, WithoutAFileItEndsAtOnceAndGivesItsUsage) {
  Start("2>'" + dir_ / "err" + "'");
  ExpectCleanEnd();
  EXPECT_EQ(ReadFile(dir_ / "err"), "usage: leaflo FILE\n");
}

// --help and --version need no terminal: they answer on the standard output.
TEST(LeafloOptions, HelpAndVersionAnswerWithoutATerminal) {
  testsupport::Result help = testsupport::RunProgram({LEAFLO, "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_TRUE(help.out.starts_with("Usage: leaflo FILE\n")) << help.out;
  EXPECT_NE(help.out.find("--version"), std::string::npos);
  testsupport::Result version = testsupport::RunProgram({LEAFLO, "--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "leaflo " PROJECT_VERSION_TEXT
                         "\n"
                         "Copyright (c) 2026 the tarnel and leaflo authors.\n"
                         "License MIT <https://opensource.org/licenses/MIT>.\n");
  EXPECT_EQ(version.err, "");
  // Not the only argument: a file name like any other (no terminal here).
  testsupport::Result two = testsupport::RunProgram({LEAFLO, "--help", "x"});
  EXPECT_EQ(two.exitCode, 1);
  EXPECT_EQ(two.out, "");
}

}  // namespace
