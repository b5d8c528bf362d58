#include "tests/support/tmux.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace testsupport {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Applies one SGR sequence's parameters to the state.
void ApplySgr(const std::string& params, StyledCell& s) {
  std::vector<int> p;
  std::istringstream in(params);
  for (std::string item; std::getline(in, item, ';');)
    p.push_back(item.empty() ? 0 : std::stoi(item));
  if (p.empty()) p.push_back(0);
  for (std::size_t i = 0; i < p.size(); ++i) {
    int v = p[i];
    if (v == 0) {
      s = StyledCell{};
    } else if (v == 1) {
      s.bold = true;
    } else if (v == 4) {
      s.underline = true;
    } else if (v == 5) {
      s.blink = true;
    } else if (v == 7) {
      s.reverse = true;
    } else if (v == 22) {
      s.bold = false;
    } else if (v == 24) {
      s.underline = false;
    } else if (v == 25) {
      s.blink = false;
    } else if (v == 27) {
      s.reverse = false;
    } else if (v >= 30 && v <= 37) {
      s.fg = v - 30;
    } else if (v == 39) {
      s.fg = -1;
    } else if (v >= 40 && v <= 47) {
      s.bg = v - 40;
    } else if (v == 49) {
      s.bg = -1;
    } else if (v >= 90 && v <= 97) {
      s.fg = v - 90 + 8;
    } else if (v >= 100 && v <= 107) {
      s.bg = v - 100 + 8;
    } else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
      (v == 38 ? s.fg : s.bg) = p[i + 2];
      i += 2;
    }
  }
}

std::string TmuxProgram() {
#ifdef TMUX_PROGRAM
  return TMUX_PROGRAM;
#else
  return {};
#endif
}

}  // namespace

std::vector<std::vector<StyledCell>> ParseStyled(const std::string& captured,
                                                 std::size_t width, bool defaultFill) {
  std::vector<std::vector<StyledCell>> rows;
  StyledCell state;
  for (const std::string& line : Lines(captured)) {
    std::vector<StyledCell> row;
    for (std::size_t i = 0; i < line.size();) {
      if (line[i] == '\033' && i + 1 < line.size() && line[i + 1] == '[') {
        std::size_t end = line.find_first_of("ABCDEFGHJKSTfmnsu", i + 2);
        if (end == std::string::npos) break;
        if (line[end] == 'm') ApplySgr(line.substr(i + 2, end - i - 2), state);
        i = end + 1;
        continue;
      }
      auto lead = static_cast<unsigned char>(line[i]);
      std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      StyledCell cell = state;
      cell.glyph = line.substr(i, n);
      row.push_back(cell);
      i += n;
    }
    // The cells behind the text keep the state in force at its end.
    StyledCell blank = defaultFill ? StyledCell{} : state;
    blank.glyph = " ";
    if (row.size() < width) row.resize(width, blank);
    rows.push_back(row);
  }
  return rows;
}

std::string Utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

bool Tmux::Available() {
  return !TmuxProgram().empty() && access(TmuxProgram().c_str(), X_OK) == 0;
}

Tmux::Tmux(const std::string& command, int cols, int rows, const std::string& dir) {
  std::string cwd = dir;
  if (cwd.empty()) {
    own_ = std::make_unique<TempDir>();
    cwd = own_->path();
  }
  socket_ = cwd + "/tmux.sock";
  // The server reads and writes UTF-8 whatever the caller's locale.
  setenv("LC_ALL", "C.UTF-8", 1);
  unsetenv("TMUX");
  Run({"new-session", "-d", "-x", std::to_string(cols), "-y", std::to_string(rows), "-e",
       "TERM=tmux-256color", "-e", "LANG=C.UTF-8", "-c", cwd, "sh", "-c", command, ";",
       "set-option", "status", "off"});
  started_ = !Format("#{socket_path}").empty();
}

Tmux::~Tmux() {
  if (!viewerSize_.empty()) {
    RunViewer({"kill-server"});
    unlink((socket_ + ".viewer").c_str());
  }
  Run({"kill-server"});
  unlink(socket_.c_str());  // the server leaves it behind
}

Result Tmux::RunViewer(std::vector<std::string> args) const {
  args.insert(args.begin(),
              {TmuxProgram(), "-S", socket_ + ".viewer", "-f", "/dev/null"});
  return RunProgram(args);
}

