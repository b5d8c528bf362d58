// The console on a real terminal: console_probe runs in tmux, and the
// tests read back what the terminal shows and how its modes are left.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "tests/support/process.h"
#include "tests/support/tempdir.h"
#include "tests/support/tmux.h"

namespace {

using testsupport::Tmux;
using testsupport::Utf8;

const std::string kProbe = CONSOLE_PROBE;
constexpr int kKeyRow = 20, kLineRow = 14, kResultRow = 15, kStatusRow = 24;
const std::string kStatus = "q quit  h halt  l line  p page  s scroll";

std::string Trim(std::string s) {
  return s.erase(s.find_last_not_of(" \n") + 1);
}

// The probe under the given terminal type, in a UTF-8 locale unless told.
std::string ProbeCommand(const std::string& term, const std::string& args = "",
                         const std::string& locale = "C.UTF-8") {
  return "env TERM=" + term + " LC_ALL=" + locale + " " + kProbe + " " + args;
}

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
  }
  // Starts the probe and waits for its status line.
  void StartProbe(const std::string& term = "xterm-256color",
                  const std::string& args = "", int cols = 80, int rows = 25,
                  const std::string& locale = "C.UTF-8") {
    tmux = std::make_unique<Tmux>(ProbeCommand(term, args, locale) + "; exec sleep 600",
                                  cols, rows);
    ASSERT_TRUE(tmux->started());
    // Row 1 shows bytes 40h-7Fh; the status line is last.
    std::string bytes40 =
        "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~\u2302";
    if (rows > kStatusRow && cols >= 64) {
      ASSERT_TRUE(tmux->WaitForRow(kStatusRow, kStatus)) << Dump();
    } else {
      ASSERT_TRUE(tmux->WaitForRow(1, bytes40.substr(0, static_cast<std::size_t>(cols))))
          << Dump();
    }
  }
  std::string Row(int row) const {
    auto rows = tmux->Rows();
    return row < static_cast<int>(rows.size()) ? Trim(rows[static_cast<std::size_t>(row)])
                                               : "";
  }
  std::string Dump() const {
    std::string s;
    for (const std::string& r : tmux->Rows()) s += r + "\n";
    return s;
  }
  std::unique_ptr<Tmux> tmux;
};

// Rows 0-11 of the probe: bytes 00h-FFh, 64 to a row, three times.
struct AttrRows {
  int firstRow;
  int attr;
};
constexpr AttrRows kAttrRows[] = {{0, 0x07}, {4, 0x1F}, {8, 0x70}};

TEST_F(TerminalTest, EveryByteShowsAsItsPcGlyphInThePcColours) {
  StartProbe("xterm-256color");
  EXPECT_EQ(Row(22), "colour");
  auto cells = tmux->Cells();
  ASSERT_GE(cells.size(), 12u);
  // Foreground and background as the terminal's colour indexes.
  struct Colours {
    int fg, bg;
  };
  const std::pair<int, Colours> expected[] = {
      {0x07, {7, 0}}, {0x1F, {15, 4}}, {0x70, {0, 7}}};
  for (auto [firstRow, attr] : kAttrRows) {
    Colours want{};
    for (auto [a, c] : expected) {
      if (a == attr) want = c;
    }
    for (int b = 0; b < 256; ++b) {
      int row = firstRow + b / 64, col = b % 64;
      const auto& line = cells[static_cast<std::size_t>(row)];
      ASSERT_GT(line.size(), static_cast<std::size_t>(col)) << "row " << row;
      const auto& cell = line[static_cast<std::size_t>(col)];
      std::string where = "byte " + std::to_string(b) + " attr " + std::to_string(attr);
      EXPECT_EQ(cell.glyph, Utf8(Cp437::ToUnicode(static_cast<unsigned char>(b))))
          << where;
      // A blank's foreground does not show, and tmux may leave it out.
      if (cell.glyph != " " && cell.glyph != "\u00A0") {
        EXPECT_EQ(cell.fg, want.fg) << where;
      }
      EXPECT_EQ(cell.bg, want.bg) << where;
      EXPECT_FALSE(cell.reverse || cell.blink) << where;
    }
  }
}

