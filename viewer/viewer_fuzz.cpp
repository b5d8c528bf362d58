// The viewer on arbitrary file bytes and keys, on the headless grid. The
// first file is loaded and cut into lines, then the keys run as commands
// one at a time; after each, the view and the ring of open files are
// checked against a plain model, and the grid against the page the model
// says it shows. Any way out but a normal return (a sanitizer report, an
// abort from a check) is a fault.
//
// Input: byte 0 holds flags (bit 0: a monochrome display; bit 1: repeat
// the file's bytes past the 32000 that are read; bits 2-4: n, each
// extended key of the script counts 2^n times, so that short inputs reach
// far into a file and to the offset's limit); bytes 1 and 2 the file's
// length L, low byte first; then L bytes of the file; the rest is the key
// script. In the script, 0 and the byte after it are one extended key; "/"
// takes the bytes up to Enter as the text typed at the prompt; N and n take
// one byte that picks the name typed at the prompt from a fixed list (never
// a path outside the fuzzer's own directory) and, when that file cannot be
// shown, the key that its message waits for.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/headless.h"
#include "console/screen.h"
#include "console/term.h"
#include "parms/parms.h"
#include "runtime/runtime.h"
#include "viewer/driver.h"
#include "viewer/files.h"
#include "viewer/page.h"
#include "viewer/search.h"

namespace {

using Leaflo::Line;

constexpr std::size_t kRepeatTo = 40000;
// Each opening costs a buffer, and a search a pass over the text: bounded,
// so that every input runs in a moment and within the heap.
constexpr int kMaxOpens = 12;
constexpr int kMaxSearches = 64;
constexpr std::size_t kMaxPattern = Leaflo::kPatternSize - 1;
constexpr std::size_t kMaxName = 63;  // what the name prompt takes

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "viewer_fuzz: check failed: %s\n", what);
  std::abort();
}

// The fuzzer's directory, relative to where it runs (so that titles
// differ within their 12 characters), and the files in it.
struct Files {
  std::string dir, text, copy, lines, empty, missing;
};

const char kLinesText[] = "line 1\nline\t2\r\nline 3\n\n\x1a\n";

