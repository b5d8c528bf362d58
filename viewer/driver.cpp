#include "viewer/driver.h"

#include "console/disk.h"
#include "console/screen.h"
#include "console/term.h"
#include "parms/parms.h"
#include "viewer/chars.h"
#include "viewer/files.h"
#include "viewer/page.h"
#include "viewer/search.h"

namespace Leaflo {
namespace {

static_assert(kStatusText.size() == 74);

void Home() {
  hoff = 0;
  top = 0;
  ShowPage();
}

void Up() {
  if (top == 0) return;
  --top;
  ShowPage();
}

void Down() {
  // The last line, and with no line at all the end, has no line after it.
  if (top + 1 >= text.count) return;
  ++top;
  ShowPage();
}

void Left() {
  if (hoff <= 0) return;
  --hoff;
  ShowPage();
}

void Right() {
  if (hoff >= kMaxHoff) return;
  ++hoff;
  ShowPage();
}

void End() {
  hoff = 0;
  top = text.count;
  PageUp();
}

void CtrlLeft() {
  hoff = 0;
  ShowPage();
}

// Scan codes without a meaning do nothing and leave the screen untouched.
void ExtendedKey(unsigned char code) {
  switch (code) {
    case Term::kHome:
      Home();
      break;
    case Term::kUp:
      Up();
      break;
    case Term::kPgUp:
      PageUp();
      break;
    case Term::kLeft:
      Left();
      break;
    case Term::kRight:
      Right();
      break;
    case Term::kEnd:
      End();
      break;
    case Term::kDown:
      Down();
      break;
    case Term::kPgDn:
      PageDown();
      break;
    case Term::kCtrlLeft:
      CtrlLeft();
      break;
    default:
      break;
  }
}

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

void CommandLoop() {
  for (;;) {
    char ch = 0;
    Term::ReadKey(ch);
    if (ch == '\0') {
      Term::ReadKey(ch);
      ExtendedKey(static_cast<unsigned char>(ch));
      continue;
    }
    switch (Upper(ch)) {
      case Term::kEsc:
        return;
      case '/':
        Search(false);
        break;
      case '\\':
        Search(true);
        break;
      case 'N':
        NewFile(false);
        break;
      case 'F':
        NextFile();
        ShowPage();
        break;
      default:
        break;
    }
  }
}

bool Start() {
  Screen::Init();
  Disk::Init();
  Term::Init();
  Parms::Init();
  Chars::Init();
  Screen::attr = Screen::colour ? kPageAttr : kMonoAttr;
  Screen::Clear();
  Screen::CursorOff();
  Screen::WriteInverseAt(kStatusText, 24, 0);
  return NewFile(true);
}

void Finish() {
  Screen::attr = 7;
  Screen::Clear();
  Screen::SetCursor(0, 0);
  Screen::CursorOn();
}

void Run() {
  if (Start()) CommandLoop();
  Finish();
}

}  // namespace Leaflo
