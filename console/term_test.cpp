#include "console/term.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "console/headless.h"
#include "console/screen.h"

namespace {

class TermTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Headless::Start();
    Term::Init();
  }
  static std::string Row(int row, int from = 0, int n = Screen::kCols) {
    std::string s;
    for (int c = from; c < from + n; ++c) s += static_cast<char>(Screen::At(row, c).ch);
    return s;
  }
  static std::string Trimmed(int row) {
    std::string s = Row(row);
    return s.erase(s.find_last_not_of(' ') + 1);
  }
};

TEST_F(TermTest, ReadKeyGivesCharactersAnd0ThenTheScanCode) {
  Headless::QueueKeys(std::string("a\0\x48\r", 4));
  std::vector<int> got;
  for (int i = 0; i < 5; ++i) {
    char ch = 0;
    Term::ReadKey(ch);
    got.push_back(static_cast<unsigned char>(ch));
  }
  EXPECT_EQ(got, (std::vector<int>{'a', 0, 0x48, 13, 27}));  // ESC once the script is out
  EXPECT_FALSE(Headless::KeysLeft());
}

struct LineCase {
  const char* name;
  std::string keys;
  std::size_t capacity;  // of the caller's array, its 0X included
  std::string text;      // stored
  std::string echo;      // row 3 from column 10 afterwards, blanks trimmed
  int beeps;
};

void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.name;
}

class ReadLineTest : public TermTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(ReadLineTest, StoresTheEditedLineWithinTheArray) {
  const LineCase& c = GetParam();
  Headless::QueueKeys(c.keys);
  Screen::SetCursor(3, 10);
  // The array sits inside a larger one whose tail must stay untouched.
  std::vector<char> memory(c.capacity + 8, '#');
  Term::ReadLine(std::span<char>(memory.data(), c.capacity));
  EXPECT_EQ(std::string(memory.data()), c.text);
  EXPECT_EQ(std::string(memory.begin() + static_cast<long>(c.capacity), memory.end()),
            std::string(8, '#'));
  std::string echo = Row(3, 10, 70);
  echo.erase(echo.find_last_not_of(' ') + 1);
  EXPECT_EQ(echo, c.echo);
  EXPECT_EQ(Headless::Beeps(), c.beeps);
  // Enter moves the console cursor to the start of the row after the echo.
  EXPECT_EQ(Screen::CursorRow(),
            4 + static_cast<int>(10 + c.text.size()) / Screen::kCols);
  EXPECT_EQ(Screen::CursorCol(), 0);
}

