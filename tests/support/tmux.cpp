#include "console/tmux_session.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "tests/support/process.h"

namespace testsupport {
namespace {

int sessions = 0;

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

std::vector<std::vector<StyledCell>> ParseStyled(const std::string& captured) {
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
    rows.push_back(row);
  }
  return rows;
}

bool TmuxSession::Available() {
  return !TmuxProgram().empty() && access(TmuxProgram().c_str(), X_OK) == 0;
}

TmuxSession::TmuxSession(const std::string& script, int cols, int rows) {
  socket_ = "console-test-" + std::to_string(getpid()) + "-" + std::to_string(++sessions);
  // The server reads and writes UTF-8 whatever the caller's locale.
  setenv("LC_ALL", "C.UTF-8", 1);
  unsetenv("TMUX");
  Run({"new-session", "-d", "-x", std::to_string(cols), "-y", std::to_string(rows), "sh",
       "-c", script});
  socketPath_ = Format("#{socket_path}");
  started_ = !socketPath_.empty();
}

TmuxSession::~TmuxSession() {
  Run({"kill-server"});
  if (!socketPath_.empty()) unlink(socketPath_.c_str());  // the server leaves it behind
}

std::string TmuxSession::Run(std::vector<std::string> args) const {
  std::vector<std::string> argv = {TmuxProgram(), "-L", socket_, "-f", "/dev/null"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv).out;
}

std::vector<std::string> TmuxSession::Rows() const {
  return Lines(Run({"capture-pane", "-p"}));
}

std::vector<std::vector<StyledCell>> TmuxSession::Cells() const {
  return ParseStyled(Run({"capture-pane", "-p", "-e"}));
}

std::string TmuxSession::Format(const std::string& format) const {
  std::string out = Run({"display-message", "-p", format});
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

void TmuxSession::Keys(const std::vector<std::string>& keys) const {
  std::vector<std::string> args = {"send-keys"};
  args.insert(args.end(), keys.begin(), keys.end());
  Run(args);
}

void TmuxSession::Literal(const std::string& text) const {
  Run({"send-keys", "-l", text});
}

void TmuxSession::Resize(int cols, int rows) const {
  Run({"resize-window", "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

void TmuxSession::Record(const std::string& file) const {
  Run({"pipe-pane", "-o", "cat > '" + file + "'"});
}

void TmuxSession::StopRecording() const {
  Run({"pipe-pane"});
}

bool TmuxSession::WaitFor(const std::function<bool()>& done, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool TmuxSession::WaitForRow(int row, const std::string& text, int timeoutMs) const {
  return WaitFor(
      [&] {
        std::vector<std::string> rows = Rows();
        if (row >= static_cast<int>(rows.size())) return text.empty();
        std::string got = rows[static_cast<std::size_t>(row)];
        got.erase(got.find_last_not_of(' ') + 1);
        return got == text;
      },
      timeoutMs);
}

}  // namespace testsupport
