#include "parms/parms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/process.h"

namespace {

std::vector<std::string> Held() {
  std::int16_t n = -1;
  Parms::Count(n);
  std::vector<std::string> out;
  for (std::int16_t i = 1; i <= n; ++i) {
    Parms::ParamText s;
    Parms::Get(i, s);
    out.emplace_back(s.data());
  }
  return out;
}

using V = std::vector<std::string>;

// Each non-empty argument is one parameter, as it is; a second Set replaces
// the first.
TEST(Parms, SetTakesEachNonEmptyArgumentAsItIs) {
  const std::string longest(4095, 'p');
  const char* first[] = {"a b", "", "-x", nullptr, "\x80\xff", longest.c_str()};
  Parms::Set(first);
  EXPECT_EQ(Held(), (V{"a b", "-x", "\x80\xff", longest}));
  const char* second[] = {"c"};
  Parms::Set(second);
  EXPECT_EQ(Held(), V{"c"});
  Parms::Set({});
  EXPECT_EQ(Held(), V{});
}

TEST(Parms, GetOutsideTheCountGivesTheEmptyText) {
  const char* args[] = {"one", "two"};
  Parms::Set(args);
  for (std::int16_t i : {0, -1, 3, 300}) {
    Parms::ParamText s;
    s[0] = 'x';
    Parms::Get(i, s);
    EXPECT_EQ(s[0], '\0') << i;
  }
  Parms::ParamText s;
  Parms::Get(2, s);
  Parms::Get(2, s);
  EXPECT_STREQ(s.data(), "two");
  // A small array gets what fits, with its terminator.
  std::array<char, 3> small;
  Parms::Get(2, small);
  EXPECT_STREQ(small.data(), "tw");
}

// Both programs answer --help and --version this way: the help as it is,
// the version with the copyright and licence under it.
TEST(Parms, HelpAndVersionAnswerOnTheStandardOutput) {
  testing::internal::CaptureStdout();
  Parms::AnswerHelp("Usage: prog FILE\n");
  Parms::AnswerVersion("prog", "9.8");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Usage: prog FILE\n"
            "prog 9.8\n"
            "Copyright (c) 2026 the tarnel and leaflo authors.\n"
            "License MIT <https://opensource.org/licenses/MIT>.\n");
}

TEST(Parms, LinuxArgumentsMapOneToOne) {
  // parms_probe prints each parameter between brackets.
  auto r = testsupport::RunProgram({PARMS_PROBE, "a b", "", "-x", "c"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "3\n[a b]\n[-x]\n[c]\n");
  r = testsupport::RunProgram({PARMS_PROBE, std::string(4095, 'p')});
  EXPECT_EQ(r.out, "1\n[" + std::string(4095, 'p') + "]\n");
}

TEST(Parms, AnArgumentTooLongIsRefusedNotCut) {
  auto r = testsupport::RunProgram({PARMS_PROBE, std::string(4096, 'p')});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "parms_probe: argument 1 is 4096 bytes long; names of at most 4095 bytes are "
            "accepted\n");
}

}  // namespace
