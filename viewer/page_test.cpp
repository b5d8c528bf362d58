#include "viewer/page.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <string>
#include <vector>

#include "viewer/viewer_testing.h"

namespace {

using namespace viewtest;
using Leaflo::kPageAttr;
using V = std::vector<std::string>;

class Page : public ViewerTest {
 protected:
  // A view state as a newly opened file has it: an empty list.
  static void Fresh() {
    Leaflo::buf = Runtime::New<Leaflo::Buffer>();
    Leaflo::len = 0;
    Leaflo::tail = Runtime::New<Leaflo::Line>();
    Leaflo::head = Runtime::New<Leaflo::Line>();
    Leaflo::head->next = Leaflo::tail;
    Leaflo::tail->prev = Leaflo::head;
    Leaflo::top = Leaflo::tail;
    Leaflo::hoff = 0;
  }

  void Load(std::string_view text) {
    Fresh();
    Write("f", text);
    ASSERT_TRUE(Leaflo::LoadFile("f"));
    Leaflo::top = Leaflo::head->next;
  }
};

TEST_F(Page, LineFeedsCutTheTextAndControlCharactersBecomeBlanks) {
  struct Case {
    std::string bytes;
    V lines;
  } cases[] = {
      {"AB\r\nCD\r\n", {"AB ", "CD "}},
      {"AB\nCD", {"AB"}},  // no line after the last line feed
      {"a\tb\x1a\n", {"a b "}},
      {std::string("a\0b\x01\x1f\n", 6), {"a b  "}},
      {"\n\nx\n", {"", "", "x"}},
      {"\x80\xfe\xff \x7f\n", {"\x80\xfe\xff \x7f"}},
      {"no line feed at all", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    Load(c.bytes);
    EXPECT_EQ(Lines(), c.lines);
    EXPECT_EQ(Leaflo::len, static_cast<std::int16_t>(c.bytes.size()));
    for (Leaflo::Line* p = Leaflo::head->next; p != Leaflo::tail; p = p->next) {
      EXPECT_EQ((*Leaflo::buf)[static_cast<std::size_t>(p->limit)], '\0');
      EXPECT_EQ(p->next->prev, p);
    }
    EXPECT_EQ(Row(0), "");  // no message
  }
}

TEST_F(Page, OnlyTheFirst32000BytesAreSeen) {
  auto line = [](int i) {
    std::string n = std::to_string(10000 + i);
    return std::string(94, 'a') + n;  // 99 characters
  };
  std::string exact;
  for (int i = 1; i <= 320; ++i) exact += line(i) + "\n";
  ASSERT_EQ(exact.size(), 32000u);

  // A line feed as byte 32001 does not make one more (empty) line.
  Load(exact + "\nafter\n");
  EXPECT_EQ(Leaflo::len, 32000);
  V lines = Lines();
  ASSERT_EQ(lines.size(), 320u);
  EXPECT_EQ(lines.back(), line(320));

  // A line cut at byte 32000 is not shown, nor anything behind it.
  Load("first\n" + exact);
  lines = Lines();
  ASSERT_EQ(lines.size(), 320u);
  EXPECT_EQ(lines.front(), "first");
  EXPECT_EQ(lines.back(), line(319));
}

TEST_F(Page, FailedLoadsSayWhyWaitForOneWholeKeyAndLeaveOneEmptyLine) {
  Write("empty", "");
  ASSERT_EQ(mkdir("dir", 0755), 0);
  struct Case {
    const char* name;
    std::string key;
    const char* message;
  } cases[] = {
      {"missing", "k", "Cannot find file"},
      {"empty", Ext(Term::kF1), "File is empty"},
      {"dir", Ext(Term::kUp), "Cannot find file"},
      {"", "\r", "Cannot find file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Headless::QueueKeys(c.key + "z");
    EXPECT_FALSE(Leaflo::LoadFile(c.name));
    EXPECT_EQ(Row(0), c.message);
    EXPECT_EQ(Row(1), "Press any key to continue");
    for (int col : {0, 30, 78}) {
      EXPECT_EQ(Attr(0, col), 0x70);
      EXPECT_EQ(Attr(1, col), 0x70);
    }
    EXPECT_EQ(Attr(0, 79), kPageAttr);  // ClearLine leaves column 79
    EXPECT_EQ(Screen::attr, kPageAttr);
    EXPECT_EQ(Lines(), V{""});
    EXPECT_EQ((*Leaflo::buf)[0], '\0');
    char next = 0;
    Term::ReadKey(next);
    EXPECT_EQ(next, 'z');
  }
}

TEST_F(Page, AFailedReadGivesABlankPageWithoutMessage) {
  Fresh();
  // Reading the process's memory at offset 0 fails.
  EXPECT_TRUE(Leaflo::LoadFile("/proc/self/mem"));
  EXPECT_LT(Leaflo::len, 0);
  EXPECT_EQ(Lines(), V{});
  Leaflo::top = Leaflo::head->next;
  Leaflo::ShowPage();
  EXPECT_EQ(PageRows(), V(24, ""));
}

TEST_F(Page, EachRowShowsItsLineFromTheOffsetCutAt79Columns) {
  std::string longLine;
  for (int i = 0; i < 200; ++i) longLine += static_cast<char>('!' + i % 90);
  Load(longLine + "\nshort\nx\n");
  struct Case {
    int top;
    std::int16_t hoff;
    V rows;  // the first three
  } cases[] = {
      {1, 0, {longLine.substr(0, 79), "short", "x"}},
      {1, 3, {longLine.substr(3, 79), "rt", ""}},
      {1, 150, {longLine.substr(150), "", ""}},
      {1, 200, {"", "", ""}},
      {1, 512, {"", "", ""}},
      {2, 1, {"hort", "", ""}},
      {3, 0, {"x", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "top " << c.top << " hoff " << c.hoff);
    Screen::PutChar('|', 0, 79);
    SetTop(c.top);
    Leaflo::hoff = c.hoff;
    Leaflo::ShowPage();
    V page = PageRows();
    EXPECT_EQ(V(page.begin(), page.begin() + 3), c.rows);
    EXPECT_EQ(V(page.begin() + 3, page.end()), V(21, ""));
    for (int r : {0, 23}) {
      for (int col = 0; col < 79; ++col) ASSERT_EQ(Attr(r, col), kPageAttr);
    }
    EXPECT_EQ(Screen::At(0, 79).ch, '|');  // column 79 is never written
    EXPECT_EQ(Row(24), Leaflo::kStatusText);
  }
}

TEST_F(Page, PageDownMoves22LinesAndPageUp23) {
  Load(Numbered(30));
  struct Case {
    int from;
    bool down;
    int to;
  } cases[] = {
      {1, true, 23},  {23, true, 30}, {30, true, 30}, {29, true, 30},
      {30, false, 7}, {24, false, 1}, {10, false, 1}, {1, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << (c.down ? " down" : " up"));
    SetTop(c.from);
    Poison();
    c.down ? Leaflo::PageDown() : Leaflo::PageUp();
    EXPECT_EQ(TopNumber(), c.to);
    EXPECT_TRUE(Redrawn());  // also when nothing moved
    for (int r = 0; r < 24; ++r) {
      int n = c.to + r;
      EXPECT_EQ(Row(r), n <= 30 ? "line " + std::to_string(n) : "") << r;
    }
  }
}

TEST_F(Page, AnEmptyListKeepsTopOnTail) {
  Load("text without a line feed");
  ASSERT_EQ(Leaflo::top, Leaflo::tail);
  Leaflo::PageDown();
  EXPECT_EQ(Leaflo::top, Leaflo::tail);
  Leaflo::PageUp();
  EXPECT_EQ(Leaflo::top, Leaflo::tail);
  EXPECT_EQ(PageRows(), V(24, ""));
}

TEST_F(Page, AMessageOverlaysTwoRowsUntilThePageIsDrawn) {
  Load(Numbered(5));
  Leaflo::ShowPage();
  Headless::QueueKeys("\r");
  Leaflo::ShowMessage("Something happened");
  EXPECT_EQ(Row(0), "Something happened");
  EXPECT_EQ(Row(1), "Press any key to continue");
  EXPECT_EQ(Row(2), "line 3");
  EXPECT_EQ(Attr(2, 0), kPageAttr);
  EXPECT_EQ(Screen::attr, kPageAttr);
  Leaflo::ShowPage();
  EXPECT_EQ(Row(0), "line 1");
  EXPECT_EQ(Attr(0, 0), kPageAttr);
}

TEST_F(Page, AskReadsBehindThePromptAndAnEmptyAnswerRedraws) {
  Load(Numbered(5));
  Leaflo::ShowPage();
  struct Case {
    std::string prompt;
    std::string typed;
    std::size_t size;
    std::string answer;
  } cases[] = {
      {"Search for:", "abc", 40, "abc"},
      {"New file name:", "x.txt", 64, "x.txt"},
      {"Search for:", std::string(45, 'q'), 40, std::string(39, 'q')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    std::vector<char> answer(c.size, 'x');
    Headless::QueueKeys(c.typed + "\r");
    Leaflo::Ask(answer, c.prompt);
    EXPECT_EQ(std::string(answer.data()), c.answer);
    // The echo starts where the cursor was put: right behind the prompt.
    EXPECT_EQ(Row(0), c.prompt + c.answer);
    EXPECT_EQ(Attr(0, 0), 0x70);
    EXPECT_EQ(Attr(0, 78), 0x70);
    EXPECT_EQ(Row(1), "line 2");
    EXPECT_EQ(Screen::attr, kPageAttr);
    EXPECT_FALSE(Screen::CursorVisible());
  }
  std::array<char, 40> answer{};
  Headless::QueueKeys("\r");
  Leaflo::Ask(answer, "Search for:");
  EXPECT_EQ(answer[0], '\0');
  EXPECT_EQ(Row(0), "line 1");
  EXPECT_EQ(Attr(0, 0), kPageAttr);
}

}  // namespace
