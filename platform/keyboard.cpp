#include "platform/keyboard.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

// The key codes and the terminal description's key capabilities: the
// codes are those of curses' keypad, which Keys::Decode reads; the bytes
// come from terminfo. No curses screen is made.
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

#include "platform/video.h"

namespace Keyboard {
namespace {

bool started = false;
bool wide = true;   // the locale has characters of more than one byte
bool gone = false;  // the terminal has gone: no key comes any more
std::vector<Keys::Extra> extras;

// Codes for sequences beyond those of the description's key capabilities.
int nextCode = 0x4000;

// The keys the terminal sends as sequences: their bytes and code.
struct Known {
  std::string bytes;
  int code;
};
std::vector<Known> known;

// The description's key capabilities and the code of each.
struct KeyCap {
  const char* name;
  int code;
};
constexpr std::array<KeyCap, 54> kKeyCaps = {{
    {"kcud1", KEY_DOWN},  {"kcuu1", KEY_UP},    {"kcub1", KEY_LEFT},
    {"kcuf1", KEY_RIGHT}, {"khome", KEY_HOME},  {"kbs", KEY_BACKSPACE},
    {"kdl1", KEY_DL},     {"kil1", KEY_IL},     {"kdch1", KEY_DC},
    {"kich1", KEY_IC},    {"krmir", KEY_EIC},   {"kclr", KEY_CLEAR},
    {"ked", KEY_EOS},     {"kel", KEY_EOL},     {"kind", KEY_SF},
    {"kri", KEY_SR},      {"knp", KEY_NPAGE},   {"kpp", KEY_PPAGE},
    {"khts", KEY_STAB},   {"kctab", KEY_CTAB},  {"ktbc", KEY_CATAB},
    {"kent", KEY_ENTER},  {"kprt", KEY_PRINT},  {"kll", KEY_LL},
    {"ka1", KEY_A1},      {"ka3", KEY_A3},      {"kb2", KEY_B2},
    {"kc1", KEY_C1},      {"kc3", KEY_C3},      {"kcbt", KEY_BTAB},
    {"kbeg", KEY_BEG},    {"kcan", KEY_CANCEL}, {"kend", KEY_END},
    {"kfnd", KEY_FIND},   {"khlp", KEY_HELP},   {"kslt", KEY_SELECT},
    {"kDC", KEY_SDC},     {"kDL", KEY_SDL},     {"kEND", KEY_SEND},
    {"kEOL", KEY_SEOL},   {"kHOM", KEY_SHOME},  {"kIC", KEY_SIC},
    {"kLFT", KEY_SLEFT},  {"kNXT", KEY_SNEXT},  {"kPRV", KEY_SPREVIOUS},
    {"kRIT", KEY_SRIGHT}, {"kBEG", KEY_SBEG},   {"kFND", KEY_SFIND},
    {"kHLP", KEY_SHELP},  {"kund", KEY_UNDO},   {"kUND", KEY_SUNDO},
    {"kopn", KEY_OPEN},   {"kcpy", KEY_COPY},   {"kext", KEY_EXIT},
}};
constexpr int kFunctionKeys = 63;  // kf0 .. kf63

const char* StringCap(const char* name) {
  const char* s = tigetstr(name);
  // tigetstr gives -1 for a name that is no string capability.
  // NOLINTNEXTLINE(performance-no-int-to-ptr): that is the library's own marker
  if (s == nullptr || s == reinterpret_cast<char*>(-1) || *s == '\0') return nullptr;
  return s;
}

// The code of exactly these bytes; 0 when no key has them; -1 when they
// begin another key's bytes or another key's bytes begin them.
int Defined(std::string_view bytes) {
  for (const Known& k : known) {
    if (k.bytes == bytes) return k.code;
  }
  for (const Known& k : known) {
    if (k.bytes.starts_with(bytes) || bytes.starts_with(k.bytes)) return -1;
  }
  return 0;
}

void Define(const char* bytes, int code) {
  if (bytes == nullptr || *bytes == '\0' || Defined(bytes) != 0) return;
  known.push_back({bytes, code});
}

void Learn(const char* bytes, Keys::PcKey key) {
  if (bytes == nullptr || *bytes == '\0') return;
  int code = Defined(bytes);
  if (code < 0) return;  // a prefix of another key: leave that one alone
  if (code == 0) {
    known.push_back({bytes, nextCode});
    code = nextCode++;
  }
  extras.push_back({code, key});
}

// Binds bytes to the key whatever the terminal's description binds them to.
void Bind(const char* bytes, Keys::PcKey key) {
  std::erase_if(known, [bytes](const Known& k) { return k.bytes == bytes; });
  if (Defined(bytes) < 0) return;  // a prefix of another key
  known.push_back({bytes, nextCode});
  extras.push_back({nextCode++, key});
}

// The terminal's size is compared before each wait, and the wait looks
// again every kResizePollMs.
constexpr int kResizePollMs = 100;

// Bytes read from the terminal and not taken yet, and an input given back.
std::deque<unsigned char> pending;
struct Back {
  bool held = false;
  bool isKeyCode = false;
  std::uint32_t value = 0;
};
Back back;

enum class Got { kByte, kNothing, kGone };

// The next byte, waiting at most waitMs (-1: as long as it takes).
Got NextByte(int waitMs, unsigned char& b) {
  if (!pending.empty()) {
    b = pending.front();
    pending.pop_front();
    return Got::kByte;
  }
  int input = Video::KeyInput();
  pollfd fd{input, POLLIN, 0};
  int ready = poll(&fd, 1, waitMs);
  if (ready < 0) return errno == EINTR ? Got::kNothing : Got::kGone;
  if (ready == 0) return Got::kNothing;
  if ((fd.revents & POLLIN) == 0) return Got::kGone;  // hang-up or error
  std::array<unsigned char, 256> buf{};
  ssize_t n = ::read(input, buf.data(), buf.size());
  if (n < 0) return errno == EINTR || errno == EAGAIN ? Got::kNothing : Got::kGone;
  if (n == 0) return Got::kGone;  // the end of the input
  pending.insert(pending.end(), buf.begin() + 1, buf.begin() + n);
  b = buf[0];
  return Got::kByte;
}

void GiveBack(std::string_view bytes) {
  pending.insert(pending.begin(), bytes.begin(), bytes.end());
}

enum class Kind { kError, kChar, kKeyCode };

// A sequence of a known key, as the keypad mode of curses reads them: the
// bytes of the longest key that the input begins with, the next byte
// waited for an escape delay at most; or the first byte when none.
Kind KeyOrByte(unsigned char first, std::uint32_t& value) {
  std::string seq(1, static_cast<char>(first));
  bool prefix = Defined(seq) != 0;
  while (prefix) {
    bool longer = false;
    for (const Known& k : known) {
      if (k.bytes.size() > seq.size() && k.bytes.starts_with(seq)) longer = true;
    }
    if (!longer) break;
    unsigned char b = 0;
    if (NextByte(Video::EscapeDelay(), b) != Got::kByte) break;
    seq += static_cast<char>(b);
    prefix = false;
    for (const Known& k : known) {
      if (k.bytes.starts_with(seq)) prefix = true;
    }
  }
  // The longest known key at the start of what was read.
  for (std::size_t n = seq.size(); n > 0; --n) {
    std::string_view head(seq.data(), n);
    for (const Known& k : known) {
      if (k.bytes == head) {
        GiveBack(std::string_view(seq).substr(n));
        value = static_cast<std::uint32_t>(k.code);
        return Kind::kKeyCode;
      }
    }
  }
  GiveBack(std::string_view(seq).substr(1));
  value = first;
  return Kind::kChar;
}

// A character of the locale from its first byte on; the byte itself when
// it begins none.
std::uint32_t Character(unsigned char first) {
  if (!wide || first < 0x80) return first;
  std::mbstate_t state{};
  std::string bytes(1, static_cast<char>(first));
  for (;;) {
    wchar_t wc = 0;
    std::size_t n = std::mbrtowc(&wc, bytes.data(), bytes.size(), &state);
    if (n != static_cast<std::size_t>(-2)) {
      if (n == static_cast<std::size_t>(-1) || n == 0) {
        GiveBack(std::string_view(bytes).substr(1));
        return first;
      }
      return static_cast<std::uint32_t>(wc);
    }
    state = {};
    unsigned char b = 0;
    if (NextByte(Video::EscapeDelay(), b) != Got::kByte) {
      GiveBack(std::string_view(bytes).substr(1));
      return first;
    }
    bytes += static_cast<char>(b);
  }
}

// The next input, waiting at most waitMs: a key code or a character.
Kind Get(int waitMs, bool& isKeyCode, std::uint32_t& value, Got& got) {
  if (back.held) {
    back.held = false;
    isKeyCode = back.isKeyCode;
    value = back.value;
    got = Got::kByte;
    return isKeyCode ? Kind::kKeyCode : Kind::kChar;
  }
  unsigned char b = 0;
  got = NextByte(waitMs, b);
  if (got != Got::kByte) return Kind::kError;
  Kind kind = KeyOrByte(b, value);
  if (kind == Kind::kChar) value = Character(b);
  isKeyCode = kind == Kind::kKeyCode;
  return kind;
}

void PutBack(bool isKeyCode, std::uint32_t value) {
  back = {true, isKeyCode, value};
}

// ESC came as a character: either nothing followed within the ESC delay,
// or what followed made no key it knows, and then those bytes are its next
// inputs at once. The sequence is taken whole (Keys::Continue); an input
// that is no part of it goes back for the next wait.
Keys::Decoded RestOfEscape() {
  Keys::Escape e;
  int waitMs = 0;  // the first byte has been waited for already
  for (;;) {
    bool isKeyCode = false;
    std::uint32_t value = 0;
    Got got = Got::kNothing;
    if (Get(waitMs, isKeyCode, value, got) == Kind::kError) {
      if (got == Got::kGone) gone = true;
      break;
    }
    Keys::Step step = Keys::Continue(e, isKeyCode, value);
    if (step == Keys::Step::kApart) {
      PutBack(isKeyCode, value);
      break;
    }
    if (step == Keys::Step::kDone) break;
    waitMs = Video::EscapeDelay();
  }
  return Keys::Finish(e);
}

// A typed character: its PC key, and its bytes as the terminal sent them.
void Typed(std::uint32_t value, Input& in) {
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
  wide = MB_CUR_MAX > 1;
  known.clear();
  extras.clear();
  for (const KeyCap& k : kKeyCaps) Define(StringCap(k.name), k.code);
  for (int n = 0; n <= kFunctionKeys; ++n) {
    std::string name = "kf" + std::to_string(n);
    Define(StringCap(name.c_str()), KEY_F(n));
  }
  for (const Keys::Sequence& s : Keys::ExtraSequences()) {
    // A capability that names a keypad key's bytes leaves them to that
    // key's own entry.
    if (s.capability != nullptr && !Keys::IsKeypad(StringCap(s.capability)))
      Learn(StringCap(s.capability), s.key);
    if (Keys::IsKeypad(s.bytes)) {
      Bind(s.bytes, s.key);
    } else {
      Learn(s.bytes, s.key);
    }
  }
}

Input Wait() {
  if (gone) return {{Keys::Kind::kEnd, {}}};
  for (;;) {
    if (Video::Resized()) return {{Keys::Kind::kResize, {}}};
    bool isKeyCode = false;
    std::uint32_t value = 0;
    Got got = Got::kNothing;
    if (Get(kResizePollMs, isKeyCode, value, got) == Kind::kError) {
      if (got != Got::kGone) continue;  // a signal, or no key yet
      gone = true;
      return {{Keys::Kind::kEnd, {}}};
    }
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
