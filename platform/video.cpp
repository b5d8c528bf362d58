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
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include <ncursesw/curses.h>
#include <ncursesw/term.h>

#include "platform/video_caps.h"
#include "platform/video_diff.h"
#include "platform/video_paint.h"
#include "runtime/runtime.h"

// The presenter's session: taking the terminal and giving it back, on
// every path, the signals' too. Its other parts: what the terminal can do
// and how the PC's cells show on it (video_caps), the grids, motions and
// painting (video_paint), and the diff that brings the terminal from one
// grid to the next (video_diff).
namespace Video {

using namespace detail;

namespace {

SCREEN* screen = nullptr;
bool opened = false;

// Where the keys come from: standard input, or the controlling terminal,
// opened for them when standard input is not a terminal (keyFile is then
// ours to close).
int keyInput = -1;
std::FILE* keyFile = nullptr;

bool clearFirst = false;  // the terminal's content is not known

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

void AddReset(const char* capability) {
  const char* s = tigetstr(capability);
  if (!Capable(s)) return;
  std::string bytes = Sent(s);
  if (bytes.size() > resetBytes.size() - resetLength) return;
  std::memcpy(resetBytes.data() + resetLength, bytes.data(), bytes.size());
  resetLength += bytes.size();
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
  if (opened) return true;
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
  opened = true;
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

  Learn();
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
  return opened;
}

int KeyInput() {
  return opened ? keyInput : -1;
}

bool HasColour() {
  return colour;
}

void Present(TextMemory cells, int cursorRow, int cursorCol, bool cursorVisible) {
  if (!opened) return;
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
    int* to = wanted.data() + At(r, 0);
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
  if (opened) beep();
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
  if (!opened) return;
  opened = false;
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
