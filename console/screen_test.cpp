#include "console/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/headless.h"

namespace {

// Every test starts from a grid filled with '.' in attribute 0x42, so that
// a cell an operation must leave alone shows it.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Headless::Start();
    Screen::Init();
    for (int r = 0; r < Screen::kRows; ++r) {
      Screen::attr = 0x42;
      Screen::WriteAt(std::string(Screen::kCols, '.'), static_cast<std::int16_t>(r), 0);
    }
  }

  static std::string Row(int row) {
    std::string s;
    for (int c = 0; c < Screen::kCols; ++c) s += static_cast<char>(Screen::At(row, c).ch);
    return s;
  }
  static std::vector<int> Attrs(int row) {
    std::vector<int> v;
    for (int c = 0; c < Screen::kCols; ++c) v.push_back(Screen::At(row, c).attr);
    return v;
  }
  static std::vector<int> Same(int n, int a) { return std::vector<int>(n, a); }
  static std::vector<int> Join(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
  static std::string Dots(int n) { return std::string(static_cast<std::size_t>(n), '.'); }
};

TEST_F(ScreenTest, HeadlessStartGivesAFreshConsoleWithItsColour) {
  Headless::Start(false);
  Screen::attr = 0x1F;
  Screen::Init();
  EXPECT_FALSE(Screen::colour);
  Headless::Start(true);
  EXPECT_TRUE(Screen::colour);
  EXPECT_EQ(Screen::attr, 7);
  EXPECT_EQ(Screen::At(0, 0).ch, ' ');
  EXPECT_EQ(Screen::At(0, 0).attr, 7);
}

TEST_F(ScreenTest, PutCharUsesAttribute7WhateverAttrHolds) {
  Screen::attr = 0x1F;
  Screen::PutChar('X', 3, 79);
  EXPECT_EQ(Screen::At(3, 79).ch, 'X');
  EXPECT_EQ(Screen::At(3, 79).attr, 0x07);
  EXPECT_EQ(Row(3), Dots(79) + "X");
  EXPECT_EQ(Row(4), Dots(80));
}

TEST_F(ScreenTest, WriteAtWrapsFromColumn79ToTheNextRow) {
  std::string text;
  for (int i = 0; i < 85; ++i) text += static_cast<char>('A' + i % 26);
  Screen::attr = 0x11F;  // only the low 8 bits reach the cells
  Screen::WriteAt(text, 0, 0);
  EXPECT_EQ(Row(0), text.substr(0, 80));
  EXPECT_EQ(Row(1), text.substr(80) + Dots(75));
  EXPECT_EQ(Attrs(0), Same(80, 0x1F));
  EXPECT_EQ(Attrs(1), Join(Same(5, 0x1F), Same(75, 0x42)));
}

TEST_F(ScreenTest, WriteAtPastTheLastCellContinuesAtTheTopWithoutScrolling) {
  Screen::attr = 0x07;
  Screen::WriteAt("ABCD", 24, 78);
  EXPECT_EQ(Row(24), Dots(78) + "AB");
  EXPECT_EQ(Row(0), "CD" + Dots(78));
  EXPECT_EQ(Row(23), Dots(80));
}

TEST_F(ScreenTest, WriteAtEndsAtTheTerminator) {
  Screen::attr = 0x07;
  Screen::WriteAt(std::string_view("AB\0CD", 5), 5, 10);
  EXPECT_EQ(Row(5), Dots(10) + "AB" + Dots(68));
}

TEST_F(ScreenTest, WriteInverseAtAlwaysUses0x70AndWraps) {
  Screen::attr = 0x1F;
  Screen::WriteInverseAt("xyz", 2, 78);
  EXPECT_EQ(Row(2), Dots(78) + "xy");
  EXPECT_EQ(Row(3), "z" + Dots(79));
  EXPECT_EQ(Screen::At(2, 79).attr, 0x70);
  EXPECT_EQ(Screen::At(3, 0).attr, 0x70);
  EXPECT_EQ(Screen::attr, 0x1F);
}

struct SpanCase {
  const char* name;
  std::string array;
  int from, to, col;
  std::string row;  // the row afterwards: '.' untouched, '_' blank with attr
};

void PrintTo(const SpanCase& c, std::ostream* os) {
  *os << c.name;
}

class WriteSpanTest : public ScreenTest,
                      public ::testing::WithParamInterface<SpanCase> {};

std::string Digits(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('0' + i % 10);
  return s;
}

