// The presenter's grids and its output: what the terminal shows and what
// it is to show, cell by cell; the terminal's pen and cursor as the output
// so far leaves them; the output of one present, with the shortest
// motions to a cell and the painting of the cells that differ. Internal
// to the presenter (platform/video*.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/video.h"
#include "platform/video_caps.h"

namespace Video::detail {

// A grid: cell by cell, row after row, character | attribute << 8.
// kBlank is a cell as the terminal clears or scrolls it in, in its default
// colours, which no cell of the program's grid is.
constexpr int kBlank = -1;
constexpr int kCells = kRows * kCols;
using Grid = std::array<int, kCells>;

// What the terminal shows, as this presenter wrote it, and the grid it is
// to show next.
extern Grid shown;
extern Grid wanted;

std::size_t At(int row, int col);
const int* RowOf(const Grid& grid, int row);
bool SameRow(const Grid& a, const Grid& b, int row, int cols);

// The terminal's pen and cursor as the output so far leaves them; the
// cursor's row and column are -1 when they are not known (after a write
// into the last column, a scroll region, or between two presents with the
// cursor hidden).
extern Pen pen;
extern int cursorAtRow, cursorAtCol;
extern int termRows, termCols;

// The grid's row that a row of the terminal shows: the same, except that
// a terminal of fewer rows than the grid shows the grid's last row (the
// status line) on its own last row, below the first rows of the grid.
int GridRow(int row);
// The terminal's row of a row of the grid; -1 where it does not show.
int TerminalRow(int row);

// The output of one present, written at once by Flush.
extern std::string output;

// A capability, with its padding interpreted where it has any.
void Send(const std::string& s);
// A capability with its parameters, worked out once for each value: the
// same few hundred motions and colours come up in every present. Empty
// for a null capability.
const std::string& Param(const char* cap, int a, int b = 0);
// Forgets the worked-out parameters (a new terminal description).
void ForgetParams();
// The bytes of a capability as tputs sends it, its padding worked out.
std::string Sent(const char* s);
// A capability n times over.
std::string Times(const char* cap, int n);
void Flush();
void SetPen(const Pen& p);

// The shortest of the ways found so far; none yet when empty.
using Way = std::optional<std::string>;
void Shorter(Way& best, const std::string& candidate);

// The shortest way from the cursor to the cell.
std::string Motion(int row, int col);
void MoveTo(int row, int col);

// Whether a run of blanks with the pen can be erased instead of written:
// erased cells take the background colour where the terminal erases in
// it, and lose the video attributes.
bool Erasable(const Pen& p);

// Sends the cells of the first rows that differ from what the terminal
// shows, up to column cols.
void Paint(int rows, int cols);

}  // namespace Video::detail
