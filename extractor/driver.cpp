// The driver: command line and file names, the heading, the import list,
// the closing line, and the writers and readers shared by the rules.
#include <cstring>
#include <string>

#include "extractor/tarnel.h"
#include "parms/parms.h"
#include "platform/dos.h"
#include "runtime/runtime.h"

namespace Tarnel {

LIO::File out = nullptr;
std::int16_t level = 0;
bool errorSeen = false;
bool writing = false;

namespace {

// Exit codes besides 0 and the halts.
constexpr int kFileFailed = 1;   // the source could not be read, or the interface file
                                 // could not be created or written
constexpr int kNameRefused = 2;  // the argument gives no usable pair of names

Parms::ParamText sourceName{};
Parms::ParamText interfaceName{};

// A name for a message: long ones are shortened to their ends.
std::string Shown(std::string_view name) {
  constexpr std::size_t kMax = 120;
  if (name.size() <= kMax) return std::string(name);
  return std::string(name.substr(0, kMax / 2)) + "..." +
         std::string(name.substr(name.size() - kMax / 2));
}

// dest := a followed by b and a 0X; false when they do not fit.
bool Put(std::span<char> dest, std::string_view a, std::string_view b) {
  if (a.size() + b.size() + 1 > dest.size()) return false;
  std::memcpy(dest.data(), a.data(), a.size());
  std::memcpy(dest.data() + a.size(), b.data(), b.size());
  dest[a.size() + b.size()] = '\0';
  return true;
}

bool EqualIgnoringCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
    if (x != y) return false;
    if (x == 0) return true;
  }
}

// The system's reason why name cannot be created.
std::string CreateError(const char* name) {
  int error = 0;
  int handle = Dos::CreateFile(name, &error);
  if (handle != 0) {
    Dos::CloseFile(handle);
    return "unknown error";
  }
  return Dos::ErrorText(error);
}

constexpr std::string_view kMonths[] = {
    "January ", "February ", "March ",     "April ",   "May ",      "June ",
    "July ",    "August ",   "September ", "October ", "November ", "December "};

}  // namespace

bool BuildNames(std::string_view argument, std::span<char> source,
                std::span<char> interface) {
  std::size_t base = argument.rfind('/');
  base = base == std::string_view::npos ? 0 : base + 1;
  std::size_t dot = argument.find('.', base);
  if (dot == std::string_view::npos) {
    return Put(source, argument, ".MOD") && Put(interface, argument, ".DFN");
  }
  return Put(source, argument, "") && Put(interface, argument.substr(0, dot + 1), "DFN");
}

// Takes the one argument, opens the source, reads its first symbol and
// creates the interface file. A wrong number of arguments halts; a name
// that cannot be used, or an interface file that would be the source
// itself or cannot be created, ends the run with a message.
void OpenFiles() {
  std::int16_t n = 0;
  Parms::Count(n);
  if (n != 1) Runtime::Halt(100, "Tarnel");
  Parms::ParamText argument{};
  Parms::Get(1, argument);
  std::string_view arg(argument.data());
  if (!BuildNames(arg, sourceName, interfaceName)) {
    Runtime::Fail("the name " + Shown(arg) + " is too long with its extension",
                  kNameRefused);
  }
  Scan::OpenSource(sourceName.data());
  // Creating the interface file empties it: it must not be the source.
  // The file opened may be another name's (links, or the one entry that
  // matches regardless of case), so the open file itself is compared.
  if (EqualIgnoringCase(sourceName.data(), interfaceName.data()) ||
      Dos::SameFile(Scan::SourceHandle(), interfaceName.data())) {
    Scan::CloseSource();
    Runtime::Fail("the interface file " + Shown(interfaceName.data()) +
                      " would be the source " + Shown(sourceName.data()) +
                      " itself; nothing written",
                  kNameRefused);
  }
  Scan::NextSymbol();
  std::int16_t res = 0;
  LIO::Create(interfaceName.data(), out, res);
  if (res != 0) {
    Scan::CloseSource();
    Runtime::Fail("cannot create " + Shown(interfaceName.data()) + ": " +
                      CreateError(interfaceName.data()),
                  kFileFailed);
  }
}

int Run() {
  OpenFiles();
  ReadModule();
  std::int16_t res = LIO::Close(out);
  std::int16_t read = Scan::CloseSource();
  if (read != 0) {
    Runtime::Fail("cannot read " + Shown(sourceName.data()) + ": " +
                      Dos::ErrorText(-read) + "; the interface file is incomplete",
                  kFileFailed);
  }
  if (res != 0) {
    Runtime::Fail("cannot write " + Shown(interfaceName.data()) + ": " +
                      Dos::ErrorText(-res) + "; the interface file is incomplete",
                  kFileFailed);
  }
  return 0;
}

void Reset() {
  out = nullptr;
  level = 0;
  errorSeen = false;
  writing = false;
}

void ReadModule() {
  level = 0;
  errorSeen = false;
  writing = false;
  while (Scan::sym != Scan::module && Scan::sym != Scan::eof) Scan::NextSymbol();
  if (Scan::sym == Scan::module) {
    Scan::NextSymbol();
    Module();
  }
}

