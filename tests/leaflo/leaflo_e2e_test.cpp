// leaflo in a real terminal: a private tmux server at 80 x 25 runs it, the
// tests type keys and read the pane back, characters and colours.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/tempdir.h"

namespace {

using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::TempDir;

// Foreground and background of one cell as SGR colour codes (30-37 and
// 90-97; 40-47 and 100-107); 39 and 49 for the defaults.
struct Colours {
  int fg = 39;
  int bg = 49;
  bool operator==(const Colours&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Colours& c) {
  return os << c.fg << "/" << c.bg;
}

const Colours kPage{97, 44};     // bright white on blue
const Colours kInverse{30, 47};  // black on light grey
const Colours kDefault{};

// The pane as text rows and, from the escapes of capture-pane -e, the
// colours of each cell.
struct Pane {
  std::vector<std::string> rows;
  std::vector<std::vector<Colours>> colours;
  int cursorRow = -1, cursorCol = -1;
  bool cursorShown = false;
  std::string modes;  // the terminal modes tmux keeps for the pane
};

void ApplySgr(const std::string& params, Colours& c) {
  std::vector<int> v;
  std::size_t i = 0;
  while (i <= params.size()) {
    std::size_t j = params.find(';', i);
    if (j == std::string::npos) j = params.size();
    v.push_back(j > i ? std::stoi(params.substr(i, j - i)) : 0);
    i = j + 1;
  }
  for (std::size_t k = 0; k < v.size(); ++k) {
    int p = v[k];
    if (p == 0) {
      c = {};
    } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97) || p == 39) {
      c.fg = p;
    } else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107) || p == 49) {
      c.bg = p;
    } else if ((p == 38 || p == 48) && k + 2 < v.size() && v[k + 1] == 5) {
      int n = v[k + 2];
      int code = n < 8 ? 30 + n : n < 16 ? 90 + n - 8 : -n;
      (p == 38 ? c.fg : c.bg) = p == 38 ? code : (code > 0 ? code + 10 : code);
      k += 2;
    }
  }
}

class Tmux {
 public:
  // The server's socket lies in cwd, a directory of the test's own.
  Tmux(const std::string& command, const std::string& cwd) : socket_(cwd + "/tmux.sock") {
    Run({"new-session", "-d", "-x", "80", "-y", "25", "-e", "TERM=tmux-256color", "-e",
         "LANG=C.UTF-8", "-c", cwd, command, ";", "set-option", "status", "off"});
  }
  ~Tmux() { Run({"kill-server"}); }

  testsupport::Result Run(std::vector<std::string> args) {
    args.insert(args.begin(), {TMUX_PROGRAM, "-S", socket_, "-f", "/dev/null"});
    return testsupport::RunProgram(args);
  }

