#include "viewer/search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/viewer_testing.h"

namespace {

using namespace viewtest;

// Line 3 ends in "ab" and line 4 begins with "c": a match never spans lines.
const char kText[] =
    "first line\n"                  // 1
    "nothing here\n"                // 2
    "ends with ab\n"                // 3
    "c starts this one\n"           // 4
    "xxABCxx\n"                     // 5
    "plain\n"                       // 6
    "a\tb tab\n"                    // 7
    "trailing blank\r\n"            // 8
    "yyabcyy abc\n"                 // 9
    "filler\n"                      // 10
    "ends in abc\n"                 // 11
    "last\n"                        // 12
    "abc after the last line end";  // 13

void SetPattern(const std::string& s) {
  Leaflo::pattern = {};
  s.copy(Leaflo::pattern.data(), Leaflo::pattern.size() - 1);
}

class Search : public ViewerTest {};

TEST_F(Search, FindsTheFirstLineHoldingTheTextExactly) {
  ASSERT_TRUE(Open("t", kText));
  struct Case {
    const char* what;
    int top;
    std::string before;  // pattern
    std::string keys;
    int found;
    std::string after;
  } cases[] = {
      {"small letters", 1, "", "/abc\r", 9, "abc"},
      {"capitals", 1, "", "/ABC\r", 5, "ABC"},
      {"new search starts at line 1", 12, "", "/abc\r", 9, "abc"},
      {"first line itself", 6, "", "/first\r", 1, "first"},
      {"blank matches a tab", 1, "", "/a b\r", 7, "a b"},
      {"at the line's very end", 1, "", "/blank \r", 8, "blank "},
      {"the last line, without a line end", 4, "", "/after\r", 13, "after"},
      {"not found", 4, "x", "/nowhere\r", 4, "nowhere"},
      {"again skips the rest of the top line", 9, "abc", "\\", 11, "abc"},
      {"again reaches the last line", 11, "abc", "\\", 13, "abc"},
      {"again does not wrap", 9, "ABC", "\\", 9, "ABC"},
      {"again on the last line", 13, "abc", "\\", 13, "abc"},
      {"empty answer keeps the text", 4, "abc", "/\r\\", 9, "abc"},
      {"again with no text", 3, "", "\\", 3, ""},
      {"cut to 39 characters", 2, "", "/" + std::string(45, 'w') + "\r", 2,
       std::string(39, 'w')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetTop(c.top);
    SetPattern(c.before);
    Leaflo::hoff = 2;
    Poison();
    Press(c.keys);
    EXPECT_EQ(TopNumber(), c.found);
    EXPECT_EQ(std::string(Leaflo::pattern.data()), c.after);
    EXPECT_EQ(Leaflo::hoff, 2);
    EXPECT_TRUE(Redrawn());
    EXPECT_EQ(Leaflo::pattern.back(), '\0');
  }
}

TEST_F(Search, AFileWithoutLinesFindsNothing) {
  // Reading the process's memory at offset 0 fails: no lines.
  ASSERT_TRUE(Open("/proc/self/mem"));
  ASSERT_EQ(Leaflo::text.count, 0);
  SetPattern("abc");
  Press("\\/abc\r\\");
  EXPECT_EQ(Leaflo::top, 0);
  EXPECT_EQ(PageRows(), std::vector<std::string>(24, ""));
}

// The whole file is searched: text near the end of 200 KB, and in a last
// line without a line end.
TEST_F(Search, FindsTextToTheEndOfALongFile) {
  std::string text = Numbered(20000) + "needle at the end";
  ASSERT_GT(text.size(), 200000u);
  text.replace(text.find("line 19990\n"), 10, "needle 19990");
  ASSERT_TRUE(Open("long", text));
  Press("/needle\r");
  EXPECT_EQ(TopNumber(), 19990);
  EXPECT_EQ(Row(0), "needle 19990");
  Press("\\");
  EXPECT_EQ(TopNumber(), 20001);
  EXPECT_EQ(Row(0), "needle at the end");
}

// The typed text finds the characters that the page shows, typed in UTF-8
// or as PC characters.
TEST_F(Search, ATypedUtf8TextFindsTheSameCharacters) {
  std::string text;
  for (int i = 1; i <= 12; ++i) {
    text += Utf8(i == 5   ? U"die Größe ☺ €"
                 : i == 9 ? U"größer als ☺ ✓"
                          : U"nichts") +
            "\n";
  }
  ASSERT_TRUE(Open("u", text));
  struct Case {
    std::string typed;
    int found;
    std::string pattern;
  } cases[] = {
      {Utf8(U"größe"), 9, Pc(U"größe")},
      {Utf8(U"Größe"), 5, Pc(U"Größe")},
      {Pc(U"größe"), 9, Pc(U"größe")},  // PC characters as they are
      {Utf8(U"als ☺"), 9, "als \x01"},
      // 25 letters of two bytes: 39 bytes fit, and the cut letter is dropped.
      {Utf8(std::u32string(25, U'ö')), 1, Pc(std::u32string(19, U'ö'))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    SetTop(1);
    Press("/" + c.typed + "\r");
    EXPECT_EQ(TopNumber(), c.found);
    EXPECT_EQ(std::string(Leaflo::pattern.data()), c.pattern);
  }
}

}  // namespace
