// Screen: a text screen of 25 rows by 80 columns for leaflo.
//
// The operations write a grid of (character, attribute) cells, as the PC's
// text memory was written; the terminal presenter shows the grid before
// the program waits for a key. Rows and columns count from 0.
//
// Init takes the terminal (platform/video.h) and sets colour from it; a
// program started without a usable terminal ends there with one line on
// the standard error and exit code 1. Another presenter set up before
// Init shows the grid instead (the headless console of console/headless.h
// shows it nowhere, and no terminal is touched).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace Screen {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;

struct Cell {
  unsigned char ch = ' ';
  unsigned char attr = 0x07;
};

extern std::int16_t attr;  // attribute of the operations that name none
extern bool colour;        // TRUE on a colour display

// Where the grid is shown.
struct Presenter {
  void (*open)();     // at Init: takes the display and sets colour
  void (*present)();  // shows the grid (At) and the cursor
  void (*beep)();
};

// Shows the grid through presenter from now on; on the terminal until then.
void UsePresenter(const Presenter& presenter);

void Init();

void PutChar(char c, std::int16_t row, std::int16_t col);  // always attribute 7
// Texts end at their first 0X (or at the end of the view).
void WriteAt(std::string_view text, std::int16_t row, std::int16_t col);
void WriteInverseAt(std::string_view text, std::int16_t row, std::int16_t col);
void WriteSpan(std::span<const char> a, std::int16_t from, std::int16_t to,
               std::int16_t row, std::int16_t col);
void Clear();
void ClearLine(std::int16_t row);
void CursorOn();
void CursorOff();
void SetCursor(std::int16_t row, std::int16_t col);

// The grid, for the presenter and for tests: the cells row after row, as
// in the PC's text memory. Outside the grid: a blank cell with attribute 7.
const Cell& At(int row, int col);

// The cursor as last placed, and whether it is shown.
int CursorRow();
int CursorCol();
bool CursorVisible();

// The console output of Term, as the PC's teletype output wrote: the
// character at the cursor keeping the cell's attribute, the cursor
// advancing, wrapping to the next row and scrolling the whole grid up one
// row at the bottom (the new row blank with the attribute under the
// cursor). CR, LF and BS move the cursor; BEL beeps.
void Teletype(char c);

// Shows the grid through the presenter; Term calls it before it waits for
// a key.
void Present();

}  // namespace Screen
