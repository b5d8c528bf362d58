// Term: keyboard input for leaflo.
//
// ReadKey returns keys as DOS did: the character, or 0 followed by the PC
// scan code on the next call. The echo of a line being read goes to the
// screen grid at the cursor, as the PC's teletype wrote it.
//
// Keys come from the terminal's keyboard unless another source is set up
// before Init (the headless console of console/headless.h does so).
#pragma once

#include <span>

#include "platform/keyboard.h"
#include "platform/keys.h"

namespace Term {

// The scan codes of the extended keys, from the PC's table (platform/keys.h).
using Keys::kCtrlLeft, Keys::kCtrlRight, Keys::kDelete, Keys::kDown, Keys::kEnd,
    Keys::kF1, Keys::kF10, Keys::kHome, Keys::kInsert, Keys::kLeft, Keys::kPgDn,
    Keys::kPgUp, Keys::kRight, Keys::kUp;
inline constexpr char kEnter = 13, kBackspace = 8, kEsc = 27;

// Where the inputs come from.
struct KeySource {
  void (*start)();  // at Init
  // Waits for the next input: a key, or for a typed character its bytes
  // (and no key when the PC's set lacks it); kEnd once no more can come.
  Keyboard::Input (*next)();
  // What the end of input leaves of a line being read: what was typed
  // (the end of a script ends the line), or nothing (a terminal that went
  // away asked for nothing).
  bool endKeepsLine;
};

// Takes keys from source from now on; the terminal's keyboard until then.
void UseKeys(const KeySource& source);

void Init();

// Waits for a key. Keys that mean nothing to the PC (Alt with a key, a
// sequence the terminal library does not know, a character the PC's set
// lacks) are passed over. When the input has ended, every call gives ESC
// at once.
void ReadKey(char& ch);
// Reads a line with echo and editing, ended by Enter (the keypad's too).
// Stores the characters as they were typed, in the terminal's encoding
// (UTF-8 on a UTF-8 terminal), at most min(77, s.size() - 1) bytes, and a
// 0X; a character whose bytes do not fit beeps. The echo shows each
// character as its PC glyph in one cell, a character the PC's set lacks as
// a small square; Backspace takes back one character, ESC all. Without a
// terminal, or when it goes while the line is read, the line is empty.
void ReadLine(std::span<char> s);
// As ReadLine, for lines as long as s holds (s.size() - 1 bytes), with the
// echo kept on the cursor's row: in its cells from the cursor's column up
// to column 78, and when the line is longer than they hold, its end behind
// a « in the first of them.
void ReadLongLine(std::span<char> s);

}  // namespace Term
