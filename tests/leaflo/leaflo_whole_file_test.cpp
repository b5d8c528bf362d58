// leaflo in a real terminal on whole files: long files and their last
// line, a text read from a pipe, and files in UTF-8.
#include <memory>
#include <string>
#include <vector>

#include "tests/leaflo/leaflo_fixture.h"

namespace {

using namespace leaflotest;

// 2000 lines of about 100 characters (some 200 KB), then a last line
// without a line end; one line near the end holds a needle.
std::string LongText() {
  std::string s;
  for (int i = 1; i <= 2000; ++i) {
    std::string line = "line " + std::to_string(i) + (i == 1990 ? " needle " : " ");
    line.resize(100, static_cast<char>('a' + i % 26));
    s += line + "\n";
  }
  return s + "the last line, without a line end";
}

class WholeFile : public Leaflo {
 protected:
  // leaflo reading the file from a pipe, as its standard input.
  void StartPiped(const std::string& file) {
    std::string d = dir_.path();
    std::string command = "stty -a >'" + d + "/stty.before'; cat '" + file + "' | '" +
                          LEAFLO + "' /dev/stdin; echo $? >'" + d +
                          "/rc.tmp'; stty -a >'" + d + "/stty.after'; mv '" + d +
                          "/rc.tmp' '" + d + "/rc'; exec sleep 600";
    tmux_ = std::make_unique<Tmux>(command, 80, 25, d);
  }

  // End shows the last 23 lines, the last line on row 22; a search finds
  // the needle near the end; PgUp and Home go back from there.
  void EndAndSearchReachTheEnd(const std::string& title) {
    Pane p = T().WaitForRow(0, Tmux::Trim(LongText().substr(0, 79)));
    EXPECT_EQ(Tmux::Trim(p.rows[24]), title + kStatus);
    T().Keys({"End"});
    p = T().WaitForRow(22, "the last line, without a line end");
    EXPECT_EQ(Tmux::Trim(p.rows[0]).substr(0, 10), "line 1979 ");
    EXPECT_EQ(Tmux::Trim(p.rows[23]), "");
    T().Keys({"Home", "/"});
    T().WaitForRow(0, "Search for:");
    T().Type("needle");
    T().Keys({"Enter"});
    p = T().WaitFor(
        [](const Pane& pane) {
          return pane.rows[0].substr(0, 17) == "line 1990 needle ";
        },
        "the needle's line on top");
    EXPECT_EQ(Tmux::Trim(p.rows[11]), "the last line, without a line end");
    T().Keys({"Escape"});
    ExpectCleanEnd();
  }
};

TEST_F(WholeFile, EndAndSearchReachTheEndOfALongFile) {
  Write("long.txt", LongText());
  Start("long.txt");
  EndAndSearchReachTheEnd("long.txt    ");
}

TEST_F(WholeFile, APipeIsReadToItsEnd) {
  Write("long.txt", LongText());
  StartPiped(dir_ / "long.txt");
  EndAndSearchReachTheEnd("/dev/stdin  ");
}

// More than the 256 MiB that once was the heap's limit, from a generator
// through a pipe: End shows the last line, a search from the top finds it.
TEST_F(WholeFile, APipeLargerThan256MiBIsReadWhole) {
  std::string d = dir_.path();
  // 3 million lines of 94 bytes: 282 MB.
  const std::string line =
      "a line of the generated text, much like a log line, repeated many times over to "
      "fill the pipe";
  std::string command = "stty -a >'" + d + "/stty.before'; { yes '" + line +
                        "' | head -n 3000000; echo 'Zebra: the very last line'; } | '" +
                        LEAFLO + "' /dev/stdin; echo $? >'" + d + "/rc.tmp'; stty -a >'" +
                        d + "/stty.after'; mv '" + d + "/rc.tmp' '" + d +
                        "/rc'; exec sleep 600";
  tmux_ = std::make_unique<Tmux>(command, 80, 25, d);
  T().WaitForRow(0, Tmux::Trim(line.substr(0, 79)));
  T().Keys({"End"});
  Pane p = T().WaitForRow(22, "Zebra: the very last line");
  EXPECT_EQ(Tmux::Trim(p.rows[23]), "");
  T().Keys({"Home", "/"});
  T().WaitForRow(0, "Search for:");
  T().Type("Zebra");
  T().Keys({"Enter"});
  p = T().WaitForRow(0, "Zebra: the very last line");
  EXPECT_EQ(Tmux::Trim(p.rows[1]), "");
  T().Keys({"Escape"});
  ExpectCleanEnd();
}

// Each character one cell: its glyph where the PC's character set has
// one, the small square where not; lines cut at 79 characters; a search
// typed in UTF-8 finds the characters it names.
TEST_F(WholeFile, AUtf8FileShowsOneCellPerCharacter) {
  std::string letters;
  for (int i = 0; i < 100; ++i) letters += "é";
  std::string text = "Größe: 5 × 3 ≤ 20 €, ☺ ✓ 😀\n" + letters + "\n";
  for (int i = 3; i <= 30; ++i) text += "Zeile " + std::to_string(i) + "\n";
  text += "die größte Zeile, mit mehr Text dahinter\n";
  Write("utf8.txt", text);
  Start("utf8.txt");
  // ×, ✓, €, and the emoji are not in the PC's set.
  Pane p = T().WaitForRow(0, "Größe: 5 ■ 3 ≤ 20 ■, ☺ ■ ■");
  std::string shown;
  for (int i = 0; i < 79; ++i) shown += "é";
  EXPECT_EQ(Tmux::Trim(p.rows[1]), shown);
  EXPECT_EQ(p.colours[1][78], kPage);
  T().Keys(std::vector<std::string>(22, "Right"));
  p = T().WaitForRow(0, " ■ ■");
  EXPECT_EQ(Tmux::Trim(p.rows[1]),
            shown.substr(0, std::size_t{78} * 2));  // 78 letters of 2 bytes
  T().Keys({"/"});
  T().WaitForRow(0, "Search for:");
  T().Type("größte");
  T().Keys({"Enter"});
  T().WaitForRow(0, "mehr Text dahinter");  // still 22 characters to the right
  T().Keys({"C-Left"});
  T().WaitForRow(0, "die größte Zeile, mit mehr Text dahinter");
  T().Keys({"Escape"});
  ExpectCleanEnd();
}

}  // namespace
