#include "console/headless.h"

#include <string>

#include "console/screen.h"
#include "console/term.h"

namespace Headless {
namespace {

std::string script;
std::size_t scriptPos = 0;
int beeps = 0;

void Nothing() {}

void Beep() {
  ++beeps;
}

// The script's next key: a byte, or 0 and the scan code after it (ESC when
// the script ends first).
Keyboard::Input NextKey() {
  Keyboard::Input in;
  if (!KeysLeft()) {
    in.key.kind = Keys::Kind::kEnd;
    return in;
  }
  char ch = script[scriptPos++];
  in.key = {Keys::Kind::kKey, {static_cast<unsigned char>(ch), 0}};
  in.bytes[0] = ch;
  in.length = 1;
  if (ch == '\0') {
    in.key.key.scan =
        static_cast<unsigned char>(KeysLeft() ? script[scriptPos++] : Term::kEsc);
  }
  return in;
}

}  // namespace

void Start(bool colour) {
  Screen::UsePresenter({Nothing, Nothing, Beep});
  Term::UseKeys({Nothing, NextKey, true});
  Screen::colour = colour;
  Screen::attr = 7;
  Screen::Clear();
  Screen::SetCursor(0, 0);
  Screen::CursorOn();
  script.clear();
  scriptPos = 0;
  beeps = 0;
}

void QueueKeys(std::string_view keys) {
  // Keys already read are dropped, so a long run does not grow the script.
  script.erase(0, scriptPos);
  scriptPos = 0;
  script += keys;
}

bool KeysLeft() {
  return scriptPos < script.size();
}

int Beeps() {
  return beeps;
}

}  // namespace Headless