  // tmux key names (Down, NPage, Escape, ...).
  void Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> args{"send-keys"};
    args.insert(args.end(), keys.begin(), keys.end());
    Run(args);
  }
  void Type(const std::string& text) { Run({"send-keys", "-l", text}); }

  Pane Capture() {
    Pane pane;
    std::string plain = Run({"capture-pane", "-p"}).out;
    for (std::size_t i = 0; i < plain.size();) {
      std::size_t j = plain.find('\n', i);
      if (j == std::string::npos) j = plain.size();
      pane.rows.push_back(plain.substr(i, j - i));
      i = j + 1;
    }
    pane.rows.resize(25);
    std::string esc = Run({"capture-pane", "-p", "-e"}).out;
    Colours c;
    pane.colours.assign(25, std::vector<Colours>(80));
    int row = 0, col = 0;
    for (std::size_t i = 0; i < esc.size() && row < 25; ++i) {
      if (esc[i] == '\x1b' && i + 1 < esc.size() && esc[i + 1] == '[') {
        std::size_t m = esc.find_first_of("ABCDEFGHJKSTfmhl", i + 2);
        if (m == std::string::npos) break;
        if (esc[m] == 'm') ApplySgr(esc.substr(i + 2, m - i - 2), c);
        i = m;
      } else if (esc[i] == '\n') {
        // Cells behind the text keep the colours in force at its end.
        for (; col < 80; ++col)
          pane.colours[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = c;
        ++row;
        col = 0;
      } else if ((static_cast<unsigned char>(esc[i]) & 0xC0) != 0x80 && col < 80) {
        pane.colours[static_cast<std::size_t>(row)][static_cast<std::size_t>(col++)] = c;
      }
    }
    std::string info = Run({"display-message", "-p",
                            "#{cursor_y} #{cursor_x} #{cursor_flag} "
                            "#{alternate_on}#{keypad_flag}#{keypad_cursor_flag}"
                            "#{insert_flag}#{origin_flag}#{mouse_any_flag}#{wrap_flag}"})
                           .out;
    int shown = 0;
    char modes[16] = {};
    if (std::sscanf(info.c_str(), "%d %d %d %15s", &pane.cursorRow, &pane.cursorCol,
                    &shown, modes) == 4) {
      pane.cursorShown = shown != 0;
      pane.modes = modes;
    }
    return pane;
  }

  // Polls the pane until it satisfies ready; fails the test after a while.
  Pane WaitFor(const std::function<bool(const Pane&)>& ready, const char* what) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    Pane pane;
    do {
      pane = Capture();
      if (ready(pane)) return pane;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    ADD_FAILURE() << "timed out waiting for " << what << "; the pane:\n" << Dump(pane);
    return pane;
  }
  Pane WaitForRow(int row, const std::string& text) {
    return WaitFor(
        [&](const Pane& p) {
          return Trim(p.rows[static_cast<std::size_t>(row)]) == text;
        },
        text.c_str());
  }

  static std::string Trim(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
  static std::string Dump(const Pane& p) {
    std::string s;
    for (const auto& r : p.rows) s += "|" + r + "\n";
    return s;
  }

 private:
  std::string socket_;
};

const std::string kStatus =
    " | ESC-exit  /-search  \\-search again  N-new file  F-next file";

std::string Numbered(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + "\n";
  return s;
}

// Runs leaflo with args in a pane; the shell around it records the
// terminal modes before and after and the exit code.
class Leaflo : public testing::Test {
 protected:
  void SetUp() override {
    if (std::string(TMUX_PROGRAM).find('/') == std::string::npos)
      GTEST_SKIP() << "no tmux";
  }

  void Start(const std::string& args) {
    std::string d = dir_.path();
    std::string command = "stty -a >'" + d + "/stty.before'; '" + LEAFLO + "' " + args +
                          "; echo $? >'" + d + "/rc.tmp'; stty -a >'" + d +
                          "/stty.after'; mv '" + d + "/rc.tmp' '" + d +
                          "/rc'; exec sleep 600";
    tmux_ = std::make_unique<Tmux>(command, d);
  }
  Tmux& T() { return *tmux_; }

  bool Ended() { return Exists(dir_ / "rc"); }

  // Waits for the end of the run; the terminal must be as it was before.
  Pane ExpectEnd(const std::string& rc) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!Ended() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Pane p = T().Capture();
    EXPECT_TRUE(Ended()) << Tmux::Dump(p);
    EXPECT_EQ(ReadFile(dir_ / "rc"), rc + "\n");
    EXPECT_EQ(ReadFile(dir_ / "stty.before"), ReadFile(dir_ / "stty.after"));
    EXPECT_TRUE(p.cursorShown);
    // Main screen, normal keypad and cursor keys, no insert, origin or
    // mouse mode, line wrapping on.
    EXPECT_EQ(p.modes, "0000001");
    return p;
  }

  // After ESC: exit code 0, an empty screen, the cursor at the top left.
  void ExpectCleanEnd() {
    Pane p = ExpectEnd("0");
    for (int r = 0; r < 25; ++r) {
      EXPECT_EQ(Tmux::Trim(p.rows[static_cast<std::size_t>(r)]), "") << r;
      for (int c = 0; c < 80; ++c) {
        ASSERT_EQ(p.colours[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)],
                  kDefault)
            << r << "," << c;
      }
    }
    EXPECT_EQ(p.cursorRow, 0);
    EXPECT_EQ(p.cursorCol, 0);
  }

  std::string Write(const std::string& name, const std::string& text) {
    return dir_.Write(name, text);
  }

  TempDir dir_;
  std::unique_ptr<Tmux> tmux_;
};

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
  // The first file's title is written once it is loaded.
  EXPECT_EQ(Tmux::Trim(p.rows[24]), std::string(12, ' ') + kStatus);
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
  EXPECT_EQ(Tmux::Trim(p.rows[24]), path.substr(0, 12) + kStatus);
  T().Keys({"Escape"});
  ExpectCleanEnd();
}

TEST_F(Leaflo, RunningOutOfMemoryRestoresTheTerminalAndSaysSo) {
  // Each opening costs the text buffer and a record per line: some 250 of
  // these fill the heap.
  Write("lines.txt", std::string(32000, '\n'));
  Start("lines.txt 2>'" + (dir_ / "err") + "'");
  T().WaitForRow(24, "lines.txt   " + kStatus);
  std::string keys;
  for (int i = 0; i < 400; ++i) keys += "Nlines.txt\r";
  T().Type(keys);
  Pane p = ExpectEnd("203");
  EXPECT_EQ(Tmux::Trim(p.rows[0]), "Run time error code:     203");
  EXPECT_EQ(Tmux::Trim(p.rows[1]), "in module Heap");
  EXPECT_NE(ReadFile(dir_ / "err").find("out of memory"), std::string::npos);
}

TEST_F(Leaflo, WithoutAFileItEndsAtOnce) {
  Start("");
  ExpectCleanEnd();
}

}  // namespace
