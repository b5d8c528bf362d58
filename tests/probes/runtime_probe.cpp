// runtime_probe halt N MODULE | exit N | fail N TEXT | heap BYTES
#include <cstdlib>
#include <string_view>

#include "runtime/runtime.h"

int main(int argc, char** argv) {
  Runtime::Init(argc, argv);
  if (argc < 3) return 2;
  std::string_view what = argv[1];
  int n = std::atoi(argv[2]);
  if (what == "halt" && argc == 4) Runtime::Halt(n, argv[3]);
  if (what == "exit") Runtime::Exit(n);
  if (what == "fail" && argc == 4) Runtime::Fail(argv[3], n);
  if (what == "heap") {
    Runtime::SetHeapLimit(static_cast<std::size_t>(n));
    for (;;) {
      auto* block = static_cast<char*>(Runtime::Allocate(1000));
      block[0] = 1;
    }
  }
  return 2;
}