TEST_P(WriteSpanTest, WritesTheSpanAndBlanksToColumn78) {
  const SpanCase& c = GetParam();
  Screen::attr = 0x1F;
  Screen::WriteSpan(c.array, static_cast<std::int16_t>(c.from),
                    static_cast<std::int16_t>(c.to), 7, static_cast<std::int16_t>(c.col));
  std::string want = c.row;
  for (char& ch : want) {
    if (ch == '_') ch = ' ';
  }
  EXPECT_EQ(Row(7), want);
  for (int col = 0; col < Screen::kCols; ++col) {
    EXPECT_EQ(Screen::At(7, col).attr,
              c.row[static_cast<std::size_t>(col)] == '.' ? 0x42 : 0x1F)
        << "column " << col;
  }
  EXPECT_EQ(Row(6), Dots(80));
  EXPECT_EQ(Row(8), Dots(80));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteSpanTest,
    ::testing::Values(
        SpanCase{"HundredCharactersGive79", Digits(100), 0, 100, 0, Digits(79) + "."},
        SpanCase{"PartOfTheArray", "abcdefghij", 2, 5, 0,
                 "cde" + std::string(76, '_') + "."},
        SpanCase{"FromAtToBlanksOnly", "abc", 1, 1, 0, std::string(79, '_') + "."},
        SpanCase{"FromPastToBlanksOnly", "abc", 3, 1, 0, std::string(79, '_') + "."},
        SpanCase{"BlanksFromTheColumn", "abc", 0, 0, 70,
                 std::string(70, '.') + std::string(9, '_') + "."},
        SpanCase{"StopsAtA0InTheArray", std::string("ab\0cd", 5), 0, 5, 0,
                 "ab" + std::string(77, '_') + "."},
        SpanCase{"StopsAtTheEndOfTheArray", "abc", 0, 50, 0,
                 "abc" + std::string(76, '_') + "."},
        SpanCase{"StartedRightIsCutAtColumn78", Digits(100), 0, 100, 70,
                 std::string(70, '.') + Digits(9) + "."},
        SpanCase{"StartedAtColumn79WritesNothing", Digits(10), 0, 10, 79,
                 std::string(80, '.')},
        SpanCase{"NegativeFromWritesOnlyBlanks", "abc", -2, 2, 0,
                 std::string(79, '_') + "."}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ScreenTest, ClearLineLeavesColumn79) {
  Screen::attr = 0x70;
  Screen::ClearLine(12);
  EXPECT_EQ(Row(12), std::string(79, ' ') + ".");
  EXPECT_EQ(Attrs(12), Join(Same(79, 0x70), Same(1, 0x42)));
  EXPECT_EQ(Row(11), Dots(80));
  EXPECT_EQ(Row(13), Dots(80));
}

TEST_F(ScreenTest, ClearBlanksEveryCellWithAttr) {
  Screen::attr = 0x1F;
  Screen::Clear();
  for (int r = 0; r < Screen::kRows; ++r) {
    EXPECT_EQ(Row(r), std::string(80, ' '));
    EXPECT_EQ(Attrs(r), Same(80, 0x1F));
  }
}

TEST_F(ScreenTest, CursorIsPlacedShownAndHidden) {
  EXPECT_TRUE(Screen::CursorVisible());
  Screen::CursorOff();
  EXPECT_FALSE(Screen::CursorVisible());
  Screen::SetCursor(24, 79);
  EXPECT_EQ(Screen::CursorRow(), 24);
  EXPECT_EQ(Screen::CursorCol(), 79);
  Screen::CursorOn();
  EXPECT_TRUE(Screen::CursorVisible());
  EXPECT_EQ(Row(24), Dots(80));  // the cursor writes no cell
}

TEST_F(ScreenTest, OperationsOutsideTheGridWriteNothing) {
  Screen::attr = 0x07;
  Screen::PutChar('X', 25, 0);
  Screen::PutChar('X', 0, 80);
  Screen::PutChar('X', -1, 3);
  Screen::WriteAt("X", 0, -1);
  Screen::WriteAt("X", 25, 0);
  Screen::WriteInverseAt("X", 0, 80);
  Screen::WriteSpan(std::string("X"), 0, 1, 25, 0);
  Screen::WriteSpan(std::string("X"), 0, 1, 0, -1);
  Screen::ClearLine(-1);
  Screen::ClearLine(25);
  for (int r = 0; r < Screen::kRows; ++r) EXPECT_EQ(Row(r), Dots(80)) << "row " << r;
  EXPECT_EQ(Screen::At(25, 0).ch, ' ');
  EXPECT_EQ(Screen::At(-1, 0).attr, 7);
}

}  // namespace
