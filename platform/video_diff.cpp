#include "platform/video_diff.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace Video::detail {

namespace {

// The terminal's scroll, and where it leaves the cursor (row and column,
// or -1 where it is not known); empty when the terminal has none.
struct ScrollWay {
  std::string bytes;
  int row = -1, col = -1;
};

// The shortest way to the start of a row from anywhere, for the line
// operations, which do not care for the column.
std::string ToRow(int row) {
  Way best = Param(caps.cup, row, 0);
  if (row == 0 && caps.home != nullptr) Shorter(best, caps.home);
  if (caps.vpa != nullptr) Shorter(best, Param(caps.vpa, row));
  return *best;
}

// The scroll with the terminal's scrolling of the whole screen, with a
// scrolling region, or with its deletion and insertion of lines,
// whichever is shortest.
ScrollWay ScrollSequence(const Scroll& s) {
  int top = s.top, bot = s.bot, n = s.n;
  const char* one = s.up ? caps.ind : caps.ri;
  const char* many = s.up ? caps.indn : caps.rin;
  std::string shift =
      one != nullptr && (n == 1 || many == nullptr) ? Times(one, n) : Param(many, n);
  std::optional<ScrollWay> best;
  auto consider = [&best](const ScrollWay& w) {
    if (!w.bytes.empty() && (!best || w.bytes.size() < best->bytes.size())) best = w;
  };
  // The scroll happens with the cursor on the region's last row (up) or
  // first (down), at column 0.
  int at = s.up ? bot : top;
  if (!shift.empty() && top == 0 && bot == termRows - 1) {
    consider({Param(caps.cup, at, 0) + shift, at, 0});
    if (at == 0 && caps.home != nullptr) consider({caps.home + shift, 0, 0});
  }
  if (!shift.empty() && caps.csr != nullptr) {
    consider({Param(caps.csr, top, bot) + Param(caps.cup, at, 0) + shift +
                  Param(caps.csr, 0, termRows - 1),
              -1, -1});
  }
  // The shorter of the line operation for n lines and n times the one
  // for a line.
  auto byLines = [n](const char* forLines, const char* forLine) {
    std::string a = Param(forLines, n);
    std::string b = forLine != nullptr ? Times(forLine, n) : std::string{};
    return a.empty() || (!b.empty() && b.size() < a.size()) ? b : a;
  };
  std::string insert = byLines(caps.il, caps.il1);
  std::string remove = byLines(caps.dl, caps.dl1);
  if (!insert.empty() && !remove.empty()) {
    // Lines deleted above and inserted below the rows, or the other way
    // round; at the bottom of the terminal one of the two does. A carriage
    // return after them puts the cursor at a known column.
    std::string cr = caps.cr != nullptr ? caps.cr : "";
    int col = cr.empty() ? -1 : 0;
    bool last = bot == termRows - 1;
    if (s.up) {
      if (last) {
        consider({ToRow(top) + remove + cr, top, col});
      } else {
        consider(
            {ToRow(top) + remove + ToRow(bot - n + 1) + insert + cr, bot - n + 1, col});
      }
    } else {
      consider({(last ? "" : ToRow(bot - n + 1) + remove) + ToRow(top) + insert + cr, top,
                col});
    }
  }
  return best ? *best : ScrollWay{};
}

std::uint64_t RowHash(const int* row, int cols) {
  std::uint64_t h = 14695981039346656037u;
  for (int c = 0; c < cols; ++c) {
    h ^= static_cast<std::uint32_t>(row[c]);
    h *= 1099511628211u;
  }
  return h;
}

// The scroll that brings the most rows the terminal shows to where the
// new grid has them, within the band of rows that change.
std::optional<Scroll> FindScroll(int rows, int cols) {
  int top = -1, bot = -1;
  std::array<std::uint64_t, kRows> was{}, now{};
  for (int r = 0; r < rows; ++r) {
    was[static_cast<std::size_t>(r)] = RowHash(RowOf(shown, r), cols);
    now[static_cast<std::size_t>(r)] = RowHash(RowOf(wanted, r), cols);
    if (!SameRow(shown, wanted, r, cols)) {
      if (top < 0) top = r;
      bot = r;
    }
  }
  if (top < 0 || bot - top < 2) return std::nullopt;
  int most = 0;
  Scroll best{top, bot, 0, true};
  for (int n = 1; n < bot - top; ++n) {
    for (bool up : {true, false}) {
      int matches = 0;
      for (int r = top; r <= bot; ++r) {
        int from = up ? r + n : r - n;
        auto i = static_cast<std::size_t>(r), j = static_cast<std::size_t>(from);
        if (from >= top && from <= bot && now[i] == was[j] && now[i] != was[i] &&
            std::equal(RowOf(wanted, r), RowOf(wanted, r) + cols, RowOf(shown, from))) {
          ++matches;
        }
      }
      if (matches > most) most = matches, best = {top, bot, n, up};
    }
  }
  if (most == 0 || ScrollSequence(best).bytes.empty()) return std::nullopt;
  return best;
}

// Moves the rows of the grid as the scroll moves them on the terminal;
// the rows that come in are the scroll's fill.
void Shift(Grid& grid, const Scroll& s) {
  auto row = [&grid](int r) {
    return grid.begin() + static_cast<std::ptrdiff_t>(r) * kCols;
  };
  if (s.up) {
    std::copy(row(s.top + s.n), row(s.bot + 1), row(s.top));
    std::fill(row(s.bot - s.n + 1), row(s.bot + 1), s.fill);
  } else {
    std::copy_backward(row(s.top), row(s.bot - s.n + 1), row(s.bot + 1));
    std::fill(row(s.top), row(s.top + s.n), s.fill);
  }
}

}  // namespace

