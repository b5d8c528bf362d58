// Running the console without a terminal, for tests: the grid alone, and
// keys from a script.
#pragma once

#include <string_view>

namespace Headless {

// Call before Screen::Init: no terminal is touched; Screen::colour is set
// to the given value. Calling it again gives a fresh console: the grid
// blank with attribute 7, the cursor shown at 0, 0, Screen::attr 7 and no
// keys queued.
void Start(bool colour = true);
bool Active();

// Appends keys as ReadKey will return them: plain bytes, and for an
// extended key the byte 0 followed by its scan code. When the script runs
// out, ReadKey returns ESC and ReadLine returns what was typed so far.
void QueueKeys(std::string_view keys);
bool KeysLeft();

// For Term: the next scripted byte; false when the script has run out.
bool NextKey(char& ch);

// Beeps asked for by the console (the BEL character) since Start.
int Beeps();

}  // namespace Headless
