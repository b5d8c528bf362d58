#include "parms/parms.h"

#include <cstring>
#include <string>

#include "runtime/runtime.h"

namespace Parms {
namespace {

bool initialised = false;
std::int16_t paramCount = 0;
ParamEntry* params = nullptr;
ParamEntry* last = nullptr;

void Clear() {
  paramCount = 0;
  params = last = nullptr;
}

void Append(const char* text) {
  auto* e = Runtime::New<ParamEntry>();
  e->text = text;
  if (last == nullptr) {
    params = e;
  } else {
    last->next = e;
  }
  last = e;
  ++paramCount;
}

}  // namespace

void Init() {
  if (initialised) return;
  initialised = true;
  Clear();
  int index = 0;
  for (const char* arg : Runtime::Args()) {
    ++index;
    if (arg == nullptr || arg[0] == '\0') continue;
    std::size_t len = std::strlen(arg);
    if (len >= kParamTextSize) {
      Runtime::Fail("argument " + std::to_string(index) + " is " + std::to_string(len) +
                        " bytes long; names of at most " +
                        std::to_string(kParamTextSize - 1) + " bytes are accepted",
                    2);
    }
    if (paramCount == INT16_MAX) break;
    Append(arg);
  }
}

void SplitTail(std::span<char> tail) {
  Clear();
  if (tail.empty()) return;
  int n = static_cast<unsigned char>(tail[0]);
  std::size_t i = 1;
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(tail[k]); };
  // The tail and its carriage return must lie within the area.
  if (static_cast<std::size_t>(n) + 1 >= tail.size())
    n = static_cast<int>(tail.size()) - 2;
  for (;;) {
    while (n > 0 && at(i) <= 0x20) ++i, --n;
    if (n <= 0) return;
    Append(&tail[i]);
    while (n > 0 && at(i) > 0x20) ++i, --n;
    tail[i] = '\0';
    ++i, --n;
  }
}

void Count(std::int16_t& n) {
  n = paramCount;
}

void Get(std::int16_t i, std::span<char> s) {
  if (s.empty()) return;
  s[0] = '\0';
  if (i < 1 || i > paramCount) return;
  ParamEntry* e = params;
  for (std::int16_t k = 1; k < i; ++k) e = e->next;
  std::size_t len = strnlen(e->text, s.size() - 1);
  std::memcpy(s.data(), e->text, len);
  s[len] = '\0';
}

}  // namespace Parms
