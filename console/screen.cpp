#include "console/screen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "platform/video.h"
#include "runtime/runtime.h"

namespace Screen {

std::int16_t attr = 7;
bool colour = false;

namespace {

static_assert(sizeof(Cell) == 2 && offsetof(Cell, ch) == 0 && offsetof(Cell, attr) == 1,
              "a cell is laid out as in the PC's text memory");
static_assert(std::is_trivially_copyable_v<Cell>,
              "cells are stored as the bytes they are");
static_assert(kRows == Video::kRows && kCols == Video::kCols);

constexpr int kCells = kRows * kCols;
constexpr unsigned char kInverse = 0x70;

std::array<Cell, kCells> grid{};
int cursorRow = 0, cursorCol = 0;
bool cursorShown = true;
bool initialised = false;

bool Inside(int row, int col) {
  return row >= 0 && row < kRows && col >= 0 && col < kCols;
}

Cell& CellAt(int row, int col) {
  return grid[static_cast<std::size_t>(row) * kCols + static_cast<std::size_t>(col)];
}

unsigned char Low(std::int16_t a) {
  return static_cast<unsigned char>(a & 0xFF);
}

// Stores the text from the cell onwards, wrapping from column 79 to the
// next row and from row 24 to row 0.
void WriteWrapping(std::string_view text, int row, int col, unsigned char a) {
  if (!Inside(row, col)) return;
  int pos = row * kCols + col;
  for (char c : text) {
    if (c == '\0') break;
    grid[static_cast<std::size_t>(pos)] = {static_cast<unsigned char>(c), a};
    pos = (pos + 1) % kCells;
  }
}

// A row is written four cells at a time where the cells' bytes lie as in
// one little-endian word: each character in the low byte of its cell.
constexpr bool kQuads = std::endian::native == std::endian::little;

std::uint64_t AttrQuad(unsigned char a) {
  return 0x0100010001000100u * a;
}

// n cells from out, the characters of p in attribute a.
void StoreCells(Cell* out, const char* p, std::size_t n, unsigned char a) {
  std::size_t k = 0;
  if constexpr (kQuads) {
    const std::uint64_t attrs = AttrQuad(a);
    for (; k + 4 <= n; k += 4) {
      std::uint32_t chars = 0;
      std::memcpy(&chars, p + k, sizeof chars);
      std::uint64_t x = chars;
      x = (x | x << 16) & 0x0000FFFF0000FFFFu;
      x = (x | x << 8) & 0x00FF00FF00FF00FFu;
      x |= attrs;
      std::memcpy(static_cast<void*>(out + k), &x, sizeof x);
    }
  }
  for (; k < n; ++k) out[k] = {static_cast<unsigned char>(p[k]), a};
}

// n cells from out, each the character c in attribute a.
void FillCells(Cell* out, std::size_t n, char c, unsigned char a) {
  std::size_t k = 0;
  if constexpr (kQuads) {
    const std::uint64_t x =
        0x0001000100010001u * static_cast<unsigned char>(c) | AttrQuad(a);
    for (; k + 4 <= n; k += 4) std::memcpy(static_cast<void*>(out + k), &x, sizeof x);
  }
  for (; k < n; ++k) out[k] = {static_cast<unsigned char>(c), a};
}

void ScrollUp() {
  unsigned char fill = CellAt(cursorRow, cursorCol).attr;
  std::copy(grid.begin() + kCols, grid.end(), grid.begin());
  std::fill(grid.end() - kCols, grid.end(), Cell{' ', fill});
}

void LineFeed() {
  if (cursorRow < kRows - 1) {
    ++cursorRow;
  } else {
    ScrollUp();
  }
}

// The terminal.
void OpenTerminal() {
  std::string why;
  if (!Video::Open(why)) Runtime::Fail(why, 1);
  colour = Video::HasColour();
}

void PresentOnTerminal() {
  if (!Video::IsOpen()) return;
  Video::TextMemory memory{reinterpret_cast<const unsigned char*>(grid.data()),
                           Video::kBytes};
  Video::Present(memory, cursorRow, cursorCol, cursorShown);
}

Presenter display{OpenTerminal, PresentOnTerminal, Video::Beep};

}  // namespace

void UsePresenter(const Presenter& presenter) {
  display = presenter;
}

void Init() {
  if (initialised) return;
  initialised = true;
  display.open();
  attr = 7;
}

void PutChar(char c, std::int16_t row, std::int16_t col) {
  if (Inside(row, col)) CellAt(row, col) = {static_cast<unsigned char>(c), 0x07};
}

void WriteAt(std::string_view text, std::int16_t row, std::int16_t col) {
  WriteWrapping(text, row, col, Low(attr));
}

void WriteInverseAt(std::string_view text, std::int16_t row, std::int16_t col) {
  WriteWrapping(text, row, col, kInverse);
}

void WriteSpan(std::span<const char> a, std::int16_t from, std::int16_t to,
               std::int16_t row, std::int16_t col) {
  if (row < 0 || row >= kRows || col < 0) return;
  const unsigned char at = Low(attr);
  // Column 79 is never written, and elements outside the array end the
  // text as a 0X would.
  const int last = kCols - 1;
  const int start = std::min<int>(col, last);
  std::size_t n = 0;
  if (from >= 0 && static_cast<std::size_t>(from) < a.size() && to > from) {
    n = std::min({static_cast<std::size_t>(to - from),
                  static_cast<std::size_t>(last - start),
                  a.size() - static_cast<std::size_t>(from)});
    const char* p = a.data() + from;
    if (const void* zero = std::memchr(p, '\0', n))
      n = static_cast<std::size_t>(static_cast<const char*>(zero) - p);
    StoreCells(&CellAt(row, start), p, n, at);
  }
  FillCells(&CellAt(row, start) + n, static_cast<std::size_t>(last - start) - n, ' ', at);
}

void Clear() {
  grid.fill({' ', Low(attr)});
}

void ClearLine(std::int16_t row) {
  if (row < 0 || row >= kRows) return;
  FillCells(&CellAt(row, 0), kCols - 1, ' ', Low(attr));
}

void CursorOn() {
  cursorShown = true;
}

void CursorOff() {
  cursorShown = false;
}

void SetCursor(std::int16_t row, std::int16_t col) {
  cursorRow = row;
  cursorCol = col;
}

const Cell& At(int row, int col) {
  static const Cell kOutside{};
  return Inside(row, col) ? CellAt(row, col) : kOutside;
}

int CursorRow() {
  return cursorRow;
}

int CursorCol() {
  return cursorCol;
}

bool CursorVisible() {
  return cursorShown;
}

void Teletype(char c) {
  cursorRow = std::clamp(cursorRow, 0, kRows - 1);
  cursorCol = std::clamp(cursorCol, 0, kCols - 1);
  switch (c) {
    case '\a':
      display.beep();
      break;
    case '\b':
      if (cursorCol > 0) --cursorCol;
      break;
    case '\n':
      LineFeed();
      break;
    case '\r':
      cursorCol = 0;
      break;
    default:
      CellAt(cursorRow, cursorCol).ch = static_cast<unsigned char>(c);
      if (++cursorCol == kCols) {
        cursorCol = 0;
        LineFeed();
      }
      break;
  }
}

void Present() {
  display.present();
}

}  // namespace Screen
