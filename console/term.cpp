#include "console/term.h"

#include <algorithm>
#include <array>

#include "console/headless.h"
#include "console/screen.h"
#include "platform/keyboard.h"
#include "platform/video.h"

namespace Term {
namespace {

constexpr std::size_t kLineMax = 77;  // the buffered input's 78 less the CR

bool initialised = false;
int pendingScan = -1;  // the scan code that the next ReadKey returns

// One character of console output as DOS wrote it: a tab runs to the next
// multiple of 8, the rest goes to the teletype.
void Out(char c) {
  if (c == '\t') {
    do {
      Screen::Teletype(' ');
    } while (Screen::CursorCol() % 8 != 0);
    return;
  }
  Screen::Teletype(c);
}

Keys::PcKey WaitForKey() {
  constexpr Keys::PcKey kEscKey{kEsc, 0};
  if (!Video::IsOpen()) return kEscKey;
  Keyboard::Start();
  Screen::Present();
  for (;;) {
    Keys::Decoded d = Keyboard::Wait();
    switch (d.kind) {
      case Keys::Kind::kKey:
        return d.key;
      case Keys::Kind::kResize:
        Video::Repaint();
        Screen::Present();
        break;
      case Keys::Kind::kEnd:
        return kEscKey;
      case Keys::Kind::kNone:
        break;
    }
  }
}

// Takes back the last echoed character; unlike the PC's teletype, it
// steps back over a row end too.
void EraseEchoed() {
  int row = Screen::CursorRow(), col = Screen::CursorCol();
  if (col > 0) {
    --col;
  } else if (row > 0) {
    --row;
    col = Screen::kCols - 1;
  }
  Screen::SetCursor(static_cast<std::int16_t>(row), static_cast<std::int16_t>(col));
  Screen::Teletype(' ');
  Screen::SetCursor(static_cast<std::int16_t>(row), static_cast<std::int16_t>(col));
}

}  // namespace

void Init() {
  if (initialised) return;
  initialised = true;
  Screen::Init();  // console text goes into the screen's grid
  if (Video::IsOpen()) Keyboard::Start();
}

void ReadKey(char& ch) {
  if (pendingScan >= 0) {
    ch = static_cast<char>(pendingScan);
    pendingScan = -1;
    return;
  }
  if (Headless::Active()) {
    if (!Headless::NextKey(ch)) ch = kEsc;
    return;
  }
  Keys::PcKey key = WaitForKey();
  ch = static_cast<char>(key.ch);
  if (key.ch == 0) pendingScan = key.scan;
}

void ReadLine(std::span<char> s) {
  if (s.empty()) return;
  // The input is limited to what the array holds besides its 0X.
  std::size_t limit = std::min(kLineMax, s.size() - 1);
  std::array<char, kLineMax> typed{};
  std::size_t count = 0;
  for (;;) {
    if (Headless::Active() && !Headless::KeysLeft()) break;  // the script ends the line
    char ch = 0;
    ReadKey(ch);
    auto code = static_cast<unsigned char>(ch);
    if (code == 0) {
      ReadKey(ch);  // an extended key has no use here
    } else if (code == kEnter) {
      break;
    } else if (code == kBackspace) {
      if (count > 0) {
        --count;
        EraseEchoed();
      }
    } else if (code == kEsc) {
      for (; count > 0; --count) EraseEchoed();  // starts the line afresh
    } else if (code < 0x20) {
      // other control keys are not part of a line
    } else if (count == limit) {
      Screen::Teletype('\a');
    } else {
      typed[count++] = ch;
      Screen::Teletype(ch);  // the echo shows "$" too
    }
  }
  WriteLn();
  std::copy_n(typed.begin(), count, s.begin());
  s[count] = '\0';
}

void WriteChar(char c) {
  if (c != '$') Out(c);
}

void WriteLn() {
  Out('\r');
  Out('\n');
}

void WriteString(std::span<char> s) {
  for (char c : s) {
    if (c == '\0' || c == '$') break;
    Out(c);
  }
}

void WriteStr(std::string_view s) {
  for (char c : s) {
    if (c == '\0' || c == '$') break;
    Out(c);
  }
}

void WriteInt(std::int32_t x) {
  // The magnitude in 64 bits, so that -2147483648 is written whole.
  std::int64_t v = x;
  if (v < 0) {
    WriteChar('-');
    v = -v;
  }
  std::array<char, 10> digits{};
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) WriteChar(digits[--n]);
}

}  // namespace Term
