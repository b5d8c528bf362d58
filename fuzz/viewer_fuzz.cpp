// The viewer on arbitrary file bytes and keys, on the headless grid. The
// first file is loaded and cut into lines, then the keys run as commands
// one at a time; after each, the view and the ring of open files are
// checked against a plain model, and the whole grid against the page the
// model says it shows. Any way out but a normal return (a sanitizer
// report, an abort from a check) is a fault.
//
// Input: byte 0 holds flags (bit 0: a monochrome display; bit 1: repeat
// the file's bytes, so that short inputs make long files: up to 32769
// bytes when bits 5 and 6 are both set, to more lines than the block of
// line ends holds after six doublings, and otherwise up to 4097; bits 2-4: n, each
// extended key of the script counts 2^n times, pressed one at a time, so that short
// inputs reach far into a file and to the offset's limit); bytes 1 and 2
// the file's length L, low byte first; then L bytes of the file; the rest
// is the key script. In the script, 0 and the byte after it are one
// extended key; "/" takes the bytes up to Enter as the text typed at the
// prompt; N and n take one byte that picks the name typed at the prompt
// from a fixed list (never a path outside the fuzzer's own directory) and,
// when that file cannot be shown, the key that its message waits for.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/headless.h"
#include "console/screen.h"
#include "console/term.h"
#include "lio/lio.h"
#include "parms/parms.h"
#include "platform/cp437.h"
#include "runtime/runtime.h"
#include "viewer/driver.h"
#include "viewer/files.h"
#include "viewer/page.h"
#include "viewer/search.h"

namespace {

using Leaflo::Pos;

// The lengths that a repeated file reaches: a file of line feeds alone
// then grows the block of its line ends (512 places at first) three
// times, or six. Most repeated files are of the short kind, since the cost
// of a run is mostly in the loading and cutting of the file.
constexpr std::size_t kRepeatTo = 4097;
constexpr std::size_t kLongRepeatTo = 32769;
// Each opening costs a buffer, and a search a pass over the text: bounded,
// so that every input runs in a moment and within the heap.
constexpr int kMaxOpens = 12;
// The text's own file opened again costs a pass over its bytes: at most
// twice the longest text in all, which leaves every shorter text its
// twelve openings.
constexpr std::size_t kMaxReopened = 2 * kLongRepeatTo;
constexpr int kMaxSearches = 64;
constexpr std::size_t kMaxPattern = Leaflo::kPatternSize - 1;
constexpr std::size_t kMaxName = 4095;  // what the name prompt takes

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "viewer_fuzz: check failed: %s\n", what);
  std::abort();
}

// The fuzzer's directory, relative to where it runs (so that titles
// differ within their 12 characters), and the files in it.
struct Files {
  std::string dir, text, copy, lines, utf8, empty, missing;
};

const char kLinesText[] = "line 1\nline\t2\r\nline 3\n\n\x1a\n";
// "Größe", a tab, "☺ €", CR LF, "Ωmega" in UTF-8, without a last line end.
const char kUtf8Text[] =
    "Gr\xC3\xB6\xC3\x9F"
    "e\t\xE2\x98\xBA \xE2\x82\xAC\r\n\xCE\xA9mega";

// The file is written over and then cut to its new length: a file first
// cut to nothing and then written is flushed to the disk when it closes
// (on ext4, for one), which would cost more than the whole run.
void WriteFile(const std::string& path, std::string_view bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  Check(fd >= 0, "the fuzzer can write its files");
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n =
        pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    Check(n > 0, "the fuzzer can write its files");
    done += static_cast<std::size_t>(n);
  }
  Check(ftruncate(fd, static_cast<off_t>(bytes.size())) == 0,
        "the fuzzer can write its files");
  close(fd);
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
    f->utf8 = f->dir +
              "/gr\xC3\xB6\xC3\x9F"
              "e";
    f->empty = f->dir + "/empty";
    f->missing = f->dir + "/void";
    mkdir(f->dir.c_str(), 0700);
    WriteFile(f->text, "");
    WriteFile(f->lines, kLinesText);
    WriteFile(f->utf8, kUtf8Text);
    WriteFile(f->empty, "");
    symlink("text", f->copy.c_str());
    std::atexit([] {
      const Files& g = TheFiles();
      for (const std::string* p : {&g.text, &g.copy, &g.lines, &g.utf8, &g.empty}) {
        unlink(p->c_str());
      }
      rmdir(g.dir.c_str());
    });
    return f;
  }();
  return *files;
}

