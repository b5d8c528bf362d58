// The parameters of arbitrary arguments: the input's bytes cut at each
// NUL into arguments (each cut to the longest a parameter holds); every
// non-empty one must be a parameter, in order, as it is.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "parms/parms.h"
#include "runtime/runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Runtime::HeapMark start = Runtime::Mark();
  Runtime::Release(start);
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else if (args.back().size() < Parms::kParamTextSize - 1) {
      args.back() += static_cast<char>(data[i]);
    }
  }
  std::vector<const char*> texts;
  std::vector<std::string> want;
  for (const std::string& a : args) {
    texts.push_back(a.c_str());
    if (!a.empty()) want.push_back(a);
  }
  Parms::Set(texts);

  std::int16_t n = -1;
  Parms::Count(n);
  if (n != static_cast<std::int16_t>(want.size())) std::abort();
  for (std::int16_t i = 1; i <= n; ++i) {
    Parms::ParamText s;
    Parms::Get(i, s);
    if (want[static_cast<std::size_t>(i - 1)] != s.data()) std::abort();
  }
  return 0;
}
