// Running tarnel as the user does, and what its interface files hold.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace tarneltest {

// The exit code of a run that did not end within its time: the program hung.
inline constexpr int kHung = 128 + 9;

// A run of tarnel: what it showed, and the times around it. tarnel stamps
// the heading with the time it created the interface file, which lies
// between the two.
struct TarnelRun : testsupport::Result {
  std::time_t started = 0;  // before the start, by the clock of file times
  std::time_t ended = 0;    // after the end
};

// tarnel with args in directory cwd; a run that does not end within a
// minute is killed, so that a hang fails its test instead of the suite.
TarnelRun Tarnel(const std::vector<std::string>& args, const std::string& cwd);

// The heading's date stamp of a time, as "5 March 1993   9:7" (local time).
std::string DateStamp(std::time_t time);

// expected with its date placeholder @DATE@ replaced by the stamp of a
// minute of the run, and then cut to its first length bytes: the minute
// that makes it equal actual, if there is one (a run may cross a minute's
// end), else the run's first minute.
std::string Dated(const std::string& expected, const std::string& actual,
                  const TarnelRun& run, std::size_t length = std::string::npos);

// The golden file's text, dated (Dated) for the interface file at written.
std::string Expected(const std::string& golden, const std::string& written,
                     const TarnelRun& run);

// Each line followed by CR LF.
std::string Lines(const std::vector<std::string>& lines);

std::string Repeat(const std::string& s, int n);

// The whole content of a file, read in one piece (fast for big files);
// empty if it cannot be read.
std::string Contents(const std::string& path);

// The halt report on the standard output.
std::string HaltReport(int code, const std::string& module);

// A module M whose local names fill the name store to its limit: a VAR
// section of distinct names of 255 characters, one a line, with the
// names' line end lineEnd. line is set to the line on which the store
// fills.
std::string StoreFillingModule(const std::string& lineEnd, int& line);

}  // namespace tarneltest