// The names that N types and what opening them shows. Names are cut to
// the bytes that the prompt keeps; the text's own file never fails here,
// since one without text ends the run at start.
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
        {f.utf8, Outcome::kLines, kUtf8Text},
    };
  }();
  return choices;
}

// The lines that a file's text should show: as the viewer should hold
// them in its buffer (each line's bytes followed by a 0X, the line's end),
// how many bytes the viewer keeps of the text, whether they are UTF-8,
// and each line's characters (the Unicode characters of UTF-8, the glyphs
// of PC characters) and the PC characters that show them. Worked out once
// per text, since the same text opens many times in one input.
struct Lines {
  std::string held;
  std::vector<Pos> ends;  // where each line's 0X stands in held
  Pos len = 0;
  bool utf8 = false;
  std::vector<std::u32string> chars;
  std::vector<std::string> shown;
  Lines() = default;
  explicit Lines(std::string_view bytes);
  Pos Count() const { return static_cast<Pos>(ends.size()); }
};

// The model of one open file: which text the viewer made for it, the
// lines that text should hold, and the view that the commands should have
// left.
struct View {
  std::string name;
  std::string title;
  const char* buf = nullptr;  // tells the texts apart
  const Lines* lines = nullptr;
  Pos top = 0;
  std::int16_t hoff = 0;
  std::string pattern;
  Pos Count() const { return lines->Count(); }
  const std::string& Shown(Pos i) const {
    return lines->shown[static_cast<std::size_t>(i)];
  }
  const std::u32string& Chars(Pos i) const {
    return lines->chars[static_cast<std::size_t>(i)];
  }
};

struct Model {
  std::vector<View> ring;  // in ring order
  std::size_t current = 0;
  std::string text;                  // the bytes of the text's file
  const Lines* textLines = nullptr;  // what they should show
  unsigned char page = Leaflo::kPageAttr;
  // The view that CheckScreen last built the expected grid for.
  struct Shown {
    const Lines* lines = nullptr;
    Pos top = -1;
    std::int16_t hoff = -1;
    std::string title;
  } shown;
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

// The characters of s read as UTF-8, one at a time, or nothing when s is
// not valid UTF-8.
std::optional<std::u32string> Utf8Chars(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80   ? 1
                    : b < 0xC0 ? 0
                    : b < 0xE0 ? 2
                    : b < 0xF0 ? 3
                    : b < 0xF8 ? 4
                               : 0;
    if (n == 0 || i + n > s.size()) return std::nullopt;
    char32_t c = n == 1 ? b : b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
      auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return std::nullopt;
      c = c << 6 | (t & 0x3F);
    }
    // No longer than needed, no surrogate, nothing beyond U+10FFFF.
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[n] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return std::nullopt;
    out += c;
    i += n;
  }
  return out;
}

