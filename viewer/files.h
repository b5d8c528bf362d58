// The ring of open files.
//
// NewFile opens one more file (the first command-line parameter, or a name
// typed at a prompt) into a FileRec put right after the current one, and
// makes it current; NextFile steps to the following record. Each record
// holds its file's view: the text and lines, top line, offset and search
// text, which stay as they are while another file is viewed. Records are
// never released.
#pragma once

#include <array>
#include <cstdint>

#include "viewer/page.h"
#include "viewer/search.h"

namespace Leaflo {

inline constexpr int kTitleSize = 13;  // 12 characters and the 0X

// What is shown of one file.
struct View {
  Text text{};
  // The line on row 0, from 0; text.count (past the last line) only while
  // there is no line at all.
  Pos top = 0;
  std::int16_t hoff = 0;  // characters skipped on the left, 0..kMaxHoff
  // The last search text, as typed; an empty answer never replaces it.
  Pattern pattern{};
};

struct FileRec {
  FileRec* next = nullptr;
  FileRec* prev = nullptr;
  // The name, or when it is longer than 12 characters its last part (the
  // file's own name, cut on the left behind a « when longer still),
  // blank-filled; a name in UTF-8 shows its characters (chars.h).
  std::array<char, kTitleSize> title{};
  View view;
};

// The file being viewed; null until the first one is set up.
extern FileRec* current;

// Gets a name (first: parameter 1; otherwise the prompt "New file name:"),
// opens it as the new current file, writes its title and draws the page.
// TRUE when the file opened and was not empty; FALSE for an empty name
// (nothing is created) or a failed load (the record stays in the ring).
bool NewFile(bool first);
// Makes the next record current and writes its title. Does not draw the
// page.
void NextFile();
// The current title over columns 0-11 of the status line.
void ShowTitle();

// Forgets every open file and gives back the memory of its text, as
// before the first file. Only for tests and fuzzers
// that run many independent inputs in one process; the records themselves
// go back with Runtime::Release. The program never calls it.
void Reset();

}  // namespace Leaflo
