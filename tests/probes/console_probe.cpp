// A small program on the console for the terminal tests: it shows the
// three attributes of the viewer with every byte of the character set,
// then reads keys and shows their codes, until 'q' (a normal end with the
// screen restore), 'r' (a return from main), 'h' (a halt) or a signal
// ends it; 'l' reads a line,
// 'p' shows a page of lines and 's' scrolls it by one line; 't' shows a
// page of text as the viewer does (every row different, 79 characters,
// on a screen cleared in the page attribute), 'd' and 'u' move it down and
// up by one line.
//
//   console_probe [--pid FILE] [--line CAPACITY]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "console/term.h"
#include "runtime/runtime.h"

namespace {

constexpr std::int16_t kKeyRow = 20, kLineRow = 14, kResultRow = 15, kStatusRow = 24;
constexpr std::string_view kStatus = "q quit  h halt  l line  p page  s scroll";

std::string Hex(unsigned char c) {
  std::array<char, 4> buf{};
  std::snprintf(buf.data(), buf.size(), "%02X", c);
  return buf.data();
}

// Rows 0-3, 4-7 and 8-11: bytes 00h-FFh, 64 to a row, in 07h, 1Fh, 70h.
void ShowCharacterSet() {
  const std::int16_t attrs[] = {0x07, 0x1F, 0x70};
  std::int16_t row = 0;
  for (std::int16_t a : attrs) {
    Screen::attr = a;
    for (int b = 0; b < 256; b += 64, ++row) {
      Screen::ClearLine(row);
      for (int i = 0; i < 64; ++i) {
        auto col = static_cast<std::int16_t>(i);
        if (b + i == 0) {
          // No text holds 00h; the console writes it into the cleared cell.
          Screen::SetCursor(row, col);
          Screen::Teletype('\0');
        } else {
          Screen::WriteAt(std::string(1, static_cast<char>(b + i)), row, col);
        }
      }
    }
  }
  Screen::attr = 7;
}

void ReadALine(std::size_t capacity) {
  Screen::attr = 0x70;
  Screen::ClearLine(kLineRow);
  Screen::WriteAt("Line: ", kLineRow, 0);
  Screen::SetCursor(kLineRow, 6);
  Screen::CursorOn();
  std::vector<char> answer(capacity, '#');
  Term::ReadLine(answer);
  Screen::CursorOff();
  Screen::attr = 7;
  Screen::ClearLine(kResultRow);
  // The answer's bytes: ASCII as it is, any other byte in hexadecimal.
  std::string shown = "got " + std::to_string(std::strlen(answer.data())) + " [";
  for (const char* p = answer.data(); *p != '\0'; ++p) {
    auto b = static_cast<unsigned char>(*p);
    shown += b < 0x80 ? std::string(1, *p) : "<" + Hex(b) + ">";
  }
  shown += "]";
  Screen::WriteAt(shown, kResultRow, 0);
}

// A page of numbered lines from line top on, drawn as the viewer draws
// its pages: 24 spans in the page attribute.
void ShowPage(int top) {
  Screen::attr = 0x1F;
  for (std::int16_t row = 0; row < kStatusRow; ++row) {
    std::string line =
        "Line " + std::to_string(top + row) + ": the quick brown fox jumps";
    Screen::WriteSpan(line, 0, static_cast<std::int16_t>(line.size()), row, 0);
  }
  Screen::attr = 7;
}

// Line n of the text: its number, then words that differ from line to
// line, 79 characters in all, the last of them no blank.
std::string TextLine(int n) {
  static const char* const kWords[] = {"page",  "screen", "line",   "viewer", "cursor",
                                       "text",  "scroll", "window", "column", "record",
                                       "value", "buffer", "search", "module", "file"};
  std::string line = "Line " + std::to_string(n) + ":";
  for (unsigned i = 0; line.size() < 79; ++i) {
    line += " ";
    line += kWords[(static_cast<unsigned>(n) * 7 + i * i * 3 + i) % std::size(kWords)];
  }
  line.resize(79);
  if (line.back() == ' ') line.back() = '.';
  return line;
}

void ShowText(int top) {
  Screen::attr = 0x1F;
  for (std::int16_t row = 0; row < kStatusRow; ++row) {
    std::string line = TextLine(top + row);
    Screen::WriteSpan(line, 0, static_cast<std::int16_t>(line.size()), row, 0);
  }
  Screen::attr = 7;
}

}  // namespace

int main(int argc, char** argv) {
  Runtime::Init(argc, argv);
  std::size_t capacity = 40;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--pid") == 0) {
      if (std::FILE* f = std::fopen(argv[i + 1], "w")) {
        std::fprintf(f, "%d\n", static_cast<int>(getpid()));
        std::fclose(f);
      }
    } else if (std::strcmp(argv[i], "--line") == 0) {
      capacity = static_cast<std::size_t>(std::stoi(argv[i + 1]));
    }
  }
  Screen::Init();
  Term::Init();
  Screen::attr = 7;
  Screen::Clear();
  Screen::CursorOff();
  ShowCharacterSet();
  Screen::WriteAt(Screen::colour ? "colour" : "monochrome", 22, 0);
  Screen::WriteInverseAt(kStatus, kStatusRow, 0);
  int count = 0, top = 1;
  for (;;) {
    char ch = 0;
    Term::ReadKey(ch);
    std::string codes = Hex(static_cast<unsigned char>(ch));
    if (ch == '\0') {
      Term::ReadKey(ch);
      codes += " " + Hex(static_cast<unsigned char>(ch));
    } else if (ch == 'q') {
      Screen::attr = 7;
      Screen::Clear();
      Screen::SetCursor(0, 0);
      Screen::CursorOn();
      Runtime::Exit(0);
    } else if (ch == 'r') {
      return 0;  // without the run-time's end
    } else if (ch == 'h') {
      Runtime::Halt(100, "Probe");
    } else if (ch == 'l') {
      ReadALine(capacity);
    } else if (ch == 'p') {
      ShowPage(top = 1);
      continue;
    } else if (ch == 's') {
      ShowPage(++top);
      continue;
    } else if (ch == 't') {
      Screen::attr = 0x1F;
      Screen::Clear();
      ShowText(top = 1);
      Screen::WriteInverseAt(kStatus, kStatusRow, 0);
      continue;
    } else if (ch == 'd' || ch == 'u') {
      top = std::max(1, ch == 'd' ? top + 1 : top - 1);
      ShowText(top);
      continue;
    }
    ++count;
    Screen::ClearLine(kKeyRow);
    Screen::WriteAt("key " + std::to_string(count) + ": " + codes, kKeyRow, 0);
  }
}
