#include "platform/video.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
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

#include <ncursesw/term.h>

#include "platform/video_caps.h"
#include "platform/video_diff.h"
#include "platform/video_paint.h"
#include "runtime/runtime.h"

// The presenter's session: taking the terminal and giving it back, on
// every path, the signals' too. The terminal description comes from
// terminfo; nothing else writes to the terminal. Its other parts: what the
// terminal can do and how the PC's cells show on it (video_caps), the
// grids, motions and painting (video_paint), and the diff that brings the
// terminal from one grid to the next (video_diff).
namespace Video {

using namespace detail;

namespace {

bool opened = false;

// Where the keys come from: standard input, or the controlling terminal,
// opened for them when standard input is not a terminal (keyFile is then
// ours to close).
int keyInput = -1;
int keyFile = -1;

bool clearFirst = false;  // the terminal's content is not known

// Whether the terminal shows its cursor: -1 not known, 0 hidden, 1 shown.
int cursorState = -1;

// The terminal as it was found, for Close and for the signal path, and in
// the program's modes.
struct SavedModes {
  termios modes{};
  bool valid = false;
};
SavedModes savedIn, savedOut, programIn, programOut;

// Bytes for the signal path and for Close, made when the terminal is taken:
// those that leave the program's screen mode (attributes and colours off,
// the screen cleared and the cursor home where there is no alternate
// screen, cursor shown, keypad back to normal, alternate screen left), and
// those that take it again after a stop (the alternate screen, the
// keypad's application mode).
struct Bytes {
  std::array<char, 256> data{};
  std::size_t length = 0;
};
Bytes resetBytes, enterBytes;

constexpr std::array<int, 5> kSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGBUS};
std::array<struct sigaction, kSignals.size()> previousActions{};
std::array<bool, kSignals.size()> installed{};
struct sigaction previousStop {};
bool stopInstalled = false;

// Set when the run went on after a stop: the terminal's content is lost.
volatile std::sig_atomic_t resumed = 0;

void SetModes(const SavedModes& in, const SavedModes& out) {
  if (out.valid) tcsetattr(STDOUT_FILENO, TCSANOW, &out.modes);
  if (in.valid) tcsetattr(keyInput, TCSANOW, &in.modes);
}

void RestoreModes() {
  SetModes(savedIn, savedOut);
}

// Only write: async-signal-safe.
void WriteBytes(const Bytes& b) {
  std::size_t done = 0;
  while (done < b.length) {
    ssize_t n = ::write(STDOUT_FILENO, b.data.data() + done, b.length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

// Runs in a signal handler: only write, tcflush and tcsetattr, all
// async-signal-safe. The keys not yet read go nowhere.
void RestoreFromSignal() {
  if (keyInput >= 0) tcflush(keyInput, TCIFLUSH);
  WriteBytes(resetBytes);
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

void InstallStop();

// A stop (Ctrl+Z) gives the terminal back as the end of the run does, and
// the process stops as it would have without us; when it goes on, the
// terminal is taken again and the next wait for a key brings the page
// back (Resized).
void OnStop(int /*sig*/) {
  int savedErrno = errno;
  WriteBytes(resetBytes);
  RestoreModes();
  std::signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  std::raise(SIGTSTP);
  // Continued.
  InstallStop();
  SetModes(programIn, programOut);
  WriteBytes(enterBytes);
  resumed = 1;
  errno = savedErrno;
}

void InstallStop() {
  struct sigaction act {};
  act.sa_handler = OnStop;
  sigemptyset(&act.sa_mask);
  for (int s : kSignals) sigaddset(&act.sa_mask, s);
  sigaction(SIGTSTP, &act, nullptr);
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
  // A stop only where the shell has job control (not ignored).
  if (sigaction(SIGTSTP, nullptr, &previousStop) == 0 &&
      previousStop.sa_handler != SIG_IGN) {
    InstallStop();
    stopInstalled = true;
  }
}

void RemoveHandlers() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (installed[i]) sigaction(kSignals[i], &previousActions[i], nullptr);
    installed[i] = false;
  }
  if (stopInstalled) sigaction(SIGTSTP, &previousStop, nullptr);
  stopInstalled = false;
}

void Add(Bytes& to, const char* capability) {
  const char* s = tigetstr(capability);
  if (!Capable(s)) return;
  std::string bytes = Sent(s);
  if (bytes.size() > to.data.size() - to.length) return;
  std::memcpy(to.data.data() + to.length, bytes.data(), bytes.size());
  to.length += bytes.size();
}

// The terminal's size: as the terminal says (TIOCGWINSZ), else as its
// description says, else 24 x 80; LINES and COLUMNS, when set, come first.
void ReadSize(int& rows, int& cols) {
  winsize ws{};
  rows = cols = 0;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0) rows = ws.ws_row, cols = ws.ws_col;
  if (rows <= 0) rows = tigetnum("lines");
  if (cols <= 0) cols = tigetnum("cols");
  if (rows <= 0) rows = 24;
  if (cols <= 0) cols = 80;
  for (auto [name, value] : {std::pair{"LINES", &rows}, std::pair{"COLUMNS", &cols}}) {
    const char* s = std::getenv(name);
    if (s != nullptr && std::atoi(s) > 0) *value = std::atoi(s);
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
  if (isatty(fd) == 0) {
    ::close(fd);
    return false;
  }
  keyInput = keyFile = fd;
  return true;
}

void CloseKeyInput() {
  if (keyFile >= 0) ::close(keyFile);
  keyFile = -1;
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
  if (setupterm(nullptr, STDOUT_FILENO, &error) != 0) {
    return Refuse(why, std::string{"the terminal type \""} + type + "\" is not known");
  }
  bool usable = Capable(tigetstr("cup")) && tigetflag("hc") <= 0 && tigetflag("gn") <= 0;
  if (!usable) {
    del_curterm(cur_term);
    return Refuse(
        why, std::string{"the terminal type \""} + type + "\" cannot place the cursor");
  }

  savedIn.valid = tcgetattr(keyInput, &savedIn.modes) == 0;
  savedOut.valid = tcgetattr(STDOUT_FILENO, &savedOut.modes) == 0;
  // Keys at once, unechoed (the program echoes into its own grid); Ctrl+C
  // still raises SIGINT; Enter reads as CR, as on the PC; an interrupt
  // does not drop queued output; a line feed is only a line feed.
  programIn = savedIn;
  programIn.modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  programIn.modes.c_lflag |= NOFLSH;
  programIn.modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
  programIn.modes.c_cc[VMIN] = 1;
  programIn.modes.c_cc[VTIME] = 0;
  SetModes(programIn, {});
  // Standard output may be the same terminal as the keys': its modes are
  // read after the keys' are set.
  programOut.valid = tcgetattr(STDOUT_FILENO, &programOut.modes) == 0;
  programOut.modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
  SetModes({}, programOut);
  InstallHandlers();

  resetBytes.length = enterBytes.length = 0;
  Add(resetBytes, "sgr0");
  Add(resetBytes, "op");
  if (!Capable(tigetstr("rmcup"))) {
    // The program's screen would stay behind: cleared, the cursor home.
    if (Capable(tigetstr("clear"))) {
      Add(resetBytes, "clear");
    } else {
      Add(resetBytes, "home");
      Add(resetBytes, "ed");
    }
  }
  Add(resetBytes, "cnorm");
  Add(resetBytes, "rmkx");
  Add(resetBytes, "rmcup");
  // The alternate screen, so that the user's screen comes back whole; the
  // keypad's keys as sequences of their own.
  Add(enterBytes, "smcup");
  Add(enterBytes, "smkx");
  opened = true;
  Runtime::OnExit(Close);
  static bool atExit = false;
  if (!atExit) {
    atExit = true;
    std::atexit([] { Close(); });  // a return from main, too
  }

  Learn();
  ReadSize(termRows, termCols);
  WriteBytes(enterBytes);
  shown.fill(kBlank);
  pen = Pen{};
  cursorAtRow = cursorAtCol = -1;
  cursorState = -1;
  resumed = 0;
  clearFirst = true;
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

bool Resized() {
  if (!opened) return false;
  bool again = resumed != 0;
  resumed = 0;
  int rows = 0, cols = 0;
  ReadSize(rows, cols);
  if (again) {
    // The stop gave the terminal back: its pen, cursor and content are as
    // the reset left them.
    clearFirst = true;
    pen = Pen{};
    cursorAtRow = cursorAtCol = -1;
    cursorState = -1;
  }
  if (rows == termRows && cols == termCols) return again;
  termRows = rows;
  termCols = cols;
  return true;
}

void Present(TextMemory cells, int cursorRow, int cursorCol, bool cursorVisible) {
  if (!opened) return;
  int rows = std::min(termRows, kRows), cols = std::min(termCols, kCols);
  cursorRow = TerminalRow(cursorRow);
  bool inside = cursorRow >= 0 && cursorRow < rows && cursorCol >= 0 && cursorCol < cols;
  bool cursorShows = cursorVisible && inside;
  // Hidden before the page is drawn under it; a cursor the terminal cannot
  // hide waits where the program has it.
  const char* hide = tigetstr("civis");
  bool canHide = Capable(hide) && *hide != '\0';
  bool placed = cursorShows || (!canHide && inside);
  if (!cursorShows && canHide && cursorState != 0) {
    Send(hide);
    cursorState = 0;
  }
  for (int r = 0; r < rows; ++r) {
    const unsigned char* from = cells.data() + At(GridRow(r), 0) * 2;
    int* to = wanted.data() + At(r, 0);
    for (std::size_t c = 0; c < kCols; ++c) to[c] = from[2 * c] | from[2 * c + 1] << 8;
  }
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
    Paint(rows, cols);
  } else {
    Update(rows, cols);
  }
  if (placed) MoveTo(cursorRow, cursorCol);
  if (cursorShows && cursorState != 1) {
    const char* show = tigetstr("cnorm");
    if (Capable(show)) Send(show);
    cursorState = 1;
  }
  Flush();
  if (!placed) cursorAtRow = cursorAtCol = -1;
}

void Repaint() {
  clearFirst = true;
}

void Beep() {
  if (!opened) return;
  const char* ring = tigetstr("bel");
  if (!Capable(ring)) ring = tigetstr("flash");
  if (!Capable(ring)) return;
  Send(ring);
  Flush();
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
  // Without an alternate screen the program's screen would stay behind:
  // the reset clears it in the terminal's own colours and puts the cursor
  // at the top left, as the program's own end leaves them.
  WriteBytes(resetBytes);
  RestoreModes();  // exactly as found
  RemoveHandlers();
  CloseKeyInput();
  del_curterm(cur_term);
}

}  // namespace Video
