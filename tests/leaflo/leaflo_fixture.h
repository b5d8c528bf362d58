// leaflo in a real terminal, on the tmux harness of tests/support: the
// fixture that starts it and checks how it ends, the pane as its 25 x 80
// screen, and the texts and colours the tests expect. Shared by the
// end-to-end suites.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/cp437.h"
#include "tests/support/process.h"
#include "tests/support/tempdir.h"
#include "tests/support/tmux.h"

namespace leaflotest {

using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::Utf8;

// Foreground and background of one cell as SGR colour codes (30-37 and
// 90-97; 40-47 and 100-107); 39 and 49 for the defaults. A blank shows no
// foreground: a terminal erases cells in a background alone, so a blank's
// foreground is kNoGlyph and matches any.
inline constexpr int kNoGlyph = 0;
struct Colours {
  int fg = 39;
  int bg = 49;
  bool operator==(const Colours& o) const {
    return bg == o.bg && (fg == o.fg || fg == kNoGlyph || o.fg == kNoGlyph);
  }
};
inline std::ostream& operator<<(std::ostream& os, const Colours& c) {
  return os << c.fg << "/" << c.bg;
}

inline const Colours kPage{97, 44};     // bright white on blue
inline const Colours kInverse{30, 47};  // black on light grey
inline const Colours kDefault{};

// The pane as text rows and the colours of each cell, 25 x 80 whatever
// the window's size.
struct Pane {
  std::vector<std::string> rows;
  std::vector<std::vector<Colours>> colours;
  int cursorRow = -1, cursorCol = -1;
  bool cursorShown = false;
  std::string modes;  // the terminal modes tmux keeps for the pane
};

// A colour index of the terminal as the SGR code that sets it; base is 30
// for the foreground, 40 for the background. The 256-colour indexes
// above 15 come out negative.
inline int SgrCode(int index, int base) {
  if (index < 0) return base + 9;
  if (index < 8) return base + index;
  if (index < 16) return base + 60 + index - 8;
  return -index;
}

// The leaflo tests' view of the terminal: the pane as leaflo's 25 x 80
// screen, read once it has settled.
class Tmux : public testsupport::Tmux {
 public:
  using testsupport::Tmux::Tmux;

  Pane Capture() {
    testsupport::PaneState state = testsupport::Tmux::Capture(80, true);
    Pane pane;
    pane.rows = std::move(state.rows);
    pane.rows.resize(25);
    pane.colours.assign(25, std::vector<Colours>(80));
    for (std::size_t r = 0; r < 25 && r < state.cells.size(); ++r) {
      for (std::size_t c = 0; c < 80; ++c) {
        const testsupport::StyledCell& cell = state.cells[r][c];
        pane.colours[r][c] = {cell.glyph == " " ? kNoGlyph : SgrCode(cell.fg, 30),
                              SgrCode(cell.bg, 40)};
      }
    }
    pane.cursorRow = state.cursorRow;
    pane.cursorCol = state.cursorCol;
    pane.cursorShown = state.cursorShown;
    pane.modes = state.modes;
    return pane;
  }

  // Polls the pane until it satisfies ready and has stopped changing;
  // fails the test after a while. A capture can fall in the middle of the
  // program's update of the terminal, which paints row after row: only a
  // second, equal capture shows every row of that update.
  Pane WaitFor(const std::function<bool(const Pane&)>& ready, const char* what) {
    Pane pane, last;
    bool seen = false;
    bool settled = testsupport::Tmux::WaitFor(
        [&] {
          pane = Capture();
          if (!ready(pane)) {
            seen = false;
            return false;
          }
          if (seen && pane.rows == last.rows) return true;
          seen = true;
          last = pane;
          return false;
        },
        15000, 20);
    if (!settled) {
      ADD_FAILURE() << "timed out waiting for " << what << "; the pane:\n" << Dump(pane);
    }
    return pane;
  }
  Pane WaitForRow(int row, const std::string& text) {
    return WaitFor(
        [&](const Pane& p) {
          return Trim(p.rows[static_cast<std::size_t>(row)]) == text;
        },
        text.c_str());
  }

  static std::string Dump(const Pane& p) {
    std::string s;
    for (const auto& r : p.rows) s += "|" + r + "\n";
    return s;
  }
};

inline const std::string kStatus =
    " | ESC-exit  /-search  \\-search again  N-new file  F-next file";

// A row as the pane shows it: the line's glyphs from hoff on, at most 79.
inline std::string Shown(const std::string& line, std::size_t hoff = 0) {
  std::string s;
  for (std::size_t i = hoff; i < line.size() && i < hoff + 79; ++i) {
    s += Utf8(Cp437::ToUnicode(static_cast<unsigned char>(line[i])));
  }
  return Tmux::Trim(s);
}

inline std::string Numbered(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + "\n";
  return s;
}

// Runs leaflo with args in a pane; the shell around it records the
// terminal modes before and after and the exit code.
class Leaflo : public testing::Test {
 protected:
  void SetUp() override {
    if (!Tmux::Available()) GTEST_SKIP() << "no tmux";
  }

  void Start(const std::string& args, int cols = 80, int rows = 25) {
    std::string d = dir_.path();
    std::string command = "stty -a >'" + d + "/stty.before'; '" + LEAFLO + "' " + args +
                          "; echo $? >'" + d + "/rc.tmp'; stty -a >'" + d +
                          "/stty.after'; mv '" + d + "/rc.tmp' '" + d +
                          "/rc'; exec sleep 600";
    tmux_ = std::make_unique<Tmux>(command, cols, rows, d);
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

}  // namespace leaflotest
