// Modules saved by an Oberon system: a binary header in front of the text,
// lines ended by a carriage return alone, embedded objects as 0x1C. tarnel
// must write the same interface file as for the module in plain text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/tempdir.h"
#include "tests/tarnel/tarnel_run.h"

namespace {

namespace fs = std::filesystem;
using tarneltest::Tarnel;
using testsupport::ReadFile;
using testsupport::Result;
using testsupport::TempDir;

std::string Le32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i)
    s[static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
  return s;
}

// A header as the Oberon systems write it: the tag, its own length, a font
// table and formatting runs (with NUL and control bytes), and filler.
std::string Header(std::string tag, std::size_t filler) {
  std::string body = std::string("\x00\x00\x00\x00", 4) + "\x01Syntax10.Scn.Fnt" +
                     std::string("\x00\x01\x00\x00\x00\x0c\x12\x00\x00\x00", 10) +
                     std::string(filler, '\0');
  return tag + Le32(static_cast<std::uint32_t>(6 + body.size())) + body;
}

// The module's text with carriage returns alone, an embedded object (0x1C)
// after the first comment's opening and after the first "VAR ".
std::string OberonText(std::string text) {
  std::string out;
  for (char c : text) {
    if (c != '\n') out += c;
    if (c == '\n' && (out.empty() || out.back() != '\r')) out += '\r';
  }
  for (const char* mark : {"(*", "VAR "}) {
    if (auto at = out.find(mark); at != std::string::npos) {
      out.insert(at + std::string(mark).size(), "\x1c");
    }
  }
  return out;
}

// Line ends as the Oberon systems write them: a carriage return alone.
std::string OberonLines(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? '\r' : c;
  return out;
}

// An Oberon text built run by run, fonts and element kinds introduced at
// their first use: pieces of the body, and elements (0x1C in the body) with
// their data in the run list.
struct OText {
  std::string runs, body;
  std::vector<std::string> fonts, kinds;

  static std::string Number(std::vector<std::string>& known, const std::string& name) {
    for (std::size_t i = 0; i < known.size(); ++i) {
      if (known[i] == name) return std::string(1, static_cast<char>(i + 1));
    }
    known.push_back(name);
    return static_cast<char>(known.size()) + name;
  }
  std::string Run(std::int32_t length) {
    return Number(fonts, std::string("Syntax10.Scn.Fnt\0", 17)) + "\x0f" + '\0' +
           Le32(static_cast<std::uint32_t>(length));
  }
  OText& Piece(const std::string& text) {
    runs += Run(static_cast<std::int32_t>(text.size()));
    body += OberonLines(text);
    return *this;
  }
  OText& Element(const std::string& kind, const std::string& data) {
    runs += Run(-static_cast<std::int32_t>(data.size())) + Le32(2000) + Le32(1000) +
            Number(kinds, kind) + data;
    body += '\x1c';
    return *this;
  }
  OText& Fold(const std::string& data) {
    return Element(std::string("FoldElems\0New\0", 14), data);
  }
  // A collapsed fold: its content in the left end's data, a label in the body.
  OText& Collapsed(const OText& hidden, const std::string& label) {
    return Fold('\0' + hidden.Text()).Piece(label).Fold("\x01");
  }
  OText& Expanded(const std::string& content, const std::string& label) {
    return Fold('\x03' + OText().Piece(label).Text()).Piece(content).Fold("\x02");
  }
  // The length field (the body starts length - 2 bytes after it), the runs
  // ended by NUL, the body's length and the body.
  std::string Text() const {
    return Le32(static_cast<std::uint32_t>(runs.size() + 11)) + runs + '\0' +
           Le32(static_cast<std::uint32_t>(body.size())) + body;
  }
};

// Its declarations, all but the first procedure, folded away.
const char* const kFoldedModule =
    "MODULE Folded;  (* declarations in folds *)\n"
    "\n"
    "IMPORT Texts, Oberon;\n"
    "\n"
    "CONST\n"
    "  Max* = 100; Min = 1;\n"
    "\n"
    "TYPE\n"
    "  Item* = POINTER TO ItemDesc;\n"
    "  ItemDesc* = RECORD\n"
    "    next*: Item;\n"
    "    key*, val: INTEGER\n"
    "  END;\n"
    "\n"
    "VAR\n"
    "  count*: INTEGER;\n"
    "  w: Texts.Writer;\n"
    "\n"
    "PROCEDURE Insert*(x: Item; key: INTEGER);\n"
    "BEGIN x.key := key\n"
    "END Insert;\n"
    "\n"
    "PROCEDURE Count*(): INTEGER;\n"
    "BEGIN RETURN count\n"
    "END Count;\n"
    "\n"
    "BEGIN count := 0\n"
    "END Folded.\n";