void WriteFile(const std::string& path, std::string_view bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  Check(f != nullptr, "the fuzzer can write its files");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Made once and never destroyed, so that the files can still be removed
// when the process ends.
const Files& TheFiles() {
  static const Files* files = [] {
    auto* f = new Files;
    f->dir = "vf" + std::to_string(getpid());
    f->text = f->dir + "/text";
    f->copy = f->dir + "/copy.of.the.text";
    f->lines = f->dir + "/lines";
    f->empty = f->dir + "/empty";
    f->missing = f->dir + "/void";
    mkdir(f->dir.c_str(), 0700);
    WriteFile(f->text, "");
    WriteFile(f->lines, kLinesText);
    WriteFile(f->empty, "");
    symlink("text", f->copy.c_str());
    std::atexit([] {
      const Files& g = TheFiles();
      for (const std::string* p : {&g.text, &g.copy, &g.lines, &g.empty}) {
        unlink(p->c_str());
      }
      rmdir(g.dir.c_str());
    });
    return f;
  }();
  return *files;
}

// The names that N types and what opening them shows. Names are cut to
// the 63 characters that the prompt keeps; the text's own file never fails
// here, since one without text ends the run at start.
enum class Outcome { kLines, kMessage, kReadFails };

struct Choice {
  std::string typed;
  Outcome outcome;
  std::string_view bytes;  // of kLines; the text's bytes when empty
};

const std::vector<Choice>& Choices() {
  static const std::vector<Choice> choices = [] {
    const Files& f = TheFiles();
    return std::vector<Choice>{
        {f.text, Outcome::kLines, {}},
        {"", Outcome::kMessage, {}},  // Enter alone: nothing opens
        {f.missing, Outcome::kMessage, {}},
        {f.empty, Outcome::kMessage, {}},
        {f.dir, Outcome::kMessage, {}},  // a directory
        {f.lines, Outcome::kLines, kLinesText},
        {f.copy, Outcome::kLines, {}},
        {"/proc/self/mem", Outcome::kReadFails, {}},  // EIO at offset 0
        {f.dir + "/" + std::string(90, 'L'), Outcome::kMessage, {}},
    };
  }();
  return choices;
}

// The model of one open file: its records as the viewer made them, and
// the view that the commands should have left.
struct View {
  std::string name;
  Leaflo::Buffer* buf = nullptr;
  Line* head = nullptr;
  Line* tail = nullptr;
  Line* top = nullptr;
  std::int16_t hoff = 0;
  std::string pattern;
};

struct Model {
  std::vector<View> ring;  // in ring order
  std::size_t current = 0;
  std::string text;  // the bytes of the text's file
  unsigned char page = Leaflo::kPageAttr;
  View& V() { return ring[current]; }
  const View& V() const { return ring[current]; }
};

// What the line input keeps of the typed bytes: Backspace takes one back,
// ESC starts afresh, an extended key and other control keys are not part
// of a line, and a full line refuses more.
std::string Typed(std::string_view keys, std::size_t limit) {
  std::string s;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    auto c = static_cast<unsigned char>(keys[i]);
    if (c == 0) {
      ++i;
    } else if (c == Term::kEnter) {
      break;
    } else if (c == Term::kBackspace) {
      if (!s.empty()) s.pop_back();
    } else if (c == Term::kEsc) {
      s.clear();
    } else if (c >= 0x20 && s.size() < limit) {
      s += static_cast<char>(c);
    }
  }
  return s;
}

std::string_view TextOf(const View& v, const Line* p) {
  return {&(*v.buf)[static_cast<std::size_t>(p->start)],
          static_cast<std::size_t>(p->limit - p->start)};
}

// The first line from p on that holds s, or null.
Line* Find(const View& v, Line* p, const std::string& s) {
  for (; p != v.tail; p = p->next) {
    if (TextOf(v, p).find(s) != std::string_view::npos) return p;
  }
  return nullptr;
}

// The text that the viewer takes from a file: of an Oberon text file (a
// tag, F0h 01h or 01h F0h, and a little-endian length from 6 up to the
// file's size) what follows the header, of any other file all of it; of
// either the first 32000 bytes.
std::string_view FileText(std::string_view bytes) {
  if (bytes.size() >= 6) {
    auto at = [bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    bool tagged = (at(0) == 0xF0 && at(1) == 0x01) || (at(0) == 0x01 && at(1) == 0xF0);
    std::uint32_t length = 0;
    for (std::size_t i = 5; i >= 2; --i) length = length << 8 | at(i);
    if (tagged && length >= 6 && length <= bytes.size()) bytes.remove_prefix(length);
  }
  return bytes.substr(0, Leaflo::kBufSize);
}

// The lines of a text: each ends at a line feed, or at a carriage return
// that no line feed follows (the text's last byte included); every other
// control character is a blank.
std::vector<std::string> ExpectedLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n' || (c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
      lines.push_back(line);
      line.clear();
    } else {
      line += c < 0x20 ? ' ' : text[i];
    }
  }
  return lines;
}

