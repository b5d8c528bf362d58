// The text of the file being viewed and its page on the screen.
//
// LoadFile reads a file whole (of an Oberon text file, the text behind its
// header), turns its bytes into PC characters (chars.h) and cuts the text
// into lines; ShowPage draws rows 0-23 from top and hoff; PageDown and
// PageUp move top by pages. ShowMessage and Ask overlay the top rows until
// the page is drawn again. The view state below is the current file's;
// the ring of open files (files.h) swaps it.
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

// The line ends are kept in blocks of this many, so that a text of any
// length needs no block larger than this and no copy of the ends.
inline constexpr Pos kBlockLines = 4096;

// A text cut into lines. Line i holds the characters from LineStart(i) up
// to LineLimit(i) - 1; at LineLimit(i) stood the line's end, and the next
// line begins right behind it. Lines are numbered from 0; count lines in
// all. A text read into memory has its line ends made 0X and its other
// control characters made blanks, and a 0X at len. A raw text is the
// file's bytes as they are, mapped, with nothing readable at len: its
// control characters show as blanks (Shown), and its line ends (line
// feeds, and carriage returns that no line feed follows) stay in place.
struct Text {
  const char* buf = nullptr;  // the characters
  Pos len = 0;                // characters in buf, or negative after a failed read
  Pos count = 0;              // lines
  Pos** ends = nullptr;       // LineLimit(i) is ends[i / kBlockLines][i % kBlockLines]
  bool raw = false;
};

// View state of the current file.
extern Text text;
// The line on row 0, from 0; text.count (past the last line) only while
// there is no line at all.
extern Pos top;
extern std::int16_t hoff;  // characters skipped on the left, 0..kMaxHoff

inline Pos LineLimit(Pos i) {
  return text.ends[i / kBlockLines][i % kBlockLines];
}
inline Pos LineStart(Pos i) {
  return i == 0 ? 0 : LineLimit(i - 1) + 1;
}

// TRUE when byte i of the n bytes of b ends a line: a line feed, or a
// carriage return that no line feed follows.
inline bool EndsLine(const char* b, Pos i, Pos n) {
  return b[i] == '\n' || (b[i] == '\r' && (i + 1 == n || b[i + 1] != '\n'));
}

// The character shown for c, a character of a line of text t.
inline char Shown(const Text& t, char c) {
  return t.raw && static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
}

// Reads the whole file, to its end (a pipe or a device too), into a new
// text; of an Oberon text file the header is passed over. A large file of
// PC characters is mapped instead and becomes a raw text. TRUE when the
// file opened and gave at least one character of text; otherwise the user
// has been told why and the text holds one empty line. A read that fails
// gives a text without lines and a negative len (still TRUE). Sets
// neither top nor the page.
bool LoadFile(const char* name);

void ShowPage();
void PageDown();  // forward up to 22 lines, then ShowPage
void PageUp();    // back up to 23 lines, then ShowPage

// Text on row 0, "Press any key to continue" on row 1; waits for one key.
void ShowMessage(std::string_view message);
// Prompt on row 0, the cursor behind it; reads one line into answer (at
// most answer.size() - 1 characters). An empty answer redraws the page.
void Ask(std::span<char> answer, std::string_view prompt);

}  // namespace Leaflo
