// Term: keyboard input and console text for leaflo.
//
// ReadKey returns keys as DOS did: the character, or 0 followed by the PC
// scan code on the next call. Console text goes to the screen grid at the
// cursor.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace Term {

// PC scan codes of the extended keys.
inline constexpr char kF1 = 0x3B, kF10 = 0x44, kHome = 0x47, kUp = 0x48, kPgUp = 0x49,
                      kLeft = 0x4B, kRight = 0x4D, kEnd = 0x4F, kDown = 0x50,
                      kPgDn = 0x51, kInsert = 0x52, kDelete = 0x53, kCtrlLeft = 0x73,
                      kCtrlRight = 0x74;
inline constexpr char kEnter = 13, kBackspace = 8, kEsc = 27;

void Init();

// Waits for a key. Keys that mean nothing to the PC (Alt with a key, a
// sequence the terminal library does not know, a character the PC's set
// lacks) are passed over. When the terminal is gone, every call gives ESC
// at once.
void ReadKey(char& ch);
// Reads a line with echo and editing, ended by Enter (the keypad's too).
// Stores the characters as they were typed, in the terminal's encoding
// (UTF-8 on a UTF-8 terminal), at most min(77, s.size() - 1) bytes, and a
// 0X; a character whose bytes do not fit beeps. The echo shows each
// character as its PC glyph in one cell, a character the PC's set lacks as
// a small square; Backspace takes back one character, ESC all. Without a
// terminal, or when it goes while the line is read, the line is empty.
// Headless, each script byte is one character of the PC's set, stored as
// it is.
void ReadLine(std::span<char> s);
// As ReadLine, for lines as long as s holds (s.size() - 1 bytes), with the
// echo kept on the cursor's row: in its cells from the cursor's column up
// to column 78, and when the line is longer than they hold, its end behind
// a « in the first of them.
void ReadLongLine(std::span<char> s);
void WriteChar(char c);
void WriteLn();
void WriteString(std::span<char> s);  // up to its 0X; a "$" ends the output
void WriteStr(std::string_view s);
void WriteInt(std::int32_t x);

}  // namespace Term
