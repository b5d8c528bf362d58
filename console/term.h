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

void ReadKey(char& ch);
// Reads a line with echo and editing, ended by Enter; stores at most
// min(77, s.size() - 1) characters and a 0X.
void ReadLine(std::span<char> s);
void WriteChar(char c);
void WriteLn();
void WriteString(std::span<char> s);  // up to its 0X; a "$" ends the output
void WriteStr(std::string_view s);
void WriteInt(std::int32_t x);

}  // namespace Term
