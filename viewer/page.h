// The text of the file being viewed and its page on the screen.
//
// LoadFile reads a file whole into memory of its own, outside the run-time
// heap, and cuts it into lines: of an Oberon text file or document the
// text as tarnel reads it (lio/lio.h), its body with the hidden text of
// each collapsed fold in place of the fold's label; ShowPage draws rows 0-23 of a view
// (files.h) from its top line and offset; PageDown and PageUp move its top by pages.
// ShowMessage and Ask overlay the top rows until the page is drawn again.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace Leaflo {

// Positions in a text, lengths and line numbers: wide enough for any file.
using Pos = std::int64_t;

inline constexpr std::int16_t kPageRows = 24;
inline constexpr std::int16_t kMaxHoff = 512;
inline constexpr std::int16_t kPageAttr = 0x1F;  // bright white on blue
inline constexpr std::int16_t kMonoAttr = 0x07;  // light grey on black
inline constexpr std::int16_t kInverse = 0x70;   // black on light grey

// The memory that holds a text: its characters and its line ends, each a
// block of Disk's memory for texts (console/disk.h).
struct TextMemory {
  char* chars = nullptr;
  Pos charsSize = 0;
  Pos* ends = nullptr;
  Pos endsSize = 0;  // places for ends
};

// A text cut into lines, the program's own copy of what the file held when
// it was read. Line i holds the characters from LineStart(i) up to
// LineLimit(i) - 1; at LineLimit(i) stood the line's end, now a 0X, and
// the next line begins right behind it. Lines are numbered from 0; count
// lines in all. Every other control character of the file is a blank, and
// a 0X stands at len. The characters are PC characters, one a byte (the
// Oberon letters of an Oberon text file made theirs), or, in a file that
// is valid UTF-8 with characters of two or more bytes, UTF-8 as the file
// has it; a line is then shown, offset and cut by characters.
struct Text {
  const char* buf = nullptr;  // the characters
  Pos len = 0;                // characters in buf, or negative after a failed read
  Pos count = 0;              // lines
  const Pos* ends = nullptr;  // LineLimit(i) is ends[i]
  bool utf8 = false;
  TextMemory memory;
};

struct View;

inline Pos LineLimit(const Text& t, Pos i) {
  return t.ends[i];
}
inline Pos LineStart(const Text& t, Pos i) {
  return i == 0 ? 0 : LineLimit(t, i - 1) + 1;
}

// Reads the whole file, to its end (a pipe or a device too), into a new
// text t; of an Oberon text file or document, its text (LIO::ReadText). TRUE when the
// file opened and gave at least one character of text; otherwise the user
// has been told why and the text holds one empty line. A read that fails
// gives a text without lines and a negative len (still TRUE). Draws no
// page. When the system has no memory for the text, the run ends with the
// heap's report (Runtime::OutOfMemory).
bool LoadFile(const char* name, Text& t);

// Gives back the memory of a text; t is empty afterwards. Only for tests
// and fuzzers that run many independent inputs in one process.
void FreeText(Text& t);

void ShowPage(const View& v);
void PageDown(View& v);  // forward up to 22 lines, then ShowPage
void PageUp(View& v);    // back up to 23 lines, then ShowPage

// Text on row 0, "Press any key to continue" on row 1; waits for one key.
void ShowMessage(std::string_view message);
// Prompt on row 0, the cursor behind it; reads one line into answer (at
// most answer.size() - 1 bytes), its echo kept on row 0 (Term::ReadLongLine).
// An empty answer redraws the page of v.
void Ask(const View& v, std::span<char> answer, std::string_view prompt);

}  // namespace Leaflo
