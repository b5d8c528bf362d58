#include "viewer/page.h"

#include <algorithm>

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

// A line feed ends a line, and so does a carriage return that no line feed
// follows; the line end becomes the line's 0X. Every other control
// character, the carriage return before a line feed included, becomes a
// blank. A carriage return as the last byte read ends its line: the line's
// text is all in the buffer, whatever comes after it in the file. Text
// after the last line end forms no line.
void BuildLines() {
  Buffer& b = *buf;
  Line* p = head;
  std::int16_t start = 0;
  for (std::int16_t i = 0; i < len; ++i) {
    auto c = static_cast<unsigned char>(b[i]);
    bool ends = c == '\n' || (c == '\r' && (i + 1 == len || b[i + 1] != '\n'));
    if (ends) {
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

// The tag and the header's length in front of an Oberon text file.
constexpr std::int16_t kTagSize = 6;

// The length of the header when the file whose first len bytes stand in
// buf is an Oberon text file, otherwise 0. Such a file begins with F0h 01h
// (or 01h F0h) and a 32-bit little-endian length, counted from the start
// of the file; a length shorter than the tag or longer than the file makes
// it plain text, and so does a file whose size is unknown.
std::uint32_t HeaderLength(std::int16_t handle) {
  if (len < kTagSize) return 0;
  const Buffer& b = *buf;
  auto byte = [&b](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[i]));
  };
  bool tagged =
      (byte(0) == 0xF0 && byte(1) == 0x01) || (byte(0) == 0x01 && byte(1) == 0xF0);
  if (!tagged) return 0;
  std::uint32_t length = byte(2) | byte(3) << 8 | byte(4) << 16 | byte(5) << 24;
  std::int64_t size = -1;
  Disk::Size(handle, size);
  if (length < kTagSize || size < 0 || length > size) return 0;
  return length;
}

// Reads on into buf behind its first n bytes until the buffer is full or
// the file ends. n := the bytes now in buf, or the negative result of a
// read that failed.
void ReadOn(std::int16_t handle, std::int16_t& n) {
  while (n < kBufSize) {
    std::int16_t got = 0;
    Disk::Read(std::span<char>(*buf).subspan(static_cast<std::size_t>(n)), handle,
               static_cast<std::int16_t>(kBufSize - n), got);
    if (got < 0) n = got;
    if (got <= 0) return;
    n = static_cast<std::int16_t>(n + got);
  }
}

// Passes over a header of the given length, of which buf holds the first
// len bytes, and fills buf with the text behind it: up to 32000 bytes
// counted from the text's start. len := the bytes of text in buf, or
// negative when a read failed.
void SkipHeader(std::int16_t handle, std::uint32_t header) {
  Buffer& b = *buf;
  std::int16_t n = 0;
  if (header <= static_cast<std::uint32_t>(len)) {
    n = static_cast<std::int16_t>(len - static_cast<std::int16_t>(header));
    std::copy(b.begin() + static_cast<std::ptrdiff_t>(header), b.begin() + len,
              b.begin());
  } else {
    // The header goes on beyond the buffer: read the rest of it and drop it.
    for (std::uint32_t left = header - static_cast<std::uint32_t>(len); left > 0;) {
      std::int16_t got = 0;
      Disk::Read(b, handle,
                 static_cast<std::int16_t>(std::min<std::uint32_t>(left, kBufSize)), got);
      if (got <= 0) {  // a failed read, or the file has shrunk since it was opened
        len = got;
        return;
      }
      left -= static_cast<std::uint32_t>(got);
    }
  }
  ReadOn(handle, n);
  len = n;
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
    if (std::uint32_t header = HeaderLength(handle); header != 0)
      SkipHeader(handle, header);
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
