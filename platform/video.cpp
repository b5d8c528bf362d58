#include "platform/video.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <ncursesw/curses.h>
#include <ncursesw/term.h>

#include "platform/cp437.h"
#include "runtime/runtime.h"

namespace Video {
namespace {

SCREEN* screen = nullptr;
bool open = false;
bool colour = false;

// Where the keys come from: standard input, or the controlling terminal,
// opened for them when standard input is not a terminal (keyFile is then
// ours to close).
int keyInput = -1;
std::FILE* keyFile = nullptr;

// The glyph of each byte: the bytes that show it in the locale and, for
// ncurses' copy of the screen, the wide character; '?' where the locale
// has no single-column glyph for it.
struct Glyph {
  std::array<char, MB_LEN_MAX> bytes{};
  std::size_t size = 0;
};
std::array<Glyph, 256> glyphs{};
std::array<wchar_t, 256> wideGlyphs{};

// Colour pairs, made as attributes come up: one per (foreground 0-15,
// background 0-7) of the PC.
std::array<std::array<short, 8>, 16> pairs{};
int nextPair = 1;
int pairLimit = 0;

// The PC's colour order (blue 1, green 2, cyan 3, red 4, ...) in curses'
// order (red 1, green 2, yellow 3, blue 4, ...).
constexpr std::array<short, 8> kPcToCurses = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                              COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                              COLOR_YELLOW, COLOR_WHITE};

// What the terminal description offers for drawing; null where it has
// nothing.
struct Capabilities {
  const char *cup, *home, *cr, *hpa, *vpa;
  const char *cuf, *cuf1, *cub, *cub1, *cuu, *cuu1, *cud, *cud1;
  const char *csr, *ind, *indn, *ri, *rin, *il, *il1, *dl, *dl1;
  const char *clear, *ed, *el, *ech;
  const char *sgr0, *op, *bold, *rev, *smul, *blink;
  const char *setaf, *setab, *setf, *setb;
  const char *smam, *rmam, *ich, *ich1, *smir, *rmir, *rmcup;
  const char *dch, *dch1;
  bool am, xenl, msgr, bce, mir;
  bool deletes, inserts;     // a character at the start of a row, plainly
  std::string deleteOne;     // the shorter of dch1 and dch 1
  std::string insertOne;     // the shorter of ich1 and ich 1; empty: insert mode
  bool lineFeedDown;         // cud1 is a line feed
  std::size_t shortestStep;  // no move to the right is shorter
  bool sixteen;              // bright foregrounds are colours 8-15
  bool sgr0ClearsColours;    // ECMA-48 SGR 0: the colours go back too
};
Capabilities caps{};

// How a cell's attribute shows: the terminal's colour numbers (-1 its
// default colour) and video attributes.
struct Pen {
  int fg = -1, bg = -1;
  bool bold = false, underline = false, reverse = false, blink = false;
  bool operator==(const Pen&) const = default;
};
std::array<Pen, 256> pens{};

// ncurses' cell for each character and attribute, made per attribute as
// it comes up.
std::array<std::unique_ptr<std::array<cchar_t, 256>>, 256> cursesCells{};

// What the terminal shows, cell by cell (character | attribute << 8), as
// this presenter wrote it, and the grid to show next. kBlank is a cell as
// the terminal clears or scrolls it in, in its default colours, which no
// cell of the grid is.
constexpr int kBlank = -1;
constexpr int kCells = kRows * kCols;
std::array<int, kCells> shown{};
std::array<int, kCells> next{};
bool clearFirst = false;  // the terminal's content is not known

std::size_t At(int row, int col) {
  return static_cast<std::size_t>(row) * kCols + static_cast<std::size_t>(col);
}

// ncurses keeps a copy of what the screen should show, for the screens it
// draws by itself (after the program is resumed from a stop, or when it
// finds its window changed while waiting for a key); the copy follows
// what this presenter sends. What the copy holds, in the same form.
std::array<int, kCells> copied{};

// The terminal's pen and cursor as the output so far leaves them; the
// cursor's row and column are -1 when they are not known (after a write
// into the last column, a scroll region, or between two presents with the
// cursor hidden).
Pen pen;
int cursorAtRow = -1, cursorAtCol = -1;
int termRows = 0, termCols = 0;

// The output of one present, written at once.
std::string out;

// The terminal as it was found, for Close and for the signal path.
struct SavedModes {
  termios modes{};
  bool valid = false;
};
SavedModes savedIn, savedOut;

// Bytes that leave the program's screen mode, for the signal path, which
// cannot call ncurses: attributes and colours off, the screen cleared and
// the cursor home where there is no alternate screen, cursor shown, keypad
// back to normal, alternate screen left.
std::array<char, 256> resetBytes{};
std::size_t resetLength = 0;

constexpr std::array<int, 5> kSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGBUS};
std::array<struct sigaction, kSignals.size()> previousActions{};
std::array<bool, kSignals.size()> installed{};

