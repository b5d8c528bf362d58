#include "platform/video_paint.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>

#include <unistd.h>

#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace Video::detail {

Grid shown{};
Grid wanted{};
Pen pen;
int cursorAtRow = -1, cursorAtCol = -1;
int termRows = 0, termCols = 0;
std::string output;

std::size_t At(int row, int col) {
  return static_cast<std::size_t>(row) * kCols + static_cast<std::size_t>(col);
}

const int* RowOf(const Grid& grid, int row) {
  return grid.data() + static_cast<std::size_t>(row) * kCols;
}

bool SameRow(const Grid& a, const Grid& b, int row, int cols) {
  return std::equal(RowOf(a, row), RowOf(a, row) + cols, RowOf(b, row));
}

// The grid's row that a row of the terminal shows: the same, except that
// a terminal of fewer rows than the grid shows the grid's last row (the
// status line) on its own last row, below the first rows of the grid.
int GridRow(int row) {
  return termRows < kRows && row == termRows - 1 ? kRows - 1 : row;
}

// The terminal's row of a row of the grid; -1 where it does not show.
int TerminalRow(int row) {
  if (termRows >= kRows || row < 0 || row >= kRows) return row;
  if (row == kRows - 1) return termRows - 1;
  return row < termRows - 1 ? row : -1;
}

namespace {

// The capabilities with their parameters as worked out so far.
struct Formatted {
  const char* cap;
  int a, b;
  bool operator==(const Formatted&) const = default;
};
struct FormattedHash {
  std::size_t operator()(const Formatted& f) const {
    return std::hash<const char*>{}(f.cap) ^ static_cast<std::size_t>(f.a) * 31u ^
           static_cast<std::size_t>(f.b) * 131071u;
  }
};
std::unordered_map<Formatted, std::string, FormattedHash> formatted;

int PutByte(int c) {
  output.push_back(static_cast<char>(c));
  return c;
}

}  // namespace

namespace {

// The capability without the delays the terminal does without
// (Capabilities::pads): each $<...> that is not mandatory (no "/").
std::string Padded(std::string_view s) {
  if (caps.pads) return std::string{s};
  std::string kept;
  std::size_t at = 0;
  while (at < s.size()) {
    std::size_t open = s.find("$<", at);
    std::size_t close = open == std::string_view::npos ? open : s.find('>', open);
    if (close == std::string_view::npos) {
      kept += s.substr(at);
      break;
    }
    std::string_view delay = s.substr(open, close + 1 - open);
    kept += s.substr(at, open - at);
    if (delay.find('/') != std::string_view::npos) kept += delay;
    at = close + 1;
  }
  return kept;
}

}  // namespace

void Send(const std::string& s) {
  if (s.find("$<") == std::string::npos) {
    output += s;
    return;
  }
  std::string padded = Padded(s);
  if (padded.find("$<") == std::string::npos) {
    output += padded;
  } else {
    tputs(padded.c_str(), 1, PutByte);
  }
}

const std::string& Param(const char* cap, int a, int b) {
  static const std::string kNone;
  if (cap == nullptr) return kNone;
  auto [it, made] = formatted.try_emplace({cap, a, b});
  if (made) {
    const char* s = tiparm(cap, a, b);
    if (s != nullptr) it->second = s;
  }
  return it->second;
}

void ForgetParams() {
  formatted.clear();
}

std::string Sent(const char* s) {
  std::string bytes;
  output.swap(bytes);
  Send(s);
  output.swap(bytes);
  return bytes;
}

std::string Times(const char* cap, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += cap;
  return s;
}

