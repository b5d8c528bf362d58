// export_check MODULE DFN: checks that the interface file DFN declares
// every name that the Oberon module MODULE exports at module level, and
// that it is whole: no syntax report in it, the heading DEFINITION and the
// closing END line in place, every line ended by CR LF.
//
// The module is read through LIO as tarnel reads it, so that an Oberon
// text file, folds and all, gives the same text; but it is split into
// tokens here, by a reader of its own that knows far less than tarnel's: it does not
// follow declarations, it looks for export marks. A name is exported when a "*" or "-"
// follows it directly and the mark is followed by "=", ":", ",", ";" or "[", or by "("
// after a procedure's name; a procedure's name (after PROCEDURE, its mark or a receiver)
// with a mark is taken whatever follows. Record fields are taken only from records that
// the interface shows: a record held by a marked declaration, or by a marked field of
// such a record.
//
// Names are compared by key: a module-level name as it stands, a field as
// Holder.field (Holder the first marked name of the declaration, nested
// records adding their field), a type-bound procedure as Type.Name after
// its receiver's type.
//
// Output on stdout, one line per problem: "MODULE: missing KEY (line N)"
// with the line of the mark in the module, and a line for each other
// problem. Exit code 0 when nothing is missing and the interface file is
// clean, 1 otherwise, 2 for a wrong command line or a file that cannot be
// read.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lio/lio.h"
#include "runtime/runtime.h"

namespace {

enum class Kind { kIdent, kNumber, kString, kSymbol };

struct Token {
  Kind kind;
  std::string text;
  int line;
};

struct Lexed {
  std::vector<Token> tokens;
  int openComment = 0;  // line where a comment that is never closed begins
  int openString = 0;   // line where a string that is never closed begins
};

bool IsLetter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}
bool IsHexDigit(unsigned char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'F');
}

// Where the body of a code procedure that begins at from ends: at the
// first "END" that is a word of its own followed by a name and ";", or the
// end of the text. A mark or declaration sign right after "CODE" makes it
// an ordinary name, and from is returned.
std::size_t CodeEnd(std::string_view text, std::size_t from) {
  auto at = [&](std::size_t k) -> unsigned char {
    return k < text.size() ? static_cast<unsigned char>(text[k]) : 0;
  };
  auto blanks = [&](std::size_t k) {
    while (k < text.size() && at(k) <= ' ') ++k;
    return k;
  };
  unsigned char next = at(blanks(from));
  if (next == '*' || next == '-' || next == ':' || next == '=' || next == ',')
    return from;
  for (std::size_t p = text.find("END", from); p != std::string_view::npos;
       p = text.find("END", p + 1)) {
    if (p > from && (IsLetter(at(p - 1)) || IsDigit(at(p - 1)))) continue;
    std::size_t k = blanks(p + 3);
    if (k == p + 3 || !IsLetter(at(k))) continue;
    while (IsLetter(at(k)) || IsDigit(at(k))) ++k;
    if (at(blanks(k)) == ';') return p;
  }
  return text.size();
}

