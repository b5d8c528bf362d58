#include "platform/video.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include <ncursesw/curses.h>
#include <ncursesw/term.h>

#include "platform/cp437.h"
#include "runtime/runtime.h"

namespace Video {
namespace {

SCREEN* screen = nullptr;
bool open = false;
bool colour = false;

// What was last sent, to send only the cells that changed.
std::array<unsigned char, kBytes> shown{};
bool shownValid = false;
bool clearFirst = false;

// The glyph of each byte that the locale can show, '?' otherwise.
std::array<wchar_t, 256> glyphs{};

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

// The terminal as it was found, for Close and for the signal path.
struct SavedModes {
  termios modes{};
  bool valid = false;
};
SavedModes savedIn, savedOut;

// Bytes that leave the program's screen mode, for the signal path, which
// cannot call ncurses: attributes and colours off, cursor shown, keypad
// back to normal, alternate screen left.
std::array<char, 256> resetBytes{};
std::size_t resetLength = 0;

constexpr std::array<int, 4> kSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
std::array<struct sigaction, kSignals.size()> previousActions{};
std::array<bool, kSignals.size()> installed{};

void RestoreModes() {
  if (savedOut.valid) tcsetattr(STDOUT_FILENO, TCSANOW, &savedOut.modes);
  if (savedIn.valid) tcsetattr(STDIN_FILENO, TCSANOW, &savedIn.modes);
}

// Runs in a signal handler: only write and tcsetattr, both async-signal-safe.
void RestoreFromSignal() {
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

void AddReset(const char* capability) {
  const char* s = tigetstr(capability);
  if (!Capable(s)) return;
  std::size_t n = std::strlen(s);
  if (n > resetBytes.size() - resetLength) return;
  std::memcpy(resetBytes.data() + resetLength, s, n);
  resetLength += n;
}

void MakeGlyphs() {
  std::mbstate_t state{};
  std::array<char, MB_LEN_MAX> buf{};
  for (int b = 0; b < 256; ++b) {
    auto wc = static_cast<wchar_t>(Cp437::ToUnicode(static_cast<unsigned char>(b)));
    state = {};
    bool shows = std::wcrtomb(buf.data(), wc, &state) != static_cast<std::size_t>(-1);
    glyphs[static_cast<std::size_t>(b)] = shows ? wc : L'?';
  }
}

void StartColours() {
  colour = false;
  if (!has_colors() || start_color() != OK || COLORS < 8) return;
  colour = true;
  pairLimit = std::min(COLOR_PAIRS - 1, 255);
}

// The pair for a PC foreground and background, made on first use; pair 0
// (the terminal's default colours) when the terminal has no more.
short PairOf(int fg, int bg, attr_t& extra) {
  short cfg = kPcToCurses[static_cast<std::size_t>(fg & 7)];
  if ((fg & 8) != 0) {
    if (COLORS >= 16) {
      cfg = static_cast<short>(cfg + 8);
    } else {
      extra |= A_BOLD;  // bright foreground on an eight-colour terminal
    }
  }
  short& pair = pairs[static_cast<std::size_t>(fg)][static_cast<std::size_t>(bg)];
  if (pair == 0 && nextPair <= pairLimit) {
    if (init_pair(static_cast<short>(nextPair), cfg,
                  kPcToCurses[static_cast<std::size_t>(bg)]) == OK) {
      pair = static_cast<short>(nextPair++);
    }
  }
  return pair;
}

void DrawCell(int row, int col, unsigned char ch, unsigned char attribute) {
  attr_t attrs = A_NORMAL;
  short pair = 0;
  int fg = attribute & 0x0F, bg = (attribute >> 4) & 0x07;
  if ((attribute & 0x80) != 0) attrs |= A_BLINK;  // the PC's default use of bit 7
  wchar_t glyph = glyphs[ch];
  if (colour) {
    pair = PairOf(fg, bg, attrs);
  } else {
    // Monochrome, as the PC's monochrome adapter showed attributes: only
    // black on light grey is reverse, a blue foreground is underlined,
    // every other colour is plain; bit 3 is the bright (bold) one.
    int look = attribute & 0x77;
    if (look == 0x00) glyph = L' ';  // black on black: nothing shows
    if (look == 0x70) {
      attrs |= A_REVERSE;
    } else if ((look & 0x07) == 0x01) {
      attrs |= A_UNDERLINE;
    }
    if ((fg & 8) != 0) attrs |= A_BOLD;
  }
  std::array<wchar_t, 2> text = {glyph, L'\0'};
  cchar_t cell{};
  setcchar(&cell, text.data(), attrs, pair, nullptr);
  // The last cell of the terminal cannot advance the cursor: an error
  // that leaves the cell written.
  mvwadd_wch(stdscr, row, col, &cell);
}

}  // namespace

bool Open(std::string& why) {
  why.clear();
  if (open) return true;
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    why = "the screen needs a terminal, but standard input or output is not one";
    return false;
  }
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0') {
    why = "the screen needs a terminal, but TERM does not name its type";
    return false;
  }
  std::setlocale(LC_CTYPE, "");
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) {
    why = std::string{"the terminal type \""} + type + "\" is not known";
    return false;
  }
  bool usable = Capable(tigetstr("cup")) && tigetflag("hc") <= 0 && tigetflag("gn") <= 0;
  del_curterm(cur_term);
  if (!usable) {
    why = std::string{"the terminal type \""} + type + "\" cannot place the cursor";
    return false;
  }

  savedIn.valid = tcgetattr(STDIN_FILENO, &savedIn.modes) == 0;
  savedOut.valid = tcgetattr(STDOUT_FILENO, &savedOut.modes) == 0;
  // Ours before newterm, so that ncurses keeps its own off these signals.
  InstallHandlers();
  // newterm saves the shell's modes and takes the alternate screen, so
  // that the user's screen comes back whole; endwin undoes both.
  screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    RemoveHandlers();
    why = std::string{"the terminal type \""} + type + "\" cannot be used";
    return false;
  }
  set_term(screen);
  resetLength = 0;
  AddReset("sgr0");
  AddReset("op");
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
  idlok(stdscr, TRUE);       // a scrolled page may scroll the terminal
  scrollok(stdscr, FALSE);   // writing the last cell does not scroll

  MakeGlyphs();
  StartColours();
  shownValid = false;
  clearFirst = true;
  return true;
}