// A file just opened: its line list is whole and holds what the file says
// (one empty line after a message, none after a failed read), and the view
// starts on line 1.
void Opened(Model& m, const std::string& name, Outcome outcome, std::string_view bytes) {
  View v{name, Leaflo::buf, Leaflo::head, Leaflo::tail, Leaflo::head->next, 0, {}};
  for (const View& other : m.ring)
    Check(other.buf != v.buf, "each file has its own buffer");
  std::vector<std::string> want;
  switch (outcome) {
    case Outcome::kLines:
      want = ExpectedLines(FileText(bytes));
      Check(Leaflo::len == static_cast<std::int16_t>(FileText(bytes).size()),
            "len is the text's length in the buffer");
      break;
    case Outcome::kMessage:
      want = {""};
      break;
    case Outcome::kReadFails:
      Check(Leaflo::len < 0, "a failed read gives a negative len");
      break;
  }
  Check(v.head->next->prev == v.head && v.tail->next == nullptr, "the markers");
  std::size_t i = 0;
  for (Line* p = v.head->next; p != v.tail; p = p->next, ++i) {
    Check(i < want.size(), "no more lines than line ends");
    Check(p->next->prev == p, "the list is linked both ways");
    Check(p->start >= 0 && p->start <= p->limit && p->limit < Leaflo::kBufSize,
          "a line lies in the buffer");
    Check((*v.buf)[static_cast<std::size_t>(p->limit)] == '\0', "a line ends in 0X");
    Check(TextOf(v, p) == want[i], "a line holds its text");
  }
  Check(i == want.size(), "every line end ends a line");
  if (m.ring.empty()) {
    m.ring.push_back(v);
    m.current = 0;
  } else {
    m.ring.insert(m.ring.begin() + static_cast<std::ptrdiff_t>(m.current + 1), v);
    ++m.current;
  }
}

void MoveUp(const View& v, Line*& top, int times) {
  for (int i = 0; i < times && top->prev != v.head; ++i) top = top->prev;
}

void MoveDown(const View& v, Line*& top, int times) {
  for (int i = 0; i < times && top != v.tail && top->next != v.tail; ++i) top = top->next;
}

void Extended(View& v, unsigned char code) {
  switch (code) {
    case Term::kHome:
      v.hoff = 0;
      v.top = v.head->next;
      break;
    case Term::kUp:
      MoveUp(v, v.top, 1);
      break;
    case Term::kPgUp:
      MoveUp(v, v.top, 23);
      break;
    case Term::kLeft:
      if (v.hoff > 0) --v.hoff;
      break;
    case Term::kRight:
      if (v.hoff < Leaflo::kMaxHoff) ++v.hoff;
      break;
    case Term::kEnd:
      v.hoff = 0;
      v.top = v.tail;
      MoveUp(v, v.top, 23);
      break;
    case Term::kDown:
      MoveDown(v, v.top, 1);
      break;
    case Term::kPgDn:
      MoveDown(v, v.top, 22);
      break;
    case Term::kCtrlLeft:
      v.hoff = 0;
      break;
    default:
      break;
  }
}

void Search(View& v, const std::string& s, Line* from) {
  if (s.empty()) return;
  v.pattern = s;
  if (Line* p = Find(v, from, s)) v.top = p;
}

std::string Title(const std::string& name) {
  std::string t = name.substr(0, 12);
  t.resize(12, ' ');
  return t;
}

// The viewer's state is the model's.
void Compare(Model& m) {
  const View& v = m.V();
  Check(Leaflo::current != nullptr, "a file is current");
  Check(Leaflo::buf == v.buf && Leaflo::head == v.head && Leaflo::tail == v.tail,
        "the current file's records");
  Check(Leaflo::top == v.top, "the top line");
  Check(Leaflo::top != Leaflo::tail || Leaflo::head->next == Leaflo::tail,
        "top is tail only on an empty list");
  Check(Leaflo::hoff >= 0 && Leaflo::hoff <= Leaflo::kMaxHoff, "hoff within 0..512");
  Check(Leaflo::hoff == v.hoff, "the offset");
  std::size_t n = strnlen(Leaflo::pattern.data(), Leaflo::pattern.size());
  Check(n < Leaflo::pattern.size(), "the search text ends within its array");
  Check(std::string_view(Leaflo::pattern.data(), n) == v.pattern, "the search text");
  Check(std::string_view(Leaflo::current->title.data()) == Title(v.name), "the title");
  // The ring, both ways, from the current record.
  const Leaflo::FileRec* f = Leaflo::current;
  for (std::size_t k = 1; k <= m.ring.size(); ++k) {
    Check(f->next->prev == f, "the ring is linked both ways");
    f = f->next;
    if (k < m.ring.size()) {
      Check(f != Leaflo::current, "the ring holds every file");
      Check(f->buf == m.ring[(m.current + k) % m.ring.size()].buf, "the ring's order");
    }
  }
  Check(f == Leaflo::current, "the ring closes");
}

