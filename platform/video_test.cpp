#include "platform/video.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// ESCDELAY as ncurses reads it: a whole number, decimal, octal or
// hexadecimal, of 0 or more milliseconds; anything else leaves 25.
TEST(Video, TheEscapeDelayIsEscdelayWhenItIsANumber) {
  const struct {
    const char* value;  // nullptr: not set
    int ms;
  } cases[] = {
      {nullptr, 25}, {"", 25},   {"100", 100}, {"0", 0},    {"0x40", 64},
      {"010", 8},    {"-5", 25}, {"12ms", 25}, {" 12", 12}, {"99999999999", 25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "(unset)" : c.value);
    if (c.value == nullptr) {
      unsetenv("ESCDELAY");
    } else {
      setenv("ESCDELAY", c.value, 1);
    }
    EXPECT_EQ(Video::EscapeDelay(), c.ms);
  }
  unsetenv("ESCDELAY");
}

}  // namespace
