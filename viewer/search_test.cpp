#include "viewer/search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/viewer_testing.h"

namespace {

using namespace viewtest;

// Line 3 ends in "ab" and line 4 begins with "c": a match never spans lines.
const char kText[] =
    "first line\n"         // 1
    "nothing here\n"       // 2
    "ends with ab\n"       // 3
    "c starts this one\n"  // 4
    "xxABCxx\n"            // 5
    "plain\n"              // 6
    "a\tb tab\n"           // 7
    "trailing blank\r\n"   // 8
    "yyabcyy abc\n"        // 9
    "filler\n"             // 10
    "ends in abc\n"        // 11
    "last\n"               // 12
    "abc after the last line feed";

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
      {"not after the last line feed", 4, "", "/after\r", 4, "after"},
      {"not found", 4, "x", "/nowhere\r", 4, "nowhere"},
      {"again skips the rest of the top line", 9, "abc", "\\", 11, "abc"},
      {"again finds nothing further", 11, "abc", "\\", 11, "abc"},
      {"again does not wrap", 9, "ABC", "\\", 9, "ABC"},
      {"again on the last line", 12, "abc", "\\", 12, "abc"},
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
  ASSERT_TRUE(Open("t", "abc but no line feed"));
  ASSERT_EQ(Leaflo::top, Leaflo::tail);
  SetPattern("abc");
  Press("\\/abc\r\\");
  EXPECT_EQ(Leaflo::top, Leaflo::tail);
  EXPECT_EQ(PageRows(), std::vector<std::string>(24, ""));
}

}  // namespace