// Module = MODULE ident ";" [ImportList] DeclarationSequence ...
void Module() {
  if (Scan::sym != Scan::ident) return;
  writing = true;
  Scan::KeepName();
  std::int16_t name = Scan::namePos;
  LIO::WriteString(out, "DEFINITION ");
  WriteId(name);
  LIO::WriteString(out, " ;  (* ");
  DateStamp();
  LIO::WriteString(out, " *)");
  EmptyLine();
  Scan::NextSymbol();
  Chksym(Scan::semicolon);
  if (Scan::sym == Scan::import) {
    Scan::NextSymbol();
    ImportList();
  }
  LIO::WriteLn(out);
  DecSeq();
  EmptyLine();
  LIO::WriteString(out, "END ");
  WriteId(name);
  LIO::WriteString(out, ".");
  LIO::WriteLn(out);
}

// ImportList = IMPORT import {"," import} ";"   import = ident [":=" ident]
void ImportList() {
  writing = true;
  LIO::WriteString(out, "   IMPORT ");
  while (Scan::sym == Scan::ident) {
    std::int16_t n = 0;
    identdef(n);
    WriteId(n);
    if (Scan::exported) LIO::WriteString(out, " * ");
    if (Scan::sym == Scan::becomes) {
      Scan::NextSymbol();
      LIO::WriteString(out, " := ");
      Chksym(Scan::ident);
      WriteId(Scan::namePos);
    }
    if (Scan::sym == Scan::comma) {
      EchoStr(", ");
    } else if (Scan::sym == Scan::semicolon) {
      EchoCh(';');
    }
  }
}

// The date and time of the interface file, as "5 March 1993   9:7".
void DateStamp() {
  std::int16_t year = 0, month = 0, day = 0, hour = 0, minute = 0;
  LIO::GetDate(year, month, day, hour, minute, out);
  LIO::WriteInt(out, day);
  LIO::WriteChar(out, ' ');
  LIO::WriteString(out, month >= 1 && month <= 12 ? kMonths[month - 1] : "?? ");
  LIO::WriteInt(out, year);
  LIO::WriteString(out, "   ");
  LIO::WriteInt(out, hour);
  LIO::WriteChar(out, ':');
  LIO::WriteInt(out, minute);
}

void WriteId(std::int16_t position) {
  Text name{};
  Scan::CopyName(position, name);
  LIO::WriteString(out, name.data());
}

void EchoStr(std::string_view s) {
  Scan::NextSymbol();
  if (writing) LIO::WriteString(out, s);
}

void EchoCh(char c) {
  Scan::NextSymbol();
  if (writing) LIO::WriteChar(out, c);
}

void EmptyLine() {
  LIO::WriteLn(out);
  LIO::WriteLn(out);
}

// identdef = ident ["*"]
void identdef(std::int16_t& n) {
  n = 0;
  if (Scan::sym != Scan::ident) {
    Error("identdef");
    return;
  }
  n = Scan::namePos;
  Scan::KeepName();
  Scan::NextSymbol();
  if (Scan::sym == Scan::times) {
    if (level == 0) {
      Scan::NextSymbol();
      Scan::exported = true;
    } else {
      Error("identdef:wrong level");
    }
  }
}

// IdentList = identdef {"," identdef}; the marked names are written when wr.
void IdentList(bool wr, bool& any) {
  any = false;
  bool sep = false;
  std::int16_t n = 0;
  identdef(n);
  for (;;) {
    if (Scan::exported && wr) {
      if (sep) LIO::WriteChar(out, ',');
      sep = true;
      WriteId(n);
    }
    any = any || Scan::exported;
    if (Scan::sym != Scan::comma) return;
    Scan::NextSymbol();
    identdef(n);
  }
}

// Copies the source characters from ch up to stop, and passes stop. A stop
// inside a double-quoted string does not end the copy. A text longer than
// dest goes out in pieces: whenever dest is full its characters are
// written to out (when writing) and the copy starts again at dest's
// beginning, so that the caller's final write of dest completes the text.
void CopyText(char stop, std::span<char, kTextSize> dest) {
  std::size_t i = 0;
  bool ended = false;  // a 0X was stored: nothing after it shows
  auto store = [&](char c) {
    if (ended) return;
    if (c == '\0') {
      ended = true;
      return;
    }
    if (i == kTextSize - 1) {
      if (writing) LIO::WriteString(out, std::string_view(dest.data(), i));
      i = 0;
    }
    dest[i++] = c;
  };
  char c = Scan::ch;
  while (c != '\0' && c != stop) {
    store(c);
    Scan::NextChar();
    if (c == '"') {
      char s = '\0';
      do {
        s = Scan::ch;
        store(s);
        Scan::NextChar();
      } while (s != '"' && s != '\0');
    }
    c = Scan::ch;
  }
  Scan::NextChar();
  dest[i] = '\0';
}

}  // namespace Tarnel
