#include "platform/keys.h"

#include <gtest/gtest.h>
#include <ncursesw/curses.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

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
      {"KeypadPgUp", true, KEY_A3, Ext(0x49)},
      {"KeypadCentre", true, KEY_B2, Ext(0x4C)},
      {"KeypadEnd", true, KEY_C1, Ext(0x4F)},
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
  const Keys::Extra extras[] = {{600, {0, 0x73}}, {601, {0, 0x74}}, {602, {'\r', 0}}};
  EXPECT_EQ(Decode(true, 600, extras), Ext(0x73));
  EXPECT_EQ(Decode(true, 601, extras), Ext(0x74));
  EXPECT_EQ(Decode(true, 602, extras), Ch(13));
  EXPECT_EQ(Decode(true, 603, extras), Decoded{});
  EXPECT_EQ(Decode(true, 600), Decoded{});
  // A standard code keeps its meaning whatever the extras say.
  const Keys::Extra clash[] = {{KEY_UP, {0, 0x73}}};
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
    ctrlLeft |= s.key == Keys::PcKey{0, 0x73};
    ctrlRight |= s.key == Keys::PcKey{0, 0x74};
  }
  EXPECT_TRUE(ctrlLeft);
  EXPECT_TRUE(ctrlRight);
}

// One input after ESC as the terminal library hands it over.
struct In {
  bool isKeyCode;
  std::uint32_t value;
};

std::vector<In> Bytes(const std::u32string& text) {
  std::vector<In> v;
  for (char32_t c : text) v.push_back({false, c});
  return v;
}

struct EscapeCase {
  const char* name;
  std::vector<In> after;  // the inputs after ESC
  std::size_t taken;      // how many of them the sequence takes
  Decoded want;
};

// Feeds the inputs after an ESC until the sequence ends; what is left
// over goes to the program as keys of their own.
TEST(Keys, AnEscapeSequenceIsReadWholeAndOnlyAKnownOneIsAKey) {
  constexpr Decoded kNothing{};
  const std::string ones(100, '1');
  const EscapeCase cases[] = {
      {"NothingFollowsIsEsc", {}, 0, Ch(27)},
      {"AltLetter", Bytes(U"xy"), 1, kNothing},
      {"AltDigit", Bytes(U"5"), 1, kNothing},
      {"AltEnter", Bytes(U"\r"), 1, kNothing},
      {"AltOfAPcCharacter", Bytes(U"éa"), 1, kNothing},
      {"AltOfAKeyTheLibraryKnew", {{true, KEY_UP}, {false, 'a'}}, 1, kNothing},
      {"AltEsc", Bytes(U"\x1b"), 1, kNothing},
      {"AltBeforeASequence", Bytes(U"\x1b[A"), 3, kNothing},
      {"UnknownCsi", Bytes(U"[99~a"), 4, kNothing},
      {"CsiWithIntermediate", Bytes(U"[3 qa"), 4, kNothing},
      {"MouseReport", Bytes(U"[<0;12;5M"), 9, kNothing},
      {"AltBracketThenEnter", Bytes(U"[\r"), 1, kNothing},
      {"CsiCutShortByAKey", {{false, '['}, {false, '1'}, {true, KEY_UP}}, 2, kNothing},
      {"LinuxConsoleF1", Bytes(U"[[Aa"), 3, kNothing},
      {"UnknownSs3", Bytes(U"OXa"), 2, kNothing},
      {"Ss3WithModifier", Bytes(U"O5Pa"), 3, kNothing},
      {"ResizeAfterEscLeavesEsc", {{true, KEY_RESIZE}}, 0, Ch(27)},
      {"EndlessParametersAreCut", Bytes(U"[" + std::u32string(ones.begin(), ones.end())),
       Keys::kEscapeMax, kNothing},
      // Known sequences whose bytes came too slowly for the library.
      {"CtrlLeft", Bytes(U"[1;5D"), 5, Ext(0x73)},
      {"Up", Bytes(U"[Aa"), 2, Ext(0x48)},
      {"F1", Bytes(U"OP"), 2, Ext(0x3B)},
  };
  for (const EscapeCase& c : cases) {
    Keys::Escape e;
    std::size_t taken = 0;
    for (const In& in : c.after) {
      Keys::Step step = Keys::Continue(e, in.isKeyCode, in.value);
      if (step == Keys::Step::kApart) break;
      ++taken;
      if (step == Keys::Step::kDone) break;
    }
    EXPECT_EQ(taken, c.taken) << c.name;
    EXPECT_EQ(Keys::Finish(e), c.want) << c.name;
  }
}

// ESC O and a letter, as the keypad sends in application mode, gives the
// PC keypad's key without NumLock.
TEST(Keys, TheKeypadGivesThePcKeypadsKeys) {
  const std::pair<const char*, Decoded> cases[] = {
      {"Ow", Ext(0x47)}, {"Ox", Ext(0x48)}, {"Oy", Ext(0x49)}, {"Ot", Ext(0x4B)},
      {"Ou", Ext(0x4C)}, {"Ov", Ext(0x4D)}, {"Oq", Ext(0x4F)}, {"Or", Ext(0x50)},
      {"Os", Ext(0x51)}, {"Op", Ext(0x52)}, {"On", Ext(0x53)}, {"OM", Ch(13)},
      {"Oo", Ch('/')},   {"Oj", Ch('*')},   {"Om", Ch('-')},   {"Ok", Ch('+')},
      {"OE", Ext(0x4C)}, {"[E", Ext(0x4C)},
  };
  for (const auto& [bytes, want] : cases) {
    Keys::Escape e;
    EXPECT_EQ(Keys::Continue(e, false, static_cast<unsigned char>(bytes[0])),
              Keys::Step::kMore);
    EXPECT_EQ(Keys::Continue(e, false, static_cast<unsigned char>(bytes[1])),
              Keys::Step::kDone);
    EXPECT_EQ(Keys::Finish(e), want) << bytes;
  }
}

// The keypad's keys in application mode, whatever a terminal description
// binds them to, and nothing else.
TEST(Keys, KeypadKeysAreKnownByTheirBytes) {
  for (const char* bytes : {"\033Op", "\033Oq", "\033Oy", "\033On", "\033OM", "\033Oo",
                            "\033Oj", "\033Om", "\033Ok", "\033Ol"}) {
    EXPECT_TRUE(Keys::IsKeypad(bytes)) << bytes + 1;
  }
  for (const char* bytes :
       {"\033OA", "\033OP", "\033OH", "\033Oz", "\033[q", "\033Oqq", "Oq", ""}) {
    EXPECT_FALSE(Keys::IsKeypad(bytes)) << bytes;
  }
  EXPECT_FALSE(Keys::IsKeypad(nullptr));
}

}  // namespace
