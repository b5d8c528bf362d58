// leaflo in a real terminal: a private tmux server runs it, the tests type
// keys and read the pane back, characters and colours. Shared by the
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

namespace leaflotest {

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
inline std::ostream& operator<<(std::ostream& os, const Colours& c) {
  return os << c.fg << "/" << c.bg;
}

inline const Colours kPage{97, 44};     // bright white on blue
inline const Colours kInverse{30, 47};  // black on light grey
inline const Colours kDefault{};

// The pane as text rows and, from the escapes of capture-pane -e, the
// colours of each cell.
struct Pane {
  std::vector<std::string> rows;
  std::vector<std::vector<Colours>> colours;
  int cursorRow = -1, cursorCol = -1;
  bool cursorShown = false;
  std::string modes;  // the terminal modes tmux keeps for the pane
};

inline void ApplySgr(const std::string& params, Colours& c) {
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
  Tmux(const std::string& command, const std::string& cwd, int cols = 80, int rows = 25)
      : socket_(cwd + "/tmux.sock") {
    Run({"new-session", "-d", "-x", std::to_string(cols), "-y", std::to_string(rows),
         "-e", "TERM=tmux-256color", "-e", "LANG=C.UTF-8", "-c", cwd, command, ";",
         "set-option", "status", "off"});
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
  // The window changes its size, as when the user drags the terminal.
  void Resize(int cols, int rows) {
    Run({"resize-window", "-x", std::to_string(cols), "-y", std::to_string(rows)});
  }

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

  // Polls the pane until it satisfies ready and has stopped changing;
  // fails the test after a while. A capture can fall in the middle of the
  // program's update of the terminal, which paints row after row: only a
  // second, equal capture shows every row of that update.
  Pane WaitFor(const std::function<bool(const Pane&)>& ready, const char* what) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    Pane pane, last;
    bool seen = false;
    do {
      pane = Capture();
      if (ready(pane)) {
        if (seen && pane.rows == last.rows) return pane;
        seen = true;
        last = pane;
      } else {
        seen = false;
      }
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

inline const std::string kStatus =
    " | ESC-exit  /-search  \\-search again  N-new file  F-next file";

inline std::string Utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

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
    if (std::string(TMUX_PROGRAM).find('/') == std::string::npos)
      GTEST_SKIP() << "no tmux";
  }

  void Start(const std::string& args, int cols = 80, int rows = 25) {
    std::string d = dir_.path();
    std::string command = "stty -a >'" + d + "/stty.before'; '" + LEAFLO + "' " + args +
                          "; echo $? >'" + d + "/rc.tmp'; stty -a >'" + d +
                          "/stty.after'; mv '" + d + "/rc.tmp' '" + d +
                          "/rc'; exec sleep 600";
    tmux_ = std::make_unique<Tmux>(command, d, cols, rows);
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
