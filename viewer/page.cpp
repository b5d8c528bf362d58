#include "viewer/page.h"

#include "console/disk.h"
#include "console/screen.h"
#include "console/term.h"
#include "runtime/runtime.h"

namespace Leaflo {

Buffer* buf = nullptr;
std::int16_t len = 0;
Line* head = nullptr;
Line* tail = nullptr;
Line* top = nullptr;
std::int16_t hoff = 0;

namespace {

// Puts q, whose fields are set, after p. A record is allocated before it is
// linked, so an exhausted heap never leaves a half-linked list behind.
void LinkAfter(Line* p, Line* q) {
  q->next = p->next;
  q->prev = p;
  p->next->prev = q;
  p->next = q;
}

// Each line feed ends a line and becomes its 0X; every other control
// character becomes a blank. Text after the last line feed forms no line.
void BuildLines() {
  Buffer& b = *buf;
  Line* p = head;
  std::int16_t start = 0;
  for (std::int16_t i = 0; i < len; ++i) {
    auto c = static_cast<unsigned char>(b[i]);
    if (c == '\n') {
      b[i] = '\0';
      Line* q = Runtime::New<Line>();
      q->start = start;
      q->limit = i;
      LinkAfter(p, q);
      p = q;
      start = static_cast<std::int16_t>(i + 1);
    } else if (c < ' ') {
      b[i] = ' ';
    }
  }
}

}  // namespace

bool LoadFile(const char* name) {
  std::int16_t handle = 0;
  bool result = false;
  Disk::Open(name, handle, 0);
  if (handle == 0) {
    ShowMessage("Cannot find file");
  } else {
    Disk::Read(*buf, handle, kBufSize, len);
    if (len == 0) {
      ShowMessage("File is empty");
    } else {
      BuildLines();
      result = true;
    }
    Disk::Close(handle);
  }
  if (!result) {
    Line* q = Runtime::New<Line>();
    LinkAfter(head, q);
    (*buf)[0] = '\0';
  }
  return result;
}

void ShowPage() {
  std::int16_t row = 0;
  for (Line* p = top; p != tail && row < kPageRows; p = p->next, ++row) {
    Screen::WriteSpan(*buf, static_cast<std::int16_t>(p->start + hoff), p->limit, row, 0);
  }
  for (; row < kPageRows; ++row) Screen::WriteSpan(*buf, 0, 0, row, 0);
}

void PageDown() {
  // tail has no following record: an empty list keeps top on tail.
  for (int i = 0; i < 22 && top != tail && top->next != tail; ++i) top = top->next;
  ShowPage();
}

void PageUp() {
  for (int i = 0; i < 23 && top->prev != head; ++i) top = top->prev;
  ShowPage();
}

void ShowMessage(std::string_view text) {
  std::int16_t saved = Screen::attr;
  Screen::attr = kInverse;
  Screen::ClearLine(0);
  Screen::WriteAt(text, 0, 0);
  Screen::ClearLine(1);
  Screen::WriteAt("Press any key to continue", 1, 0);
  char ch = 0;
  Term::ReadKey(ch);
  if (ch == '\0') Term::ReadKey(ch);  // the scan code of an extended key
  Screen::attr = saved;
}

void Ask(std::span<char> answer, std::string_view prompt) {
  std::int16_t saved = Screen::attr;
  Screen::attr = kInverse;
  Screen::ClearLine(0);
  Screen::WriteAt(prompt, 0, 0);
  Screen::SetCursor(0, static_cast<std::int16_t>(prompt.size()));
  Screen::CursorOn();
  Term::ReadLine(answer);
  Screen::CursorOff();
  Screen::attr = saved;
  if (answer[0] == '\0') ShowPage();
}

}  // namespace Leaflo
