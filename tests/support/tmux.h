// A detached tmux session on a private server, for tests that watch a
// program in a real terminal: send keys, read the screen back.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// One cell of a captured screen with its SGR state: colours as the
// terminal's indexes (-1 the default), and the attributes.
struct StyledCell {
  std::string glyph = " ";  // UTF-8
  int fg = -1, bg = -1;
  bool bold = false, underline = false, blink = false, reverse = false;
};

class TmuxSession {
 public:
  // Runs script with sh -c in a cols x rows window. The server gets a
  // socket of its own and no configuration file.
  TmuxSession(const std::string& script, int cols = 80, int rows = 25);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  static bool Available();
  bool started() const { return started_; }

  // The screen as text, one string per row without trailing blanks.
  std::vector<std::string> Rows() const;
  // The screen with its colours and attributes (capture-pane -e).
  std::vector<std::vector<StyledCell>> Cells() const;
  // A tmux format of the pane, such as "#{alternate_on}".
  std::string Format(const std::string& format) const;

  // Key names as tmux knows them ("Up", "C-c", "F1"), or literal text.
  void Keys(const std::vector<std::string>& keys) const;
  void Literal(const std::string& text) const;
  void Resize(int cols, int rows) const;

  // Records what the program writes to the terminal into file, until
  // StopRecording.
  void Record(const std::string& file) const;
  void StopRecording() const;

  // Polls until done() holds or timeoutMs passes; false on the timeout.
  static bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000);
  // Waits until row shows exactly text (trailing blanks ignored).
  bool WaitForRow(int row, const std::string& text, int timeoutMs = 10000) const;

 private:
  std::string Run(std::vector<std::string> args) const;
  std::string socket_;
  std::string socketPath_;
  bool started_ = false;
};

// The cells parsed from capture-pane -e output.
std::vector<std::vector<StyledCell>> ParseStyled(const std::string& captured);

}  // namespace testsupport
