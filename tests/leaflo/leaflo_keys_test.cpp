// leaflo's keys in a real terminal: the keypad under the terminal types
// that tmux runs programs under, keys that mean nothing to the viewer,
// the end of the terminal while a prompt or a message waits, and file
// names typed outside ASCII.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/leaflo/leaflo_fixture.h"

namespace {

using namespace leaflotest;

class LeafloKeys : public Leaflo {
 protected:
  // Runs leaflo under the terminal type from a script, which records what
  // Start records, and leaflo's process id in the file pid. prelude runs
  // first in the script's shell, epilogue right after leaflo.
  void StartUnder(const std::string& term, const std::string& args,
                  const std::string& prelude = "", const std::string& epilogue = "") {
    std::string d = dir_.path();
    EndRun();  // the run of a case before, in the same directory
    std::string script =
        "echo $$ >'" + d + "/shell'\n" + prelude + "\nstty -a >'" + d +
        "/stty.before'\n" + "sh -c 'echo $$ >\"$0\"/pid; exec env TERM=" + term +
        " \"$1\" " + args + "' '" + d + "' '" + LEAFLO + "'\n" + "echo $? >'" + d +
        "/rc.tmp'\n" + epilogue + "\n" + "times >'" + d + "/times'\n" + "stty -a >'" + d +
        "/stty.after'\n" + "mv '" + d + "/rc.tmp' '" + d + "/rc'\n" + "exec sleep 600\n";
    std::string path = Write("run.sh", script);
    tmux_ = std::make_unique<Tmux>("sh '" + path + "'", 80, 25, d);
  }

  // Ends the run's terminal and every process of the run that outlives
  // it: the shell's sleep, when the shell ignores hang-ups (trap '' HUP),
  // and anything the prelude left in the background. They are all in the
  // shell's process group, which the pane gave a session of its own.
  void EndRun() {
    std::string shell = ReadFile(dir_ / "shell");
    pid_t group = shell.empty() ? -1 : getpgid(std::stoi(shell));
    tmux_.reset();
    if (group > 0 && group != getpgrp()) kill(-group, SIGKILL);
    std::remove((dir_ / "shell").c_str());
  }

  void TearDown() override { EndRun(); }

  int Pid() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string pid;
    while ((pid = ReadFile(dir_ / "pid")).empty() &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return pid.empty() ? -1 : std::stoi(pid);
  }

  // Waits up to seconds for the run's end; a run that has not ended by
  // then is ended here, so that no test leaves it behind.
  bool EndsWithin(int seconds, int pid) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!Ended() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (Ended()) return true;
    if (pid > 0) kill(pid, SIGKILL);
    return false;
  }

  // The processor time of the shell's children (leaflo), in seconds, from
  // the second line of the shell's times.
  double ChildSeconds() {
    std::istringstream in(ReadFile(dir_ / "times"));
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    double total = 0;
    std::istringstream parts(line);
    std::string t;
    while (parts >> t) {
      auto m = t.find('m');
      if (m == std::string::npos) continue;
      total += std::stod(t.substr(0, m)) * 60 + std::stod(t.substr(m + 1));
    }
    return total;
  }
};

class KeypadTest : public LeafloKeys, public testing::WithParamInterface<const char*> {
 protected:
  // vt220's and linux's descriptions do not switch the keypad to its
  // application mode: the terminal is left in it, as a terminal set up to
  // send those keys is, and put back after.
  void StartKeypad(const std::string& args) {
    std::string term = GetParam();
    bool left = term == "vt220" || term == "linux";
    StartUnder(term, args, left ? "printf '\\033='" : "", left ? "printf '\\033>'" : "");
  }
};

// The keypad, in application mode, moves the page as the PC's keypad
// without NumLock; its Enter ends a prompt, its "/" searches. Each key goes
// by the digit it stands for: under tmux-256color and screen no terminal
// description names these keys, vt100's names 1, 3, 5, 0 and . as corners
// and the centre, and vt220's and linux's switch the keypad to the mode
// not at all.
TEST_P(KeypadTest, TheKeypadMovesThePageAsOnThePc) {
  std::string text = Numbered(100);
  text.replace(text.find("line 60\n"), 7, "line 60 needle");
  Write("notes.txt", text);
  Write("second.txt", "the second file\n");
  StartKeypad("notes.txt");
  T().WaitForRow(0, "line 1");
  struct Step {
    const char* key;
    std::string top;  // row 0 afterwards
  };
  // 0 and "." mean nothing: the next key's page is the page before them.
  const Step steps[] = {
      {"KP3", "line 23"}, {"KP2", "line 24"}, {"KP8", "line 23"}, {"KP9", "line 1"},
      {"KP0", "line 1"},  {"KP.", "line 1"},  {"KP5", "line 1"},  {"KP1", "line 78"},
      {"KP6", "ine 78"},  {"KP6", "ne 78"},   {"KP4", "ine 78"},  {"KP7", "line 1"},
  };
  for (const Step& s : steps) {
    T().Keys({s.key});
    Pane p = T().WaitForRow(0, s.top);
    EXPECT_EQ(Tmux::Trim(p.rows[24]), "notes.txt   " + kStatus) << s.key;
  }
  T().Keys({"KP/"});
  T().WaitForRow(0, "Search for:");
  T().Type("needle");
  T().Keys({"KPEnter"});
  T().WaitForRow(0, "line 60 needle");
  T().Keys({"N"});
  T().WaitForRow(0, "New file name:");
  T().Type("second.txt");
  T().Keys({"KPEnter"});
  Pane p = T().WaitForRow(0, "the second file");
  EXPECT_EQ(Tmux::Trim(p.rows[24]), "second.txt  " + kStatus);
  T().Keys({"Escape"});
  ExpectCleanEnd();
}

