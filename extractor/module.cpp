// The module's heading, import list and closing line, and the readers
// that the rules share: declared names with their marks and flags, the
// raw text of values and flags, and the assembler of CODE blocks.
#include <cstring>
#include <string>

#include "extractor/tarnel.h"

namespace Tarnel {

LIO::File interfaceFile = nullptr;
std::int16_t level = 0;
bool errorSeen = false;
bool writing = false;
bool readOnly = false;
bool exported = false;
bool initialized = false;
bool foreign = false;
Text nameFlags{};

namespace {

constexpr std::string_view kMonths[] = {
    "January ", "February ", "March ",     "April ",   "May ",      "June ",
    "July ",    "August ",   "September ", "October ", "November ", "December "};

}  // namespace

void StartReading() {
  level = 0;
  errorSeen = false;
  writing = false;
  readOnly = false;
  initialized = false;
  ResetDeclarations();
}

bool ReadModule() {
  StartReading();
  while (Scan::sym != Scan::module && Scan::sym != Scan::eof) Scan::NextSymbol();
  if (Scan::sym != Scan::module) return false;
  Scan::NextSymbol();
  if (Scan::sym == Scan::times) Scan::NextSymbol();  // MODULE* Name (Oberon-07)
  foreign = false;
  if (Scan::sym == Scan::lbrak) ModuleFlags();
  return Module();
}

// The module's own flags, not written; FOREIGN or INTERFACE among them (in
// capitals or not) make it an interface to code in another language, whose
// procedures have no bodies.
void ModuleFlags() {
  Text flags{};
  ReadFlags(flags);
  std::string text = flags.data();
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  foreign = foreign || text.find("FOREIGN") != std::string::npos ||
            text.find("INTERFACE") != std::string::npos;
}

namespace {

// The parts of the module's name, "OOC:SSA:WriteC" as OOC, OOC and SSA
// and WriteC; most names have one.
constexpr std::size_t kMaxNameParts = 16;
std::array<Scan::Position, kMaxNameParts> moduleName{};
std::size_t moduleNameParts = 0;

void WriteModuleName() {
  for (std::size_t i = 0; i < moduleNameParts; ++i) {
    if (i > 0) LIO::WriteChar(interfaceFile, ':');
    WriteId(moduleName[i]);
  }
}

}  // namespace

bool IsName(Scan::Position position) {
  Text name{};
  Scan::CopyName(position, name);
  return Scan::sym == Scan::ident && Scan::NameIs(Scan::namePos, name.data());
}

// Module = MODULE ModuleName [SystemFlags] ";" [ImportList] DeclarationSequence
//          [BEGIN StatementSequence] END ModuleName "."
// ModuleName = ident {":" ident}
bool Module() {
  if (Scan::sym != Scan::ident) return false;
  writing = true;
  moduleNameParts = 0;
  for (;;) {
    Scan::KeepName();
    if (moduleNameParts < kMaxNameParts) moduleName[moduleNameParts++] = Scan::namePos;
    Scan::NextSymbol();
    if (Scan::sym != Scan::colon) break;
    // A ":" without a name after it is no part of the name: it is left
    // for the heading's ";" to find, after the heading is written.
    const Scan::Mark colon = Scan::MarkHere();
    Scan::NextSymbol();
    if (Scan::sym != Scan::ident) {
      Scan::Rewind(colon);
      break;
    }
  }
  LIO::WriteString(interfaceFile, "DEFINITION ");
  WriteModuleName();
  LIO::WriteString(interfaceFile, " ;  (* ");
  DateStamp();
  LIO::WriteString(interfaceFile, " *)");
  EmptyLine();
  if (Scan::sym == Scan::lbrak) ModuleFlags();
  Chksym(Scan::semicolon);
  if (docs) moduleDoc = Scan::DocComment(true);
  if (Scan::sym == Scan::import) {
    Scan::NextSymbol();
    ImportList();
  }
  LIO::WriteLn(interfaceFile);
  DecSeq();
  // The declarations end where the body or the module's END begins; at any
  // other symbol some declaration was not read, and the interface would
  // lack it without a word.
  if (Scan::sym != Scan::begin && Scan::sym != Scan::end) Error("DecSeq:not ended");
  writing = false;
  if (Scan::sym == Scan::begin) {
    Scan::NextSymbol();
    BlockFlags();
    StatSeq();
  }
  ModuleEnd();
  writing = true;
  EmptyLine();
  LIO::WriteString(interfaceFile, "END ");
  WriteModuleName();
  LIO::WriteString(interfaceFile, ".");
  LIO::WriteLn(interfaceFile);
  return true;
}

// END ModuleName ".": the module's own name, and its period.
void ModuleEnd() {
  Chksym(Scan::end);
  for (std::size_t i = 0; i < moduleNameParts && Scan::sym != Scan::eof; ++i) {
    if (i > 0) Chksym(Scan::colon);
    if (!IsName(moduleName[i])) {
      Error("Module:name");
      return;
    }
    Scan::NextSymbol();
  }
  if (Scan::sym != Scan::period) Error("Module:period");
}

// ImportList = IMPORT import {"," import} ";"
// import = ModuleName [":=" ModuleName], written as it stands.
void ImportList() {
  writing = true;
  LIO::WriteString(interfaceFile, "   IMPORT ");
  while (Scan::sym == Scan::ident) {
    Scan::Position n = 0;
    identdef(n);
    WriteId(n);
    if (exported) LIO::WriteString(interfaceFile, " * ");
    NameParts();
    if (Scan::sym == Scan::becomes) {
      Scan::NextSymbol();
      LIO::WriteString(interfaceFile, " := ");
      if (Scan::sym == Scan::ident) WriteId(Scan::namePos);
      Chksym(Scan::ident);
      NameParts();
    }
    if (Scan::sym == Scan::comma) {
      Accept(", ");
    } else if (Scan::sym == Scan::semicolon) {
      Accept(';');
    }
  }
}

// The parts of a module's name after its first: {":" ident}.
void NameParts() {
  while (Scan::sym == Scan::colon) {
    Accept(':');
    if (Scan::sym == Scan::ident) WriteId(Scan::namePos);
    Chksym(Scan::ident);
  }
}

// The date and time of the interface file, as "5 March 1993   9:7".
void DateStamp() {
  std::int16_t year = 0, month = 0, day = 0, hour = 0, minute = 0;
  LIO::GetDate(year, month, day, hour, minute, interfaceFile);
  LIO::WriteInt(interfaceFile, day);
  LIO::WriteChar(interfaceFile, ' ');
  LIO::WriteString(interfaceFile, month >= 1 && month <= 12 ? kMonths[month - 1] : "?? ");
  LIO::WriteInt(interfaceFile, year);
  LIO::WriteString(interfaceFile, "   ");
  LIO::WriteInt(interfaceFile, hour);
  LIO::WriteChar(interfaceFile, ':');
  LIO::WriteInt(interfaceFile, minute);
}

void WriteId(Scan::Position position) {
  Text name{};
  Scan::CopyName(position, name);
  LIO::WriteString(interfaceFile, name.data());
}

void WriteDeclared(Scan::Position position) {
  WriteId(position);
  if (readOnly) LIO::WriteChar(interfaceFile, '-');
  LIO::WriteString(interfaceFile, nameFlags.data());
}

void AddText(std::span<char> s, std::string_view part) {
  if (s.empty()) return;
  std::size_t n = strnlen(s.data(), s.size());
  if (n == s.size()) n = s.size() - 1;
  for (char c : part) {
    if (n + 1 >= s.size() || c == '\0') break;
    s[n++] = c;
  }
  s[n] = '\0';
}

// SystemFlags = "[" {symbol} "]", as text: "[UNTRACED]" appended to flags
// (cut where it is full). The symbols after it are read on.
void ReadFlags(std::span<char> flags) {
  Text text{};
  {
    WritingAs quiet(false);  // CopyText writes nothing then
    CopyText(']', text);
  }
  AddText(flags, "[");
  AddText(flags, text.data());
  AddText(flags, "]");
  Scan::NextSymbol();
}

void SystemFlags(bool write) {
  Text flags{};
  ReadFlags(flags);
  if (write && writing) LIO::WriteString(interfaceFile, flags.data());
}

void ReadBraceFlags(std::span<char> flags) {
  Text text{};
  {
    WritingAs quiet(false);
    CopyText('}', text);
  }
  AddText(flags, "{");
  AddText(flags, text.data());
  AddText(flags, "}");
  Scan::NextSymbol();
}

void BraceFlags(bool write) {
  Text flags{};
  ReadBraceFlags(flags);
  if (write && writing) LIO::WriteString(interfaceFile, flags.data());
}

void EmptyLine() {
  LIO::WriteLn(interfaceFile);
  LIO::WriteLn(interfaceFile);
}

// identdef = ident [SystemFlags] ["*" | "-" | "!"] [SystemFlags | Flags]
// The mark "-" exports read-only (Oberon-2); readOnly tells which one it
// was. "!" exports too (Oberon-07 for microcontrollers), and on a local
// name marks it for the compiler alone. The flags, in brackets or (Active
// Oberon) in braces, are written after the name (nameFlags).
void identdef(Scan::Position& n) {
  n = 0;
  readOnly = false;
  exported = false;
  nameFlags[0] = '\0';
  if (Scan::sym != Scan::ident) {
    Error("identdef");
    return;
  }
  n = Scan::namePos;
  Scan::KeepName();
  Scan::NextSymbol();
  if (Scan::sym == Scan::lbrak) ReadFlags(nameFlags);
  bool marked = false;
  bool bang = Scan::sym == Scan::null && Scan::NullChar() == '!';
  if (Scan::sym == Scan::times || Scan::sym == Scan::minus || bang) {
    if (level == 0) {
      readOnly = Scan::sym == Scan::minus;
      marked = true;
      Scan::NextSymbol();
    } else if (bang) {
      Scan::NextSymbol();
    } else {
      Error("identdef:wrong level");
    }
  }
  if (Scan::sym == Scan::lbrak) ReadFlags(nameFlags);
  if (Scan::sym == Scan::lbrace) ReadBraceFlags(nameFlags);
  exported = marked;
}

namespace {

// Active Oberon's initial value of a variable, ":=" expression, or its
// external name, EXTERN string: read, not written.
void VariableValue() {
  initialized = Scan::sym == Scan::becomes;
  if (initialized) {
    WritingAs quiet(false);
    Scan::NextSymbol();
    expression();
  } else if (IsWord("EXTERN")) {
    Scan::NextSymbol();
    Chksym(Scan::string);
  }
}

}  // namespace

// IdentList = identdef [VariableValue] {"," identdef [VariableValue]}; the
// marked names are written when wr, after start() before the first one.
void IdentList(bool wr, bool& any, void (*start)()) {
  any = false;
  bool sep = false;
  Scan::Position n = 0;
  identdef(n);
  for (;;) {
    const bool marked = exported;
    if (marked && wr) {
      if (sep) {
        LIO::WriteChar(interfaceFile, ',');
      } else if (start != nullptr) {
        start();
      }
      sep = true;
      WriteDeclared(n);
    }
    any = any || marked;
    VariableValue();
    if (Scan::sym != Scan::comma) return;
    Scan::NextSymbol();
    identdef(n);
  }
}

// Copies the source characters from ch up to stop, and passes stop. A stop
// inside a string (in double or single quotes), a comment or a pragma does
// not end the copy; comments nest, and a quote inside one opens nothing, as
// for the scanner. A text longer than dest goes out in pieces: whenever dest is
// full its characters are written to interfaceFile (when writing) and the copy
// starts again at dest's beginning, so that the caller's final write of
// dest completes the text.
void CopyText(char stop, std::span<char, kTextSize> dest) {
  std::size_t i = 0;
  bool ended = false;  // a NUL was stored: nothing after it shows
  auto store = [&](char c) {
    if (ended) return;
    if (c == '\0') {
      ended = true;
      return;
    }
    if (i == kTextSize - 1) {
      if (writing) LIO::WriteString(interfaceFile, std::string_view(dest.data(), i));
      i = 0;
    }
    dest[i++] = c;
  };
  long depth = 0;  // comments open around ch
  char c = Scan::ch;
  while (c != '\0' && (c != stop || depth > 0)) {
    store(c);
    Scan::NextChar();
    if (depth == 0 && (c == '"' || c == '\'')) {
      char s = '\0';
      do {
        s = Scan::ch;
        store(s);
        Scan::NextChar();
      } while (s != c && s != '\0');
    } else if (c == '(' && Scan::ch == '*') {
      store('*');
      Scan::NextChar();
      ++depth;
    } else if (c == '*' && depth > 0 && Scan::ch == ')') {
      store(')');
      Scan::NextChar();
      --depth;
    } else if (depth == 0 && c == '<' && Scan::ch == '*') {
      // A pragma, copied whole: it does not nest and ends at "*>".
      store('*');
      Scan::NextChar();
      char p = '\0';
      while (Scan::ch != '\0' && (p != '*' || Scan::ch != '>')) {
        p = Scan::ch;
        store(p);
        Scan::NextChar();
      }
      if (Scan::ch != '\0') {
        store('>');
        Scan::NextChar();
      }
    }
    c = Scan::ch;
  }
  Scan::NextChar();
  dest[i] = '\0';
}

namespace {

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsLetterOrDigit(char c) {
  return IsLetter(c) || (c >= '0' && c <= '9');
}

}  // namespace

// The assembler of a CODE block is read as characters: its words, numbers
// and operators mean nothing here. A ";" starts a comment that runs to the
// end of the line ("; END of loop" ends nothing), "(* *)" comments nest,
// strings are as in Oberon, and the block ends at the word END.
void SkipAssembler() {
  for (;;) {
    const unsigned char c = Scan::ch;
    if (c == '\0') {
      Scan::sym = Scan::eof;
      return;
    }
    if (c == ';') {
      // The line count moves when the next line's first character is read.
      std::int32_t line = Scan::line;
      do Scan::NextChar();
      while (Scan::line == line && Scan::ch != '\0');
    } else if (c == '"' || c == '\'') {
      do Scan::NextChar();
      while (Scan::ch != c && Scan::ch != '\0');
      if (Scan::ch != '\0') Scan::NextChar();
    } else if (c == '(') {
      Scan::NextChar();
      if (Scan::ch != '*') continue;
      Scan::NextChar();
      long depth = 1;
      while (depth > 0 && Scan::ch != '\0') {
        char d = Scan::ch;
        Scan::NextChar();
        if (d == '(' && Scan::ch == '*') {
          Scan::NextChar();
          ++depth;
        } else if (d == '*' && Scan::ch == ')') {
          Scan::NextChar();
          --depth;
        }
      }
    } else if (c == '#') {
      // A line of conditional compilation: its word (#END) ends nothing.
      Scan::NextChar();
      while (IsLetterOrDigit(Scan::ch)) Scan::NextChar();
    } else if (IsLetterOrDigit(c)) {
      // A word or a number, whole, so that END is found as a word only.
      char word[4] = {};
      std::size_t n = 0;
      bool letters = IsLetter(c);
      do {
        if (n < sizeof word) word[n] = Scan::ch;
        ++n;
        Scan::NextChar();
      } while (IsLetterOrDigit(Scan::ch));
      if (letters && n == 3 && std::memcmp(word, "END", 3) == 0) {
        Scan::sym = Scan::end;
        return;
      }
    } else {
      Scan::NextChar();
    }
  }
}

}  // namespace Tarnel
