// Keys from the terminal that Video opened, decoded into PC keys.
#pragma once

#include <array>
#include <climits>
#include <cstddef>

#include "platform/keys.h"

namespace Keyboard {

// Makes the terminal library know the extended keys (Keys::ExtraSequences),
// the keypad's by what they stand for whatever the terminal description
// says. A lone ESC waits Video::EscapeDelay for the rest of a key
// sequence: an ESC followed within it by the bytes of a sequence is that
// sequence, known or not; followed by any other character or key (as Alt
// sends them) it is one key that means nothing here. Needs Video::Open;
// runs once.
void Start();

// One input: the key, and for a typed character its bytes as the terminal
// sent them, in the locale's encoding (UTF-8 on a UTF-8 terminal). A
// character that the PC's set lacks comes with its bytes and no key
// (kNone).
struct Input {
  Keys::Decoded key;
  std::array<char, MB_LEN_MAX> bytes{};
  std::size_t length = 0;
};

// Waits for the next input. kResize when the terminal changed its size (the
// caller presents again), kEnd when the terminal is gone (hang-up, end of
// input, a read error); after kEnd each call gives kEnd at once.
Input Wait();

}  // namespace Keyboard
