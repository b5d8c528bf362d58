// Prints the count and each parameter, as the program sees them.
#include <cstdio>

#include "parms/parms.h"
#include "runtime/runtime.h"

int main(int argc, char** argv) {
  Runtime::Init(argc, argv);
  Parms::Init();
  std::int16_t n = 0;
  Parms::Count(n);
  std::printf("%d\n", n);
  for (std::int16_t i = 1; i <= n; ++i) {
    Parms::ParamText s;
    Parms::Get(i, s);
    std::printf("[%s]\n", s.data());
  }
}
