#include "viewer/driver.h"

#include <array>
#include <cstdio>
#include <string>

#include "console/screen.h"
#include "console/term.h"
#include "parms/parms.h"
#include "runtime/runtime.h"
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
  std::int16_t n = 0;
  Parms::Count(n);
  if (n == 0) {
    Runtime::RunExitHooks();  // the terminal first, so that the line stays
    std::string usage = "usage: " + std::string{Runtime::ProgramName()} + " FILE\n";
    std::fwrite(usage.data(), 1, usage.size(), stderr);
  }
}

namespace {

constexpr std::string_view kHelp =
    "Usage: leaflo FILE\n"
    "  or:  leaflo OPTION\n"
    "Show the text file FILE page by page on a 25 x 80 text screen; further\n"
    "files are opened with N and visited with F, and ESC leaves.\n"
    "Keys: Up, Down, PgUp, PgDn, Home, End, Left, Right, Ctrl+Left (also on the\n"
    "keypad); / searches, \\ searches again.\n"
    "\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "FILE may be /dev/stdin, for text from a pipe. See leaflo(1).\n";

}  // namespace

bool Answered() {
  Parms::Init();
  std::int16_t n = 0;
  Parms::Count(n);
  if (n != 1) return false;
  std::array<char, 16> argument{};
  Parms::Get(1, argument);
  std::string_view arg(argument.data());
  std::string answer;
  if (arg == "--help") {
    answer = kHelp;
  } else if (arg == "--version") {
    answer = "leaflo " LEAFLO_VERSION "\n";
  } else {
    return false;
  }
  std::fwrite(answer.data(), 1, answer.size(), stdout);
  std::fflush(stdout);
  return true;
}

}  // namespace Leaflo
