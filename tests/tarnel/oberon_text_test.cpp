// Modules saved by an Oberon system: a binary header in front of the text,
// lines ended by a carriage return alone, embedded objects as 1CX. tarnel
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
// table and formatting runs (with 0X and control bytes), and filler.
std::string Header(std::string tag, std::size_t filler) {
  std::string body = std::string("\x00\x00\x00\x00", 4) + "\x01Syntax10.Scn.Fnt" +
                     std::string("\x00\x01\x00\x00\x00\x0c\x12\x00\x00\x00", 10) +
                     std::string(filler, '\0');
  return tag + Le32(static_cast<std::uint32_t>(6 + body.size())) + body;
}

// The module's text with carriage returns alone, an embedded object (1CX)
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

}  // namespace