void RestoreModes() {
  if (savedOut.valid) tcsetattr(STDOUT_FILENO, TCSANOW, &savedOut.modes);
  if (savedIn.valid) tcsetattr(keyInput, TCSANOW, &savedIn.modes);
}

// Runs in a signal handler: only write, tcflush and tcsetattr, all
// async-signal-safe. The keys not yet read go nowhere.
void RestoreFromSignal() {
  if (keyInput >= 0) tcflush(keyInput, TCIFLUSH);
  std::size_t done = 0;
  while (done < resetLength) {
    ssize_t n = ::write(STDOUT_FILENO, resetBytes.data() + done, resetLength - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  RestoreModes();
}

void OnSignal(int sig) {
  int savedErrno = errno;
  RestoreFromSignal();
  // The signal then ends the process as it would have without us.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
  errno = savedErrno;
}

void InstallHandlers() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    struct sigaction old {};
    if (sigaction(kSignals[i], nullptr, &old) != 0) continue;
    if (old.sa_handler == SIG_IGN) continue;  // e.g. SIGHUP under nohup
    struct sigaction act {};
    act.sa_handler = OnSignal;
    sigemptyset(&act.sa_mask);
    for (int s : kSignals) sigaddset(&act.sa_mask, s);
    if (sigaction(kSignals[i], &act, &previousActions[i]) == 0) installed[i] = true;
  }
}

void RemoveHandlers() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (installed[i]) sigaction(kSignals[i], &previousActions[i], nullptr);
    installed[i] = false;
  }
}

// tigetstr gives -1 for a name that is no string capability.
bool Capable(const char* s) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): that is ncurses' own marker
  return s != nullptr && s != reinterpret_cast<char*>(-1);
}

// The bytes of a capability as tputs sends it, its padding worked out.
std::string Sent(const char* s);

void AddReset(const char* capability) {
  const char* s = tigetstr(capability);
  if (!Capable(s)) return;
  std::string bytes = Sent(s);
  if (bytes.size() > resetBytes.size() - resetLength) return;
  std::memcpy(resetBytes.data() + resetLength, bytes.data(), bytes.size());
  resetLength += bytes.size();
}

void MakeGlyphs() {
  std::mbstate_t state{};
  for (int b = 0; b < 256; ++b) {
    auto wc = static_cast<wchar_t>(Cp437::ToUnicode(static_cast<unsigned char>(b)));
    Glyph& g = glyphs[static_cast<std::size_t>(b)];
    state = {};
    std::size_t n = std::wcrtomb(g.bytes.data(), wc, &state);
    if (n == static_cast<std::size_t>(-1) || wcwidth(wc) != 1) {
      wc = L'?';
      g.bytes[0] = '?';
      n = 1;
    }
    g.size = n;
    wideGlyphs[static_cast<std::size_t>(b)] = wc;
  }
}

const char* Cap(const char* name) {
  const char* s = tigetstr(name);
  return Capable(s) && *s != '\0' ? s : nullptr;
}

