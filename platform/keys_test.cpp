#include "platform/keys.h"

#include <gtest/gtest.h>
#include <ncursesw/curses.h>

#include <cstring>
#include <set>
#include <string>

namespace Keys {

void PrintTo(const Decoded& d, std::ostream* os) {
  *os << "kind " << static_cast<int>(d.kind) << " ch " << int{d.key.ch} << " scan "
      << int{d.key.scan};
}

}  // namespace Keys

namespace {

using Keys::Decode;
using Keys::Decoded;
using Keys::Kind;

constexpr Decoded Ch(unsigned char c) {
  return {Kind::kKey, {c, 0}};
}
constexpr Decoded Ext(unsigned char scan) {
  return {Kind::kKey, {0, scan}};
}

struct Case {
  const char* name;
  bool isKeyCode;
  std::uint32_t value;
  Decoded want;
};

TEST(Keys, CursesKeyCodesBecomePcKeys) {
  const Case cases[] = {
      {"Home", true, KEY_HOME, Ext(0x47)},
      {"Up", true, KEY_UP, Ext(0x48)},
      {"PgUp", true, KEY_PPAGE, Ext(0x49)},
      {"Left", true, KEY_LEFT, Ext(0x4B)},
      {"Right", true, KEY_RIGHT, Ext(0x4D)},
      {"End", true, KEY_END, Ext(0x4F)},
      {"Down", true, KEY_DOWN, Ext(0x50)},
      {"PgDn", true, KEY_NPAGE, Ext(0x51)},
      {"Insert", true, KEY_IC, Ext(0x52)},
      {"Delete", true, KEY_DC, Ext(0x53)},
      {"F1", true, KEY_F(1), Ext(0x3B)},
      {"F5", true, KEY_F(5), Ext(0x3F)},
      {"F10", true, KEY_F(10), Ext(0x44)},
      {"F11", true, KEY_F(11), Ext(0x85)},
      {"F12", true, KEY_F(12), Ext(0x86)},
      {"ShiftF1", true, KEY_F(13), Ext(0x54)},
      {"CtrlF10", true, KEY_F(34), Ext(0x67)},
      {"AltF1", true, KEY_F(49), Ext(0x68)},
      {"KeypadHome", true, KEY_A1, Ext(0x47)},
      {"KeypadPgDn", true, KEY_C3, Ext(0x51)},
      {"ShiftLeft", true, KEY_SLEFT, Ext(0x4B)},
      {"ShiftTab", true, KEY_BTAB, Ext(0x0F)},
      {"FindIsHome", true, KEY_FIND, Ext(0x47)},
      {"SelectIsEnd", true, KEY_SELECT, Ext(0x4F)},
      {"BackspaceKey", true, KEY_BACKSPACE, Ch(8)},
      {"KeypadEnter", true, KEY_ENTER, Ch(13)},
      {"Resize", true, KEY_RESIZE, {Kind::kResize, {}}},
      {"UnknownKey", true, KEY_PRINT, {}},
      {"F13IsNotF1", true, KEY_F(23), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.isKeyCode, c.value), c.want) << c.name;
}

TEST(Keys, CharactersBecomeTheirPcBytes) {
  const Case cases[] = {
      {"Letter", false, 'a', Ch('a')},    {"Enter", false, '\r', Ch(13)},
      {"CtrlJ", false, '\n', Ch(10)},     {"Escape", false, 0x1B, Ch(27)},
      {"CtrlH", false, 8, Ch(8)},         {"DelIsBackspace", false, 0x7F, Ch(8)},
      {"CtrlAt", false, 0, Ext(0x03)},    {"Tab", false, '\t', Ch(9)},
      {"EAcute", false, U'é', Ch(0x82)},  {"BoxCorner", false, U'╔', Ch(0xC9)},
      {"NotInThePcSet", false, U'€', {}}, {"Cjk", false, U'中', {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.isKeyCode, c.value), c.want) << c.name;
}

TEST(Keys, RuntimeCodesComeFromTheExtras) {
  const Keys::Extra extras[] = {{600, 0x73}, {601, 0x74}};
  EXPECT_EQ(Decode(true, 600, extras), Ext(0x73));
  EXPECT_EQ(Decode(true, 601, extras), Ext(0x74));
  EXPECT_EQ(Decode(true, 602, extras), Decoded{});
  EXPECT_EQ(Decode(true, 600), Decoded{});
  // A standard code keeps its meaning whatever the extras say.
  const Keys::Extra clash[] = {{KEY_UP, 0x73}};
  EXPECT_EQ(Decode(true, KEY_UP, clash), Ext(0x48));
}

TEST(Keys, ExtraSequencesAreEscapeSequencesAndNoneTwice) {
  std::set<std::string> seen;
  bool ctrlLeft = false, ctrlRight = false;
  for (const Keys::Sequence& s : Keys::ExtraSequences()) {
    ASSERT_NE(s.bytes, nullptr);
    EXPECT_EQ(s.bytes[0], '\033') << s.bytes + 1;
    EXPECT_GE(std::strlen(s.bytes), 3u) << s.bytes + 1;
    EXPECT_TRUE(seen.insert(s.bytes).second) << s.bytes + 1;
    ctrlLeft |= s.scan == 0x73;
    ctrlRight |= s.scan == 0x74;
  }
  EXPECT_TRUE(ctrlLeft);
  EXPECT_TRUE(ctrlRight);
}

}  // namespace