// The same module as an Oberon system keeps it: the constants, and in a
// fold inside theirs the types, hidden; the variables in a fold of their
// own; the procedures in an expanded fold, one of them hidden inside it.
OText FoldedText() {
  OText types = OText().Piece(
      "TYPE\n"
      "  Item* = POINTER TO ItemDesc;\n"
      "  ItemDesc* = RECORD\n"
      "    next*: Item;\n"
      "    key*, val: INTEGER\n"
      "  END;\n");
  OText constants = OText()
                        .Piece("CONST\n  Max* = 100; Min = 1;\n\n")
                        .Collapsed(types, "Types")
                        .Piece("\n");
  OText variables = OText().Piece("VAR\n  count*: INTEGER;\n  w: Texts.Writer;\n");
  OText count =
      OText().Piece("PROCEDURE Count*(): INTEGER;\nBEGIN RETURN count\nEND Count;\n");
  return OText()
      .Piece("MODULE Folded;  (* declarations in folds *)\n\nIMPORT Texts, Oberon;\n\n")
      .Element(std::string("StampElems\0Alloc\0", 17),
               "\x05"
               "27 Sep 96")
      .Collapsed(constants, "Constants and types")
      .Collapsed(variables, "Variables")
      .Piece("\n")
      .Fold('\x03' + OText().Piece("Procedures").Text())
      .Piece(
          "PROCEDURE Insert*(x: Item; key: INTEGER);\nBEGIN x.key := key\nEND "
          "Insert;\n\n")
      .Collapsed(count, "Count")
      .Fold("\x02")
      .Piece("\nBEGIN count := 0\nEND Folded.\n");
}

// A document as the Oberon systems store one: its generator's name, its
// frame, a stray byte, then the text with its own tag.
std::string Document(const std::string& text) {
  return std::string("\xF7\x07TextDocs.NewDoc\0", 18) + Le32(0x00200010) +
         Le32(0x01800200) + std::string(1, '\0') + text;
}

std::string Interface(const TempDir& dir, const std::string& name,
                      const std::string& bytes) {
  {
    std::ofstream f(dir / (name + ".Mod"), std::ios::binary);
    f << bytes;
  }
  Result r = Tarnel({name + ".Mod"}, dir.path());
  EXPECT_EQ(r.exitCode, 0) << name << r.out << r.err;
  std::string dfn = ReadFile(dir / (name + ".DFN"));
  // The date stamp is the run's; the rest must agree byte for byte.
  if (auto open = dfn.find("(* "); open != std::string::npos) {
    dfn.erase(open, dfn.find(" *)", open) - open);
  }
  return dfn;
}

std::vector<fs::path> Modules() {
  std::vector<fs::path> out;
  for (const char* dir : {"cases", "reports"}) {
    for (const auto& e : fs::directory_iterator(fs::path(GOLDEN_DIR) / dir)) {
      if (e.path().extension() == ".Mod") out.push_back(e.path());
    }
  }
  return out;
}

TEST(TarnelOberonText, GivesTheSameInterfaceAsPlainText) {
  struct Variant {
    const char* name;
    std::string tag;
    std::size_t filler;
  } variants[] = {
      {"TagF001", "\xF0\x01", 0},
      {"Tag01F0", std::string("\x01\xF0", 2), 0},
      {"LongHeader", "\xF0\x01", 9000},  // the text starts in a later block
  };
  TempDir dir;
  for (const fs::path& module : Modules()) {
    std::string plain = ReadFile(module.string());
    std::string want = Interface(dir, "Plain", plain);
    for (const auto& v : variants) {
      std::string got =
          Interface(dir, v.name, Header(v.tag, v.filler) + OberonText(plain));
      EXPECT_EQ(got, want) << module.filename() << " as " << v.name;
    }
  }
}

TEST(TarnelOberonText, AnImpossibleHeaderLengthIsReadAsPlainText) {
  TempDir dir;
  std::string plain = ReadFile(std::string(GOLDEN_DIR) + "/cases/Records.Mod");
  // After a first line of tag and length, the module as plain text.
  std::string want = Interface(dir, "Plain", "\r\n" + plain);
  for (std::uint32_t length : {0u, 5u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    std::string bytes = "\xF0\x01" + Le32(length) + "\r\n" + plain;
    if (length == 0u)
      bytes.replace(2, 4, Le32(static_cast<std::uint32_t>(bytes.size() + 1)));
    EXPECT_EQ(Interface(dir, "Odd", bytes), want) << length;
  }
}

TEST(TarnelOberonText, DeclarationsInCollapsedFoldsAreRead) {
  TempDir dir;
  std::string want = Interface(dir, "Plain", kFoldedModule);
  OText folded = FoldedText();
  EXPECT_EQ(Interface(dir, "Folded", "\xF0\x01" + folded.Text()), want);
  EXPECT_EQ(Interface(dir, "Document", Document("\xF0\x01" + folded.Text())), want);
}

}  // namespace
