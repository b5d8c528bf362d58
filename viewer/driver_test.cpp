#include "viewer/driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "parms/parms.h"
#include "tests/support/viewer_testing.h"

namespace {

using namespace viewtest;
using Leaflo::kPageAttr;
using V = std::vector<std::string>;

class Driver : public ViewerTest {
 protected:
  // The command line holds the one parameter name (or none).
  void CommandLine(const std::string& name) {
    name_ = name;
    const char* args[] = {name_.c_str()};
    Parms::Set(args);
  }

  static void ExpectRestored() {
    for (int r = 0; r < Screen::kRows; ++r) {
      for (int c = 0; c < Screen::kCols; ++c) {
        ASSERT_EQ(Screen::At(r, c).ch, ' ') << r << "," << c;
        ASSERT_EQ(Attr(r, c), 7) << r << "," << c;
      }
    }
    EXPECT_EQ(Screen::attr, 7);
    EXPECT_TRUE(Screen::CursorVisible());
    EXPECT_EQ(Screen::CursorRow(), 0);
    EXPECT_EQ(Screen::CursorCol(), 0);
  }

 private:
  std::string name_;  // the parameter's text
};

TEST_F(Driver, StartDrawsTheStatusLineTitleAndFirstPage) {
  Write("a.txt", Numbered(30));
  CommandLine("a.txt");
  for (bool colour : {true, false}) {
    SCOPED_TRACE(colour);
    const int page = colour ? kPageAttr : 0x07;
    Headless::Start(colour);
    Leaflo::current = nullptr;
    ASSERT_TRUE(Leaflo::Start());
    EXPECT_EQ(Screen::attr, page);
    EXPECT_FALSE(Screen::CursorVisible());
    EXPECT_EQ(
        Row(24),
        "a.txt        | ESC-exit  /-search  \\-search again  N-new file  F-next file");
    for (int c = 0; c < 80; ++c) EXPECT_EQ(Attr(24, c), c < 74 ? 0x70 : page) << c;
    for (int r = 0; r < 24; ++r) {
      EXPECT_EQ(Row(r), "line " + std::to_string(r + 1));
      EXPECT_EQ(Attr(r, 0), page);
      EXPECT_EQ(Attr(r, 79), page);
    }
    Leaflo::Finish();
    ExpectRestored();
  }
}

TEST_F(Driver, AFirstFileThatCannotBeShownWaitsForOneKeyAndEnds) {
  Write("empty", "");
  for (const char* name : {"missing", "empty"}) {
    SCOPED_TRACE(name);
    CommandLine(name);
    Leaflo::current = nullptr;
    Headless::QueueKeys(Ext(Term::kF1) + "z");
    EXPECT_FALSE(Leaflo::Start());
    EXPECT_EQ(Row(24).substr(0, 12), (std::string(name) + "       ").substr(0, 12));
    char next = 0;
    Term::ReadKey(next);
    EXPECT_EQ(next, 'z');
  }
}

TEST_F(Driver, WithoutAParameterRunEndsAtOnceOnACleanScreen) {
  CommandLine("");
  Headless::QueueKeys("x");
  Leaflo::Run();
  EXPECT_EQ(Leaflo::current, nullptr);
  EXPECT_TRUE(Headless::KeysLeft());  // no key was read
  char ch = 0;
  Term::ReadKey(ch);
  ExpectRestored();
}

TEST_F(Driver, RunObeysKeysUntilEscAndRestoresTheScreen) {
  Write("a.txt", Numbered(100));
  CommandLine("a.txt");
  Headless::QueueKeys(Ext(Term::kPgDn) + "/line 99\r" + "\x1b" + "ignored");
  Leaflo::Run();
  EXPECT_EQ(TopNumber(), 99);
  ExpectRestored();
  char ch = 0;
  for (char c : std::string("ignored")) {
    Term::ReadKey(ch);
    EXPECT_EQ(ch, c);
  }
}

TEST_F(Driver, EachKeyMovesTheViewOrLeavesTheScreenUntouched) {
  std::string text;
  for (int i = 1; i <= 100; ++i) {
    std::string line = "line " + std::to_string(i) + " ";
    while (line.size() < 300) line += static_cast<char>('a' + line.size() % 26);
    text += line + "\n";
  }
  ASSERT_TRUE(Open("t", text));
  auto ext = [](char code) { return Ext(code); };
  struct Case {
    const char* what;
    int top;
    std::int16_t hoff;
    std::string keys;
    int wantTop;
    std::int16_t wantHoff;
    bool redraws;
  } cases[] = {
      {"Home", 50, 7, ext(Term::kHome), 1, 0, true},
      {"Up", 5, 3, ext(Term::kUp), 4, 3, true},
      {"Up on the first line", 1, 3, ext(Term::kUp), 1, 3, false},
      {"PgUp", 50, 3, ext(Term::kPgUp), 27, 3, true},
      {"Left", 3, 3, ext(Term::kLeft), 3, 2, true},
      {"Left at 0", 3, 0, ext(Term::kLeft), 3, 0, false},
      {"Right", 3, 511, ext(Term::kRight), 3, 512, true},
      {"Right at 512", 3, 512, ext(Term::kRight), 3, 512, false},
      {"End", 1, 9, ext(Term::kEnd), 78, 0, true},
      {"Down", 1, 3, ext(Term::kDown), 2, 3, true},
      {"Down to the last line", 99, 3, ext(Term::kDown), 100, 3, true},
      {"Down on the last line", 100, 3, ext(Term::kDown), 100, 3, false},
      {"PgDn", 1, 3, ext(Term::kPgDn), 23, 3, true},
      {"Ctrl+Left", 9, 9, ext(Term::kCtrlLeft), 9, 0, true},
      {"Ctrl+Right", 9, 9, ext(Term::kCtrlRight), 9, 9, false},
      {"F1 and F10", 9, 9, ext(Term::kF1) + ext(Term::kF10), 9, 9, false},
      {"Insert and Delete", 9, 9, ext(Term::kInsert) + ext(Term::kDelete), 9, 9, false},
      {"unlisted codes", 9, 9, ext(0x4A) + ext(0x4C) + ext(0x4E) + ext(0x72), 9, 9,
       false},
      {"codes outside the table", 9, 9, ext(0x46) + ext(0x1C) + ext('\x85'), 9, 9, false},
      {"letters digits Enter", 9, 9, "xqZ5 \r\b\t?", 9, 9, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetTop(c.top);
    Shown().hoff = c.hoff;
    Leaflo::ShowPage(Shown());
    Poison();
    Press(c.keys);
    EXPECT_EQ(TopNumber(), c.wantTop);
    EXPECT_EQ(Shown().hoff, c.wantHoff);
    EXPECT_EQ(Redrawn(), c.redraws);
    if (c.redraws) {
      std::string first = "line " + std::to_string(c.wantTop) + " ";
      std::size_t at = text.find(first);
      std::string expected =
          (text.substr(at, text.find('\n', at) - at) + std::string(600, ' '))
              .substr(static_cast<std::size_t>(c.wantHoff), 79);
      expected.erase(expected.find_last_not_of(' ') + 1);
      EXPECT_EQ(Row(0), expected);
    }
  }

  // Right and Left step one column per key, within 0..512.
  Shown().hoff = 0;
  std::string keys;
  for (int i = 0; i < 520; ++i) keys += ext(Term::kRight);
  Press(keys);
  EXPECT_EQ(Shown().hoff, 512);
  Press(ext(Term::kLeft) + ext(Term::kLeft));
  EXPECT_EQ(Shown().hoff, 510);
}

// End reaches the true end of the file: of 200 KB too, and a last line
// without a line end is shown like any other.
TEST_F(Driver, EndShowsTheLast23LinesOrTheWholeShortFile) {
  struct Case {
    int lines;
    bool lineEnd;  // after the last line
    int firstShown;
  } cases[] = {{10, true, 1},        {23, true, 1},        {24, true, 2},
               {100, true, 78},      {1, false, 1},        {100, false, 78},
               {20000, true, 19978}, {20000, false, 19978}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lines << (c.lineEnd ? "" : " no line end"));
    Leaflo::current = nullptr;
    std::string text = Numbered(c.lines);
    if (!c.lineEnd) text.pop_back();
    ASSERT_TRUE(Open("t", text));
    Press(Ext(Term::kEnd));
    for (int r = 0; r < 24; ++r) {
      int n = c.firstShown + r;
      EXPECT_EQ(Row(r), n <= c.lines ? "line " + std::to_string(n) : "") << r;
    }
  }
}

TEST_F(Driver, EveryKeyOnAFileWithoutLinesKeepsABlankPage) {
  // Reading the process's memory at offset 0 fails: no lines.
  ASSERT_TRUE(Open("/proc/self/mem"));
  std::string keys = "\\F";
  for (char code : {Term::kHome, Term::kUp, Term::kPgUp, Term::kLeft, Term::kRight,
                    Term::kEnd, Term::kDown, Term::kPgDn, Term::kCtrlLeft}) {
    keys += Ext(code);
  }
  Press(keys + "/no\r");
  EXPECT_EQ(Shown().top, 0);
  EXPECT_EQ(Shown().text.count, 0);
  EXPECT_EQ(PageRows(), V(24, ""));
}

}  // namespace

namespace {

// --help or --version as the only parameter is answered on the standard
// output, the version with the copyright and licence as tarnel's is; any
// other parameters are left to the viewer.
TEST(DriverOptions, HelpAndVersionAreAnsweredAsTheOnlyParameter) {
  struct Case {
    std::vector<const char*> args;
    bool answered;
    std::string begins, ends;
  } cases[] = {
      {{"--help"}, true, "Usage: leaflo FILE\n", "See leaflo(1).\n"},
      {{"--version"}, true, "leaflo ", std::string(Parms::kLicence)},
      {{"--help", "x"}, false, "", ""},
      {{"notes.txt"}, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    Parms::Set(c.args);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Leaflo::Answered(), c.answered);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(out.starts_with(c.begins)) << out;
    EXPECT_TRUE(out.ends_with(c.ends)) << out;
    if (!c.answered) {
      EXPECT_EQ(out, "");
    }
  }
  const char* version[] = {"--version"};
  Parms::Set(version);
  testing::internal::CaptureStdout();
  Leaflo::Answered();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3) << out;
}

}  // namespace
