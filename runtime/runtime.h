// Run-time support shared by both programs: the start-up that records the
// command line, the numbered halt, the heap and the end of the run.
//
// Usage: main() calls Runtime::Init(argc, argv) first; the modules then take
// the arguments from Runtime::Args(). Records and buffers come from
// Runtime::New / Runtime::Allocate and are never freed during the run.
// A module that changes the terminal registers its undo with OnExit, so
// that every end of the process (Halt, Exit, Fail) gives the terminal back.
#pragma once

#include <cstddef>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace Runtime {

// Records the command line. Idempotent: a second call does nothing.
void Init(int argc, char** argv);

// The program's arguments, without the program's own name.
std::span<char* const> Args();

// The program's name as started (argv[0]), for messages.
std::string_view ProgramName();

// Ends the run with the two-line halt report on the standard output:
//   "Run time error code:" + n right-aligned to column 28 + " " + CR LF
//   "in module " + module, blank-filled to 45 characters + CR LF
// and exit code n AND 0FFh.
[[noreturn]] void Halt(int code, std::string_view module);

// The halt report's exact bytes (for callers that test it).
std::string HaltReport(int code, std::string_view module);

// Ends the run with the given exit code, after the exit hooks.
[[noreturn]] void Exit(int code);

// Ends the run with one line "program: message" on the standard error and
// the given exit code, after the exit hooks (so the terminal is back first).
[[noreturn]] void Fail(std::string_view message, int code);

// Registers an undo run once at every end of the process: Exit, Halt, Fail.
// Hooks run in reverse order of registration. At most 8.
void OnExit(void (*hook)());

// Runs the exit hooks now (each at most once); used by signal paths.
void RunExitHooks();

// The heap: one arena that never frees during the run. When a request would
// pass the heap's limit the run ends with the halt "Heap overflow" (code
// 203, see OutOfMemory) instead of handing out a bad record.
inline constexpr std::size_t kDefaultHeapLimit = std::size_t{256} << 20;  // 256 MiB
void* Allocate(std::size_t size, std::size_t align = alignof(std::max_align_t));
void SetHeapLimit(std::size_t bytes);  // for tests of exhaustion
std::size_t HeapUsed();
// A point in the heap's history. Release gives back everything allocated
// after the mark. Only for fuzzers and tests that run many independent
// inputs in one process; the programs never release.
struct HeapMark {
  std::size_t block, offset, used;
};
HeapMark Mark();
void Release(HeapMark mark);

// The halt code of an exhausted heap.
inline constexpr int kHeapOverflow = 203;

// Ends the run as an exhausted heap does: after the exit hooks, one line
// "program: message" on the standard error, then the halt 203 in module
// Heap. Also for memory that the program takes outside the heap.
[[noreturn]] void OutOfMemory(std::string_view message);

template <class T, class... A>
T* New(A&&... args) {
  return ::new (Allocate(sizeof(T), alignof(T))) T(std::forward<A>(args)...);
}

}  // namespace Runtime
