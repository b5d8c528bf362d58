// Shared pieces of the viewer's tests: a headless console, a fresh viewer
// in a scratch directory, and readers of the grid and the line list.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/disk.h"
#include "console/headless.h"
#include "console/screen.h"
#include "console/term.h"
#include "platform/cp437.h"
#include "runtime/runtime.h"
#include "tests/support/tempdir.h"
#include "viewer/chars.h"
#include "viewer/driver.h"
#include "viewer/files.h"
#include "viewer/page.h"
#include "viewer/search.h"

namespace viewtest {

// An extended key as ReadKey delivers it.
inline std::string Ext(char code) {
  return std::string{'\0', code};
}

// The PC characters of Unicode text, as the screen's glyph table has them;
// a character without a glyph is the replacement cell.
inline std::string Pc(std::u32string_view text) {
  std::string s;
  for (char32_t c : text) {
    std::optional<unsigned char> b = Cp437::FromUnicode(c);
    s += static_cast<char>(b ? *b : Chars::kReplacement);
  }
  return s;
}

// Unicode text in UTF-8.
inline std::string Utf8(std::u32string_view text) {
  std::string s;
  for (char32_t c : text) {
    if (c < 0x80) {
      s += static_cast<char>(c);
    } else if (c < 0x800) {
      s += static_cast<char>(0xC0 | c >> 6);
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      s += static_cast<char>(0xE0 | c >> 12);
      s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      s += static_cast<char>(0xF0 | c >> 18);
      s += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return s;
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

// The view that the tests look at: the current file's, or before any file
// is open one of the tests' own, for texts loaded without the ring of
// files.
inline Leaflo::View& Shown() {
  static Leaflo::View own;
  return Leaflo::current != nullptr ? Leaflo::current->view : own;
}

// The bytes of the current lines as the text holds them, in order.
inline std::vector<std::string> Lines() {
  std::vector<std::string> v;
  for (Leaflo::Pos i = 0; i < Shown().text.count; ++i) {
    Leaflo::Pos start = Leaflo::LineStart(Shown().text, i);
    v.emplace_back(Shown().text.buf + start,
                   static_cast<std::size_t>(Leaflo::LineLimit(Shown().text, i) - start));
  }
  return v;
}

// The number of the top line, from 1; 0 when there is no line on top.
inline int TopNumber() {
  return Shown().top < Shown().text.count ? static_cast<int>(Shown().top) + 1 : 0;
}

// The current lines as the page shows them, each character as its PC
// character: the bytes of a text of PC characters, the characters of a
// UTF-8 text.
inline std::vector<std::string> ShownLines() {
  std::vector<std::string> v = Lines();
  if (!Shown().text.utf8) return v;
  for (std::string& line : v) {
    std::string pc;
    for (std::size_t i = 0; i < line.size();) {
      auto b = static_cast<unsigned char>(line[i]);
      std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      char32_t c = n == 1 ? b : b & (0x7F >> n);
      for (std::size_t k = 1; k < n; ++k)
        c = c << 6 | (static_cast<unsigned char>(line[i + k]) & 0x3F);
      pc += static_cast<char>(Chars::FromUnicode(c));
      i += n;
    }
    line = pc;
  }
  return v;
}

// Puts line n (from 1) on top.
inline void SetTop(int n) {
  Shown().top = n - 1;
}

// Each test starts without open files, on a screen holding only the status
// line, in its own directory so that short names can be typed.
class ViewerTest : public testing::Test {
 protected:
  void SetUp() override {
    Headless::Start(true);
    Screen::Init();
    Term::Init();
    Leaflo::Reset();
    Shown() = {};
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
