#include "viewer/files.h"

#include <cstring>
#include <span>

#include "console/screen.h"
#include "parms/parms.h"
#include "runtime/runtime.h"
#include "viewer/chars.h"

namespace Leaflo {

FileRec* current = nullptr;

namespace {

// A name is a Linux path: the command line's is taken whole, never cut.
using Name = Parms::ParamText;

// What the prompt takes: 63 characters and the 0X. The echo behind
// "New file name:" then ends in column 77 of row 0; a longer one would run
// through column 79, which no page drawing writes, and stay there.
constexpr std::size_t kTypedName = 64;

void FirstParameter(Name& name) {
  name[0] = '\0';
  std::int16_t n = 0;
  Parms::Count(n);
  if (n >= 1) Parms::Get(1, name);
}

void SaveState() {
  current->text = text;
  current->top = top;
  current->hoff = hoff;
  current->pattern = pattern;
}

void LoadState() {
  text = current->text;
  top = current->top;
  hoff = current->hoff;
  pattern = current->pattern;
}

// A complete record without text; LoadFile gives it one. Everything is
// allocated here, before the record is linked into the ring.
FileRec* MakeRecord(const Name& name) {
  auto* f = Runtime::New<FileRec>();
  // The name goes to the system as it is; its title shows its characters.
  Name shown = name;
  Chars::TypedToPc(shown);
  std::size_t i = 0;
  for (; i < kTitleSize - 1 && shown[i] != '\0'; ++i) f->title[i] = shown[i];
  for (; i < kTitleSize - 1; ++i) f->title[i] = ' ';
  f->title[kTitleSize - 1] = '\0';
  f->text = {};
  f->top = 0;
  f->pattern[0] = '\0';
  f->hoff = 0;
  return f;
}

}  // namespace

bool NewFile(bool first) {
  Name name{};
  if (first) {
    FirstParameter(name);
  } else {
    Ask(std::span<char>(name.data(), kTypedName), "New file name:");
  }
  name.back() = '\0';
  if (name[0] == '\0') return false;
  FileRec* f = MakeRecord(name);
  if (current == nullptr) {
    f->next = f;
    f->prev = f;
    current = f;
    LoadState();
  } else {
    f->next = current->next;
    f->prev = current;
    current->next->prev = f;
    current->next = f;
    NextFile();
  }
  bool result = LoadFile(name.data());
  top = 0;
  ShowTitle();
  ShowPage();
  return result;
}

void NextFile() {
  SaveState();
  current = current->next;
  LoadState();
  ShowTitle();
}

void Reset() {
  current = nullptr;
  text = {};
  top = 0;
  hoff = 0;
  pattern = {};
}

void ShowTitle() {
  Screen::WriteInverseAt({current->title.data(), kTitleSize - 1}, 24, 0);
}

}  // namespace Leaflo