void ReadCapabilities() {
  Capabilities& c = caps;
  c.cup = Cap("cup"), c.home = Cap("home"), c.cr = Cap("cr");
  c.hpa = Cap("hpa"), c.vpa = Cap("vpa");
  c.cuf = Cap("cuf"), c.cuf1 = Cap("cuf1"), c.cub = Cap("cub"), c.cub1 = Cap("cub1");
  c.cuu = Cap("cuu"), c.cuu1 = Cap("cuu1"), c.cud = Cap("cud"), c.cud1 = Cap("cud1");
  c.csr = Cap("csr"), c.ind = Cap("ind"), c.indn = Cap("indn");
  c.ri = Cap("ri"), c.rin = Cap("rin");
  c.il = Cap("il"), c.il1 = Cap("il1"), c.dl = Cap("dl"), c.dl1 = Cap("dl1");
  c.clear = Cap("clear"), c.ed = Cap("ed"), c.el = Cap("el"), c.ech = Cap("ech");
  c.sgr0 = Cap("sgr0"), c.op = Cap("op");
  c.bold = Cap("bold"), c.rev = Cap("rev"), c.smul = Cap("smul"), c.blink = Cap("blink");
  c.setaf = Cap("setaf"), c.setab = Cap("setab"), c.setf = Cap("setf"),
  c.setb = Cap("setb");
  c.smam = Cap("smam"), c.rmam = Cap("rmam");
  c.ich = Cap("ich"), c.ich1 = Cap("ich1"), c.smir = Cap("smir"), c.rmir = Cap("rmir");
  c.rmcup = Cap("rmcup");
  c.dch = Cap("dch"), c.dch1 = Cap("dch1");
  c.am = tigetflag("am") > 0;
  c.xenl = tigetflag("xenl") > 0;
  c.msgr = tigetflag("msgr") > 0;
  // tmux erases in the current background colour, as xterm does, though
  // its descriptions do not say so.
  const char* named = std::getenv("TERM");
  std::string_view type = named != nullptr ? named : "";
  c.bce = tigetflag("bce") > 0 || type == "tmux" || type.starts_with("tmux-");
  c.mir = tigetflag("mir") > 0;
  // Terminals that delete only in a delete mode, or want padding after an
  // inserted character, are left to the repaint.
  c.deletes = (c.dch != nullptr || c.dch1 != nullptr) && Cap("smdc") == nullptr;
  c.inserts = (c.ich != nullptr || c.ich1 != nullptr ||
               (c.smir != nullptr && c.rmir != nullptr)) &&
              Cap("ip") == nullptr;
  c.lineFeedDown = c.cud1 != nullptr && std::strcmp(c.cud1, "\n") == 0;
  c.sgr0ClearsColours = c.sgr0 != nullptr && (std::strstr(c.sgr0, "\033[m") != nullptr ||
                                              std::strstr(c.sgr0, "\033[0m") != nullptr);
}

void StartColours() {
  colour = false;
  if (!has_colors() || start_color() != OK || COLORS < 8) return;
  if ((caps.setaf == nullptr || caps.setab == nullptr) &&
      (caps.setf == nullptr || caps.setb == nullptr)) {
    return;  // colour pairs only, which this presenter does not send
  }
  colour = true;
  caps.sixteen = COLORS >= 16;
  pairLimit = std::min(COLOR_PAIRS - 1, 255);
  // Pair 0 is the terminal's own colours, so that ncurses clears the
  // screen with one sequence; every cell of the grid has a pair of its
  // own, 07h too, and shows its colours on any terminal background.
  use_default_colors();
}

// The pair for a PC foreground and background, made on first use; pair 0
// (the terminal's default colours) when the terminal has no more.
short PairOf(int fg, int bg) {
  short& pair = pairs[static_cast<std::size_t>(fg)][static_cast<std::size_t>(bg)];
  if (pair == 0 && nextPair <= pairLimit) {
    short cfg = kPcToCurses[static_cast<std::size_t>(fg & 7)];
    if ((fg & 8) != 0 && caps.sixteen) cfg = static_cast<short>(cfg + 8);
    if (init_pair(static_cast<short>(nextPair), cfg,
                  kPcToCurses[static_cast<std::size_t>(bg)]) == OK) {
      pair = static_cast<short>(nextPair++);
    }
  }
  return pair;
}

