#include "runtime/runtime.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace Runtime {
namespace {

bool initialised = false;
int argCount = 0;
char** argValues = nullptr;

std::array<void (*)(), 8> hooks{};
std::size_t hookCount = 0;

std::size_t heapLimit = kDefaultHeapLimit;
std::size_t heapUsed = 0;

// The arena: blocks taken from the system and handed out by a bump pointer.
// Nothing is freed during the run; the blocks go back when the process ends.
struct Block {
  std::unique_ptr<std::byte[]> memory;
  std::size_t size = 0;
};
constexpr std::size_t kBlockSize = std::size_t{1} << 20;
std::vector<Block> blocks;
std::size_t current = 0;  // the block being filled
std::size_t offset = 0;   // its first free byte

// Memory for size bytes at the given alignment, or nullptr.
void* Bump(std::size_t size, std::size_t align) {
  for (; current < blocks.size(); ++current, offset = 0) {
    std::byte* base = blocks[current].memory.get();
    auto address = reinterpret_cast<std::uintptr_t>(base) + offset;
    std::size_t start = offset + (align - address % align) % align;
    if (start + size <= blocks[current].size) {
      offset = start + size;
      return base + start;
    }
  }
  std::size_t want = size + align > kBlockSize ? size + align : kBlockSize;
  auto* memory = new (std::nothrow) std::byte[want];
  if (memory == nullptr) return nullptr;
  blocks.push_back({std::unique_ptr<std::byte[]>(memory), want});
  current = blocks.size() - 1;
  offset = 0;
  return Bump(size, align);
}

void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

[[noreturn]] void End(int code) {
  RunExitHooks();
  std::fflush(nullptr);
  ::_exit(code & 0xFF);
}

}  // namespace

void Init(int argc, char** argv) {
  if (initialised) return;
  initialised = true;
  argCount = argc;
  argValues = argv;
}

std::span<char* const> Args() {
  if (argCount <= 1 || argValues == nullptr) return {};
  return {argValues + 1, static_cast<std::size_t>(argCount - 1)};
}

std::string_view ProgramName() {
  if (argCount < 1 || argValues == nullptr || argValues[0] == nullptr) return "program";
  std::string_view name = argValues[0];
  if (auto slash = name.rfind('/'); slash != std::string_view::npos) {
    name.remove_prefix(slash + 1);
  }
  return name;
}

std::string HaltReport(int code, std::string_view module) {
  std::string number = std::to_string(code);
  std::string report = "Run time error code:";
  if (report.size() + number.size() < 28)
    report.append(28 - report.size() - number.size(), ' ');
  report += number;
  report += " \r\n";
  std::string second = "in module ";
  second += module;
  if (second.size() < 45) second.append(45 - second.size(), ' ');
  report += second;
  report += "\r\n";
  return report;
}

void Halt(int code, std::string_view module) {
  RunExitHooks();  // the terminal first, so that the report is readable
  std::fflush(nullptr);
  WriteAll(STDOUT_FILENO, HaltReport(code, module));
  ::_exit(code & 0xFF);
}

void OutOfMemory(std::string_view message) {
  RunExitHooks();  // the terminal first, so that the message stays readable
  WriteAll(STDERR_FILENO,
           std::string{ProgramName()} + ": " + std::string{message} + "\n");
  Halt(kHeapOverflow, "Heap");
}

void Exit(int code) {
  End(code);
}

void Fail(std::string_view message, int code) {
  RunExitHooks();
  std::fflush(nullptr);
  std::string line{ProgramName()};
  line += ": ";
  line += message;
  line += '\n';
  WriteAll(STDERR_FILENO, line);
  ::_exit(code & 0xFF);
}

void OnExit(void (*hook)()) {
  if (hook == nullptr) return;
  for (std::size_t i = 0; i < hookCount; ++i) {
    if (hooks[i] == hook) return;
  }
  if (hookCount < hooks.size()) hooks[hookCount++] = hook;
}

void RunExitHooks() {
  while (hookCount > 0) {
    void (*hook)() = hooks[--hookCount];
    hooks[hookCount] = nullptr;
    hook();
  }
}

void* Allocate(std::size_t size, std::size_t align) {
  // Each request is counted with its header and rounding, as a paragraph
  // heap would, so the limit is reached before memory runs short.
  std::size_t cost = (size + 4 + 15) / 16 * 16;
  if (size > heapLimit || cost > heapLimit - heapUsed) {
    OutOfMemory("out of memory (heap of " + std::to_string(heapLimit >> 10) +
                " KiB exhausted)");
  }
  void* p = Bump(size == 0 ? 1 : size, align);
  if (p == nullptr) OutOfMemory("out of memory");
  heapUsed += cost;
  return p;
}

void SetHeapLimit(std::size_t bytes) {
  heapLimit = bytes;
}

std::size_t HeapUsed() {
  return heapUsed;
}

HeapMark Mark() {
  return {current, offset, heapUsed};
}

void Release(HeapMark mark) {
  current = mark.block;
  offset = mark.offset;
  heapUsed = mark.used;
}

}  // namespace Runtime
