// leaflo on inputs that try it: binary and empty-looking files, files
// longer than one read of 32000 bytes, files it cannot read, a flood of
// keys and terminals that change size or are too small. Whatever the
// input, the user sees the page that the bytes make, the run ends with
// exit code 0 after ESC, and the terminal is given back as it was.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/leaflo/leaflo_fixture.h"

namespace {

using namespace leaflotest;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kRead = 32000;  // what one read of a file once took

// The lines of a plain file (no Oberon text, no UTF-8) as leaflo cuts
// them: a line ending at each line feed and at each carriage return that
// no line feed follows, every other control character a blank, the text
// after the last line end the last line.
std::vector<std::string> LinesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n; ++i) {
    auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '\n' || (c == '\r' && (i + 1 == n || bytes[i + 1] != '\n'))) {
      lines.push_back(line);
      line.clear();
    } else {
      line += c < 0x20 ? ' ' : static_cast<char>(c);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The page with line top (from 1; 0 for none) on row 0.
std::vector<std::string> PageOf(const std::vector<std::string>& lines, int top,
                                int hoff) {
  std::vector<std::string> rows(24);
  for (std::size_t r = 0; top > 0 && r < 24; ++r) {
    std::size_t i = static_cast<std::size_t>(top - 1) + r;
    if (i < lines.size()) rows[r] = Shown(lines[i], static_cast<std::size_t>(hoff));
  }
  return rows;
}

bool ShowsPage(const Pane& p, const std::vector<std::string>& page) {
  for (std::size_t r = 0; r < page.size(); ++r) {
    if (Tmux::Trim(p.rows[r]) != page[r]) return false;
  }
  return true;
}

std::vector<std::string> Repeat(const std::string& key, int n) {
  return std::vector<std::string>(static_cast<std::size_t>(n), key);
}

// Plain text: the first two bytes are no Oberon tag.
std::string RandomBytes(std::size_t n) {
  std::mt19937 gen(20240229);  // fixed: the same file every run
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen() & 0xFF);
  return s;
}

// Every byte but the line ends, in a line, forwards and backwards; the
// carriage return stands before each line feed.
std::string AllByteValues() {
  std::string up, down;
  for (int b = 0; b < 256; ++b) {
    if (b != '\n' && b != '\r') up += static_cast<char>(b);
    if (255 - b != '\n' && 255 - b != '\r') down += static_cast<char>(255 - b);
  }
  return up + "\r\n" + down + "\r\n" + up + "\r\n";
}

constexpr int kEnd = -1;  // the top line after End: max(1, L - 22)

// One step of a case: keys, or a text searched for; then the page that
// line top and offset hoff give.
struct Step {
  std::vector<std::string> keys;
  std::string search;
  int top;
  int hoff;
};

struct FileCase {
  const char* name;
  std::string (*bytes)();
  std::vector<Step> steps;  // the first has no keys: the page at start
};

std::string HugeLine() {
  return std::string(std::size_t{4} << 20, 'x') + "\n";
}
std::string LongFirstLine() {
  return std::string(kRead - 1, 'y') + "\n" + HugeLine();
}
std::string LineFeeds() {
  return std::string(kRead, '\n') + "beyond the limit\n";
}
// The last line ends in a carriage return as byte 32000, its line feed
// beyond.
std::string CarriageReturnsEndingInAShortLine() {
  return std::string(kRead - 8, '\r') + "the end\r" + "\nbeyond the limit\r";
}
std::string LineFeedsThenText() {
  return std::string(kRead - 8, '\n') + "the end\n" + "beyond the limit\n";
}

const FileCase kFileCases[] = {
    {"AllByteValues",
     AllByteValues,
     {{{}, "", 1, 0}, {Repeat("Right", 130), "", 1, 130}, {{"Down"}, "", 2, 130}}},
    {"RandomBytes",
     [] { return RandomBytes(20000); },
     {{{}, "", 1, 0},
      {{"NPage"}, "", 23, 0},
      {{"End"}, "", kEnd, 0},
      {Repeat("Right", 40), "", kEnd, 40}}},
    {"NulBytes",
     [] { return std::string(10000, '\0'); },
     {{{}, "", 1, 0}, {{"End", "Down", "NPage"}, "", 1, 0}, {{}, "x", 1, 0}}},
    {"OneHugeLine",
     HugeLine,
     {{{}, "", 1, 0}, {{"End", "Right"}, "", 1, 1}, {{}, "xxxx", 1, 1}}},
    {"OneLineOf31999Characters",
     LongFirstLine,
     {{{}, "", 1, 0},
      {Repeat("Right", 600), "", 1, 512},
      {{}, std::string(38, 'y') + "z", 1, 512},
      {{"End"}, "", 1, 0}}},
    {"LineFeeds",
     LineFeeds,
     {{{}, "", 1, 0},
      {{"End"}, "", kEnd, 0},
      {{"Home"}, "beyond", static_cast<int>(kRead + 1), 0}}},
    {"CarriageReturnsEndingInAShortLine",
     CarriageReturnsEndingInAShortLine,
     {{{}, "", 1, 0},
      {{"End"}, "", kEnd, 0},
      {{}, "beyond", static_cast<int>(kRead - 6), 0},
      {{"Home"}, "the end", static_cast<int>(kRead - 7), 0}}},
    {"LineFeedsEndingInAShortLine",
     LineFeedsThenText,
     {{{}, "", 1, 0},
      {{"End"}, "", kEnd, 0},
      {{}, "beyond", static_cast<int>(kRead - 6), 0},
      {{"Home"}, "the end", static_cast<int>(kRead - 7), 0}}},
};

