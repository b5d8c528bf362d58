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

void Home(View& v) {
  v.hoff = 0;
  v.top = 0;
  ShowPage(v);
}

void Up(View& v) {
  if (v.top == 0) return;
  --v.top;
  ShowPage(v);
}

void Down(View& v) {
  // The last line, and with no line at all the end, has no line after it.
  if (v.top + 1 >= v.text.count) return;
  ++v.top;
  ShowPage(v);
}

void Left(View& v) {
  if (v.hoff <= 0) return;
  --v.hoff;
  ShowPage(v);
}

void Right(View& v) {
  if (v.hoff >= kMaxHoff) return;
  ++v.hoff;
  ShowPage(v);
}

void End(View& v) {
  v.hoff = 0;
  v.top = v.text.count;
  PageUp(v);
}

void CtrlLeft(View& v) {
  v.hoff = 0;
  ShowPage(v);
}

// Scan codes without a meaning do nothing and leave the screen untouched.
void ExtendedKey(View& v, unsigned char code) {
  switch (code) {
    case Term::kHome:
      Home(v);
      break;
    case Term::kUp:
      Up(v);
      break;
    case Term::kPgUp:
      PageUp(v);
      break;
    case Term::kLeft:
      Left(v);
      break;
    case Term::kRight:
      Right(v);
      break;
    case Term::kEnd:
      End(v);
      break;
    case Term::kDown:
      Down(v);
      break;
    case Term::kPgDn:
      PageDown(v);
      break;
    case Term::kCtrlLeft:
      CtrlLeft(v);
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
      ExtendedKey(current->view, static_cast<unsigned char>(ch));
      continue;
    }
    switch (Upper(ch)) {
      case Term::kEsc:
        return;
      case '/':
        Search(current->view, false);
        break;
      case '\\':
        Search(current->view, true);
        break;
      case 'N':
        NewFile(false);
        break;
      case 'F':
        NextFile();
        ShowPage(current->view);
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
  if (arg == "--help") {
    Parms::AnswerHelp(kHelp);
  } else if (arg == "--version") {
    Parms::AnswerVersion("leaflo", LEAFLO_VERSION);
  } else {
    return false;
  }
  return true;
}

}  // namespace Leaflo