int Fill(int first, int count, int cols) {
  if (cols != termCols) return kBlank;
  std::array<int, 256> blanks{};  // by attribute
  for (int r = first; r < first + count; ++r) {
    for (int c = 0; c < cols; ++c) {
      int cell = wanted[At(r, c)];
      if ((cell & 0xFF) == ' ') ++blanks[static_cast<std::size_t>(cell >> 8)];
    }
  }
  int best = kBlank, most = 0;
  for (int a = 0; a < 256; ++a) {
    int k = blanks[static_cast<std::size_t>(a)];
    if (k > most && Erasable(pens[static_cast<std::size_t>(a)]))
      most = k, best = ' ' | a << 8;
  }
  return best;
}

namespace {

// The fill of a scroll's rows that come in.
int FillOf(const Scroll& s, int cols) {
  return Fill(s.up ? s.bot - s.n + 1 : s.top, s.n, cols);
}

void DoScroll(const Scroll& s) {
  // The rows that come in are blank in the current colours.
  SetPen(s.fill == kBlank ? Pen{} : pens[static_cast<std::size_t>(s.fill >> 8)]);
  ScrollWay w = ScrollSequence(s);
  Send(w.bytes);
  cursorAtRow = w.row;
  cursorAtCol = w.col;
  Shift(shown, s);
}

// What the terminal shows and where its pen and cursor are, for trying
// two ways of sending the same change.
struct State {
  Grid shown;
  Pen pen;
  int row, col;
};

State Save() {
  return State{shown, pen, cursorAtRow, cursorAtCol};
}

void Restore(const State& s) {
  shown = s.shown;
  pen = s.pen;
  cursorAtRow = s.row, cursorAtCol = s.col;
}

// How a row of the terminal moved sideways by one column: its cells one to
// the left (the view moved right), or one to the right.
enum class Side : unsigned char { kNone, kLeft, kRight };

// Whether most cells of the row come into place by moving the row one
// column, and more of them than stay in place now. The cell pushed out
// at the far end and the one that comes in are sent as any other.
Side SideOf(int row, int cols) {
  const int* was = RowOf(shown, row);
  const int* now = RowOf(wanted, row);
  int same = 0, left = 0, right = 0;
  for (int c = 0; c < cols; ++c) {
    same += now[c] == was[c] ? 1 : 0;
    if (c + 1 < cols) left += now[c] == was[c + 1] ? 1 : 0;
    if (c > 0) right += now[c] == was[c - 1] ? 1 : 0;
  }
  // Deleting at the start pulls the terminal's next column in at the grid's
  // last, blank where the terminal is wider; inserting would push the
  // grid's last column out into a wider terminal's next one.
  if (caps.deletes && left > same && 4 * left >= 3 * cols) return Side::kLeft;
  if (caps.inserts && cols == termCols && right > same && 4 * right >= 3 * cols) {
    return Side::kRight;
  }
  return Side::kNone;
}

// Moves the rows by deleting or inserting one character at their start,
// in the default colours, so that the cell that comes in is kBlank.
void DoSideways(const std::array<Side, kRows>& sides, int rows, int cols) {
  SetPen({});
  bool inserting = false;
  for (int r = 0; r < rows; ++r) {
    Side side = sides[static_cast<std::size_t>(r)];
    if (side == Side::kNone) continue;
    if (inserting && !caps.mir) {
      Send(caps.rmir);
      inserting = false;
    }
    MoveTo(r, 0);
    int* row = shown.data() + At(r, 0);
    if (side == Side::kLeft) {
      Send(caps.deleteOne);
      std::copy(row + 1, row + cols, row);
      row[cols - 1] = kBlank;
      continue;
    }
    std::copy_backward(row, row + cols - 1, row + cols);
    row[0] = kBlank;
    if (!caps.insertOne.empty()) {
      Send(caps.insertOne);
      continue;
    }
    // Insert mode: a blank written in front of the row.
    if (!inserting) Send(caps.smir);
    inserting = true;
    output += ' ';
    cursorAtCol = 1;
  }
  if (inserting) Send(caps.rmir);
}

// Paints the new grid after move or without it, whichever sends less;
// TRUE when the move was kept.
template <typename Move>
bool PaintShorter(int rows, int cols, Move move) {
  std::size_t start = output.size();
  State before = Save();
  move();
  Paint(rows, cols);
  std::string moved = output.substr(start);
  State afterMoving = Save();
  output.resize(start);
  Restore(before);
  Paint(rows, cols);
  if (output.size() - start <= moved.size()) return false;
  output.resize(start);
  output += moved;
  Restore(afterMoving);
  return true;
}

// Brings the terminal to the new grid where no scroll does: rows that
// moved one column sideways are moved by the terminal first where that
// makes the output shorter, which it finds by trying.
void PaintSideways(int rows, int cols) {
  std::array<Side, kRows> sides{};
  bool any = false;
  if (caps.deletes || caps.inserts) {
    for (int r = 0; r < rows; ++r) {
      if (SameRow(shown, wanted, r, cols)) continue;
      sides[static_cast<std::size_t>(r)] = SideOf(r, cols);
      any = any || sides[static_cast<std::size_t>(r)] != Side::kNone;
    }
  }
  if (!any) {
    Paint(rows, cols);
    return;
  }
  PaintShorter(rows, cols, [&] { DoSideways(sides, rows, cols); });
}

// Rows top to bot erased in the colours of fill before they are painted:
// each row to its end (byRows), or all of them at once.
struct Wipe {
  int top, bot, fill;
  bool byRows = false;
};

// The band of rows that change, to be erased in the colours of most of
// their blanks; none where the terminal cannot erase in them.
std::optional<Wipe> FindWipe(int rows, int cols) {
  int top = -1, bot = -1;
  for (int r = 0; r < rows; ++r) {
    if (SameRow(shown, wanted, r, cols)) continue;
    if (top < 0) top = r;
    bot = r;
  }
  if (top < 0) return std::nullopt;
  int fill = Fill(top, bot - top + 1, cols);
  if (fill == kBlank) return std::nullopt;
  return Wipe{top, bot, fill};
}

// The least that a wipe sends: a byte a cell of the band that is not its
// fill.
std::size_t WipeLeast(const Wipe& w, int cols) {
  std::size_t n = 0;
  for (int r = w.top; r <= w.bot; ++r) {
    const int* now = RowOf(wanted, r);
    for (int c = 0; c < cols; ++c) n += now[c] != w.fill ? 1 : 0;
  }
  return n;
}

// Erases the band: row by row to their ends, or at once: to the end of
// the screen where it reaches the last row, otherwise by deleting its
// lines and inserting as many.
void DoWipe(const Wipe& w) {
  SetPen(pens[static_cast<std::size_t>(w.fill >> 8)]);
  if (w.byRows) {
    for (int r = w.top; r <= w.bot; ++r) {
      MoveTo(r, 0);
      Send(caps.el);
    }
  } else if (w.bot == termRows - 1 && w.top == 0 && caps.clear != nullptr) {
    Send(caps.clear);
    cursorAtRow = cursorAtCol = 0;
  } else if (w.bot == termRows - 1 && caps.ed != nullptr) {
    MoveTo(w.top, 0);
    Send(caps.ed);
  } else {
    Scroll all{w.top, w.bot, w.bot - w.top + 1, true, w.fill};
    ScrollWay way = ScrollSequence(all);
    if (way.bytes.empty()) return;
    Send(way.bytes);
    cursorAtRow = way.row;
    cursorAtCol = way.col;
  }
  for (int r = w.top; r <= w.bot; ++r) {
    std::fill_n(shown.begin() + static_cast<std::ptrdiff_t>(At(r, 0)), kCols, w.fill);
  }
}

// What one way of bringing the terminal to the new grid sends, and where
// it leaves the terminal.
struct Outcome {
  std::string bytes;
  State after;
};

template <typename Way>
Outcome Attempt(Way way) {
  std::size_t start = output.size();
  State before = Save();
  way();
  Outcome o{output.substr(start), Save()};
  output.resize(start);
  Restore(before);
  return o;
}

}  // namespace