void PrintTo(const FileCase& c, std::ostream* os) {
  *os << c.name;
}

class BadFile : public Leaflo, public testing::WithParamInterface<FileCase> {};

// Shows the steps' pages one after the other, each as soon as it stands,
// and reports how long each took.
TEST_P(BadFile, ShowsWhatItsBytesMakeAndEndsCleanly) {
  const FileCase& c = GetParam();
  std::string bytes = c.bytes();
  std::vector<std::string> lines = LinesOf(bytes);
  const int end = std::max(1, static_cast<int>(lines.size()) - 22);
  Write("input", bytes);
  auto t0 = Clock::now();
  Start("input");
  T().WaitForRow(24, "input       " + kStatus);
  for (std::size_t s = 0; s < c.steps.size(); ++s) {
    const Step& step = c.steps[s];
    SCOPED_TRACE(s);
    if (!step.keys.empty()) {
      t0 = Clock::now();
      T().Keys(step.keys);
    }
    if (!step.search.empty()) {
      T().Keys({"/"});
      T().WaitForRow(0, "Search for:");
      T().Type(step.search);
      T().WaitForRow(0, "Search for:" + step.search);
      t0 = Clock::now();
      T().Keys({"Enter"});
    }
    int top = step.top == kEnd ? end : std::min(step.top, static_cast<int>(lines.size()));
    std::vector<std::string> page = PageOf(lines, top, step.hoff);
    Pane p =
        T().WaitFor([&](const Pane& pane) { return ShowsPage(pane, page); }, "the page");
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0);
    std::printf("[ timing   ] %s step %zu%s: %lld ms\n", c.name, s,
                step.search.empty() ? "" : " (search)",
                static_cast<long long>(ms.count()));
    EXPECT_EQ(p.colours[0][0], kPage);
    EXPECT_EQ(p.colours[23][78], kPage);
    EXPECT_EQ(Tmux::Trim(p.rows[24]), "input       " + kStatus);
  }
  T().Keys({"Escape"});
  ExpectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(Leaflo, BadFile, testing::ValuesIn(kFileCases),
                         [](const testing::TestParamInfo<FileCase>& i) {
                           return std::string(i.param.name);
                         });

// Files that open to a message: the message waits for one key, then the
// run ends cleanly.
struct RefusedCase {
  const char* name;
  std::string message;
  bool (*make)(const std::string& path);  // false: skip
};

const RefusedCase kRefusedCases[] = {
    {"Directory", "Cannot find file",
     [](const std::string& path) { return mkdir(path.c_str(), 0755) == 0; }},
    {"FifoWithoutAWriter", "File is empty",
     [](const std::string& path) { return mkfifo(path.c_str(), 0644) == 0; }},
    {"EmptyFile", "File is empty",
     [](const std::string& path) {
       FILE* f = std::fopen(path.c_str(), "w");
       return f != nullptr && std::fclose(f) == 0;
     }},
    // Root reads such a file all the same; the directory and the failing
    // read below take that path for root.
    {"Unreadable", "Cannot find file",
     [](const std::string& path) {
       FILE* f = std::fopen(path.c_str(), "w");
       bool made = f != nullptr && std::fputs("secret\n", f) >= 0 && std::fclose(f) == 0;
       return made && chmod(path.c_str(), 0) == 0 && geteuid() != 0;
     }},
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.name;
}