// The text as Oberon tokens: blanks are every byte up to 20X (line feeds
// count the lines), comments "(* *)" nest, strings run between two equal
// quotes (double, single or "$") across line ends, numbers take hex digits
// with an H or X after them and reals with a fraction and a scale factor.
Lexed Tokenise(std::string_view text) {
  Lexed out;
  int line = 1;
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto at = [&](std::size_t k) -> unsigned char {
    return k < n ? static_cast<unsigned char>(text[k]) : 0;
  };
  while (i < n) {
    unsigned char c = at(i);
    if (c <= ' ') {
      if (c == '\n') ++line;
      ++i;
    } else if (c == '(' && at(i + 1) == '*') {
      int start = line;
      int depth = 1;
      i += 2;
      while (i < n && depth > 0) {
        if (at(i) == '(' && at(i + 1) == '*') {
          ++depth;
          i += 2;
        } else if (at(i) == '*' && at(i + 1) == ')') {
          --depth;
          i += 2;
        } else {
          if (at(i) == '\n') ++line;
          ++i;
        }
      }
      if (depth > 0) out.openComment = start;
    } else if (c == '"' || c == '\'' || c == '$') {
      int start = line;
      std::size_t end = text.find(static_cast<char>(c), i + 1);
      if (end == std::string_view::npos) {
        out.openString = start;
        end = n;
      }
      std::string_view s = text.substr(i, end - i + (end < n ? 1 : 0));
      for (char d : s) line += d == '\n' ? 1 : 0;
      out.tokens.push_back({Kind::kString, std::string(s), start});
      i = end < n ? end + 1 : n;
    } else if (IsLetter(c)) {
      std::size_t j = i;
      while (IsLetter(at(j)) || IsDigit(at(j))) ++j;
      std::string_view word = text.substr(i, j - i);
      bool code = word == "CODE" && !out.tokens.empty() && out.tokens.back().text == ";";
      out.tokens.push_back({Kind::kIdent, std::string(word), line});
      i = j;
      if (code) {
        // An assembler body: its text is no Oberon, passed over up to the
        // procedure's END.
        std::size_t end = CodeEnd(text, i);
        for (std::size_t k = i; k < end; ++k) line += text[k] == '\n' ? 1 : 0;
        i = end;
      }
    } else if (IsDigit(c)) {
      std::size_t j = i;
      bool hex = false;
      while (IsHexDigit(at(j))) hex |= !IsDigit(at(j++));
      if (at(j) == 'H' || at(j) == 'X') {
        ++j;
      } else if (!hex && at(j) == '.' && at(j + 1) != '.') {
        ++j;
        while (IsDigit(at(j))) ++j;
        if (at(j) == 'E' || at(j) == 'D') {
          std::size_t k = j + 1;
          if (at(k) == '+' || at(k) == '-') ++k;
          if (IsDigit(at(k))) {
            while (IsDigit(at(k))) ++k;
            j = k;
          }
        }
      }
      out.tokens.push_back({Kind::kNumber, std::string(text.substr(i, j - i)), line});
      i = j;
    } else {
      std::size_t len = 1;
      std::string_view two = text.substr(i, 2);
      if (two == ".." || two == ":=" || two == "<=" || two == ">=") len = 2;
      out.tokens.push_back({Kind::kSymbol, std::string(text.substr(i, len)), line});
      i += len;
    }
  }
  return out;
}

// The module's text through LIO as tarnel reads it: an Oberon text file's
// header passed over, lines ended by 0AX, the pieces of a long line joined
// again; an empty text (the end, or a line that begins with 0X) ends it.
bool ReadModule(const std::string& name, std::string& text) {
  LIO::File f = nullptr;
  std::int16_t res = 1;
  LIO::Open(name.c_str(), f, res);
  if (res != 0) {
    LIO::Close(f);
    return false;
  }
  LIO::SkipTextHeader(f);
  static char line[LIO::kBufferSize];
  for (;;) {
    std::size_t len = LIO::ReadLine(f, std::span<char>(line));
    if (len == 0) break;
    text.append(line, len);
    if (f->lineEnded) text += '\n';
  }
  bool failed = f->bufLen < 0;
  LIO::Close(f);
  return !failed;
}

bool ReadBytes(const std::string& name, std::string& bytes) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool Is(const std::vector<Token>& t, std::size_t k, std::string_view text) {
  return k < t.size() && t[k].kind != Kind::kString && t[k].text == text;
}
bool IsIdent(const std::vector<Token>& t, std::size_t k) {
  return k < t.size() && t[k].kind == Kind::kIdent;
}
bool IsMark(const std::vector<Token>& t, std::size_t k) {
  return Is(t, k, "*") || Is(t, k, "-");
}

// The span of a module or definition: the name after the heading keyword,
// the first token after the name and the position of the closing END (or
// the end of the tokens when there is none).
struct Unit {
  std::string name;
  std::size_t begin = 0;
  std::size_t end = 0;
  bool found = false;  // the heading keyword and a name
  bool closed = false;
};

Unit FindUnit(const std::vector<Token>& t, std::string_view heading) {
  Unit u;
  std::size_t k = 0;
  // MODULE* marks a module of the Oberon-07 boot files.
  auto named = [&](std::size_t m) {
    return IsIdent(t, m + 1) || (Is(t, m + 1, "*") && IsIdent(t, m + 2));
  };
  while (k < t.size() && !(Is(t, k, heading) && named(k))) ++k;
  if (k == t.size()) return u;
  if (Is(t, k + 1, "*")) ++k;
  u.found = true;
  u.name = t[k + 1].text;
  u.begin = k + 2;
  u.end = u.begin;
  while (u.end < t.size() &&
         !(Is(t, u.end, "END") && Is(t, u.end + 1, u.name) && Is(t, u.end + 2, "."))) {
    ++u.end;
  }
  u.closed = u.end < t.size();
  return u;
}

