// leaflo on terminals other than the 80 x 25 one: fewer rows and columns,
// a resize between sizes, terminal types without an alternate screen or
// without a delete and insert of characters, and text from a pipe.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/leaflo/leaflo_fixture.h"

namespace {

using namespace leaflotest;

// Lines longer than the screen, every column different from its
// neighbours, so that a row one column off shows.
std::string WideLine(int n) {
  std::string s = "line " + std::to_string(n) + ":";
  for (int i = 0; s.size() < 130; ++i) {
    s += static_cast<char>('a' + (n * 7 + i * 3) % 26);
    if (i % 9 == 8) s += ' ';
  }
  return s;
}

std::string WideText(int lines) {
  std::string s;
  for (int i = 1; i <= lines; ++i) s += WideLine(i) + "\n";
  return s;
}

const std::string kTitle = "wide.txt    ";

// A terminal type as a test's name.
std::string Name(std::string term) {
  for (char& c : term) {
    if (c == '-') c = '_';
  }
  return term;
}

// The cells of a rendered capture (Tmux::RenderedText), each as its glyph and
// the look that the SGR sequences before it give it; a blank shows no
// foreground, which is left out. The default blanks at the end of a row
// are left out: a capture shows them or not as the terminal last wrote
// the row.
std::vector<std::vector<std::string>> Cells(const std::string& captured) {
  struct Look {
    int fg = 39, bg = 49;
    bool bold = false, underline = false, blink = false, reverse = false;
    bool operator==(const Look&) const = default;
  } look;
  std::vector<std::vector<std::string>> rows(1);
  std::vector<bool> plain;  // per cell of the row: a default blank
  auto endRow = [&] {
    while (!plain.empty() && plain.back()) {
      plain.pop_back();
      rows.back().pop_back();
    }
    plain.clear();
    rows.emplace_back();
  };
  for (std::size_t i = 0; i < captured.size(); ++i) {
    char ch = captured[i];
    if (ch == '\n') {
      endRow();
    } else if (ch == '\x1b' && i + 1 < captured.size() && captured[i + 1] == '[') {
      std::size_t m = captured.find('m', i);
      if (m == std::string::npos) break;
      std::vector<int> v;
      for (std::size_t j = i + 2; j <= m;) {
        std::size_t k = captured.find_first_of(";m", j);
        v.push_back(k > j ? std::stoi(captured.substr(j, k - j)) : 0);
        j = k + 1;
      }
      for (std::size_t k = 0; k < v.size(); ++k) {
        int n = v[k];
        if (n == 0) look = {};
        if (n == 1 || n == 22) look.bold = n == 1;
        if (n == 4 || n == 24) look.underline = n == 4;
        if (n == 5 || n == 25) look.blink = n == 5;
        if (n == 7 || n == 27) look.reverse = n == 7;
        if ((n >= 30 && n <= 39) || (n >= 90 && n <= 97)) look.fg = n;
        if ((n >= 40 && n <= 49) || (n >= 100 && n <= 107)) look.bg = n;
        if ((n == 38 || n == 48) && k + 2 < v.size()) {
          (n == 38 ? look.fg : look.bg) = 1000 + v[k + 2];
          k += 2;
        }
      }
      i = m;
    } else if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) {
      std::size_t n = 1;
      while (i + n < captured.size() &&
             (static_cast<unsigned char>(captured[i + n]) & 0xC0) == 0x80)
        ++n;
      bool blank = ch == ' ';
      std::string cell = captured.substr(i, n) + " " +
                         (blank ? std::string{} : std::to_string(look.fg)) + "/" +
                         std::to_string(look.bg) + (look.bold ? "b" : "") +
                         (look.underline ? "u" : "") + (look.blink ? "k" : "") +
                         (look.reverse ? "r" : "");
      rows.back().push_back(cell);
      Look back = look;  // what a blank shows of the look
      back.fg = 39;
      plain.push_back(blank && back == Look{});
      i += n - 1;
    }
  }
  endRow();
  return rows;
}

std::string Cut(const std::string& s, int cols) {
  return Tmux::Trim(s.substr(0, static_cast<std::size_t>(cols)));
}

