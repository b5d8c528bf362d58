// tarnel --doc: the interface laid out for reading, with its doc comments,
// for a module of each dialect (goldens under doc/: X.Mod beside X.def).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/oberon_text.h"
#include "tests/support/tempdir.h"
#include "tests/tarnel/tarnel_run.h"

namespace {

namespace fs = std::filesystem;
using tarneltest::Tarnel;
using tarneltest::TarnelRun;
using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::TempDir;

std::vector<std::string> DocModules() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::path(GOLDEN_DIR) / "doc")) {
    if (entry.path().extension() == ".Mod") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Golden(const std::string& name, const std::string& extension) {
  return ReadFile(std::string(GOLDEN_DIR) + "/doc/" + name + extension);
}

class TarnelDoc : public testing::TestWithParam<std::string> {};

// Into NAME.def, and the same bytes on the standard output with -c; the
// run's messages as for the interface file.
TEST_P(TarnelDoc, TheReadableInterfaceMatchesByteForByte) {
  const std::string name = GetParam();
  TempDir dir;
  dir.Write(name + ".Mod", Golden(name, ".Mod"));
  TarnelRun r = Tarnel({"--doc", name + ".Mod"}, dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ReadFile(dir / (name + ".def")), Golden(name, ".def"));
  EXPECT_FALSE(Exists(dir / (name + ".DFN")));
  TarnelRun c = Tarnel({"--doc", "-c", name + ".Mod"}, dir.path());
  EXPECT_EQ(c.exitCode, 0);
  EXPECT_EQ(c.out, Golden(name, ".def"));
  EXPECT_EQ(c.err, r.err);
}

INSTANTIATE_TEST_SUITE_P(Dialects, TarnelDoc, testing::ValuesIn(DocModules()),
                         [](const testing::TestParamInfo<std::string>& p) {
                           return p.param;
                         });

// An Oberon text file gives the readable interface of its text.
TEST(TarnelDocOberonText, ATextFileGivesTheInterfaceOfItsText) {
  std::string plain = Golden("Shapes", ".Mod");
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < plain.size()) {
    std::size_t to = plain.find('\n', from);
    if (to == std::string::npos) to = plain.size();
    lines.push_back(plain.substr(from, to - from));
    from = to + 1;
  }
  TempDir dir;
  dir.Write("Shapes.Mod",
            oberontest::Header(oberontest::kTagF001, 64) + oberontest::CrLines(lines));
  TarnelRun r = Tarnel({"--doc", "Shapes.Mod"}, dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadFile(dir / "Shapes.def"), Golden("Shapes", ".def"));
}

// Many modules, into a folder of their own.
TEST(TarnelDocManyModules, EachGetsItsFileInTheOutputFolder) {
  TempDir dir;
  dir.Write("Shapes.Mod", Golden("Shapes", ".Mod"));
  dir.Write("Ooc.Mod", Golden("Ooc", ".Mod"));
  TarnelRun r = Tarnel({"--doc", "-o", "readable", "Shapes.Mod", "Ooc.Mod"}, dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadFile(dir / "readable/Shapes.def"), Golden("Shapes", ".def"));
  EXPECT_EQ(ReadFile(dir / "readable/Ooc.def"), Golden("Ooc", ".def"));
}

}  // namespace
