#include "console/term.h"

#include <algorithm>
#include <array>
#include <vector>

#include "console/headless.h"
#include "console/screen.h"
#include "platform/keyboard.h"
#include "platform/video.h"

namespace Term {
namespace {

constexpr std::size_t kLineMax = 77;  // the buffered input's 78 less the CR

// The echo of a typed character that the PC's set lacks: a small square.
constexpr char kNoGlyph = static_cast<char>(0xFE);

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

// What the terminal gives: keys, and characters with their typed bytes.
// Once the terminal is gone (or when there is none) every call gives the
// end at once, so that no caller waits for a key that cannot come.
Keyboard::Input WaitForInput() {
  if (!Video::IsOpen()) return {{Keys::Kind::kEnd, {}}};
  Keyboard::Start();
  Screen::Present();
  for (;;) {
    Keyboard::Input in = Keyboard::Wait();
    if (in.key.kind != Keys::Kind::kResize) return in;
    Video::Repaint();
    Screen::Present();
  }
}

// A key for ReadKey; the end of the terminal reads as ESC, which ends the
// command loop, and a character the PC lacks is no key.
Keys::PcKey WaitForKey() {
  for (;;) {
    Keyboard::Input in = WaitForInput();
    if (in.key.kind == Keys::Kind::kKey) return in.key.key;
    if (in.key.kind == Keys::Kind::kEnd) return {kEsc, 0};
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

namespace {

// How a typed line is echoed: as the PC's teletype wrote it, wrapping at
// the end of a row, or kept on the row where the cursor began.
enum class Echo { kTeletype, kField };

// The echo of a line kept on one row: the cells from the cursor's first
// column up to column 78 (column 79 is the page's to keep blank); a line
// longer than they hold shows its end, behind a « in the first cell.
class Field {
 public:
  Field()
      : row_(Screen::CursorRow()), col_(std::min(Screen::CursorCol(), kLastCol - 1)) {}

  void Show(const std::vector<char>& glyphs) {
    int width = kLastCol + 1 - col_;
    std::size_t n = glyphs.size();
    int cells = static_cast<int>(std::min(n, static_cast<std::size_t>(width)));
    std::size_t from = n - static_cast<std::size_t>(cells);  // the first glyph shown
    for (int k = 0; k < cells; ++k) {
      char c = glyphs[from + static_cast<std::size_t>(k)];
      Put(col_ + k, k == 0 && from > 0 ? kCutMark : c);
    }
    for (int k = cells; k < drawn_; ++k) Put(col_ + k, ' ');
    drawn_ = cells;
    Screen::SetCursor(static_cast<std::int16_t>(row_),
                      static_cast<std::int16_t>(col_ + cells));
  }

 private:
  static constexpr int kLastCol = Screen::kCols - 2;
  static constexpr char kCutMark = static_cast<char>(0xAE);  // «

  // The character in the cell, keeping the cell's attribute as the
  // teletype does.
  void Put(int col, char c) const {
    Screen::SetCursor(static_cast<std::int16_t>(row_), static_cast<std::int16_t>(col));
    Screen::Teletype(c);
  }

  int row_, col_;
  int drawn_ = 0;  // cells that show the line
};

// Reads a line of at most limit bytes into s (which holds limit bytes and
// the 0X), echoed as echo says.
void ReadInto(std::span<char> s, std::size_t limit, Echo echo) {
  std::vector<unsigned char> sizes;  // the bytes of each character
  std::vector<char> glyphs;          // the echo of each character
  std::size_t count = 0;
  Field field;
  bool terminal = !Headless::Active();
  if (terminal) pendingScan = -1;  // the rest of an extended key has no use here
  auto takeBack = [&] {
    count -= sizes.back();
    sizes.pop_back();
    glyphs.pop_back();
    if (echo == Echo::kTeletype) EraseEchoed();
  };
  for (;;) {
    Keyboard::Input in;
    if (terminal) {
      in = WaitForInput();
      if (in.key.kind == Keys::Kind::kEnd) {
        count = 0;  // the terminal is gone: nothing was asked for
        break;
      }
    } else {
      if (!Headless::KeysLeft()) break;  // the script ends the line
      char ch = 0;
      ReadKey(ch);
      // A script's byte is a character of the PC's set, typed as it is.
      in.key = {Keys::Kind::kKey, {static_cast<unsigned char>(ch), 0}};
      in.bytes[0] = ch;
      in.length = 1;
      if (ch == '\0') {
        ReadKey(ch);
        in.key.key.scan = static_cast<unsigned char>(ch);
      }
    }
    bool isKey = in.key.kind == Keys::Kind::kKey;
    unsigned char code = in.key.key.ch;
    if (isKey && code == 0) {
      continue;  // an extended key has no use here
    }
    if (isKey && code == kEnter) break;
    if (isKey && code == kBackspace) {
      if (!sizes.empty()) takeBack();
    } else if (isKey && code == kEsc) {
      while (!sizes.empty()) takeBack();  // starts the line afresh
    } else if (isKey && code < 0x20) {
      continue;  // other control keys are not part of a line
    } else if (in.length == 0 || in.length > limit - count) {
      Screen::Teletype('\a');
      continue;
    } else {
      std::copy_n(in.bytes.begin(), in.length, s.begin() + static_cast<long>(count));
      count += in.length;
      sizes.push_back(static_cast<unsigned char>(in.length));
      // The echo shows "$" too, and a character the PC lacks as a stand-in.
      glyphs.push_back(isKey ? static_cast<char>(code) : kNoGlyph);
      if (echo == Echo::kTeletype) Screen::Teletype(glyphs.back());
    }
    if (echo == Echo::kField) field.Show(glyphs);
  }
  WriteLn();
  s[count] = '\0';
}

}  // namespace

void ReadLine(std::span<char> s) {
  if (s.empty()) return;
  // The input is limited to what the array holds besides its 0X.
  ReadInto(s, std::min(kLineMax, s.size() - 1), Echo::kTeletype);
}

void ReadLongLine(std::span<char> s) {
  if (s.empty()) return;
  ReadInto(s, s.size() - 1, Echo::kField);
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
