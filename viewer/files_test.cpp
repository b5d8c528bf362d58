#include "viewer/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <string>
#include <vector>

#include "parms/parms.h"
#include "tests/support/viewer_testing.h"

namespace {

using namespace viewtest;
using Leaflo::kPageAttr;
using V = std::vector<std::string>;

std::string Title() {
  std::string s;
  for (int c = 0; c < 12; ++c) s += static_cast<char>(Screen::At(24, c).ch);
  return s;
}

int RingSize() {
  int n = 1;
  for (Leaflo::FileRec* f = Leaflo::current->next; f != Leaflo::current; f = f->next) ++n;
  return n;
}

class Files : public ViewerTest {};

// A sparse file of 4 TiB: more than any machine holds.
constexpr off_t kHuge = off_t{1} << 42;

// Whether the system promises any memory asked for (overcommit mode 1),
// so that a block for a huge file would be given and then filled.
bool OvercommitsAnything() {
  std::ifstream in("/proc/sys/vm/overcommit_memory");
  int mode = 0;
  return in >> mode && mode == 1;
}

TEST_F(Files, FStepsThroughTheRingInOrderOfInsertion) {
  for (const char* name : {"a", "b", "c"})
    Write(name, std::string("this is ") + name + "\n");
  struct Case {
    std::string keys;  // after opening a
    V shown;           // by F, F, F, F from there
  } cases[] = {
      {"Nb\rNc\r", {"a", "b", "c", "a"}},
      {"Nb\rFNc\r", {"b", "a", "c", "b"}},
      {"", {"a", "a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Leaflo::current = nullptr;
    ASSERT_TRUE(Open("a"));
    Press(c.keys);
    for (const auto& name : c.shown) {
      Poison();
      Press("F");
      EXPECT_EQ(Title(), name + std::string(11, ' '));
      EXPECT_EQ(Row(0), "this is " + name);
      EXPECT_TRUE(Redrawn());
    }
  }
}

// A name in UTF-8 shows its characters, whether given on the command line
// or typed at the prompt; typed as PC characters it shows them as well.
TEST_F(Files, AUtf8NameShowsItsCharactersInTheTitle) {
  const std::string name = Utf8(U"Größe-é.txt");
  Write(name, "found\n");
  const std::string title = Pc(U"Größe-é.txt ");
  ASSERT_TRUE(Open("a", "text of a\n"));
  Press("N" + name + "\r");
  EXPECT_EQ(Title(), title);
  EXPECT_EQ(Row(0), "found");
  Press("N" + Pc(U"Größe-é.txt") + "\rk");
  EXPECT_EQ(Title(), title);
  EXPECT_EQ(Row(0), "");  // no such file

  const char* args[] = {name.c_str()};
  Parms::Set(args);
  Leaflo::current = nullptr;
  EXPECT_TRUE(Leaflo::NewFile(true));
  EXPECT_EQ(Title(), title);
  // A longer name in UTF-8 shows its end.
  std::string typed = Utf8(std::u32string(31, U'ß')) + "x";
  Press("N" + typed + "\rk");
  EXPECT_EQ(Title(), "\xAE" + Pc(std::u32string(10, U'ß')) + "x");
}

// A name that fits the 12 columns shows whole; a longer one shows its
// last part, the file's own name, which is cut on the left behind a «
// when it is longer still. Every absolute path in one folder thus shows
// a title of its own.
TEST_F(Files, TheTitleIsTheNameOrItsLastPartBlankFilled) {
  struct Case {
    std::string name;
    std::string title;
  } cases[] = {
      {"short", "short       "},
      {"twelve.chars", "twelve.chars"},
      {"/home/someone/notes.txt", "notes.txt   "},
      {"/home/someone/todo.txt", "todo.txt    "},
      {"/home/someone/a-rather-long-name.txt", "\xAEng-name.txt"},
      {"abcdefghijklmnopqr", "\xAEhijklmnopqr"},
      {"some/longer/folder/", "folder/     "},
      {"twelve.chars/x", "x           "},
      {"dir/twelve.chars", "twelve.chars"},
  };
  Write("first", "first\n");
  ASSERT_TRUE(Open("first"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Press("N" + c.name + "\rk");  // no such file: its message waits for a key
    EXPECT_EQ(Title(), c.title);
  }
  Write("abcdefghijklmnopqr", "long\n");
  Press("Nabcdefghijklmnopqr\r");
  EXPECT_EQ(Row(0), "long");
  EXPECT_EQ(
      Row(24),
      "\xAEhijklmnopqr | ESC-exit  /-search  \\-search again  N-new file  F-next file");
  for (int c = 0; c < 74; ++c) EXPECT_EQ(Attr(24, c), 0x70) << c;
}

// The prompt takes a path of up to PATH_MAX bytes (4095 and the 0X), here
// one of 300 bytes through nested folders; its echo stays on row 0 and
// never reaches column 79, which no page drawing clears.
TEST_F(Files, ThePromptTakesAPathOfUpTo4095Bytes) {
  std::string path;
  while (path.size() < 240) {
    path += std::string(30, 'd') + std::to_string(path.size() / 31) + "/";
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  }
  path += std::string(300 - path.size() - 4, 'f') + ".txt";
  ASSERT_EQ(path.size(), 300u);
  Write(path, "found\n");
  ASSERT_TRUE(Open("a", "text of a\n"));
  int beeps = Headless::Beeps();
  Press("N" + path + "\r");
  EXPECT_EQ(Headless::Beeps(), beeps);
  EXPECT_EQ(Row(0), "found");
  EXPECT_EQ(Title(), "\xAE" + std::string(7, 'f') + ".txt");
  for (int r = 0; r < 24; ++r) {
    EXPECT_EQ(Screen::At(r, 79).ch, ' ') << r;
    EXPECT_EQ(Attr(r, 79), kPageAttr) << r;
  }
  // 4095 bytes are taken (too long for the system to open), the rest beeps.
  Press("N" + std::string(4100, 'q') + "\rk");
  EXPECT_EQ(Headless::Beeps() - beeps, 5);
  EXPECT_EQ(Title(), "\xAE" + std::string(11, 'q'));
  EXPECT_EQ(Row(0), "");
}

TEST_F(Files, EachFileKeepsItsOwnViewAndSearchText) {
  std::string a;
  for (int i = 1; i <= 100; ++i)
    a += "a" + std::to_string(i) + (i % 30 == 10 ? " foo\n" : "\n");  // 10, 40, 70
  std::string b;
  for (int i = 1; i <= 20; ++i)
    b += "b" + std::to_string(i) + (i % 5 == 3 ? " bar\n" : "\n");
  ASSERT_TRUE(Open("a", a));
  const std::string right = Ext(Term::kRight), down = Ext(Term::kDown);
  Press("/foo\r" + right + right + down + down + down);
  EXPECT_EQ(TopNumber(), 13);
  V pageOfA = PageRows();

  Write("b", b);
  Press("Nb\r");
  EXPECT_EQ(TopNumber(), 1);
  EXPECT_EQ(Shown().hoff, 0);
  EXPECT_EQ(Shown().pattern[0], '\0');
  Press("/bar\r");
  EXPECT_EQ(TopNumber(), 3);

  Press("F");
  EXPECT_EQ(PageRows(), pageOfA);
  EXPECT_EQ(Shown().hoff, 2);
  Press("\\");
  EXPECT_EQ(TopNumber(), 40);

  Press("f\\");
  EXPECT_EQ(Title().substr(0, 1), "b");
  EXPECT_EQ(TopNumber(), 8);
  EXPECT_EQ(Row(0), "b8 bar");
}

TEST_F(Files, AFailedLoadStaysInTheRingUnderItsTitle) {
  Write("empty", "");
  for (const char* name : {"missing", "empty"}) {
    SCOPED_TRACE(name);
    Leaflo::current = nullptr;
    ASSERT_TRUE(Open("a", "text of a\n"));
    Press(std::string("N") + name + "\rk");  // k answers the message
    EXPECT_EQ(RingSize(), 2);
    EXPECT_EQ(Title(), (std::string(name) + "        ").substr(0, 12));
    EXPECT_EQ(PageRows(), V(24, ""));
    EXPECT_EQ(Lines(), V{""});
    Press("F");
    EXPECT_EQ(Row(0), "text of a");
    Press("F");
    EXPECT_EQ(Title().substr(0, 5), std::string(name).substr(0, 5));
    EXPECT_EQ(PageRows(), V(24, ""));
  }
}

TEST_F(Files, AnEmptyNameOpensNothing) {
  ASSERT_TRUE(Open("a", "text of a\n"));
  Poison();
  Press("N\r");
  EXPECT_EQ(RingSize(), 1);
  EXPECT_TRUE(Redrawn());
  EXPECT_EQ(Title(), "a           ");

  // No command-line parameter.
  Parms::Set({});
  Leaflo::current = nullptr;
  EXPECT_FALSE(Leaflo::NewFile(true));
  EXPECT_EQ(Leaflo::current, nullptr);
}

// Walks every record and line list; any half-linked record shows here.
void CheckRing() {
  bool ok = Leaflo::current != nullptr;
  Leaflo::FileRec* f = Leaflo::current;
  for (int files = 0; ok && files < 1000; ++files) {
    const Leaflo::Text& t = f->view.text;
    // A record being loaded has no text yet.
    ok = f->next->prev == f && f->prev->next == f && t.count >= 0 &&
         (t.count == 0 || (t.buf != nullptr && t.ends != nullptr));
    for (Leaflo::Pos i = 0; ok && i < t.count; ++i) {
      Leaflo::Pos end = t.ends[i];
      ok = end <= t.len && t.buf[end] == '\0';
    }
    f = f->next;
    if (f == Leaflo::current) break;
  }
  const char* text = ok ? "ring intact\n" : "ring broken\n";
  (void)!write(2, text, std::char_traits<char>::length(text));
}

TEST_F(Files, AnExhaustedHeapEndsTheRunWithTheRingIntact) {
  Write("many", Numbered(3000));
  // Room for a few files; the heap runs out while reading, while cutting
  // lines or while making a record, depending on the slack.
  for (std::size_t slack :
       {std::size_t{150000}, std::size_t{200000}, std::size_t{250000}}) {
    SCOPED_TRACE(slack);
    EXPECT_EXIT(
        {
          ASSERT_TRUE(Open("many"));
          Runtime::OnExit(CheckRing);
          Runtime::SetHeapLimit(Runtime::HeapUsed() + slack);
          for (;;) Press("Nmany\r");
        },
        testing::ExitedWithCode(Runtime::kHeapOverflow), "ring intact");
  }
}

// A file too large for memory (a sparse one, larger than any machine's
// memory) ends the run with the heap's message, after the terminal has
// been given back; the heap's own limit has no part in it.
TEST_F(Files, AFileTooLargeForMemoryEndsTheRunWithAMessage) {
  if (OvercommitsAnything()) GTEST_SKIP() << "the system would promise the memory";
  std::string path = Write("huge", "");
  if (truncate(path.c_str(), kHuge) != 0) GTEST_SKIP() << "no sparse file of 4 TiB here";
  EXPECT_EXIT(Open("huge"), testing::ExitedWithCode(Runtime::kHeapOverflow),
              "huge: out of memory \\(4398046511105 bytes for its text\\)");
}

}  // namespace