// Valid UTF-8 with a character of two or more bytes.
std::optional<std::u32string> Utf8Text(std::string_view s) {
  if (std::all_of(s.begin(), s.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return std::nullopt;
  auto chars = Utf8Chars(s);
  if (chars && chars->size() < s.size()) return chars;
  return std::nullopt;
}

// The PC character that shows c: its byte in the screen's glyph table (the
// picture characters 01h-1Fh and 7Fh among them), or the small square.
char PcChar(char32_t c) {
  static const std::map<char32_t, unsigned char> bytes = [] {
    std::map<char32_t, unsigned char> m;
    for (int b = 1; b < 256; ++b) {
      m.emplace(Cp437::ToUnicode(static_cast<unsigned char>(b)),
                static_cast<unsigned char>(b));
    }
    return m;
  }();
  if (c < 0x80) return static_cast<char>(c);
  auto it = bytes.find(c);
  return static_cast<char>(it != bytes.end() ? it->second : 0xFE);
}

std::string PcChars(std::u32string_view chars) {
  std::string s;
  for (char32_t c : chars) s += PcChar(c);
  return s;
}

// The characters of a typed text as the viewer takes them: UTF-8 when it
// is valid UTF-8 once a last character that the array cut short is
// dropped; otherwise each byte is a PC character.
std::u32string TypedChars(const std::string& typed) {
  if (auto chars = Utf8Text(typed)) return *chars;
  for (std::size_t cut = 1; cut <= 3 && cut <= typed.size(); ++cut) {
    std::string rest = typed.substr(typed.size() - cut);
    if ((static_cast<unsigned char>(rest[0]) & 0xC0) == 0x80) continue;
    if (static_cast<unsigned char>(rest[0]) < 0xC0) break;  // no lead byte
    // The cut bytes must begin some valid character.
    bool begins = false;
    for (std::size_t more = 1; more <= 3 && !begins; ++more) {
      for (int t = 0x80; t < 0xC0 && !begins; ++t) {
        std::string whole = rest + static_cast<char>(t) + std::string(more - 1, '\x80');
        auto one = Utf8Chars(whole);
        begins = one.has_value() && one->size() == 1;
      }
    }
    if (!begins) break;
    if (auto chars = Utf8Text(typed.substr(0, typed.size() - cut))) return *chars;
    break;
  }
  std::u32string out;
  for (char c : typed) {
    auto b = static_cast<unsigned char>(c);
    out += b < 0x80 ? char32_t{b} : Cp437::ToUnicode(b);
  }
  return out;
}

// A typed name as its title shows it: its characters as PC characters.
std::string TypedText(const std::string& typed) {
  return PcChars(TypedChars(typed));
}

// The text that the viewer takes from a file: of an Oberon text file or
// document what tarnel's reader gives (lio/lio.h, whose own tests and
// fuzzer check it): the body and what follows it, collapsed folds
// expanded; of any other file all of it. The plain text file's tag is
// checked here too: F0h 01h or 01h F0h, and a little-endian length from 6
// up to the file's size.
std::string FileText(std::string_view bytes, bool& oberon) {
  LIO::TextInMemory t = LIO::ReadText(bytes);
  oberon = t.oberon;
  if (bytes.size() >= 6) {
    auto at = [bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    bool tagged = (at(0) == 0xF0 && at(1) == 0x01) || (at(0) == 0x01 && at(1) == 0xF0);
    std::uint32_t length = 0;
    for (std::size_t i = 5; i >= 2; --i) length = length << 8 | at(i);
    if (tagged && length >= 6 && length <= bytes.size())
      Check(oberon && (t.rebuilt || t.from == length), "an Oberon text file");
  }
  if (t.rebuilt) return {t.text.begin(), t.text.end()};
  return std::string(bytes.substr(oberon ? t.from : 0));
}

// The lines of a text of n characters, character i having the code
// code(i) (the byte, or the Unicode character of UTF-8), kept in the
// viewer's buffer as the bytes held(i) and shown as the PC character
// pc(i): each line ends at a line feed, or at a carriage return that no
// line feed follows (the text's last character included); every other
// control character is a blank; the characters after the last line end
// are the last line. The character of a byte is its glyph.
template <typename CodeAt, typename HeldAt, typename PcAt>
void CutLines(Lines& lines, std::size_t n, CodeAt code, HeldAt held, PcAt pc) {
  lines.chars.emplace_back();
  lines.shown.emplace_back();
  auto end = [&lines] {
    lines.ends.push_back(static_cast<Pos>(lines.held.size()));
    lines.held += '\0';
    lines.chars.emplace_back();
    lines.shown.emplace_back();
  };
  for (std::size_t i = 0; i < n; ++i) {
    char32_t c = code(i);
    if (c == '\n' || (c == '\r' && (i + 1 == n || code(i + 1) != '\n'))) {
      end();
    } else if (c < 0x20) {
      lines.held += ' ';
      lines.chars.back() += U' ';
      lines.shown.back() += ' ';
    } else {
      lines.held += held(i);
      char p = pc(i);
      lines.chars.back() +=
          lines.utf8 ? c : Cp437::ToUnicode(static_cast<unsigned char>(p));
      lines.shown.back() += p;
    }
  }
  if (!lines.chars.back().empty()) end();
  lines.chars.pop_back();
  lines.shown.pop_back();
}

// The characters of a file's text, read as its kind says, cut into lines.
Lines::Lines(std::string_view bytes) {
  bool oberon = false;
  const std::string whole = FileText(bytes, oberon);
  std::string_view text = whole;
  if (auto u = oberon ? std::nullopt : Utf8Text(text)) {
    utf8 = true;
    std::string_view t = text;
    std::u32string_view c = *u;
    if (!c.empty() && c[0] == 0xFEFF) {  // the byte-order mark
      c.remove_prefix(1);
      t.remove_prefix(3);
    }
    // The byte where each character begins.
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < t.size(); ++i) {
      if ((static_cast<unsigned char>(t[i]) & 0xC0) != 0x80) at.push_back(i);
    }
    at.push_back(t.size());
    len = static_cast<Pos>(t.size());
    CutLines(
        *this, c.size(), [c](std::size_t i) { return c[i]; },
        [t, &at](std::size_t i) {
          return std::string(t.substr(at[i], at[i + 1] - at[i]));
        },
        [c](std::size_t i) { return PcChar(c[i]); });
    return;
  }
  static const char32_t kLetters[] = U"ÄÖÜäöüâêîôûàèìòùéëïçáñß";
  auto byte = [text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  auto pc = [text, byte, oberon](std::size_t i) {
    unsigned char b = byte(i);
    return oberon && b >= 0x80 && b <= 0x96 ? PcChar(kLetters[b - 0x80]) : text[i];
  };
  len = static_cast<Pos>(text.size());
  CutLines(
      *this, text.size(), byte, [pc](std::size_t i) { return std::string(1, pc(i)); },
      pc);
}

// The name's PC characters when they fit 12 columns; otherwise its last
// part, from behind its last "/" that is not its last character, cut on
// the left behind a « when it is longer still.
std::string Title(const std::string& name) {
  std::string t = TypedText(name);
  if (t.size() > 12) {
    std::size_t end = t.size();
    while (end > 1 && t[end - 1] == '/') --end;
    std::size_t slash = t.rfind('/', end - 1);
    if (slash != std::string::npos && slash + 1 < end) t = t.substr(slash + 1);
  }
  if (t.size() > 12) t = "\xAE" + t.substr(t.size() - 11);
  t.resize(12, ' ');
  return t;
}

const Lines& LinesText() {
  static const Lines lines(kLinesText);
  return lines;
}

const Lines& Utf8Lines() {
  static const Lines lines(kUtf8Text);
  return lines;
}

// The lines of the file that a choice opens.
const Lines& ChoiceLines(const Model& m, const Choice& choice) {
  if (choice.bytes.data() == kLinesText) return LinesText();
  if (choice.bytes.data() == kUtf8Text) return Utf8Lines();
  return *m.textLines;
}

// A file just opened: its text holds what the file says (one empty line
// after a message, none after a failed read), every line ends in 0X, and
// the view starts on line 1.
void Opened(Model& m, const std::string& name, Outcome outcome, const Lines& want) {
  const Leaflo::Text& t = Leaflo::current->view.text;
  static const Lines kNoLines, kOneEmptyLine("\n");
  View v{name, Title(name), t.buf, &kNoLines, 0, 0, {}};
  for (const View& other : m.ring)
    Check(other.buf != v.buf, "each file has its own text");
  switch (outcome) {
    case Outcome::kLines:
      v.lines = &want;
      Check(t.len == want.len, "len is the text's length");
      break;
    case Outcome::kMessage:
      v.lines = &kOneEmptyLine;
      break;
    case Outcome::kReadFails:
      Check(t.len < 0, "a failed read gives a negative len");
      break;
  }
  Check(t.count == v.Count(), "every line end ends a line");
  Check(t.len < 0 || t.buf[t.len] == '\0', "the text ends in 0X");
  // Every line and every line end at once: the buffer from its start, and
  // the line ends.
  const Lines& lines = *v.lines;
  Check(t.utf8 == lines.utf8, "the text's kind");
  Check(t.count == 0 || lines.held.size() <= static_cast<std::size_t>(t.len) + 1,
        "the lines lie in the text");
  Check(t.count == 0 || std::memcmp(t.buf, lines.held.data(), lines.held.size()) == 0,
        "the lines hold their text, each ended by a 0X");
  Check(t.count == 0 || std::memcmp(t.ends, lines.ends.data(),
                                    static_cast<std::size_t>(t.count) * sizeof(Pos)) == 0,
        "each line ends where its text does");
  if (m.ring.empty()) {
    m.ring.push_back(v);
    m.current = 0;
  } else {
    m.ring.insert(m.ring.begin() + static_cast<std::ptrdiff_t>(m.current + 1), v);
    ++m.current;
  }
}

void MoveUp(Pos& top, int times) {
  for (int i = 0; i < times && top > 0; ++i) --top;
}

void MoveDown(const View& v, Pos& top, int times) {
  for (int i = 0; i < times && top + 1 < v.Count(); ++i) ++top;
}

void Extended(View& v, unsigned char code) {
  switch (code) {
    case Term::kHome:
      v.hoff = 0;
      v.top = 0;
      break;
    case Term::kUp:
      MoveUp(v.top, 1);
      break;
    case Term::kPgUp:
      MoveUp(v.top, 23);
      break;
    case Term::kLeft:
      if (v.hoff > 0) --v.hoff;
      break;
    case Term::kRight:
      if (v.hoff < Leaflo::kMaxHoff) ++v.hoff;
      break;
    case Term::kEnd:
      v.hoff = 0;
      v.top = v.Count();
      MoveUp(v.top, 23);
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

// A search for the typed text s: its characters against the lines'.
void Search(View& v, const std::string& s, Pos from) {
  std::u32string chars = TypedChars(s);
  if (chars.empty()) return;
  v.pattern = s;
  // In a text of PC characters a typed DEL is the character 7Fh, which the
  // lines hold as its glyph.
  if (!v.lines->utf8)
    std::replace(chars.begin(), chars.end(), U'\x7F', Cp437::ToUnicode(0x7F));
  for (Pos p = from; p < v.Count(); ++p) {
    if (v.Chars(p).find(chars) != std::u32string::npos) {
      v.top = p;
      return;
    }
  }
}

// The viewer's state is the model's.
void Compare(Model& m) {
  const View& v = m.V();
  Check(Leaflo::current != nullptr, "a file is current");
  const Leaflo::View& shown = Leaflo::current->view;
  Check(shown.text.buf == v.buf && shown.text.count == v.Count(),
        "the current file's text");
  Check(shown.top == v.top, "the top line");
  Check(shown.top < shown.text.count || shown.text.count == 0,
        "top is past the end only without lines");
  Check(shown.hoff >= 0 && shown.hoff <= Leaflo::kMaxHoff, "hoff within 0..512");
  Check(shown.hoff == v.hoff, "the offset");
  std::size_t n = strnlen(shown.pattern.data(), shown.pattern.size());
  Check(n < shown.pattern.size(), "the search text ends within its array");
  Check(std::string_view(shown.pattern.data(), n) == v.pattern, "the search text");
  Check(std::string_view(Leaflo::current->title.data()) == v.title, "the title");
  // The ring, both ways, from the current record.
  const Leaflo::FileRec* f = Leaflo::current;
  for (std::size_t k = 1; k <= m.ring.size(); ++k) {
    Check(f->next->prev == f, "the ring is linked both ways");
    f = f->next;
    if (k < m.ring.size()) {
      Check(f != Leaflo::current, "the ring holds every file");
      Check(f->view.text.buf == m.ring[(m.current + k) % m.ring.size()].buf,
            "the ring's order");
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

void CheckStatus(const Model& m, std::string_view status) {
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
}

constexpr int kCells = Screen::kRows * Screen::kCols;

// The grid's cells, row after row, as one array: that is how Screen keeps
// them (it is the PC's text memory), so that the whole grid is compared
// at once.
const Screen::Cell* GridCells() {
  static const Screen::Cell* cells = [] {
    const Screen::Cell* first = &Screen::At(0, 0);
    for (int i = 0; i < kCells; ++i) {
      Check(&Screen::At(i / Screen::kCols, i % Screen::kCols) == first + i,
            "the grid is one array, row after row");
    }
    return first;
  }();
  return cells;
}

// The text of each row of the model's page.
std::array<std::string_view, Leaflo::kPageRows> PageRows(const View& v) {
  std::array<std::string_view, Leaflo::kPageRows> rows{};
  Pos p = v.top;
  for (std::size_t r = 0; r < rows.size() && p < v.Count(); ++r, ++p) {
    std::string_view line = v.Shown(p);
    rows[r] =
        line.substr(std::min<std::size_t>(static_cast<std::size_t>(v.hoff), line.size()));
  }
  return rows;
}

std::string StatusLine(const View& v) {
  return v.title + std::string(Leaflo::kStatusText.substr(12));
}

// The cells of a grid row, eight bytes at a time where a cell's character
// is the low byte of its two in a little-endian word: under the address
// checks a store costs a check, whatever its size.
constexpr bool kQuads = std::endian::native == std::endian::little;

// Row r of the model's page as the grid should hold it: the characters
// of its line from the offset on, up to column 78, in the page's
// attribute.
void BuildRow(const Model& m, const View& v, Pos r, Screen::Cell* row) {
  std::string_view text;
  if (v.top + r < v.Count()) {
    std::string_view line = v.Shown(v.top + r);
    text =
        line.substr(std::min<std::size_t>(static_cast<std::size_t>(v.hoff), line.size()),
                    Screen::kCols - 1);
  }
  const std::uint64_t attrs = 0x0100010001000100u * m.page;
  std::size_t k = 0;
  if constexpr (kQuads) {
    for (; k + 4 <= text.size(); k += 4) {
      std::uint32_t four = 0;
      std::memcpy(&four, text.data() + k, sizeof four);
      std::uint64_t x = 0;
      for (int i = 0; i < 4; ++i)
        x |= std::uint64_t{(four >> (8 * i)) & 0xFF} << (16 * i);
      x |= attrs;
      std::memcpy(static_cast<void*>(row + k), &x, sizeof x);
    }
  }
  for (; k < text.size(); ++k) row[k] = {static_cast<unsigned char>(text[k]), m.page};
  if constexpr (kQuads) {
    const std::uint64_t blanks = 0x0020002000200020u | attrs;
    for (; k + 4 <= Screen::kCols; k += 4)
      std::memcpy(static_cast<void*>(row + k), &blanks, sizeof blanks);
  }
  for (; k < Screen::kCols; ++k) row[k] = {' ', m.page};
}

// The whole grid shows the model's page under the status line and title,
// and the cursor is hidden. The grid the model expects is kept from check
// to check and changed as the view did: when only the top line moved by
// less than a page, the rows still shown move with it and only the rows
// that came into view are built. It is compared in one go; only when they
// differ are the rows gone through cell by cell, to say what is wrong.
void CheckScreen(Model& m) {
  const View& v = m.V();
  static std::array<Screen::Cell, kCells> want;
  constexpr Pos kRows = Leaflo::kPageRows;
  constexpr std::size_t kRowCells = Screen::kCols;
  Model::Shown& shown = m.shown;
  const bool scrolled =
      shown.lines == v.lines && shown.hoff == v.hoff && shown.title == v.title;
  const Pos by = v.top - shown.top;
  Screen::Cell* page = want.data();
  if (scrolled && by != 0 && by > -kRows && by < kRows) {
    const auto kept = static_cast<std::size_t>(kRows - std::abs(by)) * kRowCells;
    const auto moved = static_cast<std::size_t>(std::abs(by)) * kRowCells;
    if (by > 0) {
      std::memmove(page, page + moved, kept * sizeof(Screen::Cell));
      for (Pos r = kRows - by; r < kRows; ++r)
        BuildRow(m, v, r, page + r * Screen::kCols);
    } else {
      std::memmove(page + moved, page, kept * sizeof(Screen::Cell));
      for (Pos r = 0; r < -by; ++r) BuildRow(m, v, r, page + r * Screen::kCols);
    }
    shown.top = v.top;
  } else if (!scrolled || by != 0) {
    shown = {v.lines, v.top, v.hoff, v.title};
    for (Pos r = 0; r < kRows; ++r) BuildRow(m, v, r, page + r * Screen::kCols);
    Screen::Cell* last = page + kRows * Screen::kCols;
    std::fill(last, last + Screen::kCols, Screen::Cell{' ', m.page});
    std::string status = StatusLine(v);
    for (std::size_t k = 0; k < status.size(); ++k)
      last[k] = {static_cast<unsigned char>(status[k]),
                 static_cast<unsigned char>(Leaflo::kInverse)};
  }
  if (std::memcmp(want.data(), GridCells(), sizeof want) != 0) {
    auto rows = PageRows(v);
    for (int r = 0; r < Leaflo::kPageRows; ++r)
      CheckRow(m, r, rows[static_cast<std::size_t>(r)]);
    CheckStatus(m, StatusLine(v));
    Check(false, "the grid");
  }
  Check(!Screen::CursorVisible(), "the cursor is hidden");
}

void CheckRestored() {
  static const std::array<Screen::Cell, kCells> kCleared = [] {
    std::array<Screen::Cell, kCells> cells;
    cells.fill({' ', 7});
    return cells;
  }();
  Check(std::memcmp(kCleared.data(), GridCells(), sizeof kCleared) == 0,
        "a cleared screen");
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
  std::size_t reopened = 0;  // bytes of the text opened again
  int searches = 0;
};

void Command(Model& m, Script& script, Budget& b) {
  View& v = m.V();
  unsigned char c = script.Next();
  if (c == 0) {
    unsigned char code = script.Done() ? Term::kEsc : script.Next();
    // The key is pressed once at a time, and every state that the presses
    // pass is checked like the state after a command. A press that leaves
    // the model's view as it was leaves the viewer's as it was too, its
    // grid included (both are checked against the same model before and
    // after it); every further press of the key would start from that
    // same state and so end in it again, and is not made.
    const std::string key{'\0', static_cast<char>(code)};
    for (int k = 0; k < b.repeat; ++k) {
      if (k > 0) {
        Compare(m);
        CheckScreen(m);
      }
      const Pos top = v.top;
      const std::int16_t hoff = v.hoff;
      Run(key);
      Extended(v, code);
      if (v.top == top && v.hoff == hoff) break;
    }
  } else if (c == '/') {
    std::string typed = script.Line();
    if (++b.searches > kMaxSearches) return;
    Run("/" + typed);
    Search(v, Typed(typed, kMaxPattern), 0);
  } else if (c == '\\') {
    if (++b.searches > kMaxSearches) return;
    Run("\\");
    Search(v, v.pattern, v.top + 1);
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
    if (choice.outcome == Outcome::kLines && choice.bytes.empty() &&
        (b.reopened += m.text.size()) > kMaxReopened)
      return;
    Run(keys);
    if (!name.empty()) Opened(m, name, choice.outcome, ChoiceLines(m, choice));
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
    std::size_t to = (data[0] & 0x60) == 0x60 ? kLongRepeatTo : kRepeatTo;
    while (m.text.size() < to) m.text.append(bytes, n);
  }
  WriteFile(files.text, m.text);
  Script script({bytes + n, size - 3 - n});

  Headless::Start(colour);
  Leaflo::Reset();
  const char* args[] = {files.text.c_str()};
  Parms::Set(args);

  bool shown = Leaflo::Start();
  const Lines textLines(m.text);
  m.textLines = &textLines;
  Check(shown == (textLines.len > 0), "the first file is shown unless it has no text");
  Opened(m, files.text, shown ? Outcome::kLines : Outcome::kMessage, textLines);
  if (shown) {
    Compare(m);
    CheckScreen(m);
    Budget budget;
    budget.repeat = 1 << ((data[0] >> 2) & 7);
    while (!script.Done()) {
      Command(m, script, budget);
      Compare(m);
      CheckScreen(m);
    }
  }
  Leaflo::Finish();
  CheckRestored();
  return 0;
}