// The viewer's pane runs a read-only client of this session under
// tmux-256color, which has no background colour erase: the client writes
// erased cells of other colours as blanks. The session's window keeps its
// size whatever size the client has.
bool Tmux::StartViewer(const std::string& size) const {
  Run({"set-option", "-w", "window-size", "manual"});
  auto x = size.find('x');
  std::string client = "exec env -u TMUX TERM=tmux-256color " + TmuxProgram() + " -S '" +
                       socket_ + "' -f /dev/null attach-session -r";
  RunViewer({"new-session", "-d", "-x", size.substr(0, x), "-y", size.substr(x + 1), "-e",
             "TERM=tmux-256color", "-e", "LANG=C.UTF-8", "sh", "-c", client, ";",
             "set-option", "status", "off"});
  viewerSize_ = size;
  return true;
}

std::string Tmux::RenderedText() const {
  std::string size = Format("#{window_width}x#{window_height}");
  if (viewerSize_.empty()) {
    StartViewer(size);
  } else if (viewerSize_ != size) {
    auto x = size.find('x');
    RunViewer({"resize-window", "-x", size.substr(0, x), "-y", size.substr(x + 1)});
    viewerSize_ = size;
  }
  // The client shows the pane a moment after it changes: its text is
  // waited for.
  std::string captured;
  WaitFor(
      [&] {
        std::vector<std::string> rows = Rows();
        captured = RunViewer({"capture-pane", "-p", "-e", "-N"}).out;
        std::vector<std::string> shown = Lines(RunViewer({"capture-pane", "-p"}).out);
        return shown == rows;
      },
      3000, 5);
  return captured;
}

std::vector<std::vector<StyledCell>> Tmux::Rendered(std::size_t width) const {
  return ParseStyled(RenderedText(), width, true);
}

Result Tmux::Run(std::vector<std::string> args) const {
  args.insert(args.begin(), {TmuxProgram(), "-S", socket_, "-f", "/dev/null"});
  return RunProgram(args);
}

void Tmux::Keys(const std::vector<std::string>& keys) const {
  std::vector<std::string> args = {"send-keys"};
  args.insert(args.end(), keys.begin(), keys.end());
  Run(args);
}

void Tmux::Type(const std::string& text) const {
  Run({"send-keys", "-l", text});
}

void Tmux::Resize(int cols, int rows) const {
  Run({"resize-window", "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

void Tmux::Record(const std::string& file) const {
  Run({"pipe-pane", "-o", "cat > '" + file + "'"});
}

void Tmux::StopRecording() const {
  Run({"pipe-pane"});
}

std::vector<std::string> Tmux::Rows() const {
  return Lines(Run({"capture-pane", "-p"}).out);
}

std::vector<std::vector<StyledCell>> Tmux::Cells(std::size_t width) const {
  return ParseStyled(Run({"capture-pane", "-p", "-e"}).out, width);
}

std::string Tmux::Format(const std::string& format) const {
  std::string out = Run({"display-message", "-p", format}).out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

PaneState Tmux::Capture(std::size_t width, bool rendered) const {
  PaneState pane;
  pane.rows = Rows();
  pane.cells = rendered ? Rendered(width) : Cells(width);
  std::string info = Format(
      "#{cursor_y} #{cursor_x} #{cursor_flag} "
      "#{alternate_on}#{keypad_flag}#{keypad_cursor_flag}"
      "#{insert_flag}#{origin_flag}#{mouse_any_flag}#{wrap_flag}");
  int shown = 0;
  char modes[16] = {};
  if (std::sscanf(info.c_str(), "%d %d %d %15s", &pane.cursorRow, &pane.cursorCol, &shown,
                  modes) == 4) {
    pane.cursorShown = shown != 0;
    pane.modes = modes;
  }
  return pane;
}

bool Tmux::WaitFor(const std::function<bool()>& done, int timeoutMs, int pollMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
  }
}

bool Tmux::WaitForRow(int row, const std::string& text, int timeoutMs) const {
  return WaitFor(
      [&] {
        std::vector<std::string> rows = Rows();
        if (row >= static_cast<int>(rows.size())) return text.empty();
        return Trim(rows[static_cast<std::size_t>(row)]) == text;
      },
      timeoutMs);
}

std::string Tmux::Trim(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

}  // namespace testsupport
