// Key decoding: what the terminal library delivers for a key, turned into
// the key as the PC's keyboard service gave it. Pure: no terminal needed.
#pragma once

#include <cstdint>
#include <span>

namespace Keys {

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
// standard name, such as Ctrl+Left), and the scan code it stands for.
struct Extra {
  int code = 0;
  unsigned char scan = 0;
};

// What wget_wch delivered: isKeyCode for KEY_CODE_YES (value is a KEY_*
// code or one of extras), otherwise value is a Unicode character, which
// becomes its byte in the PC's character set.
Decoded Decode(bool isKeyCode, std::uint32_t value, std::span<const Extra> extras = {});

// Key sequences that terminals send for extended keys beyond what their
// terminfo entry may name: each with the terminfo capability that names it
// (or nullptr), and its scan code. The keyboard makes the terminal library
// know each of them.
struct Sequence {
  const char* capability;
  const char* bytes;
  unsigned char scan;
};
std::span<const Sequence> ExtraSequences();

}  // namespace Keys
