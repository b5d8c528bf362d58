// The viewer's main body: start-up, the command loop and the end.
//
// Run prepares the screen, opens the file named by the first parameter and
// obeys keys until ESC, then leaves a cleared screen with the cursor shown
// in the top left corner. The caller ends the process (exit code 0).
#pragma once

#include <string_view>

namespace Leaflo {

// Row 24, written once at start; the title goes over its first 12 columns.
inline constexpr std::string_view kStatusText =
    "             | ESC-exit  /-search  \\-search again  N-new file  F-next file";

// Start-up, the command loop, and the end. Without a file name the usage
// goes to the standard error once the terminal is given back.
void Run();

// --help or --version as the only argument: the answer is written to the
// standard output, before the terminal is taken, and TRUE returned.
bool Answered();

// Initialises Screen, Term and Parms (in this order), draws the
// status line and opens the first file. TRUE when that file can be viewed.
bool Start();
// Leaves a cleared screen in attribute 7 with the cursor shown at 0, 0.
void Finish();

// Obeys keys on the current file until ESC.
void CommandLoop();

}  // namespace Leaflo
