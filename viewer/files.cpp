#include "viewer/files.h"

#include <array>
#include <cstring>
#include <span>
#include <string_view>

#include "console/screen.h"
#include "parms/parms.h"
#include "runtime/runtime.h"
#include "viewer/chars.h"

namespace Leaflo {

FileRec* current = nullptr;

namespace {

// A name is a Linux path of up to PATH_MAX bytes with its 0X, whether it
// comes from the command line or from the prompt; it is taken whole.
using Name = Parms::ParamText;

// The mark in front of a title cut on the left: the PC's set has no "…".
constexpr char kCutMark = static_cast<char>(0xAE);  // «

void FirstParameter(Name& name) {
  name[0] = '\0';
  std::int16_t n = 0;
  Parms::Count(n);
  if (n >= 1) Parms::Get(1, name);
}

// The title of a name: the name as it is when it fits the 12 columns,
// otherwise its last part (the file's own name, a last "/" kept), cut on
// the left behind a « when that is longer still; blank-filled.
void MakeTitle(const Name& name, std::array<char, kTitleSize>& title) {
  constexpr std::size_t kWidth = kTitleSize - 1;
  // The name goes to the system as it is; its title shows its characters.
  Name shown = name;
  Chars::TypedToPc(shown);
  std::string_view s(shown.data());
  if (s.size() > kWidth) {
    std::size_t end = s.size();
    while (end > 1 && s[end - 1] == '/') --end;
    std::size_t slash = s.rfind('/', end - 1);
    if (slash != std::string_view::npos && slash + 1 < end) s.remove_prefix(slash + 1);
  }
  title.fill(' ');
  if (s.size() > kWidth) {
    title[0] = kCutMark;
    s.copy(title.data() + 1, kWidth - 1, s.size() - (kWidth - 1));
  } else {
    s.copy(title.data(), s.size());
  }
  title[kWidth] = '\0';
}

// A complete record without text; LoadFile gives it one. Everything is
// allocated here, before the record is linked into the ring.
FileRec* MakeRecord(const Name& name) {
  auto* f = Runtime::New<FileRec>();
  MakeTitle(name, f->title);
  f->view = View{};
  return f;
}

}  // namespace

bool NewFile(bool first) {
  Name name{};
  if (first) {
    FirstParameter(name);
  } else {
    // Before the first file, the page to redraw is that of no text.
    static const View kNoFile{};
    Ask(current != nullptr ? current->view : kNoFile, name, "New file name:");
  }
  name.back() = '\0';
  if (name[0] == '\0') return false;
  FileRec* f = MakeRecord(name);
  if (current == nullptr) {
    f->next = f;
    f->prev = f;
    current = f;
    ShowTitle();  // on the status line while a load message waits
  } else {
    f->next = current->next;
    f->prev = current;
    current->next->prev = f;
    current->next = f;
    NextFile();
  }
  bool result = LoadFile(name.data(), current->view.text);
  current->view.top = 0;
  ShowTitle();
  ShowPage(current->view);
  return result;
}

void NextFile() {
  current = current->next;
  ShowTitle();
}

void Reset() {
  if (current != nullptr) {
    FileRec* f = current;
    do {
      FreeText(f->view.text);
      f = f->next;
    } while (f != current);
  }
  current = nullptr;
}

void ShowTitle() {
  Screen::WriteInverseAt({current->title.data(), kTitleSize - 1}, 24, 0);
}

}  // namespace Leaflo
