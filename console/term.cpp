#include "console/term.h"

#include <algorithm>
#include <vector>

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

// The terminal's keyboard. Once the terminal is gone (or when there is
// none) every call gives the end at once, so that no caller waits for a
// key that cannot come.
void StartKeyboard() {
  if (Video::IsOpen()) Keyboard::Start();
}

Keyboard::Input NextFromKeyboard() {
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

KeySource input{StartKeyboard, NextFromKeyboard, false};

// A line end on the console: the cursor to the start of the next row.
void WriteLn() {
  Screen::Teletype('\r');
  Screen::Teletype('\n');
}

// A key for ReadKey; the end of the terminal reads as ESC, which ends the
// command loop, and a character the PC lacks is no key.
Keys::PcKey WaitForKey() {
  for (;;) {
    Keyboard::Input in = input.next();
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

void UseKeys(const KeySource& source) {
  input = source;
}

void Init() {
  if (initialised) return;
  initialised = true;
  Screen::Init();  // the echo goes into the screen's grid
  input.start();
}

void ReadKey(char& ch) {
  if (pendingScan >= 0) {
    ch = static_cast<char>(pendingScan);
    pendingScan = -1;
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
  pendingScan = -1;  // the rest of an extended key has no use here
  auto takeBack = [&] {
    count -= sizes.back();
    sizes.pop_back();
    glyphs.pop_back();
    if (echo == Echo::kTeletype) EraseEchoed();
  };
  for (;;) {
    Keyboard::Input in = input.next();
    if (in.key.kind == Keys::Kind::kEnd) {
      if (!input.endKeepsLine) count = 0;
      break;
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

}  // namespace Term
