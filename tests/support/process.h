// Runs a program as a child process and collects what it wrote.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct Result {
  int exitCode = -1;  // exit status, or 128 + signal number
  std::string out;    // standard output, byte for byte
  std::string err;    // standard error
};

// Runs argv[0] with argv in directory cwd (empty: the current one), with
// standard input from stdinText, and waits for it.
Result RunProgram(const std::vector<std::string>& argv, const std::string& cwd = {},
                  const std::string& stdinText = {});

}  // namespace testsupport