TEST_F(TerminalTest, AMonochromeTerminalShowsAttributesAsBoldAndReverse) {
  StartProbe("vt100");
  EXPECT_EQ(Row(22), "monochrome");
  auto cells = tmux->Cells();
  ASSERT_GE(cells.size(), 12u);
  for (auto [firstRow, attr] : kAttrRows) {
    for (int row = firstRow; row < firstRow + 4; ++row) {
      for (int col : {1, 40, 63}) {
        const auto& cell =
            cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
        std::string where = "row " + std::to_string(row) + " col " + std::to_string(col);
        EXPECT_EQ(cell.bold, attr == 0x1F) << where;
        EXPECT_EQ(cell.reverse, attr == 0x70) << where;
        EXPECT_EQ(cell.fg, -1) << where;
        EXPECT_EQ(cell.bg, -1) << where;
        EXPECT_EQ(cell.glyph, Utf8(Cp437::ToUnicode(static_cast<unsigned char>(
                                  (row - firstRow) * 64 + col))))
            << where;
      }
    }
  }
}

struct KeyCase {
  std::string tmuxKey;
  std::string codes;  // as the probe shows them
};

const std::vector<KeyCase> kKeys = {
    {"Home", "00 47"},
    {"Up", "00 48"},
    {"PPage", "00 49"},
    {"Left", "00 4B"},
    {"Right", "00 4D"},
    {"End", "00 4F"},
    {"Down", "00 50"},
    {"NPage", "00 51"},
    {"IC", "00 52"},
    {"DC", "00 53"},
    {"C-Left", "00 73"},
    {"C-Right", "00 74"},
    {"F1", "00 3B"},
    {"F2", "00 3C"},
    {"F3", "00 3D"},
    {"F4", "00 3E"},
    {"F5", "00 3F"},
    {"F6", "00 40"},
    {"F7", "00 41"},
    {"F8", "00 42"},
    {"F9", "00 43"},
    {"F10", "00 44"},
    {"Enter", "0D"},
    {"BSpace", "08"},
    {"Escape", "1B"},
    {"a", "61"},
    {"Tab", "09"},
    {"é", "82"},
    // The keypad, which the presenter puts in application mode, as the PC's
    // without NumLock.
    {"KP7", "00 47"},
    {"KP8", "00 48"},
    {"KP9", "00 49"},
    {"KP4", "00 4B"},
    {"KP5", "00 4C"},
    {"KP6", "00 4D"},
    {"KP1", "00 4F"},
    {"KP2", "00 50"},
    {"KP3", "00 51"},
    {"KP0", "00 52"},
    {"KP.", "00 53"},
    {"KPEnter", "0D"},
    {"KP/", "2F"},
    {"KP*", "2A"},
    {"KP-", "2D"},
    {"KP+", "2B"},
};

class TerminalKeysTest : public TerminalTest,
                         public ::testing::WithParamInterface<std::string> {};

