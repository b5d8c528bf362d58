// Running the console without a terminal, for tests: the grid alone, and
// keys from a script.
#pragma once

#include <string_view>

namespace Headless {

// Call before Screen::Init: no terminal is touched; Screen::colour is set
// to the given value.
void Start(bool colour = true);

// Appends keys as ReadKey will return them: plain bytes, and for an
// extended key the byte 0 followed by its scan code. When the script runs
// out, ReadKey returns ESC and ReadLine returns what was typed so far.
void QueueKeys(std::string_view keys);
bool KeysLeft();

}  // namespace Headless
