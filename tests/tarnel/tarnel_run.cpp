#include "tests/tarnel/tarnel_run.h"

#include <ctime>
#include <fstream>

#include "scanner/scan.h"
#include "tests/support/tempdir.h"

namespace tarneltest {

namespace {

std::time_t Now(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return t.tv_sec;
}

}  // namespace

TarnelRun Tarnel(const std::vector<std::string>& args, const std::string& cwd) {
  std::vector<std::string> argv{"/usr/bin/timeout", "-s", "KILL", "60", TARNEL};
  argv.insert(argv.end(), args.begin(), args.end());
  TarnelRun run;
  // The file system stamps files by the coarse clock, which lags the fine
  // one by up to a tick: the start by the coarse clock is never later than
  // the interface file's time, the end by the fine one never earlier.
  run.started = Now(CLOCK_REALTIME_COARSE);
  static_cast<testsupport::Result&>(run) = testsupport::RunProgram(argv, cwd);
  run.ended = Now(CLOCK_REALTIME);
  return run;
}

std::string DateStamp(std::time_t time) {
  static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};
  std::tm tm{};
  localtime_r(&time, &tm);
  return std::to_string(tm.tm_mday) + " " + kMonths[tm.tm_mon] + " " +
         std::to_string(tm.tm_year + 1900) + "   " + std::to_string(tm.tm_hour) + ":" +
         std::to_string(tm.tm_min);
}

std::string Dated(const std::string& expected, const std::string& actual,
                  const TarnelRun& run, std::size_t length) {
  std::size_t at = expected.find("@DATE@");
  if (at == std::string::npos) return expected.substr(0, length);
  auto with = [&](std::time_t minute) {
    std::string text = expected;
    text.replace(at, 6, DateStamp(minute));
    return text.substr(0, length);
  };
  for (std::time_t minute = run.started - run.started % 60; minute <= run.ended;
       minute += 60) {
    std::string text = with(minute);
    if (text == actual) return text;
  }
  return with(run.started);
}

std::string Expected(const std::string& golden, const std::string& written,
                     const TarnelRun& run) {
  return Dated(testsupport::ReadFile(golden), testsupport::ReadFile(written), run);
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

std::string StoreFillingModule(const std::string& lineEnd, int& line) {
  // Each name takes its length byte and 255 characters; the keywords fill
  // the store's first 177 bytes, and its last byte is never part of a name.
  const int fit = (Scan::kNameStoreLimit - 1 - 177) / 256;
  std::string s = "MODULE M;" + lineEnd + "VAR" + lineEnd;
  s.reserve(static_cast<std::size_t>(fit + 2) * 260);
  for (int i = 0; i <= fit + 1; ++i) {
    std::string number = std::to_string(i);
    s += "  a" + std::string(254 - number.size(), 'x') + number + "," + lineEnd;
  }
  line = 2 + fit + 1;
  return s + "  b*: INTEGER;" + lineEnd + "END M." + lineEnd;
}

}  // namespace tarneltest
