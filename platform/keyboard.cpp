#include "platform/keyboard.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <vector>

#include <ncursesw/curses.h>
#include <ncursesw/term.h>

#include "platform/video.h"

namespace Keyboard {
namespace {

bool started = false;
bool wide = true;   // the locale has characters of more than one byte
bool gone = false;  // the terminal has gone: no key comes any more
std::vector<Keys::Extra> extras;

// Codes for sequences that ncurses does not know yet, above those it
// assigns to the extended terminfo keys.
int nextCode = 0x4000;

void Learn(const char* bytes, Keys::PcKey key) {
  // tigetstr gives -1 for a name that is no string capability.
  // NOLINTNEXTLINE(performance-no-int-to-ptr): that is ncurses' own marker
  if (bytes == nullptr || bytes == reinterpret_cast<char*>(-1) || *bytes == '\0') return;
  int code = key_defined(bytes);
  if (code < 0) return;  // a prefix of another key: leave that one alone
  if (code == 0) {
    if (define_key(bytes, nextCode) != OK) return;
    code = nextCode++;
  }
  extras.push_back({code, key});
}

// Binds bytes to the key whatever the terminal's description binds them to.
void Bind(const char* bytes, Keys::PcKey key) {
  if (key_defined(bytes) < 0) return;  // a prefix of another key
  define_key(bytes, 0);                // the description's binding goes
  if (define_key(bytes, nextCode) != OK) return;
  extras.push_back({nextCode++, key});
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

// After a wait that gave no key: whether the terminal is still there. A
// read error, a hang-up, or input that is ready but holds no byte (its
// end) says it is gone.
bool InputGone() {
  if (errno == EIO) return true;
  int input = Video::KeyInput();
  pollfd fd{input, POLLIN, 0};
  int ready = poll(&fd, 1, 0);
  if (ready < 0) return errno != EINTR;
  if ((fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return true;
  if ((fd.revents & POLLIN) == 0) return false;
  int pending = 0;
  return ioctl(input, FIONREAD, &pending) == 0 && pending == 0;
}

// ncurses gave ESC as a character: either nothing followed within the ESC
// delay, or what followed made no key it knows, and then those bytes are
// its next inputs at once. The sequence is taken whole (Keys::Continue);
// an input that is no part of it goes back for the next wait.
// The next input: a key code (true) or a character. In a locale of
// single-byte characters the character is the byte as it came, so that a
// byte the locale has no character for (any above 7Fh in the C locale)
// still comes through.
int Get(wint_t& value) {
  if (wide) return wget_wch(stdscr, &value);
  int c = wgetch(stdscr);
  if (c == ERR) return ERR;
  value = static_cast<wint_t>(c);
  return c >= KEY_MIN ? KEY_CODE_YES : OK;
}

void PutBack(bool isKeyCode, wint_t value) {
  if (isKeyCode || !wide) {
    ungetch(static_cast<int>(value));
  } else {
    unget_wch(static_cast<wchar_t>(value));
  }
}

Keys::Decoded RestOfEscape() {
  Keys::Escape e;
  int waitMs = 0;  // ncurses has waited for the first byte already
  for (;;) {
    wtimeout(stdscr, waitMs);
    wint_t value = 0;
    int kind = Get(value);
    if (kind == ERR) break;
    bool isKeyCode = kind == KEY_CODE_YES;
    Keys::Step step = Keys::Continue(e, isKeyCode, value);
    if (step == Keys::Step::kApart) {
      PutBack(isKeyCode, value);
      break;
    }
    if (step == Keys::Step::kDone) break;
    waitMs = Video::EscapeDelay();
  }
  wtimeout(stdscr, kResizePollMs);
  return Keys::Finish(e);
}

// A typed character: its PC key, and its bytes as the terminal sent them.
void Typed(wint_t value, Input& in) {
  if (!wide) {
    wint_t c = value < 0x80 ? value : btowc(static_cast<int>(value));
    if (c != WEOF) in.key = Keys::Decode(false, c);
    if (value < 0x20 || value == 0x7F) return;
    in.bytes[0] = static_cast<char>(value);
    in.length = 1;
    return;
  }
  in.key = Keys::Decode(false, value);
  if (value < 0x20 || value == 0x7F) return;
  std::mbstate_t state{};
  std::size_t n = std::wcrtomb(in.bytes.data(), static_cast<wchar_t>(value), &state);
  if (n != static_cast<std::size_t>(-1) && n <= in.bytes.size()) {
    in.length = n;
  } else if (value <= 0xFF) {
    in.bytes[0] = static_cast<char>(value);
    in.length = 1;
  }
}

}  // namespace

void Start() {
  if (started) return;
  started = true;
  set_escdelay(Video::EscapeDelay());
  wide = MB_CUR_MAX > 1;
  for (const Keys::Sequence& s : Keys::ExtraSequences()) {
    // A capability that names a keypad key's bytes leaves them to that
    // key's own entry.
    if (s.capability != nullptr && !Keys::IsKeypad(tigetstr(s.capability)))
      Learn(tigetstr(s.capability), s.key);
    if (Keys::IsKeypad(s.bytes)) {
      Bind(s.bytes, s.key);
    } else {
      Learn(s.bytes, s.key);
    }
  }
}

Input Wait() {
  if (gone) return {{Keys::Kind::kEnd, {}}};
  wtimeout(stdscr, kResizePollMs);
  for (;;) {
    if (Resized()) return {{Keys::Kind::kResize, {}}};
    wint_t value = 0;
    errno = 0;
    int kind = Get(value);
    if (kind == ERR) {
      if (errno == EINTR || !InputGone()) continue;  // a signal, or no key yet
      gone = true;
      return {{Keys::Kind::kEnd, {}}};
    }
    bool isKeyCode = kind == KEY_CODE_YES;
    Input in;
    if (isKeyCode) {
      in.key = Keys::Decode(true, value, extras);
    } else if (value == 0x1B) {
      in.key = RestOfEscape();
    } else {
      Typed(value, in);
    }
    // A key that gives an ASCII character (the keypad's "/", "*", "-",
    // "+") types that character.
    unsigned char ch = in.key.key.ch;
    if (in.length == 0 && in.key.kind == Keys::Kind::kKey && ch >= 0x20 && ch < 0x7F) {
      in.bytes[0] = static_cast<char>(ch);
      in.length = 1;
    }
    if (in.key.kind != Keys::Kind::kNone || in.length > 0) return in;
  }
}

}  // namespace Keyboard