class RefusedFile : public Leaflo, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedFile, SaysWhyAndEndsAfterOneKey) {
  const RefusedCase& c = GetParam();
  if (!c.make(dir_ / "input"))
    GTEST_SKIP() << "cannot make this case here (root reads all)";
  Start("input");
  Pane p = T().WaitForRow(0, c.message);
  EXPECT_EQ(Tmux::Trim(p.rows[1]), "Press any key to continue");
  EXPECT_EQ(p.colours[0][0], kInverse);
  EXPECT_EQ(Tmux::Trim(p.rows[24]), "input       " + kStatus);  // the file's title
  T().Keys({"x"});
  ExpectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(Leaflo, RefusedFile, testing::ValuesIn(kRefusedCases),
                         [](const testing::TestParamInfo<RefusedCase>& i) {
                           return std::string(i.param.name);
                         });

// A file that opens but whose read fails (the kernel answers EIO at
// offset 0 of a process's memory), also for root: a blank page under the
// title, no message.
TEST_F(Leaflo, AFailedReadShowsABlankPage) {
  Start("/proc/self/mem");
  Pane p = T().WaitForRow(24, "mem         " + kStatus);
  for (int r = 0; r < 24; ++r)
    EXPECT_EQ(Tmux::Trim(p.rows[static_cast<std::size_t>(r)]), "");
  EXPECT_EQ(p.colours[0][0], kPage);
  T().Keys({"End", "Down", "/"});
  T().WaitForRow(0, "Search for:");
  T().Type("x");
  T().Keys({"Enter"});
  T().WaitForRow(0, "");
  T().Keys({"Escape"});
  ExpectCleanEnd();
}

// A thousand keys sent at once are each obeyed, in order: none is lost or
// taken for ESC, and typing past the search text's 39 characters is cut.
TEST_F(Leaflo, AFloodOfKeysIsObeyedKeyByKey) {
  std::string text = Numbered(2000);
  text.replace(text.find("line 1100\n"), 9, std::string(38, 'a'));
  text.replace(text.find("line 1200\n"), 9, std::string(39, 'a') + "!");
  Write("notes.txt", text);
  Start("notes.txt");
  T().WaitForRow(0, "line 1");
  T().Keys(Repeat("Down", 1000));
  Pane p = T().WaitForRow(0, "line 1001");
  EXPECT_EQ(Tmux::Trim(p.rows[23]), "line 1024");
  std::vector<std::string> mixed;
  for (int i = 0; i < 250; ++i) {
    for (const char* k : {"Right", "Up", "F5", "Left"}) mixed.push_back(k);
  }
  T().Keys(mixed);
  T().WaitForRow(0, "line 751");
  T().Keys({"/"});
  T().WaitForRow(0, "Search for:");
  T().Type(std::string(1000, 'a'));
  T().WaitForRow(0, "Search for:" + std::string(39, 'a'));
  T().Keys({"Enter"});
  p = T().WaitForRow(0, std::string(39, 'a') + "!");
  EXPECT_EQ(Tmux::Trim(p.rows[1]), "line 1201");
  T().Keys({"Escape"});
  ExpectCleanEnd();
}

// The name prompt takes a path of 300 bytes, and a text of thousands
// pasted at it: the echo stays on row 0 and shows the text's end behind a
// «, nothing of it is left at the right edge of the page.
TEST_F(Leaflo, ALongNameTypedOrPastedAtThePromptIsTakenWhole) {
  Write("first.txt", "the first file\n");
  std::string path;
  while (path.size() < 240) {
    path += std::string(30, 'd') + std::to_string(path.size() / 31) + "/";
    ASSERT_EQ(mkdir((dir_ / path).c_str(), 0755), 0);
  }
  path += std::string(300 - path.size() - 4, 'f') + ".txt";
  ASSERT_EQ(path.size(), 300u);
  Write(path, "found by its 300 bytes\n");
  Start("first.txt");
  T().WaitForRow(0, "the first file");
  T().Keys({"N"});
  T().WaitForRow(0, "New file name:");
  T().Type(path);
  Pane p = T().WaitForRow(0, "New file name:" + Utf8(U'«') + path.substr(300 - 64));
  EXPECT_EQ(p.cursorRow, 0);
  EXPECT_EQ(p.cursorCol, 79);
  T().Keys({"Enter"});
  p = T().WaitForRow(0, "found by its 300 bytes");
  EXPECT_EQ(Tmux::Trim(p.rows[1]), "");
  EXPECT_EQ(Tmux::Trim(p.rows[24]), Utf8(U'«') + path.substr(300 - 11) + kStatus);
  T().Keys({"N"});
  T().WaitForRow(0, "New file name:");
  T().Type(std::string(3000, 'q'));
  T().WaitForRow(0, "New file name:" + Utf8(U'«') + std::string(64, 'q'));
  T().Keys({"Enter"});
  T().WaitForRow(0, "Cannot find file");
  T().Keys({"k"});
  p = T().WaitForRow(0, "");
  EXPECT_EQ(Tmux::Trim(p.rows[24]), Utf8(U'«') + std::string(11, 'q') + kStatus);
  for (int r = 0; r < 24; ++r)
    EXPECT_EQ(Tmux::Trim(p.rows[static_cast<std::size_t>(r)]), "");
  T().Keys({"Escape"});
  ExpectCleanEnd();
}

// Resized while it runs, the terminal shows the part of the page that
// fits above the status line, keys go on working, and back at 80 x 25 the
// whole page stands.
// Keys go out only once the pane shows leaflo's page at the new size: a
// size change that arrives while leaflo is busy with keys goes unnoticed
// until the next one (a known fault of the presenter, to be fixed there),
// and this test is about the page at each size.
TEST_F(Leaflo, AResizedTerminalKeepsShowingThePage) {
  Write("notes.txt", Numbered(100));
  Start("notes.txt");
  T().WaitForRow(24, "notes.txt   " + kStatus);
  T().Resize(50, 12);
  T().WaitFor(
      [](const Pane& p) {
        return Tmux::Trim(p.rows[10]) == "line 11" &&
               Tmux::Trim(p.rows[11]) ==
                   Tmux::Trim(("notes.txt   " + kStatus).substr(0, 50)) &&
               p.rows[12].empty();
      },
      "the page cut to 50 x 12 above the status line");
  T().Keys({"NPage"});
  T().WaitForRow(0, "line 23");
  // Rows 12-24 stand only once leaflo has drawn the page at the new size.
  T().Resize(120, 40);
  Pane p = T().WaitForRow(24, "notes.txt   " + kStatus);
  EXPECT_EQ(Tmux::Trim(p.rows[23]), "line 46");
  // Down to a single cell (the status line's first) and back while a
  // prompt reads a line.
  T().Keys({"/"});
  T().WaitForRow(0, "Search for:");
  T().Resize(1, 1);
  T().WaitFor(
      [](const Pane& cell) { return cell.rows[0] == "n" && cell.rows[1].empty(); },
      "a single cell");
  T().Type("line 6");
  T().Resize(20, 3);
  T().WaitForRow(0, "Search for:line 6");
  T().Type("0");
  T().WaitForRow(0, "Search for:line 60");
  T().Resize(80, 25);
  T().WaitFor(
      [](const Pane& whole) {
        return Tmux::Trim(whole.rows[23]) == "line 46" &&
               Tmux::Trim(whole.rows[24]) == "notes.txt   " + kStatus;
      },
      "the whole page at 80 x 25");
  T().Keys({"Enter"});
  T().WaitForRow(0, "line 60");
  T().Keys({"Home"});
  T().WaitForRow(0, "line 1");
  T().Keys(Repeat("Down", 23));
  p = T().WaitForRow(0, "line 24");
  EXPECT_EQ(Tmux::Trim(p.rows[23]), "line 47") << Tmux::Dump(p);
  EXPECT_EQ(Tmux::Trim(p.rows[24]), "notes.txt   " + kStatus);
  for (int c = 0; c < 80; ++c) {
    EXPECT_EQ(p.colours[12][static_cast<std::size_t>(c)], kPage) << c;
    EXPECT_EQ(p.colours[24][static_cast<std::size_t>(c)], c < 74 ? kInverse : kPage) << c;
  }
  T().Keys({"Escape"});
  ExpectCleanEnd();
}

// Started in a terminal of 40 x 10, it shows the top left of the page
// above the status line, and obeys keys and prompts as usual.
TEST_F(Leaflo, ATerminalSmallerThanTheScreenShowsWhatFits) {
  std::string text = Numbered(100);
  text.replace(text.find("line 50\n"), 7, "line 50 " + std::string(60, '-') + "|");
  Write("notes.txt", text);
  Start("notes.txt", 40, 10);
  Pane p = T().WaitForRow(9, Tmux::Trim(("notes.txt   " + kStatus).substr(0, 40)));
  EXPECT_EQ(Tmux::Trim(p.rows[0]), "line 1");
  EXPECT_EQ(Tmux::Trim(p.rows[8]), "line 9");
  T().Keys({"NPage"});
  T().WaitForRow(0, "line 23");
  T().Keys({"/"});
  T().WaitForRow(0, "Search for:");
  T().Type("line 50 ");
  T().Keys({"Enter"});
  p = T().WaitForRow(0, "line 50 " + std::string(32, '-'));  // cut at the edge
  EXPECT_EQ(Tmux::Trim(p.rows[1]), "line 51");
  T().Keys({"Escape"});
  ExpectCleanEnd();
}

}  // namespace