std::string Letters(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadLineTest,
    ::testing::Values(
        LineCase{"Plain", "hello.txt\r", 64, "hello.txt", "hello.txt", 0},
        LineCase{"EnterAloneGivesAnEmptyText", "\r", 64, "", "", 0},
        LineCase{"BackspaceTakesBackACharacter", "abx\bc\r", 64, "abc", "abc", 0},
        LineCase{"BackspaceOnAnEmptyLineDoesNothing", "\b\bab\r", 64, "ab", "ab", 0},
        LineCase{"EscStartsTheLineAfresh",
                 "abc\x1b"
                 "de\r",
                 64, "de", "de", 0},
        LineCase{"DollarIsTypedAndEchoed", "a$b\r", 64, "a$b", "a$b", 0},
        LineCase{"ExtendedKeysAreIgnored",
                 std::string("a\0\x48"
                             "b\r",
                             5),
                 64, "ab", "ab", 0},
        LineCase{"ControlKeysAreIgnored", "a\x01\tb\r", 64, "ab", "ab", 0},
        LineCase{"ThePcCharacterSetIsTyped", "\x82t\xe9\r", 64, "\x82t\xe9", "\x82t\xe9",
                 0},
        LineCase{"InputIsLimitedToTheArray", Letters(45) + "\r", 40, Letters(39),
                 Letters(39), 6},
        LineCase{"BackspaceAfterTheLimitMakesRoom", Letters(41) + "\bZ\r", 40,
                 Letters(38) + "Z", Letters(38) + "Z", 2},
        LineCase{"AtMost77Characters", Letters(80) + "\r", 200, Letters(77), Letters(70),
                 3},
        LineCase{"AnArrayOfOneHoldsTheEmptyText", "abc\r", 1, "", "", 3},
        LineCase{"TheEndOfTheScriptEndsTheLine", "ab", 64, "ab", "ab", 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(TermTest, ReadLineEchoesAtTheCursorKeepingTheCellsAttribute) {
  Screen::attr = 0x70;
  Screen::ClearLine(0);
  Screen::WriteAt("Find: ", 0, 0);
  Screen::attr = 0x1F;
  Screen::SetCursor(0, 6);
  Headless::QueueKeys("xyz\r");
  std::array<char, 40> answer{};
  Term::ReadLine(answer);
  EXPECT_EQ(Trimmed(0), "Find: xyz");
  for (int c = 6; c < 9; ++c) EXPECT_EQ(Screen::At(0, c).attr, 0x70);
  EXPECT_EQ(Screen::CursorRow(), 1);
  EXPECT_EQ(Screen::CursorCol(), 0);
}

TEST_F(TermTest, BackspaceStepsBackOverTheRowEnd) {
  Screen::SetCursor(5, 78);
  Headless::QueueKeys("abc\b\b\r");
  std::array<char, 40> answer{};
  Term::ReadLine(answer);
  EXPECT_EQ(std::string(answer.data()), "a");
  EXPECT_EQ(Row(5, 78, 2), "a ");
  EXPECT_EQ(Row(6, 0, 1), " ");
}

// A long line keeps its echo on the cursor's row, in the cells up to
// column 78: longer than they hold, it shows its end behind a «. Column
// 79 and the next row are never written.
TEST_F(TermTest, ReadLongLineKeepsTheEchoOnItsRow) {
  struct Case {
    const char* what;
    std::string keys;
    std::size_t capacity;
    std::string text;  // stored
    std::string echo;  // columns 14-78 of row 0, blanks trimmed
    int beeps;
  } cases[] = {
      {"short, as ReadLine echoes it", "hello.txt\r", 4096, "hello.txt", "hello.txt", 0},
      {"exactly the cells", Letters(65) + "\r", 4096, Letters(65), Letters(65), 0},
      {"longer: its end behind the mark", Letters(100) + "\r", 4096, Letters(100),
       "\xAE" + Letters(100).substr(36), 0},
      {"taken back until it fits again", Letters(70) + std::string(10, '\b') + "\r", 4096,
       Letters(60), Letters(60), 0},
      {"ESC starts afresh", Letters(90) + "\x1b" + "ab\r", 4096, "ab", "ab", 0},
      {"limited to the array", Letters(120) + "\r", 100, Letters(99),
       "\xAE" + Letters(99).substr(35), 21},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Headless::Start();
    Screen::attr = 0x70;
    Screen::ClearLine(0);
    Screen::WriteAt("New file name:", 0, 0);
    Screen::attr = 0x1F;
    Screen::PutChar('#', 0, 79);
    Screen::PutChar('#', 1, 0);
    Screen::SetCursor(0, 14);
    Headless::QueueKeys(c.keys);
    std::vector<char> answer(c.capacity, '?');
    Term::ReadLongLine(answer);
    EXPECT_EQ(std::string(answer.data()), c.text);
    std::string echo = Row(0, 14, 65);
    EXPECT_EQ(echo.erase(echo.find_last_not_of(' ') + 1), c.echo);
    EXPECT_EQ(Row(0, 0, 14), "New file name:");
    for (int col = 14; col < 79; ++col) EXPECT_EQ(Screen::At(0, col).attr, 0x70) << col;
    EXPECT_EQ(Row(0, 79, 1), "#");
    EXPECT_EQ(Row(1, 0, 1), "#");
    EXPECT_EQ(Headless::Beeps(), c.beeps);
    EXPECT_EQ(Screen::CursorRow(), 1);
    EXPECT_EQ(Screen::CursorCol(), 0);
  }
}

TEST_F(TermTest, ConsoleTextWrapsAndScrollsTheGrid) {
  Screen::WriteAt("top", 0, 0);
  Screen::WriteAt("bottom", 24, 0);
  Screen::attr = 0x1F;
  Screen::ClearLine(24);
  Screen::WriteAt("last", 24, 0);
  Screen::SetCursor(24, 78);
  for (char c : std::string_view("xyz")) Screen::Teletype(c);  // z wraps onto a new row
  EXPECT_EQ(Trimmed(0), "");
  EXPECT_EQ(Row(23, 0, 4), "last");
  EXPECT_EQ(Row(23, 78, 2), "xy");
  EXPECT_EQ(Trimmed(24), "z");
  EXPECT_EQ(Screen::At(24, 5).attr, 0x1F);  // the attribute under the cursor
  EXPECT_EQ(Screen::CursorRow(), 24);
  EXPECT_EQ(Screen::CursorCol(), 1);
}

TEST_F(TermTest, ALineEndAtTheBottomScrolls) {
  Screen::WriteAt("first", 0, 0);
  Screen::WriteAt("second", 1, 0);
  Screen::SetCursor(24, 5);
  Screen::Teletype('\r');
  Screen::Teletype('\n');
  EXPECT_EQ(Trimmed(0), "second");
  EXPECT_EQ(Screen::CursorRow(), 24);
  EXPECT_EQ(Screen::CursorCol(), 0);
}

}  // namespace
