#include "platform/keys.h"

#include <ncursesw/curses.h>

#include <array>
#include <string_view>

#include "platform/cp437.h"

namespace Keys {
namespace {

struct Named {
  int code;
  unsigned char scan;
};

// Shifted cursor keys give the plain key's scan code, as on the PC.
constexpr std::array<Named, 30> kNamed = {{
    {KEY_UP, kUp},         {KEY_DOWN, kDown},      {KEY_LEFT, kLeft},
    {KEY_RIGHT, kRight},   {KEY_HOME, kHome},      {KEY_END, kEnd},
    {KEY_PPAGE, kPgUp},    {KEY_NPAGE, kPgDn},     {KEY_IC, kInsert},
    {KEY_DC, kDelete},     {KEY_A1, kHome},        {KEY_A3, kPgUp},
    {KEY_B2, kCentre},     {KEY_C1, kEnd},         {KEY_C3, kPgDn},
    {KEY_BTAB, kShiftTab}, {KEY_SLEFT, kLeft},     {KEY_SRIGHT, kRight},
    {KEY_SR, kUp},         {KEY_SF, kDown},        {KEY_SHOME, kHome},
    {KEY_SEND, kEnd},      {KEY_SPREVIOUS, kPgUp}, {KEY_SNEXT, kPgDn},
    {KEY_SIC, kInsert},    {KEY_SDC, kDelete},     {KEY_FIND, kHome},
    {KEY_SELECT, kEnd},    {KEY_F(11), kF11},      {KEY_F(12), kF12},
}};

// Function keys: xterm numbers Shift+F1 as F13, Ctrl+F1 as F25, Alt+F1 as F49.
bool FunctionKey(int code, unsigned char& scan) {
  struct Block {
    int first;
    unsigned char scan;
  };
  constexpr std::array<Block, 4> kBlocks = {
      {{1, kF1}, {13, kShiftF1}, {25, kCtrlF1}, {49, kAltF1}}};
  for (const Block& b : kBlocks) {
    int n = code - KEY_F(b.first);
    if (n >= 0 && n < 10) {
      scan = static_cast<unsigned char>(b.scan + n);
      return true;
    }
  }
  return false;
}

constexpr Decoded Key(unsigned char ch, unsigned char scan = 0) {
  return {Kind::kKey, {ch, scan}};
}

Decoded Character(std::uint32_t c) {
  if (c == 0) return Key(0, 0x03);  // Ctrl+@ is an extended key on the PC
  if (c == 0x7F) return Key(8);     // what most terminals send for Backspace
  if (auto byte = Cp437::FromUnicode(c)) return Key(*byte);
  return {};
}

}  // namespace

Decoded Decode(bool isKeyCode, std::uint32_t value, std::span<const Extra> extras) {
  if (!isKeyCode) return Character(value);
  int code = static_cast<int>(value);
  switch (code) {
    case KEY_RESIZE:
      return {Kind::kResize, {}};
    case KEY_BACKSPACE:
      return Key(8);
    case KEY_ENTER:
      return Key(13);
    default:
      break;
  }
  for (const Named& n : kNamed) {
    if (n.code == code) return Key(0, n.scan);
  }
  if (unsigned char scan = 0; FunctionKey(code, scan)) return Key(0, scan);
  for (const Extra& e : extras) {
    if (e.code == code) return {Kind::kKey, e.key};
  }
  return {};
}

std::span<const Sequence> ExtraSequences() {
  constexpr auto X = [](unsigned char scan) { return PcKey{0, scan}; };
  constexpr auto C = [](unsigned char ch) { return PcKey{ch, 0}; };
  // Both cursor-key modes (CSI and SS3), the VT220 and rxvt forms of
  // Home and End, and the xterm and rxvt forms of the Ctrl keys, so that a
  // terminal whose terminfo entry is not exact still gives the right keys.
  // The keypad's application mode is in no entry of tmux or screen, and
  // xterm's names only the corner keys, the centre and Enter.
  static constexpr Sequence kSequences[] = {
      {"kLFT5", "\033[1;5D", X(kCtrlLeft)}, {nullptr, "\033[5D", X(kCtrlLeft)},
      {nullptr, "\033Od", X(kCtrlLeft)},    {"kRIT5", "\033[1;5C", X(kCtrlRight)},
      {nullptr, "\033[5C", X(kCtrlRight)},  {nullptr, "\033Oc", X(kCtrlRight)},
      {"kUP5", "\033[1;5A", X(kCtrlUp)},    {"kDN5", "\033[1;5B", X(kCtrlDown)},
      {"kHOM5", "\033[1;5H", X(kCtrlHome)}, {nullptr, "\033[7^", X(kCtrlHome)},
      {"kEND5", "\033[1;5F", X(kCtrlEnd)},  {nullptr, "\033[8^", X(kCtrlEnd)},
      {"kPRV5", "\033[5;5~", X(kCtrlPgUp)}, {nullptr, "\033[5^", X(kCtrlPgUp)},
      {"kNXT5", "\033[6;5~", X(kCtrlPgDn)}, {nullptr, "\033[6^", X(kCtrlPgDn)},
      {nullptr, "\033[A", X(kUp)},          {nullptr, "\033OA", X(kUp)},
      {nullptr, "\033[B", X(kDown)},        {nullptr, "\033OB", X(kDown)},
      {nullptr, "\033[C", X(kRight)},       {nullptr, "\033OC", X(kRight)},
      {nullptr, "\033[D", X(kLeft)},        {nullptr, "\033OD", X(kLeft)},
      {nullptr, "\033[H", X(kHome)},        {nullptr, "\033OH", X(kHome)},
      {nullptr, "\033[1~", X(kHome)},       {nullptr, "\033[7~", X(kHome)},
      {nullptr, "\033[F", X(kEnd)},         {nullptr, "\033OF", X(kEnd)},
      {nullptr, "\033[4~", X(kEnd)},        {nullptr, "\033[8~", X(kEnd)},
      {nullptr, "\033[2~", X(kInsert)},     {nullptr, "\033[3~", X(kDelete)},
      {nullptr, "\033[5~", X(kPgUp)},       {nullptr, "\033[6~", X(kPgDn)},
      {nullptr, "\033[E", X(kCentre)},      {nullptr, "\033OE", X(kCentre)},
      {nullptr, "\033OP", X(kF1)},          {nullptr, "\033OQ", X(kF1 + 1)},
      {nullptr, "\033OR", X(kF1 + 2)},      {nullptr, "\033OS", X(kF1 + 3)},
      {nullptr, "\033[11~", X(kF1)},        {nullptr, "\033[12~", X(kF1 + 1)},
      {nullptr, "\033[13~", X(kF1 + 2)},    {nullptr, "\033[14~", X(kF1 + 3)},
      {nullptr, "\033[15~", X(kF1 + 4)},    {nullptr, "\033[17~", X(kF1 + 5)},
      {nullptr, "\033[18~", X(kF1 + 6)},    {nullptr, "\033[19~", X(kF1 + 7)},
      {nullptr, "\033[20~", X(kF1 + 8)},    {nullptr, "\033[21~", X(kF1 + 9)},
      {"ka1", "\033Ow", X(kHome)},          {nullptr, "\033Ox", X(kUp)},
      {"ka3", "\033Oy", X(kPgUp)},          {nullptr, "\033Ot", X(kLeft)},
      {"kb2", "\033Ou", X(kCentre)},        {nullptr, "\033Ov", X(kRight)},
      {"kc1", "\033Oq", X(kEnd)},           {nullptr, "\033Or", X(kDown)},
      {"kc3", "\033Os", X(kPgDn)},          {nullptr, "\033Op", X(kInsert)},
      {nullptr, "\033On", X(kDelete)},      {"kent", "\033OM", C('\r')},
      {nullptr, "\033Oo", C('/')},          {nullptr, "\033Oj", C('*')},
      {nullptr, "\033Om", C('-')},          {nullptr, "\033Ok", C('+')},
      {nullptr, "\033Ol", C(',')},
  };
  return kSequences;
}

bool IsKeypad(const char* bytes) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): ncurses' marker of no capability
  if (bytes == nullptr || bytes == reinterpret_cast<const char*>(-1)) return false;
  std::string_view b(bytes);
  return b.size() == 3 && b.starts_with("\033O") &&
         std::string_view("pqrstuvwxynMojmkl").find(b[2]) != std::string_view::npos;
}

