/*
 * Checks the run-time layer in two ways. What returns to its caller (the report text, allocation,
 * exit hooks) is called in the test process itself. What ends a process is run in a child, the
 * probe program, whose exit code and two output streams are then compared. The child's report is
 * compared with HaltReport's own result, so the first test alone pins the literal layout.
 */
#include "runtime/runtime.h"

#include <gtest/gtest.h>

#include "tests/support/process.h"

namespace {

using testsupport::RunProgram;

TEST(Runtime, HaltReportHasTheExactLayout) {
  // The number ends in column 28, one blank follows; the module line is 45 wide.
  EXPECT_EQ(Runtime::HaltReport(100, "Tarnel"),
            "Run time error code:     100 \r\n"
            "in module Tarnel                             \r\n");
  EXPECT_EQ(Runtime::HaltReport(901, "Scan"),
            "Run time error code:     901 \r\n"
            "in module Scan                               \r\n");
  // The width holds for a one-digit code too: 28 columns and the blank put the CR at index 29.
  EXPECT_EQ(Runtime::HaltReport(7, "M").find("\r\n"), 29u);
}

TEST(Runtime, HaltEndsTheProcessWithReportAndCodeModulo256) {
  // An exit status keeps only the low 8 bits: 901 - 3 * 256 = 133, and 256 becomes 0, which looks
  // like success.
  struct Case {
    int code;
    const char* module;
    int exitCode;
  } cases[] = {{100, "Tarnel", 100}, {901, "Scan", 133}, {256, "X", 0}, {1, "Long", 1}};
  for (const auto& c : cases) {
    auto r = RunProgram({RUNTIME_PROBE, "halt", std::to_string(c.code), c.module});
    EXPECT_EQ(r.exitCode, c.exitCode) << c.code;
    EXPECT_EQ(r.out, Runtime::HaltReport(c.code, c.module));
    EXPECT_EQ(r.err, "");
  }
}

TEST(Runtime, ExitAndFailEndWithTheirCodes) {
  auto ok = RunProgram({RUNTIME_PROBE, "exit", "0"});
  EXPECT_EQ(ok.exitCode, 0);
  EXPECT_EQ(ok.out + ok.err, "");
  auto failed = RunProgram({RUNTIME_PROBE, "fail", "3", "cannot go on"});
  EXPECT_EQ(failed.exitCode, 3);
  EXPECT_EQ(failed.err, "runtime_probe: cannot go on\n");
}

TEST(Runtime, ExhaustedHeapEndsWithAClearReport) {
  auto r = RunProgram({RUNTIME_PROBE, "heap", "100000"});
  EXPECT_EQ(r.exitCode, Runtime::kHeapOverflow);
  EXPECT_EQ(r.out, Runtime::HaltReport(Runtime::kHeapOverflow, "Heap"));
  EXPECT_NE(r.err.find("out of memory"), std::string::npos) << r.err;
}

TEST(Runtime, AllocationsAreAlignedAndCountedInParagraphs) {
  // The count covers the whole process, so only the difference is compared: 16 + 32 = 48.
  std::size_t before = Runtime::HeapUsed();
  void* p = Runtime::Allocate(1);
  void* q = Runtime::Allocate(13);
  EXPECT_NE(p, q);
  EXPECT_EQ(Runtime::HeapUsed() - before, 48u);  // 1 + 4: one paragraph; 13 + 4: two
  struct alignas(64) Wide {
    char c;
  };
  auto* w = Runtime::New<Wide>();
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(w) % 64, 0u);
}

int hookCalls = 0;
void Hook() {
  ++hookCalls;
}

TEST(Runtime, ExitHooksRunOnceEach) {
  Runtime::OnExit(Hook);
  Runtime::OnExit(Hook);  // registered once
  Runtime::RunExitHooks();
  // A second run must call nothing: a hook kept twice or run again would make the count exceed 1.
  Runtime::RunExitHooks();
  EXPECT_EQ(hookCalls, 1);
}

}  // namespace
