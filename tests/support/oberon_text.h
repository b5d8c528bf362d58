// Oberon text files for the tests: a header (the tag, its own length, a
// font table and formatting runs) in front of a text whose lines end in a
// carriage return alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace oberontest {

inline const std::string kTagF001 = "\xF0\x01";
inline const std::string kTag01F0 = std::string("\x01\xF0", 2);

inline std::string Le32(std::uint32_t v) {
  std::string s(4, '\0');
  for (std::size_t i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}

// A header of exactly length bytes (6 at least): the tag and the length,
// then a font table and runs as far as they fit, then filler. Line feeds
// and carriage returns stand among its bytes, so that a header taken for
// text makes lines of its own.
inline std::string Header(const std::string& tag, std::uint32_t length) {
  std::string fonts = std::string("\x00\x00\x00\x00", 4) + "\x01" + "Syntax10.Scn.Fnt" +
                      std::string(1, '\0') + "\x02" + "Syntax10b.Scn.Fnt" +
                      std::string(1, '\0');
  // font, colour, vertical offset, length of the run
  std::string runs = std::string("\x01\x0f\x00", 3) + Le32(10) +
                     std::string("\x02\x0f\x00", 3) + Le32(13) + std::string(3, '\0');
  std::string h = tag + Le32(length) + fonts + runs;
  static const char kFiller[] = {'\0', '\n', '\r', '\x1c', '\xf0', 'h'};
  for (std::size_t i = 0; h.size() < length; ++i) h += kFiller[i % sizeof kFiller];
  h.resize(length);
  return h;
}

// The lines, each ended by a carriage return.
inline std::string CrLines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r";
  return s;
}

}  // namespace oberontest
