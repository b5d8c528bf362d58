#include "platform/keyboard.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace Keyboard {
namespace {

bool started = false;
std::vector<Keys::Extra> extras;

// Codes for sequences that ncurses does not know yet, above those it
// assigns to the extended terminfo keys.
int nextCode = 0x4000;

void Learn(const char* bytes, unsigned char scan) {
  // tigetstr gives -1 for a name that is no string capability.
  // NOLINTNEXTLINE(performance-no-int-to-ptr): that is ncurses' own marker
  if (bytes == nullptr || bytes == reinterpret_cast<char*>(-1) || *bytes == '\0') return;
  int code = key_defined(bytes);
  if (code < 0) return;  // a prefix of another key: leave that one alone
  if (code == 0) {
    if (define_key(bytes, nextCode) != OK) return;
    code = nextCode++;
  }
  extras.push_back({code, scan});
}

// The terminal library reports a resize only when its signal interrupts a
// wait for a key; one that came while keys were being handled, or just
// before the wait began, would go unseen until the next resize. So the
// size is compared before each wait, and the wait looks again every
// kResizePollMs.
constexpr int kResizePollMs = 100;
bool Resized() {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) {
    return false;
  }
  if (!is_term_resized(ws.ws_row, ws.ws_col)) return false;
  resize_term(ws.ws_row, ws.ws_col);
  return true;
}

// After a wait that gave no key: whether the terminal is still there.
bool InputGone() {
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  if (poll(&fd, 1, 0) < 0) return errno != EINTR;
  return (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace

void Start() {
  if (started) return;
  started = true;
  set_escdelay(kEscDelayMs);  // a lone ESC answers at once for a person
  for (const Keys::Sequence& s : Keys::ExtraSequences()) {
    if (s.capability != nullptr) Learn(tigetstr(s.capability), s.scan);
    Learn(s.bytes, s.scan);
  }
}

Keys::Decoded Wait() {
  wtimeout(stdscr, kResizePollMs);
  for (;;) {
    if (Resized()) return {Keys::Kind::kResize, {}};
    wint_t value = 0;
    errno = 0;
    int kind = wget_wch(stdscr, &value);
    if (kind == ERR) {
      if (errno == EINTR || !InputGone()) continue;  // a signal, or no key yet
      return {Keys::Kind::kEnd, {}};
    }
    Keys::Decoded key = Keys::Decode(kind == KEY_CODE_YES, value, extras);
    if (key.kind != Keys::Kind::kNone) return key;
  }
}

}  // namespace Keyboard