struct Name {
  std::string key;
  int line;
};

// Where the reader stands towards procedure headings: after PROCEDURE (and
// its mark) the next name or receiver belongs to a heading.
struct Heading {
  bool expectName = false;
  std::size_t receiverDepth = 0;  // paren depth + 1 of an open receiver, else 0
  std::string receiverType;       // the last name inside the receiver
};

bool IsTypePosition(const std::vector<Token>& t, std::size_t k) {
  return k > 0 && (Is(t, k - 1, "=") || Is(t, k - 1, ":") || Is(t, k - 1, "OF") ||
                   Is(t, k - 1, "TO"));
}

// An open record: whether the interface shows it, its key, the paren depth
// it stands at, and the field list being read.
struct Record {
  bool shown;
  std::string key;
  std::size_t depth;
  bool listMarked = false;
  std::string listHolder;
};

std::string HolderKey(const std::vector<Record>& records, const std::string& holder) {
  return records.empty() ? holder : records.back().key + "." + holder;
}

// The exported names of the module's tokens in [u.begin, u.end).
std::vector<Name> ExportedNames(const std::vector<Token>& t, const Unit& u) {
  std::vector<Name> names;
  std::vector<Record> records;
  std::size_t depth = 0;  // open "(", "[" and "{"
  bool declMarked = false;
  std::string declHolder;
  Heading h;
  bool inImport = false;
  std::string procType;  // receiver type of the heading whose name comes next
  for (std::size_t k = u.begin; k < u.end; ++k) {
    const std::string& s = t[k].text;
    bool sym = t[k].kind == Kind::kSymbol;
    bool ident = t[k].kind == Kind::kIdent;
    std::size_t level = records.empty() ? 0 : records.back().depth;
    if (inImport) {
      if (Is(t, k, ";")) inImport = false;
      continue;
    }
    if (ident && s == "IMPORT") {
      inImport = true;
      continue;
    }
    if (ident && s == "PROCEDURE" && !IsTypePosition(t, k)) {
      h = Heading{true, 0, {}};
      declMarked = false;
      declHolder.clear();
      if (Is(t, k + 1, "*") || Is(t, k + 1, "-") || Is(t, k + 1, "+") ||
          Is(t, k + 1, "^")) {
        ++k;
      }
      continue;
    }
    if (sym && (s == "(" || s == "[" || s == "{")) {
      ++depth;
      if (h.expectName && s == "(") {
        h.expectName = false;
        h.receiverDepth = depth;
      }
      continue;
    }
    if (sym && (s == ")" || s == "]" || s == "}")) {
      if (h.receiverDepth != 0 && depth == h.receiverDepth) {
        h.receiverDepth = 0;
        h.expectName = true;
        procType = h.receiverType;
      }
      if (depth > 0) --depth;
      continue;
    }
    if (ident && h.receiverDepth != 0) {
      if (s != "VAR") h.receiverType = s;
      continue;
    }
    if (ident && s == "RECORD") {
      if (records.empty()) {
        records.push_back({declMarked, declHolder, depth, false, {}});
      } else {
        const Record& outer = records.back();
        records.push_back({outer.shown && outer.listMarked,
                           outer.key + "." + outer.listHolder,
                           depth,
                           false,
                           {}});
      }
      continue;
    }
    if (ident && s == "END") {
      if (!records.empty() && depth == level) records.pop_back();
      continue;
    }
    if (sym && s == ";" && depth == level) {
      if (records.empty()) {
        declMarked = false;
        declHolder.clear();
      } else {
        records.back().listMarked = false;
        records.back().listHolder.clear();
      }
      continue;
    }
    if (ident && (s == "CONST" || s == "TYPE" || s == "VAR" || s == "BEGIN") &&
        depth == level) {
      if (records.empty()) {
        declMarked = false;
        declHolder.clear();
      }
      continue;
    }
    if (!ident) {
      h.expectName = false;
      continue;
    }
    bool procName = h.expectName;
    std::string receiver = procName ? procType : std::string();
    h.expectName = false;
    procType.clear();
    if (!IsMark(t, k + 1)) continue;
    bool marked = procName || Is(t, k + 2, "=") || Is(t, k + 2, ":") ||
                  Is(t, k + 2, ",") || Is(t, k + 2, ";") || Is(t, k + 2, "[");
    if (!marked) continue;
    int line = t[k].line;
    ++k;
    if (records.empty()) {
      names.push_back({receiver.empty() ? s : receiver + "." + s, line});
      declMarked = true;
      if (declHolder.empty()) declHolder = s;
    } else {
      Record& r = records.back();
      r.listMarked = true;
      if (r.listHolder.empty()) r.listHolder = s;
      if (r.shown) names.push_back({r.key + "." + s, line});
    }
  }
  return names;
}

