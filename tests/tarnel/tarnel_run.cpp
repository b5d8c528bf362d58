#include "tests/tarnel/tarnel_run.h"

#include <sys/stat.h>

#include <ctime>
#include <fstream>

#include "tests/support/tempdir.h"

namespace tarneltest {

testsupport::Result Tarnel(const std::vector<std::string>& args, const std::string& cwd) {
  std::vector<std::string> argv{"/usr/bin/timeout", "-s", "KILL", "60", TARNEL};
  argv.insert(argv.end(), args.begin(), args.end());
  return testsupport::RunProgram(argv, cwd);
}

std::string DateStamp(const std::string& path) {
  static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return "(no file)";
  std::tm tm{};
  localtime_r(&st.st_mtime, &tm);
  return std::to_string(tm.tm_mday) + " " + kMonths[tm.tm_mon] + " " +
         std::to_string(tm.tm_year + 1900) + "   " + std::to_string(tm.tm_hour) + ":" +
         std::to_string(tm.tm_min);
}

std::string Expected(const std::string& golden, const std::string& written) {
  std::string text = testsupport::ReadFile(golden);
  if (auto at = text.find("@DATE@"); at != std::string::npos) {
    text.replace(at, 6, DateStamp(written));
  }
  return text;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

std::string Repeat(const std::string& s, int n) {
  std::string r;
  r.reserve(s.size() * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

std::string Contents(const std::string& path) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  if (!f) return {};
  std::string text(static_cast<std::size_t>(f.tellg()), '\0');
  f.seekg(0);
  f.read(text.data(), static_cast<std::streamsize>(text.size()));
  return text;
}

std::string HaltReport(int code, const std::string& module) {
  std::string number = std::to_string(code);
  std::string first =
      "Run time error code:" + std::string(8 - number.size(), ' ') + number;
  std::string second = "in module " + module;
  second.resize(45, ' ');
  return first + " \r\n" + second + "\r\n";
}

}  // namespace tarneltest
