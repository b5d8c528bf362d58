#include "parms/parms.h"

#include <cstdio>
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

// Every non-empty argument, in order; one too long for ParamText ends the
// run.
template <typename Args>
void Take(const Args& args) {
  Clear();
  int index = 0;
  for (const char* arg : args) {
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

}  // namespace

void Init() {
  if (initialised) return;
  initialised = true;
  Take(Runtime::Args());
}

void Set(std::span<const char* const> args) {
  initialised = true;
  Take(args);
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

namespace {

void Answer(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

void AnswerHelp(std::string_view help) {
  Answer(help);
}

void AnswerVersion(std::string_view program, std::string_view version) {
  std::string text{program};
  text += ' ';
  text += version;
  text += '\n';
  text += kLicence;
  Answer(text);
}

}  // namespace Parms