// Alt with a letter, the keypad's 5, function keys without a command and
// sequences that no terminal description knows are read whole and do
// nothing: the page stays as it was and the run goes on. Alt+N and Alt+F are no N or F,
// and none of them is ESC. "=" marks raw bytes in hexadecimal.
TEST_P(KeypadTest, KeysWithoutAMeaningLeaveThePageAlone) {
  Write("notes.txt", Numbered(100));
  Write("other.txt", "the other file\n");
  StartKeypad("notes.txt");
  T().WaitForRow(0, "line 1");
  T().Keys({"Down", "Right"});
  Pane before = T().WaitForRow(0, "ine 2");
  const std::vector<std::string> keys = {"M-x",
                                         "M-n",
                                         "M-f",
                                         "M-/",
                                         "M-Enter",
                                         "M-Down",
                                         "KP5",
                                         "F1",
                                         "F5",
                                         "F12",
                                         "=1b 5b 39 39 7e",
                                         "=1b 5b 3c 30 3b 31 32 3b 35 4d",
                                         "=1b 4f 58",
                                         "=1b 1b",
                                         "M-é"};
  for (const std::string& k : keys) {
    if (k[0] == '=') {
      T().Run({"send-keys", "-H", k.substr(1)});
    } else {
      T().Keys({k});
    }
  }
  // The next key comes after all of them; had one been ESC, the run would
  // have ended, and a prompt or another file would show.
  T().Keys({"Down"});
  Pane p = T().WaitForRow(0, "ine 3");
  EXPECT_FALSE(Ended());
  for (std::size_t r = 0; r < 23; ++r) {
    EXPECT_EQ(p.rows[r], before.rows[r + 1]) << r;
    EXPECT_EQ(p.colours[r], before.colours[r + 1]) << r;
  }
  EXPECT_EQ(p.rows[24], before.rows[24]);
  EXPECT_EQ(p.colours[24], before.colours[24]);
  T().Keys({"Escape"});
  ExpectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeypadTest,
                         testing::Values("tmux-256color", "xterm-256color", "screen",
                                         "vt100", "vt220", "linux"),
                         [](const auto& p) {
                           std::string name = p.param;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

// What the terminal still holds for the shell once leaflo has ended goes
// into the file pending: the script reads it for 0.3 s, in the modes it
// found, which it then restores.
std::string ReadPending(const std::string& dir) {
  return "s=$(stty -g); stty -icanon min 0 time 3; cat >'" + dir +
         "/pending'; stty \"$s\"";
}

// An arrow key whose tail comes later than its ESC (ESC, then "[B" 150 ms
// later): with ESCDELAY above the gap the key is Down; below it the ESC
// ends the run, and the tail that follows is discarded with the rest of
// the input, never reaching the shell.
TEST_F(LeafloKeys, TheTailOfAKeySplitOnASlowLineNeverReachesTheShell) {
  Write("notes.txt", Numbered(30));
  struct Case {
    int escDelay;
    bool ends;  // the ESC alone ends the run
  } cases[] = {{100, true}, {400, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.escDelay);
    std::string d = dir_.path();
    EndRun();  // the server of the case before, on the same socket
    std::remove((dir_ / "rc").c_str());
    StartUnder("tmux-256color", "notes.txt",
               "export ESCDELAY=" + std::to_string(c.escDelay), ReadPending(d));
    T().WaitForRow(0, "line 1");
    T().Keys({"Escape"});
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    T().Type("[B");
    if (!c.ends) {
      T().WaitForRow(0, "line 2");
      EXPECT_FALSE(Ended());
      T().Keys({"Escape"});
    }
    ExpectCleanEnd();
    EXPECT_EQ(ReadFile(dir_ / "pending"), "");
  }
}

// Keys typed while leaflo reads a slow pipe wait in the terminal: a signal
// that ends the run discards them too.
TEST_F(LeafloKeys, KeysNotReadWhenASignalEndsTheRunNeverReachTheShell) {
  std::string d = dir_.path();
  StartUnder("tmux-256color", "slow", "mkfifo slow; sleep 30 >slow &", ReadPending(d));
  int pid = Pid();
  ASSERT_GT(pid, 0);
  // leaflo has the terminal (its screen) and waits for the pipe.
  ASSERT_TRUE(
      testsupport::Tmux::WaitFor([&] { return T().Format("#{alternate_on}") == "1"; }));
  T().Type("echo typed ahead");
  T().Keys({"Enter"});
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  kill(pid, SIGTERM);
  ExpectEnd("143");
  EXPECT_EQ(ReadFile(dir_ / "pending"), "");
}

// How the terminal goes while leaflo waits.
struct GoneCase {
  const char* name;
  bool message;  // waiting at "Press any key to continue", else at the prompt
  bool hangUp;   // SIGHUP to leaflo, else the terminal itself goes away
};

void PrintTo(const GoneCase& c, std::ostream* os) {
  *os << c.name;
}

class TerminalGone : public LeafloKeys, public testing::WithParamInterface<GoneCase> {};

// A hang-up ends the run through the signal, with the terminal's modes
// given back. When leaflo ignores SIGHUP (as under nohup) and the
// terminal goes, the waiting prompt or message sees the end of its input
// and the run ends as after ESC, without spinning on the dead terminal.
TEST_P(TerminalGone, WhileAPromptOrAMessageWaitsTheRunEnds) {
  const GoneCase& c = GetParam();
  Write("notes.txt", Numbered(30));
  StartUnder("tmux-256color", "notes.txt", c.hangUp ? "" : "trap '' HUP");
  T().WaitForRow(0, "line 1");
  int pid = Pid();
  ASSERT_GT(pid, 0);
  T().Keys({"N"});
  T().WaitForRow(0, "New file name:");
  T().Type("missing");
  if (c.message) {
    T().Keys({"Enter"});
    T().WaitForRow(1, "Press any key to continue");
  } else {
    T().WaitForRow(0, "New file name:missing");
  }
  if (c.hangUp) {
    ASSERT_EQ(kill(pid, SIGHUP), 0);
    ASSERT_TRUE(EndsWithin(10, pid)) << Tmux::Dump(T().Capture());
    ExpectEnd(std::to_string(128 + SIGHUP));
  } else {
    T().Run({"kill-server"});
    ASSERT_TRUE(EndsWithin(10, pid)) << "leaflo waits on a terminal that is gone";
    EXPECT_EQ(ReadFile(dir_ / "rc"), "0\n");
  }
  EXPECT_LT(ChildSeconds(), 2.0) << ReadFile(dir_ / "times");
}

INSTANTIATE_TEST_SUITE_P(
    Leaflo, TerminalGone,
    testing::Values(GoneCase{"HangUpAtThePrompt", false, true},
                    GoneCase{"HangUpAtTheMessage", true, true},
                    GoneCase{"TerminalGoneAtThePrompt", false, false},
                    GoneCase{"TerminalGoneAtTheMessage", true, false}),
    [](const auto& p) { return std::string(p.param.name); });

// A name outside ASCII typed at the prompt reaches the system as typed
// (UTF-8 here), so the file opens as it does from the command line; its
// title shows the name's PC characters.
TEST_F(Leaflo, ANameTypedInUtf8OpensTheFile) {
  Write("first.txt", "the first file\n");
  Write("\u00e9.txt", "accented name\n");
  Start("first.txt");
  T().WaitForRow(0, "the first file");
  T().Keys({"N"});
  T().WaitForRow(0, "New file name:");
  T().Type("\u00e9.txt");
  Pane p = T().WaitForRow(0, "New file name:\u00e9.txt");
  EXPECT_EQ(p.cursorCol, 14 + 5);  // one cell per character
  T().Keys({"Enter"});
  p = T().WaitForRow(0, "accented name");
  EXPECT_EQ(Tmux::Trim(p.rows[24]), "\u00e9.txt       " + kStatus);
  T().Keys({"Escape"});
  ExpectCleanEnd();

  // Named on the command line, the same file shows the same way.
  tmux_.reset();
  for (const char* f : {"rc", "stty.before", "stty.after"})
    std::remove((dir_ / f).c_str());
  Start("\u00e9.txt");
  p = T().WaitForRow(0, "accented name");
  EXPECT_EQ(Tmux::Trim(p.rows[24]), "\u00e9.txt       " + kStatus);
  T().Keys({"Escape"});
  ExpectCleanEnd();
}

}  // namespace