class LeafloTerminal : public Leaflo {
 protected:
  // As Leaflo::Start, under the terminal type term, with the command line
  // given to sh (so that it can hold a pipe); the process id of what runs
  // is written to the file pid.
  void StartAs(const std::string& term, const std::string& command, int cols = 80,
               int rows = 25) {
    std::string d = dir_.path();
    // The shell's word on a command that a signal ended goes nowhere.
    std::string script =
        "stty -a >'" + d + "/stty.before'; { TERM=" + term + " sh -c 'echo $$ >pid; " +
        command + "'; } 2>/dev/null; echo $? >'" + d + "/rc.tmp'; stty -a >'" + d +
        "/stty.after'; mv '" + d + "/rc.tmp' '" + d + "/rc'; exec sleep 600";
    tmux_ = std::make_unique<Tmux>(script, cols, rows, d);
    colour_ = term != "vt100";
  }
  static std::string Command(const std::string& args) {
    return "exec \"" + std::string(LEAFLO) + "\" " + args;
  }
  bool colour_ = true;  // the terminal type has colours

  int Pid() const {
    std::string s = ReadFile(dir_ / "pid");
    return s.empty() ? -1 : std::stoi(s);
  }

  // Row r of the page from line top and column hoff on, as a terminal of
  // cols columns shows it.
  static std::string PageRow(int top, int r, int hoff, int cols) {
    return Cut(WideLine(top + r).substr(static_cast<std::size_t>(hoff)),
               std::min(cols, 79));
  }

  // Waits for the page from line top and column hoff on as an R x C
  // terminal shows it: the grid's rows 0 to R-2, the status line on row
  // R-1, every row cut at C.
  Pane WaitForPage(int cols, int rows, int top, int hoff = 0,
                   const std::string& title = kTitle) {
    int status = std::min(rows, 25) - 1;
    std::string statusLine = Cut(title + kStatus, cols);
    Pane p = T().WaitFor(
        [&](const Pane& pane) {
          return Tmux::Trim(pane.rows[0]) ==
                     (status == 0 ? statusLine : PageRow(top, 0, hoff, cols)) &&
                 Tmux::Trim(pane.rows[static_cast<std::size_t>(status)]) == statusLine &&
                 (status < 2 ||
                  Tmux::Trim(pane.rows[static_cast<std::size_t>(status - 1)]) ==
                      PageRow(top, status - 1, hoff, cols));
        },
        "the page");
    for (int r = 0; r < status; ++r) {
      EXPECT_EQ(Tmux::Trim(p.rows[static_cast<std::size_t>(r)]),
                PageRow(top, r, hoff, cols))
          << "row " << r;
    }
    // The status line's background; a blank's foreground does not show, and
    // a terminal that erases in the background colour leaves it out.
    for (int c = 0; c < std::min(cols, 74) && colour_; ++c) {
      EXPECT_EQ(
          p.colours[static_cast<std::size_t>(status)][static_cast<std::size_t>(c)].bg,
          kInverse.bg)
          << c;
    }
    for (std::size_t r = static_cast<std::size_t>(status) + 1; r < p.rows.size(); ++r) {
      EXPECT_EQ(p.rows[r], "") << "row " << r;
    }
    return p;
  }
};

struct SizeCase {
  int cols, rows;
};
// The cases as the test lists name them.
void PrintTo(const SizeCase& c, std::ostream* os) {
  *os << c.cols << " x " << c.rows;
}

class LeafloSizeTest : public LeafloTerminal,
                       public testing::WithParamInterface<SizeCase> {};

// The viewer keeps its page of 24 rows: PgDn moves 22 lines on any
// terminal, and the prompt's cursor stays on row 0.
TEST_P(LeafloSizeTest, TheStatusLineIsOnTheLastRowAndThePageAboveIt) {
  auto [cols, rows] = GetParam();
  Write("wide.txt", WideText(60));
  StartAs("tmux-256color", Command("wide.txt"), cols, rows);
  Pane p = WaitForPage(cols, rows, 1);
  EXPECT_FALSE(p.cursorShown);
  T().Keys({"NPage"});
  WaitForPage(cols, rows, 23);
  T().Keys({"/"});
  p = T().WaitForRow(0, "Search for:");
  EXPECT_TRUE(p.cursorShown);
  EXPECT_EQ(p.cursorRow, 0);
  EXPECT_EQ(p.cursorCol, 11);
  T().Keys({"Enter"});
  WaitForPage(cols, rows, 23);
  T().Keys({"Escape"});
  ExpectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(Sizes, LeafloSizeTest,
                         testing::Values(SizeCase{80, 24}, SizeCase{60, 15}),
                         [](const auto& p) {
                           return std::to_string(p.param.cols) + "x" +
                                  std::to_string(p.param.rows);
                         });

TEST_F(LeafloTerminal, AResizeLaysTheScreenOutAfresh) {
  Write("wide.txt", WideText(60));
  StartAs("tmux-256color", Command("wide.txt"));
  WaitForPage(80, 25, 1);
  T().Keys({"Down"});
  WaitForPage(80, 25, 2);
  const SizeCase sizes[] = {{60, 15}, {80, 24}, {100, 30}, {40, 8}, {80, 25}};
  for (auto [cols, rows] : sizes) {
    SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows));
    T().Resize(cols, rows);
    WaitForPage(cols, rows, 2);
  }
  T().Keys({"Escape"});
  ExpectCleanEnd();
}

