#include "viewer/page.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <string>
#include <vector>

#include "viewer/oberon_text_testing.h"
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

TEST_F(Page, LineEndsCutTheTextAndControlCharactersBecomeBlanks) {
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
      // A carriage return alone ends a line too; before a line feed it is
      // a blank at the line's end.
      {"AB\rCD\r", {"AB", "CD"}},
      {"AB\rCD", {"AB"}},
      {"AB\r\rCD\r\n\r", {"AB", "", "CD ", ""}},
      {"\r\n\r\n\n\r", {" ", " ", "", ""}},
      {"a\n\rb\r\r\nc\n", {"a", "", "b", " ", "c"}},
      {"\n\r\x1c\r\x0d\x0a", {"", "", " ", " "}},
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

// Line i of an Oberon text of 99-character lines: the first holds an
// embedded object (1CX) and umlauts of the Oberon systems (80X-96X).
std::string OberonLine(int i) {
  if (i > 1) return std::string(94, 'o') + std::to_string(10000 + i);
  std::string l = "MODULE Text; (* \x1c \x80\x83\x96 *)";
  l.resize(99, '-');
  return l;
}

TEST_F(Page, AnOberonTextFileShowsItsTextFromTheHeadersEnd) {
  using oberontest::kTag01F0;
  using oberontest::kTagF001;
  std::vector<std::string> lines;
  for (int i = 1; i <= 400; ++i) lines.push_back(OberonLine(i));
  const std::string longText = oberontest::CrLines(lines);  // 40000 bytes
  V window(lines.begin(), lines.begin() + 320);             // its first 32000
  window[0][16] = ' ';                                      // the embedded object
  const std::string shortText = "MODULE M;\r\x1c\r\x84\x95 END M.\r(* no line end *)";
  const V shortLines = {"MODULE M;", " ", "\x84\x95 END M."};
  struct Case {
    std::string tag;
    std::uint32_t header;
    const std::string& text;
    const V& lines;
  } cases[] = {
      {kTagF001, 6, longText, window},     {kTag01F0, 6, longText, window},
      {kTagF001, 64, longText, window},    {kTag01F0, 64, shortText, shortLines},
      {kTagF001, 5000, longText, window},  {kTagF001, 31999, longText, window},
      {kTag01F0, 32000, longText, window}, {kTagF001, 32001, shortText, shortLines},
      {kTagF001, 70000, longText, window}, {kTag01F0, 70000, shortText, shortLines},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "header " << c.header << " text " << c.text.size()
                                    << (c.tag == kTagF001 ? " F0 01" : " 01 F0"));
    Load(oberontest::Header(c.tag, c.header) + c.text);
    EXPECT_EQ(Leaflo::len,
              static_cast<std::int16_t>(std::min<std::size_t>(c.text.size(), 32000)));
    EXPECT_EQ(Lines(), c.lines);
    Leaflo::ShowPage();
    EXPECT_EQ(Row(0), c.lines[0].substr(0, 79));
  }
}

TEST_F(Page, ATagWithAnImpossibleLengthIsPlainText) {
  using oberontest::Le32;
  const std::string rest = "\rline 2\r";  // a file of 6 + 8 bytes
  struct Case {
    std::string bytes;
    V lines;
  } cases[] = {
      {"\xF0\x01" + Le32(0) + rest, {"\xF0     ", "line 2"}},
      {"\xF0\x01" + Le32(5) + rest, {"\xF0     ", "line 2"}},
      {std::string("\x01\xF0", 2) + Le32(5) + rest, {" \xF0    ", "line 2"}},
      {"\xF0\x01" + Le32(15) + rest, {"\xF0     ", "line 2"}},  // beyond the file
      {"\xF0\x01" + Le32(0x7FFFFFFF) + rest, {"\xF0 \xff\xff\xff\x7f", "line 2"}},
      {"\xF0\x01" + Le32(0xFFFFFFFF) + rest, {"\xF0 \xff\xff\xff\xff", "line 2"}},
      {std::string("\xF0\x01\x06\x00\r", 5), {"\xF0   "}},     // too short for a length
      {"\xF0\x02" + Le32(6) + rest, {"\xF0     ", "line 2"}},  // no tag
      // The shortest and the longest lengths that are not impossible.
      {"\xF0\x01" + Le32(6) + rest, {"", "line 2"}},
      {std::string("\x01\xF0", 2) + Le32(13) + rest, {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    Load(c.bytes);
    EXPECT_EQ(Lines(), c.lines);
  }
}

// The window's last byte is a carriage return: whatever follows it in the
// file, the line it ends lies whole in the buffer and is shown.
TEST_F(Page, ACarriageReturnAsTheLastByteReadEndsItsLine) {
  std::string lines;
  for (int i = 1; i <= 319; ++i)
    lines += std::string(95, 'c') + std::to_string(1000 + i) + "\r";
  std::string last = std::string(95, 'c') + "last";
  std::string window = lines + last + "\r";
  ASSERT_EQ(window.size(), 32000u);
  for (std::string after : {"", "\n", "\nnext\r", "next\r\n", "\r"}) {
    SCOPED_TRACE(testing::PrintToString(after));
    Load(window + after);
    EXPECT_EQ(Leaflo::len, 32000);
    V got = Lines();
    ASSERT_EQ(got.size(), 320u);
    EXPECT_EQ(got[0], std::string(95, 'c') + "1001");
    EXPECT_EQ(got.back(), last);
  }
  // A window that a line feed ends, as before.
  Load(lines + last + "\n\r");
  EXPECT_EQ(Lines().size(), 320u);
  EXPECT_EQ(Lines().back(), last);
}

TEST_F(Page, FailedLoadsSayWhyWaitForOneWholeKeyAndLeaveOneEmptyLine) {
  Write("empty", "");
  // An Oberon text file with a header and nothing behind it.
  Write("header", oberontest::Header(oberontest::kTagF001, 60));
  ASSERT_EQ(mkdir("dir", 0755), 0);
  struct Case {
    const char* name;
    std::string key;
    const char* message;
  } cases[] = {
      {"missing", "k", "Cannot find file"}, {"empty", Ext(Term::kF1), "File is empty"},
      {"header", "h", "File is empty"},     {"dir", Ext(Term::kUp), "Cannot find file"},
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
