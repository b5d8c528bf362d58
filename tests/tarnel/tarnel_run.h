// Running tarnel as the user does, and what its interface files hold.
#pragma once

#include <string>
#include <vector>

#include "tests/support/process.h"

namespace tarneltest {

// The exit code of a run that did not end within its time: the program hung.
inline constexpr int kHung = 128 + 9;

// tarnel with args in directory cwd; a run that does not end within a
// minute is killed, so that a hang fails its test instead of the suite.
testsupport::Result Tarnel(const std::vector<std::string>& args, const std::string& cwd);

// The heading's date stamp for the file at path, from its modification time.
std::string DateStamp(const std::string& path);

// The golden text with its date placeholder @DATE@ filled from the written file.
std::string Expected(const std::string& golden, const std::string& written);

// Each line followed by CR LF.
std::string Lines(const std::vector<std::string>& lines);

std::string Repeat(const std::string& s, int n);

// The whole content of a file, read in one piece (fast for big files);
// empty if it cannot be read.
std::string Contents(const std::string& path);

// The halt report on the standard output.
std::string HaltReport(int code, const std::string& module);

}  // namespace tarneltest