// Terminals without an alternate screen keep what the program drew: its
// end clears the screen and puts the cursor at the top left, where the
// shell goes on, on ESC and when a signal ends it alike.
struct EndCase {
  const char* term;
  int signal;  // 0: ESC
};
void PrintTo(const EndCase& c, std::ostream* os) {
  *os << c.term << ", ended by ";
  if (c.signal == 0) {
    *os << "ESC";
  } else {
    *os << "signal " << c.signal << " (" << strsignal(c.signal) << ")";
  }
}

class LeafloEndTest : public LeafloTerminal,
                      public testing::WithParamInterface<EndCase> {};

TEST_P(LeafloEndTest, TheScreenIsLeftClearWithTheCursorAtTheTopLeft) {
  auto [term, sig] = GetParam();
  Write("wide.txt", WideText(60));
  StartAs(term, Command("wide.txt"));
  WaitForPage(80, 25, 1);
  T().Keys({"NPage", "Right"});
  WaitForPage(80, 25, 23, 1);
  if (sig == 0) {
    T().Keys({"Escape"});
    ExpectCleanEnd();
    return;
  }
  ASSERT_EQ(kill(Pid(), sig), 0);
  Pane p = ExpectEnd(std::to_string(128 + sig));
  for (std::size_t r = 0; r < 25; ++r) EXPECT_EQ(Tmux::Trim(p.rows[r]), "") << r;
  EXPECT_EQ(p.cursorRow, 0);
  EXPECT_EQ(p.cursorCol, 0);
}

INSTANTIATE_TEST_SUITE_P(Terminals, LeafloEndTest,
                         testing::Values(EndCase{"linux", 0}, EndCase{"vt100", 0},
                                         EndCase{"linux", SIGTERM},
                                         EndCase{"vt100", SIGHUP}),
                         [](const auto& p) {
                           return Name(p.param.term) +
                                  (p.param.signal == 0 ? "_Esc" : "_Signal");
                         });

// The text comes through standard input, the keys from the terminal.
// A stop (Ctrl+Z) gives the terminal back to the shell as the end of the
// run does: its modes, the main screen, the cursor; fg takes it again and
// shows the page as it was, and the keys go on.
TEST_F(LeafloTerminal, AStopGivesTheTerminalBackAndFgShowsThePageAgain) {
  Write("wide.txt", WideText(40));
  std::string d = dir_.path();
  tmux_ = std::make_unique<Tmux>(
      "exec env PS1='$ ' TERM=tmux-256color bash --norc --noprofile -i", 80, 25, d);
  auto run = [&](const std::string& line) {
    T().Type(line);
    T().Keys({"Enter"});
  };
  auto written = [&](const std::string& name) {
    EXPECT_TRUE(testsupport::Tmux::WaitFor([&] {
      return !ReadFile(dir_ / name).empty();
    })) << name;
    return ReadFile(dir_ / name);
  };
  run("cd '" + d + "'; stty -g >stty.before");
  std::string before = written("stty.before");
  run("'" + std::string(LEAFLO) + "' wide.txt");
  WaitForPage(80, 25, 1);
  T().Keys({"Down"});
  WaitForPage(80, 25, 2);
  T().Keys({"C-z"});
  EXPECT_TRUE(
      testsupport::Tmux::WaitFor([&] { return T().Format("#{alternate_on}") == "0"; }));
  run("stty -g >stty.stopped");
  EXPECT_EQ(written("stty.stopped"), before);
  EXPECT_EQ(T().Format("#{cursor_flag}"), "1");
  run("fg");
  Pane p = WaitForPage(80, 25, 2);
  EXPECT_FALSE(p.cursorShown);
  EXPECT_EQ(T().Format("#{alternate_on}"), "1");
  T().Keys({"Down"});
  WaitForPage(80, 25, 3);
  T().Keys({"Escape"});
  EXPECT_TRUE(
      testsupport::Tmux::WaitFor([&] { return T().Format("#{alternate_on}") == "0"; }));
  run("stty -g >stty.after");
  EXPECT_EQ(written("stty.after"), before);
}