// The terminal's number of a PC colour.
int ColourNumber(int pc, bool bright) {
  int n = caps.setaf != nullptr ? kPcToCurses[static_cast<std::size_t>(pc)] : pc;
  return bright && caps.sixteen ? n + 8 : n;
}

void MakePens() {
  for (int a = 0; a < 256; ++a) {
    Pen& p = pens[static_cast<std::size_t>(a)];
    int fg = a & 0x0F, bg = (a >> 4) & 0x07;
    p = Pen{};
    p.blink = (a & 0x80) != 0;  // the PC's default use of bit 7
    if (colour) {
      p.fg = ColourNumber(fg & 7, (fg & 8) != 0);
      p.bg = ColourNumber(bg, false);
      p.bold = (fg & 8) != 0 && !caps.sixteen;  // bright on an eight-colour terminal
    } else {
      // Monochrome, as the PC's monochrome adapter showed attributes: only
      // black on light grey is reverse, a blue foreground is underlined,
      // every other colour is plain; bit 3 is the bright (bold) one.
      int look = a & 0x77;
      p.reverse = look == 0x70;
      p.underline = look != 0x70 && (look & 0x07) == 0x01;
      p.bold = (fg & 8) != 0;
    }
  }
}

// Black on black shows nothing on a monochrome adapter.
unsigned char Shows(unsigned char ch, unsigned char attribute) {
  return !colour && (attribute & 0x77) == 0 ? ' ' : ch;
}