// Row r of the grid shows its line of the model's page, every cell in the
// page's attribute; column 79, which no page drawing writes, stays blank.
void CheckRow(const Model& m, int r, std::string_view text) {
  for (int c = 0; c < Screen::kCols; ++c) {
    const Screen::Cell& cell = Screen::At(r, c);
    auto k = static_cast<std::size_t>(c);
    char want = c < Screen::kCols - 1 && k < text.size() ? text[k] : ' ';
    Check(cell.ch == static_cast<unsigned char>(want), "a cell of the page");
    Check(cell.attr == m.page, "the page's attribute");
  }
}

// The grid shows the model's page under the status line and title, and
// the cursor is hidden. Reading the grid is the dearest check, so between
// whole checks only the rows that messages and prompts use and the last
// row of the page are read.
void CheckScreen(const Model& m, bool whole) {
  const View& v = m.V();
  Line* p = v.top;
  for (int r = 0; r < Leaflo::kPageRows; ++r) {
    std::string_view text;
    if (p != v.tail) {
      std::string_view line = TextOf(v, p);
      text = line.substr(
          std::min<std::size_t>(static_cast<std::size_t>(v.hoff), line.size()));
      p = p->next;
    }
    if (whole || r <= 1 || r == Leaflo::kPageRows - 1) CheckRow(m, r, text);
  }
  std::string status = Title(v.name) + std::string(Leaflo::kStatusText.substr(12));
  for (int c = 0; c < Screen::kCols; ++c) {
    const Screen::Cell& cell = Screen::At(24, c);
    auto k = static_cast<std::size_t>(c);
    if (k < status.size()) {
      Check(cell.ch == static_cast<unsigned char>(status[k]) &&
                cell.attr == Leaflo::kInverse,
            "the status line");
    } else {
      Check(cell.ch == ' ' && cell.attr == m.page, "the end of the status row");
    }
  }
  Check(!Screen::CursorVisible(), "the cursor is hidden");
}

void CheckRestored() {
  for (int r = 0; r < Screen::kRows; ++r) {
    for (int c = 0; c < Screen::kCols; ++c) {
      Check(Screen::At(r, c).ch == ' ' && Screen::At(r, c).attr == 7, "a cleared screen");
    }
  }
  Check(Screen::attr == 7, "attribute 7 at the end");
  Check(Screen::CursorVisible() && Screen::CursorRow() == 0 && Screen::CursorCol() == 0,
        "the cursor shown at the top left");
}

// Reads the script a command at a time.
class Script {
 public:
  explicit Script(std::string_view s) : s_(s) {}
  bool Done() const { return s_.empty(); }
  unsigned char Next() {
    auto c = static_cast<unsigned char>(s_.front());
    s_.remove_prefix(1);
    return c;
  }
  // The bytes up to and including Enter; an extended key is taken whole.
  std::string Line() {
    std::string keys;
    while (!Done()) {
      unsigned char c = Next();
      keys += static_cast<char>(c);
      if (c == 0 && !Done()) {
        keys += static_cast<char>(Next());
      } else if (c == Term::kEnter) {
        break;
      }
    }
    return keys;
  }

 private:
  std::string_view s_;
};

// Runs one command's keys through the command loop; the script's end
// returns from it as ESC would.
void Run(const std::string& keys) {
  Headless::QueueKeys(keys);
  Leaflo::CommandLoop();
  Check(!Headless::KeysLeft(), "every key of a command is read");
}