TEST_P(TerminalKeysTest, KeysArriveAsThePcGaveThem) {
  StartProbe(GetParam());
  int n = 0;
  for (const KeyCase& k : kKeys) {
    tmux->Keys({k.tmuxKey});
    std::string want = "key " + std::to_string(++n) + ": " + k.codes;
    ASSERT_TRUE(tmux->WaitForRow(kKeyRow, want)) << k.tmuxKey << ": " << Row(kKeyRow);
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalKeysTest,
                         ::testing::Values("xterm-256color", "tmux-256color", "screen"),
                         [](const auto& p) {
                           std::string name = p.param;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

// Keys that the PC did not have, and sequences that no terminal
// description names, are read whole and give nothing: the key after
// each is the next one the probe counts. "=" marks raw bytes in hex.
TEST_P(TerminalKeysTest, KeysWithoutAPcMeaningGiveNothing) {
  StartProbe(GetParam());
  const std::vector<std::string> nothing = {"M-x",
                                            "M-a",
                                            "M-1",
                                            "M-Enter",
                                            "M-Up",
                                            "M-é",
                                            "=1b 5b 39 39 7e",
                                            "=1b 5b 31 3b 39 5a",
                                            "=1b 4f 58",
                                            "=1b 1b"};
  int n = 0;
  for (const std::string& k : nothing) {
    if (k[0] == '=') {
      tmux->Keys({"-H", k.substr(1)});
    } else {
      tmux->Keys({k});
    }
    tmux->Keys({"a"});
    std::string want = "key " + std::to_string(++n) + ": 61";
    ASSERT_TRUE(tmux->WaitForRow(kKeyRow, want)) << k << ": " << Row(kKeyRow);
  }
  EXPECT_EQ(Row(kStatusRow), kStatus);
}

TEST_F(TerminalTest, ALoneEscAnswersAtOnce) {
  StartProbe();
  auto start = std::chrono::steady_clock::now();
  tmux->Keys({"Escape"});
  ASSERT_TRUE(tmux->WaitForRow(kKeyRow, "key 1: 1B"));
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start)
                .count();
  EXPECT_LT(ms, 500) << "a lone ESC waited for a key sequence";
}

struct LineCase {
  const char* name;
  std::vector<std::string> keys;  // tmux keys after 'l'; "=text" is typed as it is
  int capacity;
  std::string echo;    // the prompt row afterwards
  std::string result;  // what the probe got; bytes above 7Fh in hexadecimal
  std::string enter = "Enter";
  std::string locale = "C.UTF-8";
};

class TerminalLineTest : public TerminalTest,
                         public ::testing::WithParamInterface<LineCase> {};

void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.name;
}

TEST_P(TerminalLineTest, ReadLineEchoesAndEdits) {
  const LineCase& c = GetParam();
  StartProbe("xterm-256color", "--line " + std::to_string(c.capacity), 80, 25, c.locale);
  tmux->Keys({"l"});
  ASSERT_TRUE(tmux->WaitForRow(kLineRow, "Line:"));
  for (const std::string& k : c.keys) {
    if (k[0] == '=') {
      tmux->Type(k.substr(1));
    } else {
      tmux->Keys({k});
    }
  }
  std::string echo = c.echo.size() > 6 ? c.echo.substr(6) : "";
  ASSERT_TRUE(tmux->WaitForRow(kLineRow, c.echo)) << Row(kLineRow);
  // The cursor shows where the next character goes.
  auto glyphs = std::count_if(echo.begin(), echo.end(), [](char b) {
    return (static_cast<unsigned char>(b) & 0xC0) != 0x80;
  });
  EXPECT_EQ(tmux->Format("#{cursor_flag} #{cursor_y} #{cursor_x}"),
            "1 14 " + std::to_string(6 + glyphs));
  tmux->Keys({c.enter});
  ASSERT_TRUE(tmux->WaitForRow(kResultRow, c.result)) << Row(kResultRow);
  EXPECT_EQ(Row(kLineRow), c.echo);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalLineTest,
    ::testing::Values(
        LineCase{"Typed", {"=hello.txt"}, 40, "Line: hello.txt", "got 9 [hello.txt]"},
        LineCase{"EnterAlone", {}, 40, "Line:", "got 0 []"},
        LineCase{"Backspace", {"=abx", "BSpace", "=c"}, 40, "Line: abc", "got 3 [abc]"},
        LineCase{"LimitedToTheArray",
                 {"=abcdefghijklmno"},
                 10,
                 "Line: abcdefghi",
                 "got 9 [abcdefghi]"},
        // Typed characters are kept as their bytes; the echo shows each as
        // its PC glyph, one the PC lacks as a small square.
        LineCase{"PcCharacters", {"=café"}, 40, "Line: café", "got 5 [caf<C3><A9>]"},
        LineCase{
            "NotInThePcSet", {"=a€b"}, 40, "Line: a\u25A0b", "got 5 [a<E2><82><AC>b]"},
        LineCase{"BackspaceTakesAWholeCharacter",
                 {"=xé€", "BSpace", "BSpace", "=y"},
                 40,
                 "Line: xy",
                 "got 2 [xy]"},
        LineCase{"ACharacterThatDoesNotFitBeeps",
                 {"=abé", "=c"},
                 4,
                 "Line: abc",
                 "got 3 [abc]"},
        LineCase{"TheKeypadTypesItsCharacters",
                 {"=a", "KP/", "KP*", "KP-", "KP+", "KP7"},
                 40,
                 "Line: a/*-+",
                 "got 5 [a/*-+]",
                 "KPEnter"},
        // In the C locale each byte is a character, which it cannot show.
        LineCase{"TheCLocaleKeepsTheBytes",
                 {"=é", "=a€", "BSpace"},
                 40,
                 "Line: ??a??",
                 "got 5 [<C3><A9>a<E2><82>]",
                 "Enter",
                 "C"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(TerminalTest, ASmallerTerminalShowsWhatFitsAndResizesRedraw) {
  StartProbe("xterm-256color", "", 40, 10);
  auto rows = tmux->Rows();
  ASSERT_EQ(rows.size(), 10u);
  // The status line on the last row, the first rows above it.
  EXPECT_EQ(Row(9), kStatus);
  std::string row8;  // row 8 of the grid: bytes 00h-27h in 70h
  for (int b = 0; b < 40; ++b)
    row8 += Utf8(Cp437::ToUnicode(static_cast<unsigned char>(b)));
  EXPECT_EQ(Row(8), Trim(row8));
  tmux->Resize(100, 30);
  ASSERT_TRUE(tmux->WaitForRow(kStatusRow, kStatus)) << Dump();
  EXPECT_EQ(Row(22), "colour");
  EXPECT_EQ(Row(25), "");
  tmux->Resize(60, 20);
  ASSERT_TRUE(tmux->WaitForRow(
      1, "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{"))
      << Dump();
  tmux->Keys({"x"});  // read while the key row is off the terminal
  tmux->Resize(80, 25);
  ASSERT_TRUE(tmux->WaitForRow(kKeyRow, "key 1: 78")) << Dump();
  EXPECT_EQ(Row(kStatusRow), kStatus);
  EXPECT_EQ(Row(22), "colour");
}

TEST_F(TerminalTest, OnlyWhatChangedIsSent) {
  testsupport::TempDir dir;
  StartProbe();
  EXPECT_EQ(tmux->Format("#{cursor_flag}"), "0");
  tmux->Keys({"p"});
  const std::string tail = ": the quick brown fox jumps";
  ASSERT_TRUE(tmux->WaitForRow(23, "Line 24" + tail));
  struct Step {
    std::string key;
    int row;
    std::string shows;
    std::size_t atMost;  // bytes sent
  };
  // A full page is more than 24 x 35 bytes; a scroll by one line costs no
  // more than the terminal's scroll and one new line.
  const Step steps[] = {{"s", 23, "Line 25" + tail, 200},
                        {"s", 0, "Line 3" + tail, 200},
                        {"x", kKeyRow, "key 1: 78", 100}};
  int n = 0;
  for (const Step& step : steps) {
    std::string file = dir / std::to_string(++n);
    tmux->Record(file);
    tmux->Keys({step.key});
    ASSERT_TRUE(tmux->WaitForRow(step.row, step.shows)) << Dump();
    tmux->StopRecording();
    ASSERT_TRUE(Tmux::WaitFor([&] { return !testsupport::ReadFile(file).empty(); }));
    EXPECT_LE(testsupport::ReadFile(file).size(), step.atMost) << step.key;
  }
}

// The probe's text page ('t'), moved a line down ('d') and up ('u') as the
// viewer moves its page.
std::string TextRowStart(int line) {
  return "Line " + std::to_string(line) + ":";
}

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

struct ScrollCase {
  const char* term;
  int colours;  // 16, 8 (bright white is bold white), or 0 (monochrome)
  std::size_t downAtMost, upAtMost;  // bytes for a line down and a line up
};

class TerminalScrollTest : public TerminalTest,
                           public ::testing::WithParamInterface<ScrollCase> {
 protected:
  // Waits until the page shows lines from top on.
  bool WaitForTop(int top) const {
    return Tmux::WaitFor([&] {
      auto rows = tmux->Rows();
      return rows.size() > 23 && StartsWith(rows[0], TextRowStart(top)) &&
             StartsWith(rows[23], TextRowStart(top + 23));
    });
  }
  // Every row of the page in the page's colours, the status line in its
  // own, and the cursor hidden.
  void ExpectColours(const ScrollCase& c) const {
    auto cells = tmux->Cells();
    ASSERT_GE(cells.size(), 25u);
    for (std::size_t row = 0; row < 25; ++row) {
      std::string where = std::string(c.term) + " row " + std::to_string(row);
      bool status = row == 24;
      ASSERT_GE(cells[row].size(), status ? 40u : 70u) << where;
      for (std::size_t col = 0; col < (status ? 40u : cells[row].size()); ++col) {
        const auto& cell = cells[row][col];
        bool blank = cell.glyph == " ";
        if (c.colours > 0) {
          EXPECT_EQ(cell.bg, status ? 7 : 4) << where << " col " << col;
          if (!blank) {
            int bright = c.colours == 16 ? 15 : 7;
            EXPECT_EQ(cell.fg, status ? 0 : bright) << where << " col " << col;
            EXPECT_EQ(cell.bold, !status && c.colours == 8) << where << " col " << col;
          }
        } else {
          EXPECT_EQ(cell.reverse, status) << where << " col " << col;
          if (!blank) {
            EXPECT_EQ(cell.bold, !status) << where << " col " << col;
          }
        }
      }
    }
    if (std::string(c.term) != "vt100") {  // it cannot hide the cursor
      EXPECT_EQ(tmux->Format("#{cursor_flag}"), "0");
    }
  }
};

void PrintTo(const ScrollCase& c, std::ostream* os) {
  *os << c.term;
}

TEST_P(TerminalScrollTest, ALineDownOrUpIsTheTerminalsScrollAndOneNewLine) {
  const ScrollCase& c = GetParam();
  testsupport::TempDir dir;
  StartProbe(c.term);
  tmux->Keys({"t"});
  ASSERT_TRUE(WaitForTop(1)) << Dump();
  const auto first = tmux->Rows();
  ExpectColours(c);
  struct Step {
    std::string key;
    int top;  // the page's first line afterwards
  };
  const Step steps[] = {{"d", 2}, {"d", 3}, {"u", 2}, {"u", 1}};
  int n = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.key + " to line " + std::to_string(step.top));
    auto before = tmux->Rows();
    std::string file = dir / std::to_string(++n);
    tmux->Record(file);
    tmux->Keys({step.key});
    ASSERT_TRUE(WaitForTop(step.top)) << Dump();
    tmux->StopRecording();
    ASSERT_TRUE(Tmux::WaitFor([&] { return !testsupport::ReadFile(file).empty(); }));
    EXPECT_LE(testsupport::ReadFile(file).size(),
              step.key == "d" ? c.downAtMost : c.upAtMost);
    // The rows that stay on the page moved by one; the new one is whole.
    auto after = tmux->Rows();
    bool down = step.key == "d";
    for (std::size_t r = 0; r < 23; ++r) {
      EXPECT_EQ(after[down ? r : r + 1], before[down ? r + 1 : r]) << "row " << r;
    }
    EXPECT_EQ(Trim(after[down ? 23 : 0]).size(), 79u);
    EXPECT_EQ(after[24], before[24]);
    ExpectColours(c);
  }
  EXPECT_EQ(tmux->Rows(), first);
}

// tmux-256color, the viewer's usual terminal, to the figures its page
// keeps to (a line down 128 bytes, up 144); the others with the
// sequences of their own.
INSTANTIATE_TEST_SUITE_P(Terminals, TerminalScrollTest,
                         ::testing::Values(ScrollCase{"tmux-256color", 16, 128, 144},
                                           ScrollCase{"xterm-256color", 16, 140, 150},
                                           ScrollCase{"screen", 8, 140, 150},
                                           ScrollCase{"vt100", 0, 140, 150}),
                         [](const auto& p) {
                           std::string name = p.param.term;
                           for (char& ch : name) {
                             if (ch == '-') ch = '_';
                           }
                           return name;
                         });

// Stopped with Ctrl+Z and brought back with fg, the probe shows its
// screen as it was, after scrolls too, and goes on.
TEST_F(TerminalTest, AfterAStopTheScreenComesBackAsItWas) {
  tmux = std::make_unique<Tmux>("PS1='$ ' exec bash --norc --noprofile -i");
  ASSERT_TRUE(tmux->started());
  ASSERT_TRUE(tmux->WaitForRow(0, "$")) << Dump();
  tmux->Type(ProbeCommand("tmux-256color"));
  tmux->Keys({"Enter"});
  ASSERT_TRUE(tmux->WaitForRow(kStatusRow, kStatus)) << Dump();
  tmux->Keys({"t", "d", "d", "d", "u"});
  ASSERT_TRUE(Tmux::WaitFor([&] { return StartsWith(Row(0), TextRowStart(3)); }))
      << Dump();
  auto rows = tmux->Rows();
  auto cells = tmux->Cells();
  tmux->Keys({"C-z"});
  ASSERT_TRUE(Tmux::WaitFor([&] { return Dump().find("Stopped") != std::string::npos; }))
      << Dump();
  EXPECT_EQ(tmux->Format("#{alternate_on}"), "0");
  tmux->Type("fg");
  tmux->Keys({"Enter"});
  ASSERT_TRUE(Tmux::WaitFor([&] { return tmux->Rows() == rows; })) << Dump();
  EXPECT_EQ(tmux->Format("#{alternate_on}"), "1");
  auto back = tmux->Cells();
  ASSERT_EQ(back.size(), cells.size());
  for (std::size_t r = 0; r < cells.size(); ++r) {
    ASSERT_EQ(back[r].size(), cells[r].size()) << "row " << r;
    for (std::size_t col = 0; col < cells[r].size(); ++col) {
      EXPECT_EQ(back[r][col].fg, cells[r][col].fg) << r << "," << col;
      EXPECT_EQ(back[r][col].bg, cells[r][col].bg) << r << "," << col;
    }
  }
  tmux->Keys({"d"});
  ASSERT_TRUE(Tmux::WaitFor([&] { return StartsWith(Row(0), TextRowStart(4)); }))
      << Dump();
  EXPECT_EQ(tmux->Rows()[22], rows[23]);
}

// How a run ends, and what the shell then shows.
struct EndCase {
  const char* name;
  std::string key;  // sent to the probe, or empty
  int signal;       // sent to the probe, or 0
  int exitCode;     // as the shell reports it
};

class TerminalRestoreTest : public TerminalTest,
                            public ::testing::WithParamInterface<EndCase> {};

void PrintTo(const EndCase& c, std::ostream* os) {
  *os << c.name;
}

std::string Stty(const std::string& tty) {
  return testsupport::RunProgram({"/bin/stty", "-a", "-F", tty}).out;
}

TEST_P(TerminalRestoreTest, TheTerminalIsGivenBackAsItWasFound) {
  const EndCase& c = GetParam();
  testsupport::TempDir dir;
  std::string before = dir / "before", after = dir / "after", rc = dir / "rc",
              pid = dir / "pid";
  // The shell survives the Ctrl+C that ends the probe, and then records
  // the modes it finds.
  tmux = std::make_unique<Tmux>("trap : INT; stty -a > " + before + "; " +
                                ProbeCommand("xterm-256color", "--pid " + pid) +
                                "; echo $? > " + rc + "; stty -a > " + after +
                                "; exec sleep 600");
  ASSERT_TRUE(tmux->started());
  ASSERT_TRUE(tmux->WaitForRow(kStatusRow, kStatus)) << Dump();
  std::string tty = tmux->Format("#{pane_tty}");
  std::string shellModes = testsupport::ReadFile(before);
  ASSERT_FALSE(shellModes.empty());
  std::string probeModes = Stty(tty);
  EXPECT_NE(probeModes, shellModes) << "the probe did not change the terminal's modes";
  EXPECT_EQ(tmux->Format("#{alternate_on}"), "1");

  if (!c.key.empty()) tmux->Keys({c.key});
  if (c.signal != 0) {
    int id = std::stoi(testsupport::ReadFile(pid));
    ASSERT_EQ(kill(id, c.signal), 0);
  }
  ASSERT_TRUE(Tmux::WaitFor([&] { return !testsupport::ReadFile(after).empty(); }))
      << Dump();
  EXPECT_EQ(std::stoi(testsupport::ReadFile(rc)), c.exitCode);
  EXPECT_EQ(testsupport::ReadFile(after), shellModes);
  EXPECT_EQ(Stty(tty), shellModes);
  // The shell's screen is back, with its cursor shown and keypad normal.
  EXPECT_EQ(
      tmux->Format("#{alternate_on} #{cursor_flag} #{keypad_flag} #{keypad_cursor_flag}"),
      "0 1 0 0");
  EXPECT_EQ(Dump().find("q quit"), std::string::npos) << Dump();
  if (c.exitCode == 100) {
    EXPECT_EQ(Row(0), "Run time error code:     100");
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, TerminalRestoreTest,
                         ::testing::Values(EndCase{"NormalEnd", "q", 0, 0},
                                           EndCase{"ReturnFromMain", "r", 0, 0},
                                           EndCase{"CtrlC", "C-c", 0, 128 + SIGINT},
                                           EndCase{"Sigterm", "", SIGTERM, 128 + SIGTERM},
                                           EndCase{"Sighup", "", SIGHUP, 128 + SIGHUP},
                                           EndCase{"Halt", "h", 0, 100}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(NotATerminal, OutputToAPipeGivesOneLineAndAFailure) {
  testsupport::Result r = testsupport::RunProgram({kProbe});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
  ASSERT_FALSE(r.err.empty());
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  EXPECT_NE(r.err.find("terminal"), std::string::npos) << r.err;
}

TEST_F(TerminalTest, AnUnusableTerminalGivesOneLineAndAFailure) {
  testsupport::TempDir dir;
  std::string script;
  // Each as the environment and redirection of one run.
  // The last has no terminal for keys: not standard input, and no
  // controlling terminal in a session of its own.
  const std::vector<std::string> types = {"TERM=dumb", "TERM=no-such-terminal", "-u TERM",
                                          "TERM=xterm-256color setsid -w < /dev/null"};
  for (std::size_t i = 0; i < types.size(); ++i) {
    std::string n = std::to_string(i);
    std::string env = types[i], redirect;
    if (auto lt = env.find(" <"); lt != std::string::npos) {
      redirect = env.substr(lt);
      env.erase(lt);
    }
    script.append("env ").append(env).append(" ").append(kProbe).append(redirect);
    script.append(" 2> ").append(dir / ("err" + n)).append("; echo $? > ");
    script.append(dir / ("rc" + n)).append("; ");
  }
  tmux = std::make_unique<Tmux>(script + "exec sleep 600");
  ASSERT_TRUE(tmux->started());
  for (std::size_t i = 0; i < types.size(); ++i) {
    std::string n = std::to_string(i);
    ASSERT_TRUE(Tmux::WaitFor([&] {
      return !testsupport::ReadFile(dir / ("rc" + n)).empty();
    })) << types[i];
    EXPECT_NE(std::stoi(testsupport::ReadFile(dir / ("rc" + n))), 0) << types[i];
    std::string err = testsupport::ReadFile(dir / ("err" + n));
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << types[i] << ": " << err;
  }
  EXPECT_EQ(tmux->Format("#{alternate_on}"), "0");
}

}  // namespace
