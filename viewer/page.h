// The text of the file being viewed and its page on the screen.
//
// LoadFile reads a file whole into buf (of an Oberon text file, the text
// behind its header) and cuts it into a list of Line records between the
// markers head and tail; ShowPage draws rows 0-23 from top and hoff;
// PageDown and PageUp move top by pages. ShowMessage and Ask overlay the
// top rows until the page is drawn again. The view state below is the
// current file's; the ring of open files (files.h) swaps it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace Leaflo {

inline constexpr std::int16_t kBufSize = 32000;
inline constexpr std::int16_t kPageRows = 24;
inline constexpr std::int16_t kMaxHoff = 512;
inline constexpr std::int16_t kPageAttr = 0x1F;  // bright white on blue
inline constexpr std::int16_t kMonoAttr = 0x07;  // light grey on black
inline constexpr std::int16_t kInverse = 0x70;   // black on light grey

using Buffer = std::array<char, kBufSize>;

// One line of the text: buf[start] up to buf[limit - 1]; buf[limit] is the
// 0X that replaced its line end (a line feed, or a carriage return alone).
// The markers head and tail stand for no line; tail->next is null and
// head->prev is never followed.
struct Line {
  Line* next = nullptr;
  Line* prev = nullptr;
  std::int16_t start = 0;
  std::int16_t limit = 0;
};

// View state of the current file.
extern Buffer* buf;
extern std::int16_t len;  // bytes of text in buf, or negative after a failed read
extern Line* head;
extern Line* tail;
extern Line* top;          // the line on row 0; tail only while the list is empty
extern std::int16_t hoff;  // characters skipped on the left, 0..kMaxHoff

// Reads the file into buf and builds the line list, which must be empty.
// Of an Oberon text file the header is passed over, and the 32000 bytes
// that buf holds count from the start of its text. TRUE when the file
// opened and gave at least one byte of text; otherwise the user has been
// told why and the list holds one empty line. Sets neither top nor the
// page.
bool LoadFile(const char* name);

void ShowPage();
void PageDown();  // forward up to 22 lines, then ShowPage
void PageUp();    // back up to 23 lines, then ShowPage

// Text on row 0, "Press any key to continue" on row 1; waits for one key.
void ShowMessage(std::string_view text);
// Prompt on row 0, the cursor behind it; reads one line into answer (at
// most answer.size() - 1 characters). An empty answer redraws the page.
void Ask(std::span<char> answer, std::string_view prompt);

}  // namespace Leaflo
