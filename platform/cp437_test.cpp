#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(Cp437, EveryByteHasAPrintableGlyph) {
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    char32_t g = Cp437::ToUnicode(static_cast<unsigned char>(b));
    EXPECT_FALSE(g < 0x20 || (g >= 0x7F && g < 0xA0)) << "byte " << b;
    seen.insert(g);
  }
  // Blank 00h and space 20h share their glyph; every other byte has its own.
  EXPECT_EQ(seen.size(), 255u);
}

TEST(Cp437, KnownGlyphs) {
  const std::pair<unsigned char, char32_t> cases[] = {
      {0x00, U' '}, {0x01, U'☺'}, {0x03, U'♥'}, {0x0A, U'◙'}, {0x1B, U'←'},
      {0x41, U'A'}, {0x7F, U'⌂'}, {0x80, U'Ç'}, {0x82, U'é'}, {0xB0, U'░'},
      {0xC9, U'╔'}, {0xDB, U'█'}, {0xE1, U'ß'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  for (auto [byte, glyph] : cases) {
    EXPECT_EQ(Cp437::ToUnicode(byte), glyph) << int{byte};
  }
}

TEST(Cp437, TypedCharactersBecomeTheirBytes) {
  for (int b = 0x80; b < 256; ++b) {
    auto byte = static_cast<unsigned char>(b);
    EXPECT_EQ(Cp437::FromUnicode(Cp437::ToUnicode(byte)), byte);
  }
  EXPECT_EQ(Cp437::FromUnicode(U'a'), 'a');
  EXPECT_EQ(Cp437::FromUnicode(0x1B), 0x1B);
  EXPECT_EQ(Cp437::FromUnicode(U'€'), std::nullopt);  // not in the PC's set
  EXPECT_EQ(Cp437::FromUnicode(U'ã'), std::nullopt);
}

}  // namespace
