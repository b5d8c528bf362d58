// Running the console without a terminal, for tests, fuzzers and the
// benchmark: the grid alone, shown nowhere, and keys from a script.
#pragma once

#include <string_view>

namespace Headless {

// Sets up the headless presenter and key source (Screen::UsePresenter,
// Term::UseKeys); call it before Screen::Init, and no terminal is touched.
// Screen::colour is set to the given value. Calling it again gives a fresh
// console: the grid blank with attribute 7, the cursor shown at 0, 0,
// Screen::attr 7 and no keys queued.
void Start(bool colour = true);

// Appends keys as ReadKey will return them: plain bytes, and for an
// extended key the byte 0 followed by its scan code. Each other byte is
// one character of the PC's set, which ReadLine stores as it is. When the
// script runs out, ReadKey returns ESC and ReadLine returns what was typed
// so far.
void QueueKeys(std::string_view keys);
bool KeysLeft();

// Beeps asked for by the console (the BEL character) since Start.
int Beeps();

}  // namespace Headless
