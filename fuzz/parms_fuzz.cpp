// The command-tail splitting on arbitrary bytes: every parameter is a run
// of characters above the blank, and together they are the tail's runs.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "parms/parms.h"
#include "runtime/runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Runtime::HeapMark start = Runtime::Mark();
  Runtime::Release(start);
  static std::vector<char> area;
  area.assign(data, data + size);
  if (area.empty()) area.push_back('\0');
  std::vector<char> original = area;
  Parms::SplitTail(area);

  // The runs of characters above 20X within the tail, as the parameters must be.
  std::vector<std::string> runs;
  std::size_t length = static_cast<unsigned char>(original[0]);
  if (length + 1 >= original.size())
    length = original.size() >= 2 ? original.size() - 2 : 0;
  std::string run;
  for (std::size_t i = 1; i <= length; ++i) {
    if (static_cast<unsigned char>(original[i]) > 0x20) {
      run += original[i];
    } else if (!run.empty()) {
      runs.push_back(run);
      run.clear();
    }
  }
  if (!run.empty()) runs.push_back(run);

  std::int16_t n = -1;
  Parms::Count(n);
  if (n != static_cast<std::int16_t>(runs.size())) std::abort();
  for (std::int16_t i = 1; i <= n; ++i) {
    Parms::ParamText s;
    Parms::Get(i, s);
    if (runs[static_cast<std::size_t>(i - 1)] != s.data()) std::abort();
  }
  return 0;
}
