// leaflo in a real terminal on the files of the Oberon systems: Oberon text
// files (a header in front of the text) and lines ended by a carriage
// return alone.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/leaflo/leaflo_fixture.h"
#include "tests/support/oberon_text.h"

namespace {

using namespace leaflotest;
using oberontest::CrLines;
using oberontest::Header;
using oberontest::kTag01F0;
using oberontest::kTagF001;
using oberontest::Le32;

// A module as an Oberon system saves it: embedded objects (1CX) and the
// systems' letters (80X-96X) in its text.
const std::vector<std::string> kModule = [] {
  std::vector<std::string> m = {"MODULE Texts; (* \x1c \x80\x83\x96 stamp *)", "",
                                "IMPORT Files;", "\x1c", "PROCEDURE Open*;"};
  std::string letters = "  (* ";
  for (int b = 0x80; b <= 0x96; ++b) letters += static_cast<char>(b);
  m.push_back(letters + " *)");
  for (int i = 7; i < 40; ++i) m.push_back("  (* line " + std::to_string(i) + " *)");
  m.push_back("END Texts.");
  return m;
}();

// The row that a line of an Oberon text gives: its first 79 characters,
// control characters as blanks, the Oberon letters' bytes as the letters.
std::string Row(std::string line) {
  static const char32_t kLetters[] = U"ÄÖÜäöüâêîôûàèìòùéëïçáñß";
  std::string s;
  for (std::size_t i = 0; i < line.size() && i < 79; ++i) {
    auto b = static_cast<unsigned char>(line[i]);
    s += Utf8(b < 0x20                 ? U' '
              : b >= 0x80 && b <= 0x96 ? kLetters[b - 0x80]
                                       : Cp437::ToUnicode(b));
  }
  return Tmux::Trim(s);
}

struct HeaderCase {
  const char* name;
  std::string tag;
  std::uint32_t length;
};

void PrintTo(const HeaderCase& c, std::ostream* os) {
  *os << c.name;
}

class OberonText : public Leaflo, public testing::WithParamInterface<HeaderCase> {};

// The first text line on row 0, the header nowhere; the keys work on the
// text's lines.
TEST_P(OberonText, ShowsItsTextNotItsHeader) {
  const HeaderCase& c = GetParam();
  Write("Texts.Mod", Header(c.tag, c.length) + CrLines(kModule));
  Start("Texts.Mod");
  Pane p = T().WaitForRow(24, "Texts.Mod   " + kStatus);
  for (std::size_t r = 0; r < 24; ++r) {
    EXPECT_EQ(Tmux::Trim(p.rows[r]), Row(kModule[r])) << r;
  }
  // The Oberon letters show as the letters they are.
  EXPECT_EQ(Tmux::Trim(p.rows[0]), "MODULE Texts; (*   Ääß stamp *)");
  EXPECT_EQ(Tmux::Trim(p.rows[5]), "  (* ÄÖÜäöüâêîôûàèìòùéëïçáñß *)");
  EXPECT_EQ(p.colours[0][0], kPage);
  T().Keys({"End"});
  p = T().WaitForRow(22, "END Texts.");
  EXPECT_EQ(Tmux::Trim(p.rows[0]), Row(kModule[kModule.size() - 23]));
  EXPECT_EQ(Tmux::Trim(p.rows[23]), "");
  T().Keys({"/"});
  T().WaitForRow(0, "Search for:");
  T().Type("Open");
  T().Keys({"Enter"});
  p = T().WaitForRow(0, "PROCEDURE Open*;");
  EXPECT_EQ(Tmux::Trim(p.rows[1]), Row(kModule[5]));
  T().Keys({"Escape"});
  ExpectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(Leaflo, OberonText,
                         testing::Values(HeaderCase{"TagF001", kTagF001, 80},
                                         // longer than one read of 32000 bytes
                                         HeaderCase{"Tag01F0LongHeader", kTag01F0,
                                                    40000}),
                         [](const testing::TestParamInfo<HeaderCase>& i) {
                           return std::string(i.param.name);
                         });

// Behind a header of 5000 bytes, the whole text of 40000 bytes: End shows
// its last line.
TEST_F(Leaflo, AnOberonTextFileShowsItsWholeText) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 400; ++i) lines.push_back("text line " + std::to_string(1000 + i));
  for (std::string& l : lines) l.resize(99, '.');
  Write("Long.Text", Header(kTagF001, 5000) + CrLines(lines));
  Start("Long.Text");
  T().WaitForRow(0, Row(lines[0]));
  T().Keys({"End"});
  Pane p = T().WaitForRow(22, Row(lines[399]));
  EXPECT_EQ(Tmux::Trim(p.rows[0]), Row(lines[377]));
  EXPECT_EQ(Tmux::Trim(p.rows[23]), "");
  T().Keys({"Escape"});
  ExpectCleanEnd();
}

// Lines ended by a carriage return alone, by a carriage return and a line
// feed, or by a line feed: one row per line, the same page for each.
TEST_F(Leaflo, EveryKindOfLineEndShowsOneRowPerLine) {
  for (const char* end : {"\r", "\r\n", "\n"}) {
    std::string text;
    for (int i = 1; i <= 30; ++i) text += "line " + std::to_string(i) + end;
    Write("notes.txt", text);
    Start("notes.txt");
    Pane p = T().WaitForRow(0, "line 1");
    for (std::size_t r = 0; r < 24; ++r) {
      EXPECT_EQ(Tmux::Trim(p.rows[r]), "line " + std::to_string(r + 1))
          << testing::PrintToString(end) << " row " << r;
    }
    T().Keys({"NPage"});
    p = T().WaitForRow(0, "line 23");
    EXPECT_EQ(Tmux::Trim(p.rows[7]), "line 30");
    EXPECT_EQ(Tmux::Trim(p.rows[8]), "");
    T().Keys({"Escape"});
    ExpectCleanEnd();
    tmux_.reset();
    std::remove((dir_ / "rc").c_str());
  }
}

// A tag whose length cannot be a header's: the file is plain text, the tag
// and the length on its first row.
TEST_F(Leaflo, ATagWithAnImpossibleLengthShowsThePlainFile) {
  std::string rest = "\rMODULE Plain;\rEND Plain.\r";
  std::string bytes =
      kTagF001 + Le32(static_cast<std::uint32_t>(6 + rest.size() + 1)) + rest;
  Write("Plain.Mod", bytes);
  Start("Plain.Mod");
  Pane p = T().WaitForRow(1, "MODULE Plain;");
  EXPECT_EQ(Tmux::Trim(p.rows[0]), Row(bytes.substr(0, 6)));
  EXPECT_EQ(Tmux::Trim(p.rows[0]), "≡ !");  // F0h 01h, then 33 as 21h 00h 00h 00h
  EXPECT_EQ(Tmux::Trim(p.rows[2]), "END Plain.");
  T().Keys({"Escape"});
  ExpectCleanEnd();
}

}  // namespace