// The ways: painting what changed (rows moved sideways by the terminal
// where that is shorter), scrolling first, or erasing the rows that change
// first.
std::optional<Scroll> Update(int rows, int cols) {
  std::optional<Scroll> scroll = FindScroll(rows, cols);
  // The least that scrolling sends: its sequence and a byte a cell that
  // is still to send.
  std::size_t with = 0;
  if (scroll) {
    scroll->fill = FillOf(*scroll, cols);
    // When scrolling leaves fewer than half the cells to send, it is taken
    // without trying the other ways.
    Grid after = shown;
    Shift(after, *scroll);
    std::size_t without = 0;
    with = ScrollSequence(*scroll).bytes.size();
    for (int r = scroll->top; r <= scroll->bot; ++r) {
      for (int c = 0; c < cols; ++c) {
        std::size_t i = At(r, c);
        with += after[i] != wanted[i] ? 1 : 0;
        without += shown[i] != wanted[i] ? 1 : 0;
      }
    }
    if (2 * with < without) {
      DoScroll(*scroll);
      Paint(rows, cols);
      return scroll;
    }
  }
  std::optional<Wipe> wipe = FindWipe(rows, cols);
  Outcome best = Attempt([&] { PaintSideways(rows, cols); });
  bool scrolled = false;
  if (scroll && with < best.bytes.size()) {
    Outcome o = Attempt([&] {
      DoScroll(*scroll);
      Paint(rows, cols);
    });
    if (o.bytes.size() < best.bytes.size()) best = std::move(o), scrolled = true;
  }
  if (wipe && WipeLeast(*wipe, cols) < best.bytes.size()) {
    for (bool byRows : {false, true}) {
      if (byRows && caps.el == nullptr) continue;
      wipe->byRows = byRows;
      Outcome o = Attempt([&] {
        DoWipe(*wipe);
        Paint(rows, cols);
      });
      if (o.bytes.size() < best.bytes.size()) best = std::move(o), scrolled = false;
    }
  }
  output += best.bytes;
  Restore(best.after);
  return scrolled ? scroll : std::nullopt;
}

}  // namespace Video::detail