// What one input may still do.
struct Budget {
  int repeat = 1;  // times each extended key counts
  int opens = 0;
  int searches = 0;
};

void Command(Model& m, Script& script, Budget& b) {
  View& v = m.V();
  unsigned char c = script.Next();
  if (c == 0) {
    unsigned char code = script.Done() ? Term::kEsc : script.Next();
    std::string keys;
    for (int k = 0; k < b.repeat; ++k) keys += {'\0', static_cast<char>(code)};
    Run(keys);
    for (int k = 0; k < b.repeat; ++k) Extended(v, code);
  } else if (c == '/') {
    std::string typed = script.Line();
    if (++b.searches > kMaxSearches) return;
    Run("/" + typed);
    Search(v, Typed(typed, kMaxPattern), v.head->next);
  } else if (c == '\\') {
    if (++b.searches > kMaxSearches) return;
    Run("\\");
    Search(v, v.pattern, v.top == v.tail ? v.tail : v.top->next);
  } else if (c == 'N' || c == 'n') {
    if (script.Done()) return;
    const auto& choices = Choices();
    const Choice& choice = choices[script.Next() % choices.size()];
    std::string keys = std::string(1, static_cast<char>(c)) + choice.typed + "\r";
    std::string name = choice.typed.substr(0, kMaxName);
    if (!name.empty() && choice.outcome == Outcome::kMessage && !script.Done()) {
      unsigned char key = script.Next();  // the key the message waits for
      keys += static_cast<char>(key);
      if (key == 0 && !script.Done()) keys += static_cast<char>(script.Next());
    }
    if (++b.opens > kMaxOpens) return;
    Run(keys);
    if (!name.empty())
      Opened(m, name, choice.outcome, choice.bytes.empty() ? m.text : choice.bytes);
  } else if (c == 'F' || c == 'f') {
    Run({static_cast<char>(c)});
    m.current = (m.current + 1) % m.ring.size();
  } else {
    Run({static_cast<char>(c)});
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  static const Runtime::HeapMark start = Runtime::Mark();
  Runtime::Release(start);
  const Files& files = TheFiles();

  Model m;
  bool colour = (data[0] & 1) == 0;
  m.page = colour ? Leaflo::kPageAttr : Leaflo::kMonoAttr;
  std::size_t n = std::min<std::size_t>(data[1] | std::size_t{data[2]} << 8, size - 3);
  const char* bytes = reinterpret_cast<const char*>(data) + 3;
  m.text.assign(bytes, n);
  if ((data[0] & 2) != 0 && n > 0) {
    while (m.text.size() < kRepeatTo) m.text.append(bytes, n);
  }
  WriteFile(files.text, m.text);
  Script script({bytes + n, size - 3 - n});

  Headless::Start(colour);
  Leaflo::Reset();
  Parms::Init();
  static std::array<char, 128> tail{};
  tail.fill('\0');
  tail[0] = static_cast<char>(files.text.size());
  files.text.copy(tail.data() + 1, tail.size() - 2);
  tail[1 + files.text.size()] = '\r';
  Parms::SplitTail(tail);

  bool shown = Leaflo::Start();
  Check(shown == !FileText(m.text).empty(),
        "the first file is shown unless it has no text");
  Opened(m, files.text, shown ? Outcome::kLines : Outcome::kMessage, m.text);
  if (shown) {
    Compare(m);
    CheckScreen(m, true);
    Budget budget;
    budget.repeat = 1 << ((data[0] >> 2) & 7);
    for (unsigned k = 1; !script.Done(); ++k) {
      Command(m, script, budget);
      Compare(m);
      CheckScreen(m, k % 8 == 0 || script.Done());
    }
  }
  Leaflo::Finish();
  CheckRestored();
  return 0;
}
