#include "viewer/search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/viewer_testing.h"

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
  Shown().pattern = {};
  s.copy(Shown().pattern.data(), Shown().pattern.size() - 1);
}

class Search : public ViewerTest {};

TEST_F(Search, FindsTheFirstLineHoldingTheTextExactly) {
  ASSERT_TRUE(Open("t", kText));
  // NOLINTNEXTLINE(clang-analyzer-optin.performance.Padding): a table, in reading order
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
    Shown().hoff = 2;
    Poison();
    Press(c.keys);
    EXPECT_EQ(TopNumber(), c.found);
    EXPECT_EQ(std::string(Shown().pattern.data()), c.after);
    EXPECT_EQ(Shown().hoff, 2);
    EXPECT_TRUE(Redrawn());
    EXPECT_EQ(Shown().pattern.back(), '\0');
  }
}

TEST_F(Search, AFileWithoutLinesFindsNothing) {
  // Reading the process's memory at offset 0 fails: no lines.
  ASSERT_TRUE(Open("/proc/self/mem"));
  ASSERT_EQ(Shown().text.count, 0);
  SetPattern("abc");
  Press("\\/abc\r\\");
  EXPECT_EQ(Shown().top, 0);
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
// or as PC characters; the search text is kept as it was typed.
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
      {Utf8(U"größe"), 9, Utf8(U"größe")},
      {Utf8(U"Größe"), 5, Utf8(U"Größe")},
      {Pc(U"größe"), 9, Pc(U"größe")},  // PC characters as they are
      {Utf8(U"als ☺"), 9, Utf8(U"als ☺")},
      // 25 letters of two bytes: 39 bytes are kept, and the letter they
      // cut is no character of the search.
      {Utf8(std::u32string(25, U'ö')), 1, Utf8(std::u32string(19, U'ö')) + "\xC3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    SetTop(1);
    Press("/" + c.typed + "\r");
    EXPECT_EQ(TopNumber(), c.found);
    EXPECT_EQ(std::string(Shown().pattern.data()), c.pattern);
  }
}

// Characters are compared as the characters they are, not as the cells
// that show them: every character the PC's set lacks shows as the small
// square, and matches only itself.
TEST_F(Search, ACharacterOutsideThePcSetMatchesOnlyItself) {
  ASSERT_TRUE(Open("utf8", Utf8(U"first\n"
                                U"中文的一行\n"
                                U"Привет, мир\n"
                                U"smile 😁 🎊 party\n"
                                U"smile 😀 🎉 party\n"
                                U"a square ■ at last\n")));
  struct Case {
    std::u32string typed;
    int found;  // 1: not found, the top stays
  } cases[] = {
      {U"Привет", 3}, {U"мир", 3},  {U"😀 🎉", 5},     {U"🎉", 5},
      {U"■", 6},      {U"一行", 2}, {U"Привет!", 1}, {U"行 ", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.typed));
    SetTop(1);
    Press("/" + Utf8(c.typed) + "\r");
    EXPECT_EQ(TopNumber(), c.found);
  }
  // Every one of them shows as the square.
  SetTop(2);
  Leaflo::ShowPage(Shown());
  EXPECT_EQ(Row(0), "\xFE\xFE\xFE\xFE\xFE");

  // A file of PC characters holds no character that its set lacks: such a
  // text finds nothing, not even the squares (FEh) of the file.
  ASSERT_TRUE(Open("pc", "first\nsquares \xFE\xFE here\ncaf\x82\n"));
  const Case pc[] = {{U"😀", 1},  {U"€", 1},    {U"s ■", 2},
                     {U"■■", 2}, {U"café", 3}, {U"caf€", 1}};
  for (const auto& c : pc) {
    SCOPED_TRACE(Utf8(c.typed));
    SetTop(1);
    Press("/" + Utf8(c.typed) + "\r");
    EXPECT_EQ(TopNumber(), c.found);
  }
}

// The tops that a search for typed and then search again, until it finds
// nothing more, put on row 0, less before.
std::vector<int> Tops(const std::string& typed, int before) {
  std::vector<int> tops;
  Headless::QueueKeys("/" + typed + "\r");
  for (int i = 0; i < 40; ++i) {
    Leaflo::CommandLoop();
    if (!tops.empty() && TopNumber() - before == tops.back()) break;
    tops.push_back(TopNumber() - before);
    Headless::QueueKeys("\\");
  }
  return tops;
}

// A large file finds what the same text finds in a small one: a blank in
// the search text matches any control character but a line end.
TEST_F(Search, ALargeFileFindsWhatItsTextFindsWhenRead) {
  using namespace std::string_literals;
  const std::string tail = kText +
                           "\n"
                           "x\x01y\n"
                           "nul\0here\n"
                           "cr\rsplit\n"
                           "two\t\tcontrols\n"
                           "ends\x1a\n"
                           "lone\r"s;
  const int before = 11000;  // lines of 99 'z': more than a MiB
  std::string big;
  for (int i = 0; i < before; ++i) big += std::string(99, 'z') + "\n";
  ASSERT_TRUE(Open("small", tail));
  ASSERT_TRUE(Open("big", big + tail));
  const std::string typed[] = {
      "abc",  "ABC",  "a b",   "blank ", "after", "x y", "l h",   "r s",      "b c",
      "ab c", "o  c", "ends ", "e ",     " ",     "  ",  "lone ", Utf8(U"☺"), "nowhere",
  };
  for (const std::string& t : typed) {
    SCOPED_TRACE(t);
    Press("F");
    std::vector<int> read = Tops(t, 0);
    Press("F");
    EXPECT_EQ(Tops(t, before), read);
  }
}

}  // namespace