void Flush() {
  std::size_t done = 0;
  while (done < output.size()) {
    ssize_t n = ::write(STDOUT_FILENO, output.data() + done, output.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  output.clear();
}

void SetPen(const Pen& p) {
  if (p == pen) return;
  bool off = (pen.bold && !p.bold) || (pen.underline && !p.underline) ||
             (pen.reverse && !p.reverse) || (pen.blink && !p.blink) ||
             (p.fg < 0 && pen.fg >= 0) || (p.bg < 0 && pen.bg >= 0);
  if (off) {
    if (caps.sgr0 != nullptr) Send(caps.sgr0);
    if (colour && !caps.sgr0ClearsColours && caps.op != nullptr) Send(caps.op);
    pen = Pen{};
  }
  if (p.bold && !pen.bold && caps.bold != nullptr) Send(caps.bold);
  if (p.underline && !pen.underline && caps.smul != nullptr) Send(caps.smul);
  if (p.reverse && !pen.reverse && caps.rev != nullptr) Send(caps.rev);
  if (p.blink && !pen.blink && caps.blink != nullptr) Send(caps.blink);
  if (p.fg >= 0 && p.fg != pen.fg) Send(Param(caps.setaf ? caps.setaf : caps.setf, p.fg));
  if (p.bg >= 0 && p.bg != pen.bg) Send(Param(caps.setab ? caps.setab : caps.setb, p.bg));
  pen = p;
}

void Shorter(Way& best, const std::string& candidate) {
  if (!best || candidate.size() < best->size()) best = candidate;
}

namespace {

// Along the row from a known column to another.
Way Across(int from, int to) {
  Way best;
  if (caps.hpa != nullptr) Shorter(best, Param(caps.hpa, to));
  int n = std::abs(to - from);
  const char* many = to > from ? caps.cuf : caps.cub;
  const char* one = to > from ? caps.cuf1 : caps.cub1;
  if (many != nullptr) Shorter(best, Param(many, n));
  if (one != nullptr && n <= 4) Shorter(best, Times(one, n));
  if (caps.cr != nullptr && to == 0) Shorter(best, caps.cr);
  if (caps.cr != nullptr && to > 0 && caps.cuf != nullptr) {
    Shorter(best, caps.cr + Param(caps.cuf, to));
  }
  return best;
}

// Up or down the column from a known row to another. A line feed only
// from column 0, where it lands the same whether or not the terminal adds
// a carriage return to it.
Way Along(int from, int to, bool atColumn0) {
  Way best;
  if (caps.vpa != nullptr) Shorter(best, Param(caps.vpa, to));
  int n = std::abs(to - from);
  const char* many = to > from ? caps.cud : caps.cuu;
  const char* one = to > from ? caps.cud1 : caps.cuu1;
  if (many != nullptr) Shorter(best, Param(many, n));
  bool lineFeed = to > from && caps.lineFeedDown;
  if (one != nullptr && n <= 4 && (atColumn0 || !lineFeed)) Shorter(best, Times(one, n));
  return best;
}

}  // namespace

std::string Motion(int row, int col) {
  Way best = Param(caps.cup, row, col);
  if (row == 0 && col == 0 && caps.home != nullptr) Shorter(best, caps.home);
  if (cursorAtRow < 0 || cursorAtCol < 0) return *best;
  if (row == cursorAtRow) {
    if (Way a = Across(cursorAtCol, col)) Shorter(best, *a);
    return *best;
  }
  if (Way down = Along(cursorAtRow, row, false)) {
    if (col == cursorAtCol) {
      Shorter(best, *down);
    } else if (Way a = Across(cursorAtCol, col)) {
      Shorter(best, *down + *a);
    }
  }
  if (caps.cr != nullptr) {
    if (Way down = Along(cursorAtRow, row, true)) {
      if (col == 0) {
        Shorter(best, caps.cr + *down);
      } else if (Way a = Across(0, col)) {
        Shorter(best, caps.cr + *down + *a);
      }
    }
  }
  return *best;
}

void MoveTo(int row, int col) {
  if (row == cursorAtRow && col == cursorAtCol) return;
  // Some terminals move badly with video attributes on.
  if (!caps.msgr && (pen.bold || pen.underline || pen.reverse || pen.blink)) SetPen({});
  Send(Motion(row, col));
  cursorAtRow = row;
  cursorAtCol = col;
}

namespace {

// Writes the cell where the cursor is.
void Put(int row, int col, int cell) {
  auto attribute = static_cast<unsigned char>(cell >> 8);
  SetPen(pens[attribute]);
  const Glyph& g = glyphs[Shows(static_cast<unsigned char>(cell & 0xFF), attribute)];
  output.append(g.bytes.data(), g.size);
  shown[At(row, col)] = cell;
  if (col + 1 < termCols) {
    cursorAtCol = col + 1;
  } else if (caps.am) {
    cursorAtRow = cursorAtCol = -1;  // wrapped, or waiting to
  }
}

// The last cell of the terminal, which on a terminal with automatic
// margins cannot be written without scrolling the screen unless the
// margins are switched off or the cell is inserted.
void PutLast(int row, int col, int cell) {
  if (caps.rmam != nullptr && caps.smam != nullptr) {
    MoveTo(row, col);
    Send(caps.rmam);
    Put(row, col, cell);
    Send(caps.smam);
  } else if (col > 0 && (caps.ich != nullptr || caps.ich1 != nullptr ||
                         (caps.smir != nullptr && caps.rmir != nullptr))) {
    // The cell goes in one column early and the one before it is
    // inserted in front, pushing it into place.
    int before = wanted[At(row, col - 1)];
    MoveTo(row, col - 1);
    Put(row, col - 1, cell);
    MoveTo(row, col - 1);
    if (caps.ich != nullptr) {
      Send(Param(caps.ich, 1));
    } else if (caps.ich1 != nullptr) {
      Send(caps.ich1);
    } else {
      Send(caps.smir);
    }
    Put(row, col - 1, before);
    if (caps.ich == nullptr && caps.ich1 == nullptr) Send(caps.rmir);
    shown[At(row, col)] = cell;
  } else if (caps.xenl) {
    MoveTo(row, col);
    Put(row, col, cell);  // the cursor waits at the margin
  } else {
    return;  // no way: the cell stays as it is
  }
  cursorAtRow = cursorAtCol = -1;
}

// Whether writing the cells from the cursor up to col again (they show
// already) is no longer than moving over them.
bool Rewrite(int row, int col) {
  if (row != cursorAtRow || cursorAtCol < 0 || cursorAtCol >= col ||
      col - cursorAtCol > 8) {
    return false;
  }
  std::size_t bytes = 0;
  for (int c = cursorAtCol; c < col; ++c) {
    int cell = shown[At(row, c)];
    if (cell == kBlank || !(pens[static_cast<std::size_t>(cell >> 8)] == pen))
      return false;
    bytes += glyphs[Shows(static_cast<unsigned char>(cell & 0xFF),
                          static_cast<unsigned char>(cell >> 8))]
                 .size;
  }
  return bytes <= caps.shortestStep || bytes <= Motion(row, col).size();
}

// Whether writing the cells of the row from column 0 up to col again (they
// show already) after the shortest way to column 0 is shorter than the
// way to col: the indentation of a line after a line end, say.
bool RewriteFromStart(int row, int col) {
  if (row == cursorAtRow || col == 0 || col > 8) return false;
  std::size_t bytes = Motion(row, 0).size();
  for (int c = 0; c < col; ++c) {
    int cell = shown[At(row, c)];
    if (cell == kBlank || !(pens[static_cast<std::size_t>(cell >> 8)] == pen))
      return false;
    bytes += glyphs[Shows(static_cast<unsigned char>(cell & 0xFF),
                          static_cast<unsigned char>(cell >> 8))]
                 .size;
  }
  return bytes < Motion(row, col).size();
}

}  // namespace

bool Erasable(const Pen& p) {
  bool plain = !p.bold && !p.underline && !p.reverse && !p.blink;
  return plain && (p.bg < 0 || caps.bce);
}

namespace {

// From the cell on, how many cells of the row are the same blank.
int BlankRun(int row, int col, int cols) {
  const int* now = wanted.data() + static_cast<std::size_t>(row) * kCols;
  int cell = now[col];
  if ((cell & 0xFF) != ' ' || !Erasable(pens[static_cast<std::size_t>(cell >> 8)]))
    return 0;
  int end = col;
  while (end < cols && now[end] == cell) ++end;
  return end - col;
}

// Sends the cells of the row that differ from what the terminal shows.
void PaintRow(int row, int cols) {
  std::size_t at = static_cast<std::size_t>(row) * kCols;
  for (int c = 0; c < cols; ++c) {
    int cell = wanted[at + static_cast<std::size_t>(c)];
    if (shown[at + static_cast<std::size_t>(c)] == cell) continue;
    if (int run = BlankRun(row, c, cols); run > 0) {
      // Erasing to the end of the line reaches the terminal's margin, so
      // only when the grid does.
      bool toEnd = caps.el != nullptr && c + run == cols && cols == termCols;
      std::string erase = toEnd     ? caps.el
                          : run > 1 ? Param(caps.ech, run)
                                    : std::string{};
      if (!erase.empty() && erase.size() < static_cast<std::size_t>(run)) {
        MoveTo(row, c);
        SetPen(pens[static_cast<std::size_t>(cell >> 8)]);
        Send(erase);
        std::fill_n(shown.begin() + static_cast<std::ptrdiff_t>(at) + c, run, cell);
        c += run - 1;
        continue;
      }
    }
    if (row == termRows - 1 && c == termCols - 1 && caps.am) {
      PutLast(row, c, cell);
      continue;
    }
    if (Rewrite(row, c)) {
      for (int k = cursorAtCol; k < c; ++k)
        Put(row, k, shown[at + static_cast<std::size_t>(k)]);
    } else if (SetPen(pens[static_cast<std::size_t>(cell >> 8)]);
               RewriteFromStart(row, c)) {
      MoveTo(row, 0);
      for (int k = 0; k < c; ++k) Put(row, k, shown[at + static_cast<std::size_t>(k)]);
    } else {
      MoveTo(row, c);
    }
    Put(row, c, cell);
  }
}

}  // namespace

void Paint(int rows, int cols) {
  for (int r = 0; r < rows; ++r) PaintRow(r, cols);
}

}  // namespace Video::detail
