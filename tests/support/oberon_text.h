// Oberon text files for the tests: a header (the tag, its own length, a
// font table and formatting runs) in front of a text whose lines end in a
// carriage return alone; texts built run by run, with elements and folds;
// documents that hold such a text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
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

// An Oberon text built run by run: fonts and element kinds are introduced
// at their first use, as the Oberon systems store them.
struct OText {
  std::string runs, body;
  std::vector<std::string> fonts, kinds;

  std::string Font(const std::string& font) {
    for (std::size_t i = 0; i < fonts.size(); ++i) {
      if (fonts[i] == font) return std::string(1, static_cast<char>(i + 1));
    }
    fonts.push_back(font);
    return static_cast<char>(fonts.size()) + font + '\0';
  }
  OText& Piece(std::string_view text, const std::string& font = "Syntax10.Scn.Fnt") {
    runs += Font(font) + "\x0f" + '\0' + Le32(static_cast<std::uint32_t>(text.size()));
    body += text;
    return *this;
  }
  OText& Element(const std::string& module, const std::string& procedure,
                 const std::string& data) {
    runs += Font("Syntax10.Scn.Fnt") + "\x0f" + '\0' +
            Le32(static_cast<std::uint32_t>(-static_cast<std::int32_t>(data.size()))) +
            Le32(3000) + Le32(2000);
    std::string kind = module + '\0' + procedure + '\0';
    std::size_t i = 0;
    while (i < kinds.size() && kinds[i] != kind) ++i;
    runs += static_cast<char>(i + 1);
    if (i == kinds.size()) {
      kinds.push_back(kind);
      runs += kind;
    }
    runs += data;
    body += '\x1c';
    return *this;
  }
  OText& Fold(std::string data) { return Element("FoldElems", "New", data); }
  // A collapsed fold: its content hidden in the left end, a label in the body.
  OText& Collapsed(const OText& hidden, std::string_view label) {
    return Fold('\0' + hidden.Text()).Piece(label).Fold("\x01");
  }
  // An expanded fold: its content in the body, the label in the left end.
  OText& Expanded(std::string_view content, std::string_view label) {
    return Fold('\x03' + OText().Piece(label).Text()).Piece(content).Fold("\x02");
  }
  // The text without its tag: the length field, the runs, the body's length
  // and the body, which starts length - 2 bytes after the length field.
  std::string Text() const {
    return Le32(static_cast<std::uint32_t>(runs.size() + 11)) + runs + '\0' +
           Le32(static_cast<std::uint32_t>(body.size())) + body;
  }
  std::string File() const { return "\xF0\x01" + Text(); }
};

// A document as the Oberon systems store one: its generator, a frame, stray
// bytes, and the text with its own tag.
inline std::string Document(const std::string& text) {
  return std::string("\xF7\x07TextDocs.NewDoc\0", 18) + Le32(0x00100020) +
         Le32(0x02000300) + std::string("\x00\x07\x00", 3) + text;
}

}  // namespace oberontest