namespace {

// Where Continue is in a sequence.
enum : int {
  kAfterEsc = 0,
  kCsiStart,  // ESC [
  kCsiParameters,
  kCsiIntermediates,
  kLinuxKey,  // ESC [ [
  kSs3,       // ESC O
};

bool Within(std::uint32_t c, std::uint32_t low, std::uint32_t high) {
  return c >= low && c <= high;
}

Step InCsi(Escape& e, std::uint32_t c) {
  if (e.state != kCsiIntermediates && Within(c, 0x30, 0x3F)) {
    e.state = kCsiParameters;
    return Step::kMore;
  }
  if (Within(c, 0x20, 0x2F)) {
    e.state = kCsiIntermediates;
    return Step::kMore;
  }
  return Within(c, 0x40, 0x7E) ? Step::kDone : Step::kApart;
}

Step Next(Escape& e, bool isKeyCode, std::uint32_t c) {
  if (e.state == kAfterEsc) {
    if (isKeyCode) return c == KEY_RESIZE ? Step::kApart : Step::kDone;
    switch (c) {
      case '[':
        e.state = kCsiStart;
        return Step::kMore;
      case 'O':
        e.state = kSs3;
        return Step::kMore;
      case 0x1B:
        return Step::kMore;  // the second ESC begins what the first one prefixes
      default:
        return Step::kDone;
    }
  }
  if (isKeyCode) return Step::kApart;
  switch (e.state) {
    case kCsiStart:
      if (c == '[') {
        e.state = kLinuxKey;
        return Step::kMore;
      }
      return InCsi(e, c);
    case kCsiParameters:
    case kCsiIntermediates:
      return InCsi(e, c);
    case kLinuxKey:
      return Within(c, 0x20, 0x7E) ? Step::kDone : Step::kApart;
    default:  // kSs3
      if (Within(c, 0x30, 0x3F)) return Step::kMore;
      return Within(c, 0x40, 0x7E) ? Step::kDone : Step::kApart;
  }
}

}  // namespace

Step Continue(Escape& e, bool isKeyCode, std::uint32_t value) {
  Step step = Next(e, isKeyCode, value);
  if (step == Step::kApart) return step;
  if (!isKeyCode && value <= 0x7F && e.taken < e.bytes.size()) {
    e.bytes[e.taken] = static_cast<char>(value);
  } else {
    e.exact = false;
  }
  ++e.taken;
  return step == Step::kMore && e.taken >= kEscapeMax ? Step::kDone : step;
}

Decoded Finish(const Escape& e) {
  if (e.taken == 0) return Key(0x1B);
  if (!e.exact) return {};
  std::string_view read(e.bytes.data(), e.taken);
  for (const Sequence& s : ExtraSequences()) {
    if (read == std::string_view(s.bytes).substr(1)) return {Kind::kKey, s.key};
  }
  return {};
}

}  // namespace Keys
