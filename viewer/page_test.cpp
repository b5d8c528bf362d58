#include "viewer/page.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/oberon_text.h"
#include "tests/support/viewer_testing.h"

namespace {

using namespace viewtest;
using Leaflo::kPageAttr;
using V = std::vector<std::string>;

class Page : public ViewerTest {
 protected:
  void Load(std::string_view bytes) {
    Write("f", bytes);
    ASSERT_TRUE(Leaflo::LoadFile("f", Shown().text));
    Shown().top = 0;
  }
};

// Every line ends in 0X, the next begins right behind it, and the text's
// own 0X follows its last character.
void ExpectWellFormed() {
  const Leaflo::Text& t = Shown().text;
  ASSERT_GE(t.len, 0);
  EXPECT_EQ(t.buf[t.len], '\0');
  for (Leaflo::Pos i = 0; i < t.count; ++i) {
    ASSERT_LE(Leaflo::LineStart(Shown().text, i), Leaflo::LineLimit(Shown().text, i))
        << i;
    ASSERT_LE(Leaflo::LineLimit(Shown().text, i), t.len) << i;
    ASSERT_EQ(t.buf[Leaflo::LineLimit(Shown().text, i)], '\0') << i;
  }
  if (t.count > 0) {
    EXPECT_TRUE(Leaflo::LineLimit(Shown().text, t.count - 1) == t.len ||
                Leaflo::LineLimit(Shown().text, t.count - 1) == t.len - 1);
  }
}

TEST_F(Page, LineEndsCutTheTextAndControlCharactersBecomeBlanks) {
  struct Case {
    std::string bytes;
    V lines;
  } cases[] = {
      {"AB\r\nCD\r\n", {"AB ", "CD "}},
      {"AB\nCD", {"AB", "CD"}},  // the text after the last line end is a line
      {"a\tb\x1a\n", {"a b "}},
      {std::string("a\0b\x01\x1f\n", 6), {"a b  "}},
      {"\n\nx\n", {"", "", "x"}},
      {"\x80\xfe\xff \x7f\n", {"\x80\xfe\xff \x7f"}},
      {"no line end at all", {"no line end at all"}},
      {"\n", {""}},
      {" ", {" "}},
      // A carriage return alone ends a line too; before a line feed it is
      // a blank at the line's end.
      {"AB\rCD\r", {"AB", "CD"}},
      {"AB\rCD", {"AB", "CD"}},
      {"AB\r\rCD\r\n\r", {"AB", "", "CD ", ""}},
      {"\r\n\r\n\n\r", {" ", " ", "", ""}},
      {"a\n\rb\r\r\nc\n", {"a", "", "b", " ", "c"}},
      {"\n\r\x1c\r\x0d\x0a", {"", "", " ", " "}},
      {"x\r\n\r", {"x ", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    Load(c.bytes);
    EXPECT_EQ(Lines(), c.lines);
    EXPECT_EQ(Shown().text.len, static_cast<Leaflo::Pos>(c.bytes.size()));
    ExpectWellFormed();
    EXPECT_EQ(Row(0), "");  // no message
  }
}

// Line i of a long file: 99 characters that end in its number.
std::string LongLine(int i) {
  return std::string(94, 'a') + std::to_string(10000 + i);
}

// The whole file is read, however long: each of these ends in a last line
// that the first 32000 bytes do not reach.
TEST_F(Page, TheWholeFileIsRead) {
  std::string lines;
  for (int i = 1; i <= 2000; ++i) lines += LongLine(i) + "\n";  // 200000 bytes
  struct Case {
    const char* what;
    std::string bytes;
    std::size_t count;
    std::string last;
  } cases[] = {
      {"line feeds", lines, 2000, LongLine(2000)},
      {"no line end at the end", lines + "the end", 2001, "the end"},
      {"a carriage return and its line feed astride byte 32000",
       std::string(31999, 'c') + "\r\n" + "last\r", 2, "last"},
      {"a line across byte 32000", "first\n" + std::string(40000, 'l'), 2,
       std::string(40000, 'l')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Load(c.bytes);
    EXPECT_EQ(Shown().text.len, static_cast<Leaflo::Pos>(c.bytes.size()));
    V got = Lines();
    ASSERT_EQ(got.size(), c.count);
    EXPECT_EQ(got.back(), c.last);
    ExpectWellFormed();
  }
  EXPECT_EQ(Lines()[0], "first");
}

// A pipe has no size: it is read in pieces until its writer closes it,
// also when the writer is slow.
TEST_F(Page, APipeIsReadToItsEnd) {
  std::string lines;
  for (int i = 1; i <= 2000; ++i) lines += LongLine(i) + "\n";
  const std::string oberon =
      oberontest::Header(oberontest::kTagF001, 50) + "MODULE M;\rEND M.";
  struct Case {
    std::string bytes;
    V first;  // the first lines
    std::size_t count;
  } cases[] = {
      {lines + "no line end", {LongLine(1), LongLine(2)}, 2001},
      {oberon, {"MODULE M;", "END M."}, 2},
      {"x", {"x"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::thread writer([&c, fd = fds[1]] {
      for (std::size_t at = 0; at < c.bytes.size(); at += 70001) {
        std::string_view piece = std::string_view(c.bytes).substr(at, 70001);
        EXPECT_EQ(write(fd, piece.data(), piece.size()),
                  static_cast<ssize_t>(piece.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      close(fd);
    });
    std::string name = "/dev/fd/" + std::to_string(fds[0]);
    EXPECT_TRUE(Leaflo::LoadFile(name.c_str(), Shown().text));
    writer.join();
    close(fds[0]);
    V got = Lines();
    ASSERT_EQ(got.size(), c.count);
    EXPECT_EQ(V(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(c.first.size())),
              c.first);
    ExpectWellFormed();
  }
  EXPECT_EQ(Lines().back(), "x");
}

// A text of any size that memory holds: 270 MiB from a pipe, more than the
// run-time heap's 256 MiB, of which the heap holds nothing.
TEST_F(Page, APipeLargerThanTheHeapIsReadWhole) {
  const std::string line = std::string(99, 'p') + "\n";
  const std::size_t lines = (std::size_t{270} << 20) / line.size();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::thread writer([&line, lines, fd = fds[1]] {
    std::string block;
    for (int i = 0; i < 1000; ++i) block += line;
    for (std::size_t done = 0; done < lines; done += 1000) {
      std::size_t n = std::min<std::size_t>(1000, lines - done) * line.size();
      if (write(fd, block.data(), n) != static_cast<ssize_t>(n)) break;
    }
    const char last[] = "the last line";
    EXPECT_EQ(write(fd, last, sizeof last - 1), static_cast<ssize_t>(sizeof last - 1));
    close(fd);
  });
  std::size_t heap = Runtime::HeapUsed();
  std::string name = "/dev/fd/" + std::to_string(fds[0]);
  EXPECT_TRUE(Leaflo::LoadFile(name.c_str(), Shown().text));
  writer.join();
  close(fds[0]);
  EXPECT_LT(Runtime::HeapUsed() - heap, std::size_t{1} << 20);
  ASSERT_EQ(Shown().text.count, static_cast<Leaflo::Pos>(lines) + 1);
  EXPECT_EQ(Shown().text.len, static_cast<Leaflo::Pos>(lines * line.size() + 13));
  Shown().top = Shown().text.count - 1;
  Leaflo::ShowPage(Shown());
  EXPECT_EQ(Row(0), "the last line");
  EXPECT_EQ(Leaflo::LineStart(Shown().text, Shown().text.count - 1),
            static_cast<Leaflo::Pos>(lines * line.size()));
}

// A file whose size the system gives as 0 still shows what it holds.
TEST_F(Page, AFileOfUnknownSizeIsReadToItsEnd) {
  ASSERT_TRUE(Leaflo::LoadFile("/proc/self/status", Shown().text));
  V got = Lines();
  ASSERT_GT(got.size(), 10u);
  EXPECT_EQ(got[0].substr(0, 5), "Name:");
  ExpectWellFormed();
}

// What the bytes of a file mean is decided once, for the whole file. A
// UTF-8 text keeps its characters as the file has them (its control
// characters blanks, its line ends 0X); it shows each as its PC glyph.
TEST_F(Page, AValidUtf8FileShowsOneCellPerCharacter) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* what;
    std::string bytes;
    V lines;  // as shown
    bool utf8;
  } cases[] = {
      {"letters in the PC's set",
       Utf8(U"Größe é\nàß\n"),
       {Pc(U"Größe é"), Pc(U"àß")},
       true},
      {"characters outside it", Utf8(U"€ 5 ✓ 😀 \u0085"), {"\xFE 5 \xFE \xFE \xFE"}, true},
      {"box drawing and Greek", Utf8(U"╔═╗ αβπ Ω"), {Pc(U"╔═╗ αβπ Ω")}, true},
      {"picture characters", Utf8(U"é☺♥♪⌂\u00A0"), {"\x82\x01\x03\x0D\x7F\xFF"}, true},
      {"control characters and line ends",
       Utf8(U"é\tx\r\ny\rz\x01\n"),
       {"\x82 x ", "y", "z "},
       true},
      {"a byte-order mark is passed over", bom + "abc\n", {"abc"}, true},
      {"a byte-order mark before letters", bom + Utf8(U"é\n"), {"\x82"}, true},
      {"one later is no letter", Utf8(U"é") + bom, {"\x82\xFE"}, true},
      // Not UTF-8: every byte is a PC character.
      {"a Latin-1 letter", "caf\xE9\n", {"caf\xE9"}, false},
      {"a PC file", "\x82t\x82 \xC9\xCD\xBB\n", {"\x82t\x82 \xC9\xCD\xBB"}, false},
      {"a cut sequence at the end", Utf8(U"é") + "\xC3", {"\xC3\xA9\xC3"}, false},
      {"an overlong sequence", Utf8(U"é") + "\xC0\xAF", {"\xC3\xA9\xC0\xAF"}, false},
      {"a surrogate", Utf8(U"é") + "\xED\xA0\x80", {"\xC3\xA9\xED\xA0\x80"}, false},
      {"beyond U+10FFFF",
       Utf8(U"é") + "\xF4\x90\x80\x80",
       {"\xC3\xA9\xF4\x90\x80\x80"},
       false},
      {"a lone continuation byte", Utf8(U"é") + "\xA9", {"\xC3\xA9\xA9"}, false},
      {"a byte-order mark before bad bytes", bom + "\xFF", {"\xEF\xBB\xBF\xFF"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Load(c.bytes);
    EXPECT_EQ(Shown().text.utf8, c.utf8);
    EXPECT_EQ(ShownLines(), c.lines);
    ExpectWellFormed();
    Leaflo::ShowPage(Shown());
    std::string first = c.lines[0];
    EXPECT_EQ(Row(0), first.erase(first.find_last_not_of(' ') + 1));
  }
  // The characters as the file has them: "é", a blank for the tab, "x", a
  // blank for the carriage return before the line feed.
  Load(Utf8(U"é\tx\r\n"));
  EXPECT_EQ(Lines(), V{Utf8(U"é x ")});
}

// Cut, offset and counted by characters: a line of 100 two-byte letters
// fills the 79 columns, and an offset of 50 leaves 50 of them.
TEST_F(Page, AUtf8LineIsCutAndOffsetByCharacters) {
  std::u32string letters;
  for (int i = 0; i < 100; ++i) letters += static_cast<char32_t>(U'à' + i % 8);
  std::string ascii(200, 'a');
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += ascii + Utf8(letters) + "\n";
  Load(bytes);
  ASSERT_EQ(Shown().text.count, 300);
  EXPECT_EQ(Shown().text.len, 300 * 401);  // bytes: the letters take two each
  ExpectWellFormed();
  std::string pc = ascii + Pc(letters);
  for (std::int16_t off : {0, 200, 250, 300}) {
    SCOPED_TRACE(off);
    Shown().hoff = off;
    Shown().top = 299;
    Leaflo::ShowPage(Shown());
    EXPECT_EQ(Row(0), pc.substr(static_cast<std::size_t>(off), 79));
  }
}

// Line i of an Oberon text of 99-character lines: the first holds an
// embedded object (1CX) and letters of the Oberon systems (80X-96X).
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
  V shownLines = lines;
  shownLines[0] = "MODULE Text; (*   " + Pc(U"Ääß") + " *)";
  shownLines[0].resize(99, '-');
  const std::string shortText = "MODULE M;\r\x1c\r\x84\x95 END M.\r(* no line end *)";
  const V shortLines = {"MODULE M;", " ", Pc(U"öñ END M."), "(* no line end *)"};
  struct Case {
    std::string tag;
    std::uint32_t header;
    const std::string& text;
    const V& lines;
  } cases[] = {
      {kTagF001, 6, longText, shownLines},     {kTag01F0, 6, longText, shownLines},
      {kTagF001, 64, longText, shownLines},    {kTag01F0, 64, shortText, shortLines},
      {kTagF001, 5000, longText, shownLines},  {kTagF001, 31999, longText, shownLines},
      {kTag01F0, 32000, longText, shownLines}, {kTagF001, 32001, shortText, shortLines},
      {kTagF001, 70000, longText, shownLines}, {kTag01F0, 70000, shortText, shortLines},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "header " << c.header << " text " << c.text.size()
                                    << (c.tag == kTagF001 ? " F0 01" : " 01 F0"));
    Load(oberontest::Header(c.tag, c.header) + c.text);
    EXPECT_EQ(Shown().text.len, static_cast<Leaflo::Pos>(c.text.size()));
    EXPECT_EQ(Lines(), c.lines);
    ExpectWellFormed();
    Leaflo::ShowPage(Shown());
    EXPECT_EQ(Row(0), c.lines[0].substr(0, 79));
  }
}

// An Oberon document shows the text it holds, and a collapsed fold its
// hidden text instead of its label, as tarnel reads them: each element,
// the folds' ends among them, a blank.
TEST_F(Page, DocumentsAndCollapsedFoldsShowTheModulesText) {
  using oberontest::Document;
  using oberontest::OText;
  const OText plain = OText().Piece("MODULE D;\r").Piece("END D.\r", "Syntax10b.Scn.Fnt");
  const OText folded =
      OText()
          .Piece("MODULE M;\r")
          .Collapsed(OText().Piece("CONST a* = 1; (* \x80 *)\r"), "Documentation")
          .Piece("\rEND M.\r");
  const V foldedLines = {"MODULE M;", " CONST a* = 1; (* " + Pc(U"Ä") + " *)", " ",
                         "END M."};
  const OText nested =
      OText()
          .Piece("MODULE N;\r")
          .Collapsed(OText()
                         .Piece("TYPE T* = INTEGER;\r")
                         .Collapsed(OText().Piece("VAR v*: T;\r"), "Variables"),
                     "Types")
          .Piece("\rEND N.\r");
  struct Case {
    const char* name;
    std::string file;
    V lines;
  } cases[] = {
      {"a document", Document(plain.File()), {"MODULE D;", "END D."}},
      {"a document, tag 01 F0",
       Document(std::string("\x01\xF0", 2) + plain.Text()),
       {"MODULE D;", "END D."}},
      {"a collapsed fold", folded.File(), foldedLines},
      {"a collapsed fold in a document", Document(folded.File()), foldedLines},
      {"folds within folds",
       nested.File(),
       {"MODULE N;", " TYPE T* = INTEGER;", " VAR v*: T;", "  ", "END N."}},
      {"what follows the body", folded.File() + "after",
       [&] {
         V l = foldedLines;
         l.emplace_back("after");
         return l;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.file);
    EXPECT_EQ(Lines(), c.lines);
    ExpectWellFormed();
    Leaflo::ShowPage(Shown());
    EXPECT_EQ(Row(0), c.lines[0]);
  }
}

// Each of the 23 letters, and the bytes around them, which stay PC
// characters; an Oberon text is never taken as UTF-8.
TEST_F(Page, AnOberonTextShowsTheOberonLetters) {
  std::string bytes;
  for (int b = 0x7E; b <= 0x98; ++b) bytes += static_cast<char>(b);
  Load(oberontest::Header(oberontest::kTagF001, 40) + bytes + "\r" + Utf8(U"é"));
  EXPECT_EQ(Lines(),
            (V{"~\x7f" + Pc(U"ÄÖÜäöüâêîôûàèìòùéëïçáñß") + "\x97\x98", "\xC3\xA9"}));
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

// A file of exactly size bytes that ends in tail, behind lines of 'z'
// (lines of them in all).
std::string Padded(std::string_view tail, std::size_t size, Leaflo::Pos& lines) {
  std::size_t room = size - tail.size();
  std::string s;
  for (lines = 0; s.size() < room; ++lines) {
    std::size_t n = std::min<std::size_t>(99, room - s.size() - 1);
    s += std::string(n, 'z') + "\n";
  }
  return s + std::string(tail);
}

// A large file shows what the same text shows in a small one: at every
// offset, whether or not the file fills its last page.
TEST_F(Page, ALargeFileShowsWhatItsTextShowsWhenRead) {
  std::string longLine = std::string(100, 'l') + "\t" + std::string(49, 'm') +
                         std::string(1, '\0') + "n\x01o\r\rp";
  const std::string tails[] = {
      "AB\r\nCD\r\n",
      "AB\rCD\r",  // the file's last byte is a line end
      std::string("a\tb\x1a\0c\x01\x1f\r\r\n\n\rx", 14),
      "\x80\xfe\xff \x7f caf\xe9\n",  // PC characters, not UTF-8
      longLine + "\nafter\n",
      "no line end",
      "",
  };
  for (std::size_t size : {std::size_t{1} << 20, (std::size_t{1} << 20) + 1001}) {
    for (const std::string& tail : tails) {
      SCOPED_TRACE(testing::Message() << size << " " << testing::PrintToString(tail));
      Leaflo::Pos before = 0;
      std::string big = Padded(tail, size, before);
      const std::int16_t offsets[] = {0, 1, 80, 151};
      std::vector<V> pages;
      Leaflo::Pos count = 0;
      if (!tail.empty()) {
        Load(tail);
        count = Shown().text.count;
        for (std::int16_t off : offsets) {
          Shown().hoff = off;
          Leaflo::ShowPage(Shown());
          pages.push_back(PageRows());
        }
      }
      Load(big);
      EXPECT_EQ(Shown().text.len, static_cast<Leaflo::Pos>(size));
      ASSERT_EQ(Shown().text.count, before + count);
      Shown().top = before;
      for (std::size_t k = 0; k < pages.size(); ++k) {
        SCOPED_TRACE(offsets[k]);
        Shown().hoff = offsets[k];
        Leaflo::ShowPage(Shown());
        EXPECT_EQ(PageRows(), pages[k]);
      }
      Shown().top = before - 1;
      Shown().hoff = 0;
      Leaflo::ShowPage(Shown());
      // The padding's last line, the shortest.
      auto last = static_cast<std::size_t>(Leaflo::LineLimit(Shown().text, before - 1) -
                                           Leaflo::LineStart(Shown().text, before - 1));
      EXPECT_EQ(last, big.size() - tail.size() -
                          static_cast<std::size_t>(before - 1) * 100 - 1);
      EXPECT_EQ(Row(0), std::string(std::min<std::size_t>(last, 79), 'z'));
    }
  }
}

// A file cut shorter or written over after it was read leaves the text as
// it was read: no fault, and every page shows what it showed.
TEST_F(Page, AFileChangedAfterItWasReadKeepsItsText) {
  std::string lines;
  for (int i = 0; lines.size() < (std::size_t{4} << 20); ++i) {
    lines += "line " + std::to_string(i) +
             std::string(static_cast<std::size_t>(i % 70), '.') + "\n";
  }
  Load(lines);
  const Leaflo::Pos count = Shown().text.count;
  std::vector<V> pages;
  for (Leaflo::Pos top : {Leaflo::Pos{0}, count / 2, count - 1}) {
    Shown().top = top;
    Leaflo::ShowPage(Shown());
    pages.push_back(PageRows());
  }
  ASSERT_EQ(truncate("f", 1000), 0);
  Write("f", std::string(500, 'X'));
  std::size_t k = 0;
  for (Leaflo::Pos top : {Leaflo::Pos{0}, count / 2, count - 1}) {
    SCOPED_TRACE(top);
    Shown().top = top;
    Leaflo::ShowPage(Shown());
    EXPECT_EQ(PageRows(), pages[k++]);
  }
  EXPECT_EQ(Shown().text.count, count);
}

// An Oberon text file and a UTF-8 file show their letters as a small file
// does, however large.
TEST_F(Page, ALargeOberonOrUtf8FileIsReadAndShowsItsLetters) {
  Leaflo::Pos lines = 0;
  std::string oberon = oberontest::Header(oberontest::kTagF001, 64);
  oberon +=
      Padded("\x80\x83\x96\r", (std::size_t{1} << 20) + 5000 - oberon.size(), lines);
  struct Case {
    const char* what;
    std::string bytes;
    std::string last;
  } cases[] = {
      {"UTF-8", Padded(Utf8(U"Größe ☺\t\n"), std::size_t{2} << 20, lines),
       Pc(U"Größe ") + "\x01"},  // the picture character, not a blank
      {"Oberon", oberon, Pc(U"Ääß")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Load(c.bytes);
    ExpectWellFormed();
    Shown().top = Shown().text.count - 1;
    Leaflo::ShowPage(Shown());
    EXPECT_EQ(Row(0), c.last);
  }
}

TEST_F(Page, FailedLoadsSayWhyWaitForOneWholeKeyAndLeaveOneEmptyLine) {
  Write("empty", "");
  // An Oberon text file with a header and nothing behind it.
  Write("header", oberontest::Header(oberontest::kTagF001, 60));
  // UTF-8 with no character but its byte-order mark.
  Write("mark", "\xEF\xBB\xBF");
  ASSERT_EQ(mkdir("dir", 0755), 0);
  struct Case {
    const char* name;
    std::string key;
    const char* message;
  } cases[] = {
      {"missing", "k", "Cannot find file"}, {"empty", Ext(Term::kF1), "File is empty"},
      {"header", "h", "File is empty"},     {"dir", Ext(Term::kUp), "Cannot find file"},
      {"", "\r", "Cannot find file"},       {"mark", "m", "File is empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Headless::QueueKeys(c.key + "z");
    EXPECT_FALSE(Leaflo::LoadFile(c.name, Shown().text));
    EXPECT_EQ(Row(0), c.message);
    EXPECT_EQ(Row(1), "Press any key to continue");
    for (int col : {0, 30, 78}) {
      EXPECT_EQ(Attr(0, col), 0x70);
      EXPECT_EQ(Attr(1, col), 0x70);
    }
    EXPECT_EQ(Attr(0, 79), kPageAttr);  // ClearLine leaves column 79
    EXPECT_EQ(Screen::attr, kPageAttr);
    EXPECT_EQ(Lines(), V{""});
    EXPECT_EQ(Shown().text.buf[0], '\0');
    char next = 0;
    Term::ReadKey(next);
    EXPECT_EQ(next, 'z');
  }
}

// Without any line, top stays past the end, and every page is blank.
TEST_F(Page, AFailedReadGivesABlankPageWithoutMessage) {
  // Reading the process's memory at offset 0 fails.
  EXPECT_TRUE(Leaflo::LoadFile("/proc/self/mem", Shown().text));
  EXPECT_LT(Shown().text.len, 0);
  EXPECT_EQ(Lines(), V{});
  Shown().top = 0;
  Leaflo::ShowPage(Shown());
  EXPECT_EQ(PageRows(), V(24, ""));
  Leaflo::PageDown(Shown());
  EXPECT_EQ(Shown().top, 0);
  Leaflo::PageUp(Shown());
  EXPECT_EQ(Shown().top, 0);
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
    Shown().hoff = c.hoff;
    Leaflo::ShowPage(Shown());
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
    c.down ? Leaflo::PageDown(Shown()) : Leaflo::PageUp(Shown());
    EXPECT_EQ(TopNumber(), c.to);
    EXPECT_TRUE(Redrawn());  // also when nothing moved
    for (int r = 0; r < 24; ++r) {
      int n = c.to + r;
      EXPECT_EQ(Row(r), n <= 30 ? "line " + std::to_string(n) : "") << r;
    }
  }
}

TEST_F(Page, AMessageOverlaysTwoRowsUntilThePageIsDrawn) {
  Load(Numbered(5));
  Leaflo::ShowPage(Shown());
  Headless::QueueKeys("\r");
  Leaflo::ShowMessage("Something happened");
  EXPECT_EQ(Row(0), "Something happened");
  EXPECT_EQ(Row(1), "Press any key to continue");
  EXPECT_EQ(Row(2), "line 3");
  EXPECT_EQ(Attr(2, 0), kPageAttr);
  EXPECT_EQ(Screen::attr, kPageAttr);
  Leaflo::ShowPage(Shown());
  EXPECT_EQ(Row(0), "line 1");
  EXPECT_EQ(Attr(0, 0), kPageAttr);
}

TEST_F(Page, AskReadsBehindThePromptAndAnEmptyAnswerRedraws) {
  Load(Numbered(5));
  Leaflo::ShowPage(Shown());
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
    Leaflo::Ask(Shown(), answer, c.prompt);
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
  Leaflo::Ask(Shown(), answer, "Search for:");
  EXPECT_EQ(answer[0], '\0');
  EXPECT_EQ(Row(0), "line 1");
  EXPECT_EQ(Attr(0, 0), kPageAttr);
}

}  // namespace
