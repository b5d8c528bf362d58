// Keys from the terminal that Video opened, decoded into PC keys.
#pragma once

#include "platform/keys.h"

namespace Keyboard {

// How long a lone ESC waits for the rest of a key sequence.
inline constexpr int kEscDelayMs = 25;

// Makes the terminal library know the extended keys (Keys::ExtraSequences).
// Needs Video::Open; runs once.
void Start();

// Waits for the next key. kResize when the terminal changed its size (the
// caller presents again), kEnd when the terminal is gone.
Keys::Decoded Wait();

}  // namespace Keyboard