TEST_F(LeafloTerminal, TextFromAPipeKeysFromTheTerminal) {
  Write("wide.txt", WideText(60));
  StartAs("tmux-256color", "cat wide.txt | " + Command("/dev/stdin"));
  WaitForPage(80, 25, 1, 0, "/dev/stdin  ");
  // Long enough for any wait on the keys to have found the pipe's end.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  T().Keys({"Down"});
  WaitForPage(80, 25, 2, 0, "/dev/stdin  ");
  T().Keys({"Escape"});
  ExpectCleanEnd();
}

TEST_F(LeafloTerminal, WithoutAnyTerminalForTheKeysItEndsWithOneLine) {
  Write("wide.txt", WideText(3));
  StartAs("tmux-256color",
          "exec setsid -w " + Command("wide.txt").substr(5) + " </dev/null 2>err");
  ExpectEnd("1");
  std::string err = ReadFile(dir_ / "err");
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("terminal"), std::string::npos) << err;
}

// Right and Left leave the same cells as a repaint of the page, whether
// the terminal moves the rows itself or not.
struct SidewaysCase {
  const char* term;
  int cols;
  std::size_t atMost;  // bytes per key; 0: any
};
void PrintTo(const SidewaysCase& c, std::ostream* os) {
  *os << c.term << ", " << c.cols << " columns, ";
  if (c.atMost > 0) {
    *os << "at most " << c.atMost << " bytes a key";
  } else {
    *os << "any bytes a key";
  }
}

class LeafloSidewaysTest : public LeafloTerminal,
                           public testing::WithParamInterface<SidewaysCase> {
 protected:
  std::string Raw() { return T().RenderedText(); }
};

TEST_P(LeafloSidewaysTest, RightAndLeftShowWhatARepaintShows) {
  auto [term, cols, atMost] = GetParam();
  Write("wide.txt", WideText(40));
  StartAs(term, Command("wide.txt"), cols, 25);
  WaitForPage(cols, 25, 1);
  struct Step {
    std::string key;
    int hoff;  // afterwards
  };
  const Step steps[] = {{"Right", 1}, {"Right", 2}, {"Left", 1}, {"Left", 0}};
  int n = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.key + " to " + std::to_string(step.hoff));
    std::string file = dir_ / ("key" + std::to_string(++n));
    T().Run({"pipe-pane", "-o", "cat > '" + file + "'"});
    T().Keys({step.key});
    WaitForPage(cols, 25, 1, step.hoff);
    T().Run({"pipe-pane"});
    // The recording is whole once the pane shows the page.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (ReadFile(file).empty() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(ReadFile(file).empty());
    if (atMost > 0) {
      EXPECT_LE(ReadFile(file).size(), atMost);
    }
    auto moved = Cells(Raw());
    // A narrower window cuts the rows; back at the width, leaflo paints
    // the whole screen afresh.
    T().Resize(std::min(cols, 79) - 10, 25);
    WaitForPage(std::min(cols, 79) - 10, 25, 1, step.hoff);
    T().Resize(cols, 25);
    WaitForPage(cols, 25, 1, step.hoff);
    EXPECT_EQ(Cells(Raw()), moved);
  }
  T().Keys({"Escape"});
  ExpectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(Terminals, LeafloSidewaysTest,
                         testing::Values(SidewaysCase{"tmux-256color", 80, 600},
                                         SidewaysCase{"tmux-256color", 60, 600},
                                         SidewaysCase{"tmux-256color", 100, 0},
                                         SidewaysCase{"linux", 80, 600},
                                         SidewaysCase{"vt100", 80, 0}),
                         [](const auto& p) {
                           return Name(p.param.term) + "_" + std::to_string(p.param.cols);
                         });

}  // namespace
