// Key decoding: what the terminal library delivers for a key, turned into
// the key as the PC's keyboard service gave it. Pure: no terminal needed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace Keys {

// PC scan codes of the extended keys.
enum Scan : unsigned char {
  kShiftTab = 0x0F,
  kF1 = 0x3B,
  kF10 = 0x44,
  kHome = 0x47,
  kUp = 0x48,
  kPgUp = 0x49,
  kLeft = 0x4B,
  kCentre = 0x4C,
  kRight = 0x4D,
  kEnd = 0x4F,
  kDown = 0x50,
  kPgDn = 0x51,
  kInsert = 0x52,
  kDelete = 0x53,
  kShiftF1 = 0x54,
  kCtrlF1 = 0x5E,
  kAltF1 = 0x68,
  kCtrlLeft = 0x73,
  kCtrlRight = 0x74,
  kCtrlEnd = 0x75,
  kCtrlPgDn = 0x76,
  kCtrlHome = 0x77,
  kCtrlPgUp = 0x84,
  kF11 = 0x85,
  kF12 = 0x86,
  kCtrlUp = 0x8D,
  kCtrlDown = 0x91,
};

// A character, or for an extended key (cursor and function keys) ch 0 and
// the PC scan code.
struct PcKey {
  unsigned char ch = 0;
  unsigned char scan = 0;
  bool operator==(const PcKey&) const = default;
};

enum class Kind {
  kNone,    // nothing for the program (a character the PC cannot show)
  kKey,     // a key
  kResize,  // the terminal changed its size
  kEnd,     // input has ended (the terminal is gone)
};

struct Decoded {
  Kind kind = Kind::kNone;
  PcKey key;
  bool operator==(const Decoded&) const = default;
};

// A key code that the terminal library assigned at run time (a key with no
// standard name, such as Ctrl+Left or the keypad's 8), and the PC key it
// stands for.
struct Extra {
  int code = 0;
  PcKey key;
};

// What wget_wch delivered: isKeyCode for KEY_CODE_YES (value is a KEY_*
// code or one of extras), otherwise value is a Unicode character, which
// becomes its byte in the PC's character set.
Decoded Decode(bool isKeyCode, std::uint32_t value, std::span<const Extra> extras = {});

// Key sequences that terminals send beyond what their terminfo entry may
// name: each with the terminfo capability that names it (or nullptr), and
// its PC key. The keyboard makes the terminal library know each of them.
// The keypad in application mode (ESC O and a letter) gives the PC
// keypad's keys without NumLock: 7 Home, 8 Up, 9 PgUp, 4 Left, 5 the
// centre key, 6 Right, 1 End, 2 Down, 3 PgDn, 0 Insert, "." Delete; its
// Enter is Enter and its "/", "*", "-", "+" are those characters.
struct Sequence {
  const char* capability;
  const char* bytes;
  PcKey key;
};
std::span<const Sequence> ExtraSequences();

// Whether bytes are a key of the keypad in application mode: ESC O and the
// letter of a digit (p to y), of "." (n), of Enter (M), of an operator
// (o, j, m, k) or of the separator (l). Such a key means what its digit or
// character does on the PC's keypad, whatever a terminal description binds
// the bytes to (vt100's binds 1 to its upper left corner, the Home key).
bool IsKeypad(const char* bytes);

// The rest of an escape sequence that the terminal library did not take
// for a key. It hands over ESC as a character and then, one by one, the
// sequence's other bytes (or a key it did know, when ESC came just before
// one). So that such a key does nothing, instead of being ESC and stray
// characters, the keyboard reads the sequence whole, taking each further
// input within the ESC delay through Continue:
//   ESC [, parameters 30h-3Fh, intermediates 20h-2Fh, a final byte 40h-7Eh
//   ESC [ [ and one more byte (the Linux console's function keys)
//   ESC O, parameters 30h-3Fh, a final byte 40h-7Eh
//   ESC ESC and whatever the second ESC begins
//   ESC and any other character or key (what Alt and that key send)
// Nothing after ESC within the delay leaves ESC itself.
struct Escape {
  int state = 0;
  std::size_t taken = 0;         // inputs after ESC
  std::array<char, 16> bytes{};  // those inputs, while they are bytes that fit
  bool exact = true;             // bytes holds every input
};

enum class Step {
  kMore,   // part of the sequence, which goes on
  kDone,   // part of the sequence, and its last
  kApart,  // not part of it: the sequence ended before this input
};

// A sequence longer than this is taken as ended.
inline constexpr std::size_t kEscapeMax = 64;

Step Continue(Escape& e, bool isKeyCode, std::uint32_t value);

// What was read: ESC when nothing followed it; the key of ExtraSequences
// that the bytes make; otherwise nothing for the program (kNone).
Decoded Finish(const Escape& e);

}  // namespace Keys