// The names that the interface file declares, by the same keys: a name at
// the start of a declaration or field list (after ";", a section keyword,
// RECORD or its base type, or a "," behind such a name) followed by "=",
// ":", ",", "-" or "*", and the name of each procedure heading.
std::set<std::string> DeclaredNames(const std::vector<Token>& t, const Unit& u) {
  std::set<std::string> names;
  std::vector<Record> records;
  std::size_t depth = 0;
  std::string declHolder;
  Heading h;
  bool inImport = false;
  bool atStart = true;
  std::size_t baseDepth = 0;  // paren depth + 1 of a record's base type
  std::string procType;
  for (std::size_t k = u.begin; k < u.end; ++k) {
    const std::string& s = t[k].text;
    bool sym = t[k].kind == Kind::kSymbol;
    bool ident = t[k].kind == Kind::kIdent;
    std::size_t level = records.empty() ? 0 : records.back().depth;
    if (inImport) {
      if (Is(t, k, ";")) inImport = false;
      continue;
    }
    if (ident && s == "IMPORT") {
      inImport = true;
      continue;
    }
    if (ident && s == "PROCEDURE" && !IsTypePosition(t, k)) {
      h = Heading{true, 0, {}};
      atStart = false;
      while (Is(t, k + 1, "*") || Is(t, k + 1, "-") || Is(t, k + 1, "+") ||
             Is(t, k + 1, "^")) {
        ++k;
      }
      continue;
    }
    if (sym && (s == "(" || s == "[" || s == "{")) {
      ++depth;
      if (h.expectName && s == "(") {
        h.expectName = false;
        h.receiverDepth = depth;
      } else if (k > 0 && Is(t, k - 1, "RECORD")) {
        baseDepth = depth;
      }
      atStart = false;
      continue;
    }
    if (sym && (s == ")" || s == "]" || s == "}")) {
      if (h.receiverDepth != 0 && depth == h.receiverDepth) {
        h.receiverDepth = 0;
        h.expectName = true;
        procType = h.receiverType;
      }
      if (baseDepth != 0 && depth == baseDepth) {
        baseDepth = 0;
        atStart = true;
      }
      if (depth > 0) --depth;
      continue;
    }
    if (ident && h.receiverDepth != 0) {
      if (s != "VAR") h.receiverType = s;
      continue;
    }
    if (ident && s == "RECORD") {
      records.push_back(
          {true,
           HolderKey(records, records.empty() ? declHolder : records.back().listHolder),
           depth,
           false,
           {}});
      atStart = true;
      continue;
    }
    if (ident && s == "END") {
      if (!records.empty() && depth == level) records.pop_back();
      atStart = false;
      continue;
    }
    if (sym && s == ";" && depth == level) {
      if (records.empty()) {
        declHolder.clear();
      } else {
        records.back().listHolder.clear();
      }
      atStart = true;
      continue;
    }
    if (ident && (s == "CONST" || s == "TYPE" || s == "VAR") && depth == level) {
      atStart = true;
      continue;
    }
    if (ident && h.expectName) {
      names.insert(procType.empty() ? s : procType + "." + s);
      h.expectName = false;
      procType.clear();
      continue;
    }
    h.expectName = false;
    if (ident && atStart && depth == level) {
      std::size_t next = IsMark(t, k + 1) ? k + 2 : k + 1;
      if (IsMark(t, k + 1) || Is(t, next, "=") || Is(t, next, ":") || Is(t, next, ",")) {
        std::string& holder = records.empty() ? declHolder : records.back().listHolder;
        if (holder.empty()) holder = s;
        names.insert(HolderKey(records, s));
        atStart = Is(t, next, ",");
        k = Is(t, next, ",") ? next : k;
        continue;
      }
    }
    atStart = false;
  }
  return names;
}

