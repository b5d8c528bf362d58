// leaflo in a real terminal on Oberon documents and on texts with
// collapsed folds: the module's text shows, as tarnel reads it, never a
// document's binary header or a fold's label.
#include <string>
#include <vector>

#include "tests/leaflo/leaflo_fixture.h"
#include "tests/support/oberon_text.h"

namespace {

using namespace leaflotest;
using oberontest::Document;
using oberontest::OText;

// A module whose declarations are folded away: its constants hidden in a
// collapsed fold, and within them its variables in another.
OText Folded() {
  return OText()
      .Piece("MODULE Folds;\r")
      .Collapsed(OText()
                     .Piece("CONST Hidden* = 1;\r")
                     .Collapsed(OText().Piece("VAR deeper*: INTEGER;\r"), "Variables"),
                 "Constants")
      .Piece("\rEND Folds.\r");
}

// Its rows: each fold's ends (elements of the text) show as blanks.
const std::vector<std::string> kFoldedRows = {"MODULE Folds;", " CONST Hidden* = 1;",
                                              " VAR deeper*: INTEGER;", "", "END Folds."};

struct DocumentCase {
  const char* name;
  std::string file;
  std::vector<std::string> rows;  // rows 0 on, blanks trimmed on the right
  std::string search;             // a text of a line that the search puts on top
};

void PrintTo(const DocumentCase& c, std::ostream* os) {
  *os << c.name;
}

class OberonDocument : public Leaflo, public testing::WithParamInterface<DocumentCase> {};

TEST_P(OberonDocument, ShowsTheModulesText) {
  const DocumentCase& c = GetParam();
  Write("Folds.Mod", c.file);
  Start("Folds.Mod");
  Pane p = T().WaitForRow(24, "Folds.Mod   " + kStatus);
  for (std::size_t r = 0; r < 24; ++r) {
    EXPECT_EQ(Tmux::Trim(p.rows[r]), r < c.rows.size() ? c.rows[r] : "") << r;
  }
  EXPECT_EQ(p.colours[0][0], kPage);
  T().Keys({"/"});
  T().WaitForRow(0, "Search for:");
  T().Type(c.search);
  T().Keys({"Enter"});
  p = T().WaitForRow(0, [&] {
    for (const std::string& row : c.rows) {
      if (row.find(c.search) != std::string::npos) return row;
    }
    return std::string("no such row");
  }());
  T().Keys({"Escape"});
  ExpectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(
    Leaflo, OberonDocument,
    testing::Values(
        DocumentCase{"Document",
                     Document(OText()
                                  .Piece("MODULE Doc;\r")
                                  .Piece("  IMPORT Texts;\r", "Syntax10b.Scn.Fnt")
                                  .Piece("END Doc.\r")
                                  .File()),
                     {"MODULE Doc;", "  IMPORT Texts;", "END Doc."},
                     "END"},
        DocumentCase{"CollapsedFolds", Folded().File(), kFoldedRows, "deeper"},
        DocumentCase{"CollapsedFoldsInADocument", Document(Folded().File()), kFoldedRows,
                     "Hidden"}),
    [](const testing::TestParamInfo<DocumentCase>& i) {
      return std::string(i.param.name);
    });

}  // namespace
