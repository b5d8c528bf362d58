// Shared pieces of the viewer's tests: a headless console, a fresh viewer
// in a scratch directory, and readers of the grid and the line list.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/disk.h"
#include "console/headless.h"
#include "console/screen.h"
#include "console/term.h"
#include "runtime/runtime.h"
#include "tests/support/tempdir.h"
#include "viewer/driver.h"
#include "viewer/files.h"
#include "viewer/page.h"
#include "viewer/search.h"

namespace viewtest {

// An extended key as ReadKey delivers it.
inline std::string Ext(char code) {
  return std::string{'\0', code};
}

// Columns 0-78 of row r (the page's columns), without trailing blanks.
inline std::string Row(int r) {
  std::string s;
  for (int c = 0; c < Screen::kCols - 1; ++c) s += static_cast<char>(Screen::At(r, c).ch);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

inline int Attr(int r, int c) {
  return Screen::At(r, c).attr;
}

// "line 1\n" up to "line n\n".
inline std::string Numbered(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + "\n";
  return s;
}

// The texts of the current line list, in order.
inline std::vector<std::string> Lines() {
  std::vector<std::string> v;
  for (Leaflo::Line* p = Leaflo::head->next; p != Leaflo::tail; p = p->next) {
    v.emplace_back(&(*Leaflo::buf)[static_cast<std::size_t>(p->start)],
                   static_cast<std::size_t>(p->limit - p->start));
  }
  return v;
}

// The number of the top line, from 1; 0 when top is tail.
inline int TopNumber() {
  int n = 1;
  for (Leaflo::Line* p = Leaflo::head->next; p != Leaflo::tail; p = p->next, ++n) {
    if (p == Leaflo::top) return n;
  }
  return 0;
}

// Puts line n (from 1) on top.
inline void SetTop(int n) {
  Leaflo::top = Leaflo::head->next;
  for (int i = 1; i < n; ++i) Leaflo::top = Leaflo::top->next;
}

// Each test starts without open files, on a screen holding only the status
// line, in its own directory so that short names can be typed.
class ViewerTest : public testing::Test {
 protected:
  void SetUp() override {
    Headless::Start(true);
    Screen::Init();
    Disk::Init();
    Term::Init();
    Leaflo::Reset();
    Screen::attr = Leaflo::kPageAttr;
    Screen::Clear();
    Screen::WriteInverseAt(Leaflo::kStatusText, 24, 0);
    ASSERT_NE(getcwd(saved_, sizeof saved_), nullptr);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  }

  void TearDown() override {
    EXPECT_FALSE(Headless::KeysLeft()) << "keys left over";
    char ch = 0;
    while (Headless::KeysLeft()) Term::ReadKey(ch);
    EXPECT_EQ(chdir(saved_), 0);
  }

  std::string Write(std::string_view name, std::string_view text) {
    return dir_.Write(name, text);
  }

  // Opens a file through the "New file name:" prompt, as N does.
  bool Open(std::string_view name) {
    Headless::QueueKeys(std::string(name) + "\r");
    return Leaflo::NewFile(false);
  }
  bool Open(std::string_view name, std::string_view text) {
    Write(name, text);
    return Open(name);
  }

  // Runs the command loop on keys; the script's end is ESC.
  void Press(std::string_view keys) {
    Headless::QueueKeys(keys);
    Leaflo::CommandLoop();
  }

  // A cell that every drawing of the page overwrites.
  void Poison() { Screen::PutChar('#', 5, 0); }
  bool Redrawn() { return Screen::At(5, 0).ch != '#' || Attr(5, 0) != 7; }

  // Rows 0-23 as text.
  std::vector<std::string> PageRows() {
    std::vector<std::string> v;
    for (int r = 0; r < Leaflo::kPageRows; ++r) v.push_back(Row(r));
    return v;
  }

 private:
  testsupport::TempDir dir_;
  char saved_[4096] = {};
};

}  // namespace viewtest