const cchar_t& CursesCell(int cell) {
  auto ch = static_cast<unsigned char>(cell & 0xFF);
  auto attribute = static_cast<unsigned char>(cell >> 8);
  auto& table = cursesCells[attribute];
  if (!table) {
    table = std::make_unique<std::array<cchar_t, 256>>();
    const Pen& p = pens[attribute];
    attr_t attrs = A_NORMAL;
    if (p.bold) attrs |= A_BOLD;
    if (p.underline) attrs |= A_UNDERLINE;
    if (p.reverse) attrs |= A_REVERSE;
    if (p.blink) attrs |= A_BLINK;
    short pair = colour ? PairOf(attribute & 0x0F, (attribute >> 4) & 0x07) : 0;
    for (int b = 0; b < 256; ++b) {
      std::array<wchar_t, 2> text = {
          wideGlyphs[Shows(static_cast<unsigned char>(b), attribute)], L'\0'};
      setcchar(&(*table)[static_cast<std::size_t>(b)], text.data(), attrs, pair, nullptr);
    }
  }
  return (*table)[ch];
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

// --- output ---

int PutByte(int c) {
  out.push_back(static_cast<char>(c));
  return c;
}

// A capability, with its padding interpreted where it has any.
void Send(const std::string& s) {
  if (s.find("$<") == std::string::npos) {
    out += s;
  } else {
    tputs(s.c_str(), 1, PutByte);
  }
}

// A capability with its parameters, worked out once for each value: the
// same few hundred motions and colours come up in every present.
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

const std::string& Param(const char* cap, int a, int b = 0) {
  static const std::string kNone;
  if (cap == nullptr) return kNone;
  auto [it, made] = formatted.try_emplace({cap, a, b});
  if (made) {
    const char* s = tiparm(cap, a, b);
    if (s != nullptr) it->second = s;
  }
  return it->second;
}

std::string Sent(const char* s) {
  std::string bytes;
  out.swap(bytes);
  tputs(s, 1, PutByte);
  out.swap(bytes);
  return bytes;
}

std::string Times(const char* cap, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += cap;
  return s;
}

void Flush() {
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::write(STDOUT_FILENO, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  out.clear();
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

// The shortest of the ways found so far; none yet when empty.
using Way = std::optional<std::string>;

void Shorter(Way& best, const std::string& candidate) {
  if (!best || candidate.size() < best->size()) best = candidate;
}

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

// The shortest way from the cursor to the cell.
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

// Writes the cell where the cursor is.
void Put(int row, int col, int cell) {
  auto attribute = static_cast<unsigned char>(cell >> 8);
  SetPen(pens[attribute]);
  const Glyph& g = glyphs[Shows(static_cast<unsigned char>(cell & 0xFF), attribute)];
  out.append(g.bytes.data(), g.size);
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
    int before = next[At(row, col - 1)];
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

// Whether a run of blanks with the pen can be erased instead of written:
// erased cells take the background colour where the terminal erases in
// it, and lose the video attributes.
bool Erasable(const Pen& p) {
  bool plain = !p.bold && !p.underline && !p.reverse && !p.blink;
  return plain && (p.bg < 0 || caps.bce);
}

// From the cell on, how many cells of the row are the same blank.
int BlankRun(int row, int col, int cols) {
  const int* now = next.data() + static_cast<std::size_t>(row) * kCols;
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
    int cell = next[at + static_cast<std::size_t>(c)];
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

void Paint(int rows, int cols) {
  for (int r = 0; r < rows; ++r) PaintRow(r, cols);
}

const int* RowOf(const std::array<int, kCells>& grid, int row) {
  return grid.data() + static_cast<std::size_t>(row) * kCols;
}

bool SameRow(const std::array<int, kCells>& a, const std::array<int, kCells>& b, int row,
             int cols) {
  return std::equal(RowOf(a, row), RowOf(a, row) + cols, RowOf(b, row));
}

// A scroll of rows top to bot by n rows, up (towards the top) or down.
// The rows that come in are blank in the colours of fill (a cell of the
// grid, or kBlank: the terminal's default colours).
struct Scroll {
  int top, bot, n;
  bool up;
  int fill = kBlank;
};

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
    now[static_cast<std::size_t>(r)] = RowHash(RowOf(next, r), cols);
    if (!SameRow(shown, next, r, cols)) {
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
            std::equal(RowOf(next, r), RowOf(next, r) + cols, RowOf(shown, from))) {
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
void Shift(std::array<int, kCells>& grid, const Scroll& s) {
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

// The blank that most cells of count rows from first of the new grid
// hold, where the terminal erases in its colours and the grid reaches its
// right margin (an erase or a scroll fills whole rows); kBlank where none
// does.
int Fill(int first, int count, int cols) {
  if (cols != termCols) return kBlank;
  std::array<int, 256> blanks{};  // by attribute
  for (int r = first; r < first + count; ++r) {
    for (int c = 0; c < cols; ++c) {
      int cell = next[At(r, c)];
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

// The fill of a scroll's rows that come in.
int Fill(const Scroll& s, int cols) {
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
  std::array<int, kCells> shown;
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
  const int* now = RowOf(next, row);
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
    out += ' ';
    cursorAtCol = 1;
  }
  if (inserting) Send(caps.rmir);
}

// Paints the new grid after move or without it, whichever sends less;
// TRUE when the move was kept.
template <typename Move>
bool PaintShorter(int rows, int cols, Move move) {
  std::size_t start = out.size();
  State before = Save();
  move();
  Paint(rows, cols);
  std::string moved = out.substr(start);
  State afterMoving = Save();
  out.resize(start);
  Restore(before);
  Paint(rows, cols);
  if (out.size() - start <= moved.size()) return false;
  out.resize(start);
  out += moved;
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
      if (SameRow(shown, next, r, cols)) continue;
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
    if (SameRow(shown, next, r, cols)) continue;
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
    const int* now = RowOf(next, r);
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
  std::size_t start = out.size();
  State before = Save();
  way();
  Outcome o{out.substr(start), Save()};
  out.resize(start);
  Restore(before);
  return o;
}

// Brings the terminal to the new grid the shortest way it finds by trying:
// painting what changed (rows moved sideways by the terminal where that
// is shorter), scrolling first, or erasing the rows that change first.
// Returns the scroll it sent.
std::optional<Scroll> Update(int rows, int cols) {
  std::optional<Scroll> scroll = FindScroll(rows, cols);
  // The least that scrolling sends: its sequence and a byte a cell that
  // is still to send.
  std::size_t with = 0;
  if (scroll) {
    scroll->fill = Fill(*scroll, cols);
    // When scrolling leaves fewer than half the cells to send, it is taken
    // without trying the other ways.
    std::array<int, kCells> after = shown;
    Shift(after, *scroll);
    std::size_t without = 0;
    with = ScrollSequence(*scroll).bytes.size();
    for (int r = scroll->top; r <= scroll->bot; ++r) {
      for (int c = 0; c < cols; ++c) {
        std::size_t i = At(r, c);
        with += after[i] != next[i] ? 1 : 0;
        without += shown[i] != next[i] ? 1 : 0;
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
  out += best.bytes;
  Restore(best.after);
  return scrolled ? scroll : std::nullopt;
}

// ncurses' copy follows the new grid; its window scrolls as the terminal
// did.
void CopyToCurses(int rows, int cols, const std::optional<Scroll>& scroll) {
  if (scroll) {
    wsetscrreg(stdscr, scroll->top, scroll->bot);
    scrollok(stdscr, TRUE);
    wscrl(stdscr, scroll->up ? scroll->n : -scroll->n);
    scrollok(stdscr, FALSE);
    wsetscrreg(stdscr, 0, getmaxy(stdscr) - 1);
    Scroll blank = *scroll;  // ncurses' window scrolls blank rows in
    blank.fill = kBlank;
    Shift(copied, blank);
  }
  std::array<cchar_t, kCols> line{};
  for (int r = 0; r < rows; ++r) {
    const int* now = RowOf(next, r);
    int* held = copied.data() + static_cast<std::size_t>(r) * kCols;
    int first = 0, last = cols - 1;
    while (first < cols && held[first] == now[first]) ++first;
    if (first == cols) continue;
    while (held[last] == now[last]) --last;
    for (int c = first; c <= last; ++c) {
      line[static_cast<std::size_t>(c - first)] = CursesCell(now[c]);
      held[c] = now[c];
    }
    mvwadd_wchnstr(stdscr, r, first, line.data(), last - first + 1);
  }
}

}  // namespace

// The keys' terminal when standard input is not one: the controlling
// terminal. Standard input stays as it is, for a program that reads it.
bool OpenKeyInput() {
  if (isatty(STDIN_FILENO) != 0) {
    keyInput = STDIN_FILENO;
    return true;
  }
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  keyFile = isatty(fd) != 0 ? fdopen(fd, "r") : nullptr;
  if (keyFile == nullptr) {
    ::close(fd);
    return false;
  }
  keyInput = fd;
  return true;
}

void CloseKeyInput() {
  if (keyFile != nullptr) std::fclose(keyFile);
  keyFile = nullptr;
  keyInput = -1;
}

// Fails Open: the keys' terminal is closed again.
bool Refuse(std::string& why, std::string reason) {
  CloseKeyInput();
  why = std::move(reason);
  return false;
}

bool Open(std::string& why) {
  why.clear();
  if (open) return true;
  if (isatty(STDOUT_FILENO) == 0 || !OpenKeyInput()) {
    why = "the screen needs a terminal, but standard input or output is not one";
    return false;
  }
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0') {
    return Refuse(why, "the screen needs a terminal, but TERM does not name its type");
  }
  std::setlocale(LC_CTYPE, "");
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) {
    return Refuse(why, std::string{"the terminal type \""} + type + "\" is not known");
  }
  bool usable = Capable(tigetstr("cup")) && tigetflag("hc") <= 0 && tigetflag("gn") <= 0;
  del_curterm(cur_term);
  if (!usable) {
    return Refuse(
        why, std::string{"the terminal type \""} + type + "\" cannot place the cursor");
  }

  savedIn.valid = tcgetattr(keyInput, &savedIn.modes) == 0;
  savedOut.valid = tcgetattr(STDOUT_FILENO, &savedOut.modes) == 0;
  // Ours before newterm, so that ncurses keeps its own off these signals.
  InstallHandlers();
  // newterm saves the shell's modes and takes the alternate screen, so
  // that the user's screen comes back whole; endwin undoes both.
  screen = newterm(nullptr, stdout, keyFile != nullptr ? keyFile : stdin);
  if (screen == nullptr) {
    RemoveHandlers();
    savedIn.valid = savedOut.valid = false;
    return Refuse(why, std::string{"the terminal type \""} + type + "\" cannot be used");
  }
  set_term(screen);
  resetLength = 0;
  AddReset("sgr0");
  AddReset("op");
  if (!Capable(tigetstr("rmcup"))) {
    // The program's screen would stay behind: cleared, the cursor home.
    if (Capable(tigetstr("clear"))) {
      AddReset("clear");
    } else {
      AddReset("home");
      AddReset("ed");
    }
  }
  AddReset("cnorm");
  AddReset("rmkx");
  AddReset("rmcup");
  open = true;
  Runtime::OnExit(Close);
  static bool atExit = false;
  if (!atExit) {
    atExit = true;
    std::atexit([] { Close(); });  // a return from main, too
  }

  cbreak();                  // keys at once; Ctrl+C still raises SIGINT
  noecho();                  // the program echoes into its own grid
  nonl();                    // Enter reads as CR, as on the PC
  keypad(stdscr, TRUE);      // cursor and function keys as single codes
  intrflush(stdscr, FALSE);  // an interrupt does not drop queued output
  scrollok(stdscr, FALSE);   // writing the last cell does not scroll
  leaveok(stdscr, TRUE);     // ncurses leaves the cursor where it drew last

  ReadCapabilities();
  formatted.clear();
  caps.shortestStep = Param(caps.cup, 0, 1).size();
  for (const std::string& step : {std::string{caps.cuf1 != nullptr ? caps.cuf1 : ""},
                                  Param(caps.cuf, 1), Param(caps.hpa, 1)}) {
    if (!step.empty()) caps.shortestStep = std::min(caps.shortestStep, step.size());
  }
  auto shorter = [](const char* one, const char* many) {
    std::string a = one != nullptr ? one : "", b = Param(many, 1);
    return a.empty() || (!b.empty() && b.size() < a.size()) ? b : a;
  };
  caps.deleteOne = shorter(caps.dch1, caps.dch);
  caps.insertOne = shorter(caps.ich1, caps.ich);
  MakeGlyphs();
  StartColours();
  MakePens();
  // ncurses sends what it keeps from newterm and clears the screen; from
  // then on the screen is blank in the default colours.
  wnoutrefresh(stdscr);
  doupdate();
  shown.fill(kBlank);
  copied.fill(kBlank);
  pen = Pen{};
  cursorAtRow = cursorAtCol = -1;
  clearFirst = false;
  return true;
}

bool IsOpen() {
  return open;
}

int KeyInput() {
  return open ? keyInput : -1;
}

bool HasColour() {
  return colour;
}

void Present(TextMemory cells, int cursorRow, int cursorCol, bool cursorVisible) {
  if (!open) return;
  termRows = LINES;
  termCols = COLS;
  int rows = std::min(termRows, kRows), cols = std::min(termCols, kCols);
  cursorRow = TerminalRow(cursorRow);
  bool inside = cursorRow >= 0 && cursorRow < rows && cursorCol >= 0 && cursorCol < cols;
  bool cursorShows = cursorVisible && inside;
  // Hidden before the page is drawn under it; a cursor the terminal cannot
  // hide waits where the program has it.
  bool placed = cursorShows || (curs_set(0) == ERR && inside);
  for (int r = 0; r < rows; ++r) {
    const unsigned char* from = cells.data() + At(GridRow(r), 0) * 2;
    int* to = next.data() + At(r, 0);
    for (std::size_t c = 0; c < kCols; ++c) to[c] = from[2 * c] | from[2 * c + 1] << 8;
  }
  std::optional<Scroll> scrolled;
  if (clearFirst) {
    clearFirst = false;
    // The screen cleared in the colours most of its blanks have, where the
    // terminal clears in them and the grid covers it.
    int fill = rows == termRows ? Fill(0, rows, cols) : kBlank;
    SetPen(fill == kBlank ? Pen{} : pens[static_cast<std::size_t>(fill >> 8)]);
    if (caps.clear != nullptr) {
      Send(caps.clear);
      cursorAtRow = cursorAtCol = 0;
    } else if (caps.ed != nullptr) {
      MoveTo(0, 0);
      Send(caps.ed);
    } else {
      fill = kBlank;
    }
    shown.fill(fill);
    copied.fill(kBlank);
    Paint(rows, cols);
  } else {
    scrolled = Update(rows, cols);
  }
  SetPen({});  // between presents the terminal is in its default colours
  if (placed) MoveTo(cursorRow, cursorCol);
  Flush();
  if (cursorShows) curs_set(1);
  CopyToCurses(rows, cols, scrolled);
  if (placed) {
    leaveok(stdscr, FALSE);
    wmove(stdscr, cursorRow, cursorCol);
  } else {
    leaveok(stdscr, TRUE);
    cursorAtRow = cursorAtCol = -1;  // ncurses may draw before the next present
  }
  wnoutrefresh(stdscr);
}

void Repaint() {
  clearFirst = true;
}

void Beep() {
  if (open) beep();
}

int EscapeDelay() {
  constexpr int kDefault = 25;  // a lone ESC answers at once for a person
  const char* s = std::getenv("ESCDELAY");
  if (s == nullptr || *s == '\0') return kDefault;
  char* end = nullptr;
  errno = 0;
  long ms = std::strtol(s, &end, 0);
  if (errno != 0 || *end != '\0' || ms < 0 || ms > INT_MAX) return kDefault;
  return static_cast<int>(ms);
}

namespace {

// The input not yet read is discarded: what is pending now, and what comes
// until none has come for an escape delay, at most a second in all.
void DiscardInput() {
  if (keyInput < 0) return;
  tcflush(keyInput, TCIFLUSH);
  const int quiet = EscapeDelay();
  int left = 1000;
  while (quiet > 0 && left > 0) {
    pollfd fd{keyInput, POLLIN, 0};
    int wait = std::min(quiet, left);
    auto start = std::chrono::steady_clock::now();
    int ready = poll(&fd, 1, wait);
    left -= static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count());
    if (ready < 0 && errno == EINTR) continue;
    bool gone = (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    if (ready <= 0 || gone || (fd.revents & POLLIN) == 0) break;
    tcflush(keyInput, TCIFLUSH);
  }
}

}  // namespace

void Close() {
  if (!open) return;
  open = false;
  DiscardInput();  // still in the program's modes, where a byte reads as it comes
  endwin();
  // Without an alternate screen the program's screen would stay behind,
  // and the shell would go on at its bottom row, where endwin leaves the
  // cursor: the screen is cleared in the terminal's own colours and the
  // cursor goes to the top left, as the program's own end leaves them.
  if (caps.rmcup == nullptr) {
    if (caps.sgr0 != nullptr) Send(caps.sgr0);
    if (colour && caps.op != nullptr) Send(caps.op);
    if (caps.clear != nullptr) {
      Send(caps.clear);
    } else {
      Send(caps.home != nullptr ? std::string{caps.home} : Param(caps.cup, 0, 0));
      if (caps.ed != nullptr) Send(caps.ed);
    }
    Flush();
  }
  RestoreModes();  // exactly as found, whatever endwin left
  delscreen(screen);
  screen = nullptr;
  RemoveHandlers();
  CloseKeyInput();
}

}  // namespace Video
