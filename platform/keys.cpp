#include "platform/keys.h"

#include <ncursesw/curses.h>

#include <array>

#include "platform/cp437.h"

namespace Keys {
namespace {

// PC scan codes.
enum : unsigned char {
  kShiftTab = 0x0F,
  kF1 = 0x3B,
  kHome = 0x47,
  kUp = 0x48,
  kPgUp = 0x49,
  kLeft = 0x4B,
  kCentre = 0x4C,
  kRight = 0x4D,
  kEnd = 0x4F,
  kDown = 0x50,
  kPgDn = 0x51,
  kInsert = 0x52,
  kDelete = 0x53,
  kShiftF1 = 0x54,
  kCtrlF1 = 0x5E,
  kAltF1 = 0x68,
  kCtrlLeft = 0x73,
  kCtrlRight = 0x74,
  kCtrlEnd = 0x75,
  kCtrlPgDn = 0x76,
  kCtrlHome = 0x77,
  kCtrlPgUp = 0x84,
  kF11 = 0x85,
  kF12 = 0x86,
  kCtrlUp = 0x8D,
  kCtrlDown = 0x91,
};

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
    if (e.code == code) return Key(0, e.scan);
  }
  return {};
}

std::span<const Sequence> ExtraSequences() {
  // Both cursor-key modes (CSI and SS3), the VT220 and rxvt forms of
  // Home and End, and the xterm and rxvt forms of the Ctrl keys, so that a
  // terminal whose terminfo entry is not exact still gives the right keys.
  static constexpr Sequence kSequences[] = {
      {"kLFT5", "\033[1;5D", kCtrlLeft}, {nullptr, "\033[5D", kCtrlLeft},
      {nullptr, "\033Od", kCtrlLeft},    {"kRIT5", "\033[1;5C", kCtrlRight},
      {nullptr, "\033[5C", kCtrlRight},  {nullptr, "\033Oc", kCtrlRight},
      {"kUP5", "\033[1;5A", kCtrlUp},    {"kDN5", "\033[1;5B", kCtrlDown},
      {"kHOM5", "\033[1;5H", kCtrlHome}, {nullptr, "\033[7^", kCtrlHome},
      {"kEND5", "\033[1;5F", kCtrlEnd},  {nullptr, "\033[8^", kCtrlEnd},
      {"kPRV5", "\033[5;5~", kCtrlPgUp}, {nullptr, "\033[5^", kCtrlPgUp},
      {"kNXT5", "\033[6;5~", kCtrlPgDn}, {nullptr, "\033[6^", kCtrlPgDn},
      {nullptr, "\033[A", kUp},          {nullptr, "\033OA", kUp},
      {nullptr, "\033[B", kDown},        {nullptr, "\033OB", kDown},
      {nullptr, "\033[C", kRight},       {nullptr, "\033OC", kRight},
      {nullptr, "\033[D", kLeft},        {nullptr, "\033OD", kLeft},
      {nullptr, "\033[H", kHome},        {nullptr, "\033OH", kHome},
      {nullptr, "\033[1~", kHome},       {nullptr, "\033[7~", kHome},
      {nullptr, "\033[F", kEnd},         {nullptr, "\033OF", kEnd},
      {nullptr, "\033[4~", kEnd},        {nullptr, "\033[8~", kEnd},
      {nullptr, "\033[2~", kInsert},     {nullptr, "\033[3~", kDelete},
      {nullptr, "\033[5~", kPgUp},       {nullptr, "\033[6~", kPgDn},
      {nullptr, "\033OP", kF1},          {nullptr, "\033OQ", kF1 + 1},
      {nullptr, "\033OR", kF1 + 2},      {nullptr, "\033OS", kF1 + 3},
      {nullptr, "\033[11~", kF1},        {nullptr, "\033[12~", kF1 + 1},
      {nullptr, "\033[13~", kF1 + 2},    {nullptr, "\033[14~", kF1 + 3},
      {nullptr, "\033[15~", kF1 + 4},    {nullptr, "\033[17~", kF1 + 5},
      {nullptr, "\033[18~", kF1 + 6},    {nullptr, "\033[19~", kF1 + 7},
      {nullptr, "\033[20~", kF1 + 8},    {nullptr, "\033[21~", kF1 + 9},
  };
  return kSequences;
}

}  // namespace Keys