bool IsOpen() {
  return open;
}

bool HasColour() {
  return colour;
}

void Present(TextMemory cells, int cursorRow, int cursorCol, bool cursorVisible) {
  if (!open) return;
  int rows = std::min(LINES, kRows), cols = std::min(COLS, kCols);
  if (clearFirst) {
    werase(stdscr);
    clearok(curscr, TRUE);
    clearFirst = false;
  }
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      std::size_t i =
          (static_cast<std::size_t>(r) * kCols + static_cast<std::size_t>(c)) * 2;
      if (shownValid && shown[i] == cells[i] && shown[i + 1] == cells[i + 1]) continue;
      DrawCell(r, c, cells[i], cells[i + 1]);
    }
  }
  std::copy(cells.begin(), cells.end(), shown.begin());
  shownValid = true;
  bool inside = cursorRow >= 0 && cursorRow < rows && cursorCol >= 0 && cursorCol < cols;
  if (cursorVisible && inside) {
    wmove(stdscr, cursorRow, cursorCol);
    curs_set(1);
  } else {
    curs_set(0);
  }
  wnoutrefresh(stdscr);
  doupdate();
}

void Repaint() {
  shownValid = false;
  clearFirst = true;
}

void Beep() {
  if (open) beep();
}

void Close() {
  if (!open) return;
  open = false;
  endwin();
  RestoreModes();  // exactly as found, whatever endwin left
  delscreen(screen);
  screen = nullptr;
  RemoveHandlers();
}

}  // namespace Video