// The problems of the interface file's bytes: a report, the heading, the
// closing line, line ends other than CR LF.
std::vector<std::string> LayoutProblems(const std::string& dfn, const std::string& name) {
  std::vector<std::string> problems;
  std::string heading = "DEFINITION " + name + " ";
  if (dfn.compare(0, heading.size(), heading) != 0) {
    problems.push_back("interface file does not start with \"" + heading + "\"");
  }
  std::string closing = "END " + name + ".\r\n";
  bool ends =
      dfn.size() >= closing.size() &&
      dfn.compare(dfn.size() - closing.size(), closing.size(), closing) == 0 &&
      (dfn.size() == closing.size() || dfn[dfn.size() - closing.size() - 1] == '\n');
  if (!ends) {
    problems.push_back("interface file does not end with \"END " + name +
                       ".\" and CR LF");
  }
  int line = 1;
  bool reported = false, badEnd = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= dfn.size(); ++i) {
    bool lineEnds = i == dfn.size() || dfn[i] == '\n' || dfn[i] == '\r';
    if (!lineEnds) continue;
    std::string_view text(dfn.data() + start, i - start);
    if (!reported &&
        text.find("Invalid syntax in source file") != std::string_view::npos) {
      problems.push_back("interface file holds a report (line " + std::to_string(line) +
                         ")");
      reported = true;
    }
    if (i == dfn.size()) break;
    bool crlf = dfn[i] == '\r' && i + 1 < dfn.size() && dfn[i + 1] == '\n';
    if (!crlf && !badEnd) {
      problems.push_back("interface file line " + std::to_string(line) +
                         " is not ended by CR LF");
      badEnd = true;
    }
    if (crlf) ++i;
    ++line;
    start = i + 1;
  }
  return problems;
}

// A text with its line ends, whatever they are, as 0AX alone.
std::string Lines(const std::string& bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') {
      text += '\n';
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      text += bytes[i];
    }
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: export_check MODULE DFN\n");
    return 2;
  }
  Runtime::Init(argc, argv);
  LIO::Init();
  const std::string module = argv[1];
  const std::string dfnName = argv[2];
  std::string source;
  if (!ReadModule(module, source)) {
    std::fprintf(stderr, "export_check: %s: cannot be read\n", module.c_str());
    return 2;
  }
  std::string dfn;
  if (!ReadBytes(dfnName, dfn)) {
    std::fprintf(stderr, "export_check: %s: cannot be read\n", dfnName.c_str());
    return 2;
  }

  std::vector<std::string> problems;
  Lexed src = Tokenise(source);
  Unit mod = FindUnit(src.tokens, "MODULE");
  if (!mod.found) {
    // tarnel writes nothing for a text without a module.
    if (!dfn.empty())
      problems.push_back("no MODULE, but the interface file is not empty");
  } else {
    if (src.openComment != 0) {
      problems.push_back("comment not closed in the module (line " +
                         std::to_string(src.openComment) + ")");
    }
    if (!mod.closed) problems.push_back("module has no \"END " + mod.name + ".\"");
    for (const std::string& p : LayoutProblems(dfn, mod.name)) problems.push_back(p);

    Lexed def = Tokenise(Lines(dfn));
    if (def.openComment != 0) {
      problems.push_back("comment not closed in the interface file (line " +
                         std::to_string(def.openComment) + ")");
    }
    if (def.openString != 0) {
      problems.push_back("string not closed in the interface file (line " +
                         std::to_string(def.openString) + ")");
    }
    Unit unit = FindUnit(def.tokens, "DEFINITION");
    std::set<std::string> declared = DeclaredNames(def.tokens, unit);
    std::set<std::string> seen;
    for (const Name& n : ExportedNames(src.tokens, mod)) {
      if (declared.count(n.key) != 0 || !seen.insert(n.key).second) continue;
      problems.push_back("missing " + n.key + " (line " + std::to_string(n.line) + ")");
    }
  }
  for (const std::string& p : problems)
    std::printf("%s: %s\n", module.c_str(), p.c_str());
  return problems.empty() ? 0 : 1;
}
