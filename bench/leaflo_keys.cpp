// leaflo_keys FILE [REPEATS]: the viewer's CPU time per key, headless.
//
// Runs the viewer's own start-up on FILE with a headless console (no
// terminal: the grid alone), then for each case obeys its untimed keys,
// which set the state, and its timed keys, timing the command loop that
// obeys them with the process CPU clock. This is the viewer's share of a
// key: key decoding from the script, moving the view, drawing the page into
// the grid. The presenter's share (its diff and output) is not here;
// bench/run measures the whole path on leaflo in a terminal.
//
// Prints one line per case: name, median and minimum in nanoseconds, over
// REPEATS runs (default 2000). The case "nothing" is the loop with no key:
// the clock's and the loop's own overhead.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "console/headless.h"
#include "console/term.h"
#include "runtime/runtime.h"
#include "viewer/driver.h"

namespace {

std::string Ext(char code) {
  return std::string{'\0', code};
}

struct Case {
  const char* name;
  std::string setup;  // untimed
  std::string keys;   // timed
};

long long CpuNow() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// Obeys keys until the script runs out (which reads as ESC).
void Obey(const std::string& keys) {
  Headless::QueueKeys(keys);
  Leaflo::CommandLoop();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: leaflo_keys FILE [REPEATS]\n");
    return 2;
  }
  int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2000;
  // The viewer takes its file from the first parameter.
  char* args[] = {argv[0], argv[1], nullptr};
  Runtime::Init(2, args);
  Headless::Start(true);
  if (!Leaflo::Start()) {
    std::fprintf(stderr, "leaflo_keys: cannot view %s\n", argv[1]);
    return 1;
  }
  const std::string home = Ext(Term::kHome);
  const std::string end = Ext(Term::kEnd);
  const std::string down = Ext(Term::kDown);
  const std::string up = Ext(Term::kUp);
  const std::string pgdn = Ext(Term::kPgDn);
  const std::string pgup = Ext(Term::kPgUp);
  const std::string right = Ext(Term::kRight);
  const std::string left = Ext(Term::kLeft);
  const std::vector<Case> cases = {
      {"nothing", home, ""},
      {"Down", home, down},
      {"Up", home + pgdn, up},
      {"PgDn", home, pgdn},
      {"PgUp", home + pgdn + pgdn, pgup},
      {"End", home, end},
      {"Home", end, home},
      {"Right", home, right},
      {"Left", home + right, left},
      {"Up at the top", home, up},
      {"Left at column 0", home, left},
      {"Home at the top", home, home},
      {"PgUp at the top", home, pgup},
      // The text is not in the file: the search runs over every line.
      {"failed search", home, "/zqxjv#wk\r"},
  };
  for (const Case& c : cases) {
    std::vector<long long> ns;
    ns.reserve(static_cast<std::size_t>(repeats));
    for (int i = 0; i < repeats; ++i) {
      Obey(c.setup);
      Headless::QueueKeys(c.keys);
      long long t0 = CpuNow();
      Leaflo::CommandLoop();
      long long t1 = CpuNow();
      ns.push_back(t1 - t0);
    }
    std::sort(ns.begin(), ns.end());
    std::printf("%s\t%lld\t%lld\n", c.name, ns[ns.size() / 2], ns.front());
  }
  return 0;
}
