// A program in a real terminal, for tests that watch it there: a private
// tmux server runs it in a detached window, the test sends keys and reads
// the pane back, its characters, colours, cursor and modes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/tempdir.h"

namespace testsupport {

// One cell of a captured pane with its SGR state: colours as the
// terminal's indexes (-1 the default), and the attributes.
struct StyledCell {
  std::string glyph = " ";  // UTF-8
  int fg = -1, bg = -1;
  bool bold = false, underline = false, blink = false, reverse = false;
};

// The pane at one moment.
struct PaneState {
  std::vector<std::string> rows;               // the text, as in Tmux::Rows
  std::vector<std::vector<StyledCell>> cells;  // as in Tmux::Cells
  int cursorRow = -1, cursorCol = -1;
  bool cursorShown = false;
  // The modes tmux keeps for the pane, one digit each: alternate screen,
  // keypad, cursor keys, insert, origin, mouse and line wrapping.
  std::string modes;
};

class Tmux {
 public:
  // Whether the tmux found at configuration can be run.
  static bool Available();

  // Runs command with sh -c in a cols x rows window whose pane starts in
  // dir, with TERM=tmux-256color and LANG=C.UTF-8. The server's socket lies
  // in dir too (in a directory of the session's own if dir is empty); the
  // server reads no configuration file and reads and writes UTF-8 whatever
  // the caller's locale.
  explicit Tmux(const std::string& command, int cols = 80, int rows = 25,
                const std::string& dir = {});
  ~Tmux();
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  bool started() const { return started_; }

  // One tmux command (and its arguments) on this server.
  Result Run(std::vector<std::string> args) const;

  // Key names as tmux knows them ("Up", "C-c", "F1", "NPage").
  void Keys(const std::vector<std::string>& keys) const;
  // Text typed as it is.
  void Type(const std::string& text) const;
  // The window changes its size, as when the user drags the terminal.
  void Resize(int cols, int rows) const;

  // Records what the program writes to the terminal into file, until
  // StopRecording.
  void Record(const std::string& file) const;
  void StopRecording() const;

  // The pane as text, one string per row (capture-pane).
  std::vector<std::string> Rows() const;
  // The pane with its colours and attributes (capture-pane -e), each row
  // as far as its text goes; with a width, rows shorter than it are
  // filled up with blanks in the state in force at their end.
  std::vector<std::vector<StyledCell>> Cells(std::size_t width = 0) const;
  // A tmux format of the pane, such as "#{alternate_on}".
  std::string Format(const std::string& format) const;
  // The pane with its colours as a terminal shows it to a person: through
  // a second tmux whose pane holds a client of this session, read once
  // that client shows what the pane holds. A capture of the pane itself
  // leaves out the blanks at the end of a row that the program erased
  // (in whatever colours it erased them); the client's terminal, which
  // erases in the default colours only, is sent those as blanks in their
  // colours. Rows are filled up to width with default blanks, as the
  // client leaves them. RenderedText is that capture as capture-pane -e
  // writes it.
  std::vector<std::vector<StyledCell>> Rendered(std::size_t width = 0) const;
  std::string RenderedText() const;
  // Rows, Cells (filled up to width; rendered, or as the pane's capture)
  // and the cursor and modes, one after the other.
  PaneState Capture(std::size_t width = 0, bool rendered = false) const;

  // Polls every pollMs until done() holds or timeoutMs passes; false on
  // the timeout.
  static bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000,
                      int pollMs = 10);
  // Waits until row shows exactly text (trailing blanks ignored).
  bool WaitForRow(int row, const std::string& text, int timeoutMs = 10000) const;

  // s without its trailing blanks.
  static std::string Trim(std::string s);

 private:
  // The second tmux of Rendered, started the first time it is wanted.
  Result RunViewer(std::vector<std::string> args) const;
  bool StartViewer(const std::string& size) const;

  std::unique_ptr<TempDir> own_;  // the directory, when the caller gave none
  std::string socket_;
  bool started_ = false;
  mutable std::string viewerSize_;  // the viewer's window, "" before it runs
};

// The cells parsed from capture-pane -e output, each row filled up to
// width (if given) as in Tmux::Cells, or with default blanks.
std::vector<std::vector<StyledCell>> ParseStyled(const std::string& captured,
                                                 std::size_t width = 0,
                                                 bool defaultFill = false);

// One character in UTF-8.
std::string Utf8(char32_t c);

}  // namespace testsupport
