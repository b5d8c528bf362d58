// export_check MODULE DFN: checks that the interface file DFN declares
// every name that the Oberon module MODULE exports at module level, and
// that it is whole: no syntax report in it, the heading DEFINITION and the
// closing END line in place, every line ended by CR LF.
//
// The module is read through LIO as tarnel reads it, so that an Oberon
// text file, folds and all, gives the same text; but it is split into
// tokens here, by a reader of its own that knows far less than tarnel's: it
// does not follow declarations, it looks for export marks.
//
// The tokens leave out what is no Oberon: comments, pragmas, Active
// Oberon's lines of conditional compilation ("#IF ... THEN", "#ELSIF ...
// THEN", "#ELSE", "#END", so that every branch is read) and assembler. A
// code procedure's assembler, after CODE behind a ";", runs to the first
// END followed by a name and ";" or "."; a block of assembler among
// statements, CODE behind BEGIN, THEN, DO, ELSE, REPEAT, LOOP, FINALLY or
// "|", runs to its END (outside the assembler's comments, ";" to the end of
// the line and "(* *)", its strings and its directives) and goes with it.
//
// A name is exported when it starts a declaration or a field list: it
// stands after ";", ",", ")", CONST, TYPE, VAR, RECORD or ENUM, outside the
// parentheses and braces of the declaration (a name after ":" or "=", a
// type, never counts), and an export mark "*", "-" or "!" follows it, with
// flags, system flags "[...]" and Active Oberon's "{...}", allowed on
// either side of the mark; after the mark comes "=", ":", ",", ";", "[",
// ":=" or EXTERN (a variable's initial value or external name), the END
// of an enumeration, or the "(" of type parameters whose ")" is followed
// by "=". A procedure's name is the first name after PROCEDURE and what
// may stand between (marks, an initializer's "&", flags, a receiver or an
// interrupt vector in parentheses, a register set in braces), an
// operator's its string after OPERATOR, flags and "-"; with a mark it is
// taken whatever follows. Nothing inside a system flag counts, nor
// anything in a procedure's body: a heading has a body when an END with
// its name (an operator's string) closes it, and none (a forward
// declaration, an abstract method, a code procedure without code) when an
// END of an enclosing procedure or of the module comes first.
//
// Records, Active Oberon's object types and enumerations hold names of
// their own up to their END: fields and enumeration items, and in records
// and objects, after the fields, methods, operators and the variables of
// VAR sections; the names of their CONST and TYPE sections are no members,
// and an object's body, BEGIN up to the END that closes the blocks of
// statements opened after it, is passed over. OBJECT alone, the type of
// any object, opens nothing. Members are taken only from what the
// interface shows: a record, object or enumeration held by a marked
// declaration, or by a marked member of one shown.
//
// Names are compared by key: a module-level name as it stands, a member
// as Holder.name (Holder the first marked name of the declaration, nested
// records adding their field), a type-bound procedure as Type.Name after
// its receiver's type (the type name after the receiver's ":", without its
// module or type arguments), an operator by its string in double quotes
// ("+", Holder."+" in an object). A module name may have parts joined by
// ":" (OOC:SSA:WriteC), in the heading, in the closing END line and in the
// interface file's.
//
// Output on stdout, one line per problem: "MODULE: missing KEY (line N)"
// with the line of the mark in the module, and a line for each other
// problem. Exit code 0 when nothing is missing and the interface file is
// clean, 1 otherwise, 2 for a wrong command line or a file that cannot be
// read.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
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
  int openComment = 0;  // line where a comment or pragma that is never closed begins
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
// A digit of Active Oberon's 0x..., in either case.
bool IsDigitOfHex(unsigned char c) {
  return IsHexDigit(c) || (c >= 'a' && c <= 'f');
}
// A character of a name after its first letter.
bool IsNameChar(unsigned char c) {
  return IsLetter(c) || IsDigit(c) || c == '_';
}

// Whether the word CODE that ends at from is an ordinary name: a mark, a
// declaration sign, a selector, an assignment or a call follows it.
bool CodeIsName(std::string_view text, std::size_t from) {
  while (from < text.size() && static_cast<unsigned char>(text[from]) <= ' ') ++from;
  if (from == text.size()) return false;
  const char next = text[from];
  if (next == '(') return from + 1 == text.size() || text[from + 1] != '*';
  return std::string_view("*-:=,[.^;|").find(next) != std::string_view::npos;
}

// Where the body of a code procedure that begins at from ends: at the
// first "END" that is a word of its own (no "#" of a directive before it)
// followed by a name and ";" or ".", or the end of the text.
std::size_t CodeEnd(std::string_view text, std::size_t from) {
  auto at = [&](std::size_t k) -> unsigned char {
    return k < text.size() ? static_cast<unsigned char>(text[k]) : 0;
  };
  auto blanks = [&](std::size_t k) {
    while (k < text.size() && at(k) <= ' ') ++k;
    return k;
  };
  for (std::size_t p = text.find("END", from); p != std::string_view::npos;
       p = text.find("END", p + 1)) {
    if (p > from && (IsNameChar(at(p - 1)) || at(p - 1) == '#')) continue;
    std::size_t k = blanks(p + 3);
    if (k == p + 3 || !IsLetter(at(k))) continue;
    while (IsNameChar(at(k))) ++k;
    if (at(blanks(k)) == ';' || at(blanks(k)) == '.') return p;
  }
  return text.size();
}

// Where a block of assembler among statements (Active Oberon's CODE ...
// END) that begins at from ends: after its END, the first word END outside
// the comments of the assembler (";" to the line's end, and "(* *)"), its
// strings and its directives; or at the end of the text.
std::size_t AssemblerEnd(std::string_view text, std::size_t from) {
  const std::size_t n = text.size();
  auto at = [&](std::size_t k) -> unsigned char {
    return k < n ? static_cast<unsigned char>(text[k]) : 0;
  };
  std::size_t i = from;
  while (i < n) {
    const unsigned char c = at(i);
    if (c == ';') {
      while (i < n && at(i) != '\n') ++i;
    } else if (c == '"' || c == '\'') {
      std::size_t end = text.find(static_cast<char>(c), i + 1);
      i = end == std::string_view::npos ? n : end + 1;
    } else if (c == '(' && at(i + 1) == '*') {
      int depth = 1;
      for (i += 2; i < n && depth > 0; ++i) {
        if (at(i) == '(' && at(i + 1) == '*') {
          ++depth;
          ++i;
        } else if (at(i) == '*' && at(i + 1) == ')') {
          --depth;
          ++i;
        }
      }
    } else if (IsNameChar(c) || c == '#') {
      // A word, a number or a directive's word, whole, so that END is found
      // as a word of its own only.
      const std::size_t start = i;
      ++i;
      while (IsNameChar(at(i))) ++i;
      if (text.substr(start, i - start) == "END") return i;
    } else {
      ++i;
    }
  }
  return n;
}

// The length of the directive at the "#" at i, Active Oberon's
// conditional compilation: "#" and IF, ELSIF, ELSE or END in capitals
// with no name character after it; 0 for the "#" of a comparison.
std::size_t DirectiveWord(std::string_view text, std::size_t i) {
  for (std::string_view word : {"IF", "ELSIF", "ELSE", "END"}) {
    std::size_t end = i + 1 + word.size();
    if (text.substr(i + 1, word.size()) == word &&
        (end == text.size() || !IsNameChar(static_cast<unsigned char>(text[end])))) {
      return word.size();
    }
  }
  return 0;
}

// Whether a statement sequence may begin after the word before: a keyword
// after which one begins, or the "|" of an arm.
bool IsStatementStart(std::string_view before) {
  constexpr std::array<std::string_view, 8> kWords = {
      "|", "BEGIN", "THEN", "DO", "ELSE", "REPEAT", "LOOP", "FINALLY"};
  return std::ranges::find(kWords, before) != kWords.end();
}

// The text as Oberon tokens: blanks are every byte up to 20X (line feeds
// count the lines), comments "(* *)" nest, pragmas "<* *>" end at the first
// "*>" and are passed over like comments, and so are the directives of
// conditional compilation; strings run between two equal quotes (double,
// single or "$", but "$" after a name or a closing bracket is an operator)
// across line ends, names are a letter and then letters, digits and "_",
// numbers take hex digits with an H, L or X after them, 0x and hex digits
// of either case, and reals with a fraction and a scale factor. Assembler
// after CODE is passed over.
Lexed Tokenise(std::string_view text) {
  Lexed out;
  int line = 1;
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto at = [&](std::size_t k) -> unsigned char {
    return k < n ? static_cast<unsigned char>(text[k]) : 0;
  };
  auto pass = [&](std::size_t end) {
    for (; i < end; ++i) line += text[i] == '\n' ? 1 : 0;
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
    } else if (c == '<' && at(i + 1) == '*') {
      std::size_t end = text.find("*>", i + 2);
      if (end == std::string_view::npos) {
        out.openComment = line;
        end = n;
      } else {
        end += 2;
      }
      pass(end);
    } else if (c == '#' && DirectiveWord(text, i) != 0) {
      // A line of conditional compilation: every branch is read, the
      // directive passed over like a comment, a condition up to THEN.
      const std::size_t word = DirectiveWord(text, i);
      std::size_t end = i + 1 + word;
      if (word == 2 || word == 5) {
        for (std::size_t k = end; k < n; ++k) {
          if (!IsLetter(at(k)) || (k > 0 && IsNameChar(at(k - 1)))) continue;
          std::size_t j = k;
          while (IsNameChar(at(j))) ++j;
          end = j;
          if (text.substr(k, j - k) == "THEN") break;
          k = j;
        }
      }
      pass(end);
    } else if (c == '$' && !out.tokens.empty() &&
               (out.tokens.back().kind == Kind::kIdent || out.tokens.back().text == ")" ||
                out.tokens.back().text == "]")) {
      // Component Pascal's s$ (the string in an array), no string's start
      out.tokens.push_back({Kind::kSymbol, "$", line});
      ++i;
    } else if (c == '"' || c == '\'' || c == '$') {
      int start = line;
      std::size_t end = text.find(static_cast<char>(c), i + 1);
      if (end == std::string_view::npos) {
        out.openString = start;
        end = n;
      }
      std::string_view s = text.substr(i, end - i + (end < n ? 1 : 0));
      out.tokens.push_back({Kind::kString, std::string(s), start});
      pass(end < n ? end + 1 : n);
    } else if (IsLetter(c)) {
      std::size_t j = i;
      while (IsNameChar(at(j))) ++j;
      std::string_view word = text.substr(i, j - i);
      // The token before a CODE that begins assembler
      const std::string_view beforeCode =
          out.tokens.empty() || word != "CODE" || CodeIsName(text, j)
              ? std::string_view()
              : std::string_view(out.tokens.back().text);
      const bool body = beforeCode == ";";  // of a code procedure
      if (IsStatementStart(beforeCode)) {
        // A block of assembler among statements goes, its END with it.
        pass(AssemblerEnd(text, j));
        continue;
      }
      out.tokens.push_back({Kind::kIdent, std::string(word), line});
      i = j;
      // An assembler body: its text is no Oberon, passed over up to the
      // procedure's END.
      if (body) pass(CodeEnd(text, i));
    } else if (c == '0' && at(i + 1) == 'x' && IsDigitOfHex(at(i + 2))) {
      // Active Oberon's 0x... in hexadecimal digits of either case
      std::size_t j = i + 2;
      while (IsDigitOfHex(at(j))) ++j;
      out.tokens.push_back({Kind::kNumber, std::string(text.substr(i, j - i)), line});
      i = j;
    } else if (IsDigit(c)) {
      std::size_t j = i;
      bool hex = false;
      while (IsHexDigit(at(j))) hex |= !IsDigit(at(j++));
      if (at(j) == 'H' || at(j) == 'L' || at(j) == 'X') {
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
      if (text.substr(i, 3) == "...") {
        len = 3;
      } else if (two == ".." || two == ":=" || two == "<=" || two == ">=") {
        len = 2;
      }
      out.tokens.push_back({Kind::kSymbol, std::string(text.substr(i, len)), line});
      i += len;
    }
  }
  return out;
}

// The module's text through LIO as tarnel reads it: an Oberon text file's
// header passed over, lines ended by LF, the pieces of a long line joined
// again; an empty text (the end, or a line that begins with NUL) ends it.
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

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The tokens with the partner of each parenthesis, bracket and brace.
struct Text {
  std::vector<Token> tokens;
  std::vector<std::size_t> partner;  // the matching bracket's index, else kNone

  explicit Text(std::vector<Token> t)
      : tokens(std::move(t)), partner(tokens.size(), kNone) {
    std::vector<std::size_t> open;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
      if (tokens[k].kind != Kind::kSymbol) continue;
      const std::string& s = tokens[k].text;
      if (s == "(" || s == "[" || s == "{") {
        open.push_back(k);
        continue;
      }
      std::string_view opener = s == ")" ? "(" : s == "]" ? "[" : s == "}" ? "{" : "";
      if (opener.empty() || open.empty() || tokens[open.back()].text != opener) continue;
      partner[k] = open.back();
      partner[open.back()] = k;
      open.pop_back();
    }
  }

  [[nodiscard]] bool Is(std::size_t k, std::string_view text) const {
    return k < tokens.size() && tokens[k].kind != Kind::kString && tokens[k].text == text;
  }
  [[nodiscard]] bool IsIdent(std::size_t k) const {
    return k < tokens.size() && tokens[k].kind == Kind::kIdent;
  }
  [[nodiscard]] bool IsNumber(std::size_t k) const {
    return k < tokens.size() && tokens[k].kind == Kind::kNumber;
  }
  [[nodiscard]] bool IsMark(std::size_t k) const {
    return Is(k, "*") || Is(k, "-") || Is(k, "!");
  }
  // The token after the flags that begin at k, system flags "[...]" and
  // Active Oberon's "{...}", else k.
  [[nodiscard]] std::size_t SkipFlag(std::size_t k) const {
    while ((Is(k, "[") || Is(k, "{")) && partner[k] != kNone) k = partner[k] + 1;
    return k;
  }
  // The token before k, flags passed over; kNone before the first.
  [[nodiscard]] std::size_t Prev(std::size_t k) const {
    while (k > 0 && k <= tokens.size()) {
      --k;
      if (!(Is(k, "]") || Is(k, "}")) || partner[k] == kNone) return k;
      k = partner[k];
    }
    return kNone;
  }
  // A "(" at k whose ")" is followed by "=": the type parameters of an
  // OOC generic type.
  [[nodiscard]] bool TypeParameters(std::size_t k) const {
    return Is(k, "(") && partner[k] != kNone && Is(partner[k] + 1, "=");
  }
  // Where a name may begin a declaration or a field list.
  [[nodiscard]] bool StartsDeclaration(std::size_t k) const {
    std::size_t p = Prev(k);
    return Is(p, ";") || Is(p, ",") || Is(p, ")") || Is(p, "CONST") || Is(p, "TYPE") ||
           Is(p, "VAR") || Is(p, "RECORD") || Is(p, "ENUM");
  }
  // PROCEDURE at k beginning a procedure's heading, not a procedure type,
  // or OPERATOR beginning an operator's (Active Oberon): flags and marks
  // may stand before its string.
  [[nodiscard]] bool IsHeading(std::size_t k) const {
    if (Is(k, "OPERATOR")) {
      std::size_t m = SkipFlag(k + 1);
      if (Is(m, "-")) m = SkipFlag(m + 1);
      return m < tokens.size() && tokens[m].kind == Kind::kString;
    }
    if (!Is(k, "PROCEDURE")) return false;
    std::size_t p = Prev(k);
    return !(Is(p, "=") || Is(p, ":") || Is(p, "OF") || Is(p, "TO"));
  }
};

// The module name at k, its parts joined by ":"; next is set to the token
// after it.
std::string ModuleName(const Text& x, std::size_t k, std::size_t& next) {
  std::string name = x.tokens[k].text;
  next = k + 1;
  while (x.Is(next, ":") && x.IsIdent(next + 1)) {
    name += ":" + x.tokens[next + 1].text;
    next += 2;
  }
  return name;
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

Unit FindUnit(const Text& x, std::string_view heading) {
  Unit u;
  std::size_t at = kNone;
  for (std::size_t k = 0; k < x.tokens.size() && at == kNone; ++k) {
    if (!x.Is(k, heading)) continue;
    // MODULE* marks a module of the Oberon-07 boot files; OOC writes system
    // flags after MODULE and after the name.
    std::size_t m = x.SkipFlag(x.Is(k + 1, "*") ? k + 2 : k + 1);
    if (x.IsIdent(m)) at = m;
  }
  if (at == kNone) return u;
  u.found = true;
  u.name = ModuleName(x, at, u.begin);
  for (u.end = u.begin; u.end < x.tokens.size(); ++u.end) {
    std::size_t after = 0;
    if (x.Is(u.end, "END") && x.IsIdent(u.end + 1) &&
        ModuleName(x, u.end + 1, after) == u.name && x.Is(after, ".")) {
      break;
    }
  }
  u.closed = u.end < x.tokens.size();
  return u;
}

struct Name {
  std::string key;
  int line;
};

// A procedure's heading: its name and the type of its receiver.
struct Heading {
  std::size_t name = kNone;  // the name's token, an operator's string
  std::string receiver;      // the receiver's type, empty for none or a vector
  bool forward = false;      // PROCEDURE ^ Name
  bool marked = false;       // an export mark after the name (and its flag)
};

// The name of the procedure or operator at k: a name as it stands, an
// operator's string in double quotes whatever quotes it stands in.
std::string ProcedureName(const Text& x, std::size_t k) {
  const std::string& text = x.tokens[k].text;
  if (x.tokens[k].kind != Kind::kString || text.size() < 2) return text;
  return "\"" + text.substr(1, text.size() - 2) + "\"";
}

// The type name of the receiver in the parentheses at open: the name after
// its ":" (the second of a qualified one), empty when there is no ":", as
// for an interrupt handler's vector.
std::string ReceiverType(const Text& x, std::size_t open) {
  for (std::size_t j = open + 1; j < x.partner[open]; ++j) {
    if (x.partner[j] != kNone) {
      j = x.partner[j];
    } else if (x.Is(j, ":")) {
      std::size_t type = x.Is(j + 2, ".") && x.IsIdent(j + 3) ? j + 3 : j + 1;
      return x.IsIdent(type) ? x.tokens[type].text : std::string();
    }
  }
  return {};
}

// The heading whose PROCEDURE (or OPERATOR) stands at k. Before the name
// may stand marks ("^" alone makes a forward declaration, "^" with a number
// is a mark, "&" an initializer's), flags, a receiver or a vector, a
// register set.
Heading ReadHeading(const Text& x, std::size_t k) {
  Heading h;
  std::size_t m = k + 1;
  for (;;) {
    if (x.Is(m, "^")) {
      h.forward = !x.IsNumber(m + 1);
      m += h.forward ? 1 : 2;
    } else if (x.Is(m, "*") || x.Is(m, "-") || x.Is(m, "+") || x.Is(m, "!") ||
               x.Is(m, "&")) {
      ++m;
    } else if ((x.Is(m, "(") || x.Is(m, "[") || x.Is(m, "{")) && x.partner[m] != kNone) {
      if (x.Is(m, "(")) h.receiver = ReceiverType(x, m);
      m = x.partner[m] + 1;
    } else {
      break;
    }
  }
  const bool named = x.Is(k, "OPERATOR")
                         ? m < x.tokens.size() && x.tokens[m].kind == Kind::kString
                         : x.IsIdent(m);
  if (!named) return h;
  h.name = m;
  h.marked = x.IsMark(x.SkipFlag(m + 1));
  return h;
}

std::string HeadingKey(const Text& x, const Heading& h) {
  const std::string name = ProcedureName(x, h.name);
  return h.receiver.empty() ? name : h.receiver + "." + name;
}

// The procedures (and operators) of [u.begin, u.end) that have a body:
// the position of each one's PROCEDURE and of the END that closes it. An
// END with a name (an operator's string) closes the innermost open heading
// of that name; the headings opened after it had no body, nor have those
// still open at the module's end.
std::map<std::size_t, std::size_t> Bodies(const Text& x, const Unit& u) {
  struct Open {
    std::size_t at;
    std::string name;
  };
  std::vector<Open> open;
  std::map<std::size_t, std::size_t> bodies;
  for (std::size_t k = u.begin; k < u.end; ++k) {
    if (x.IsHeading(k)) {
      Heading h = ReadHeading(x, k);
      if (h.name == kNone) continue;
      if (!h.forward) open.push_back({k, ProcedureName(x, h.name)});
      k = h.name;
    } else if (x.Is(k, "END") && k + 1 < u.end && x.tokens[k + 1].kind != Kind::kSymbol) {
      const std::string name = ProcedureName(x, k + 1);
      for (std::size_t i = open.size(); i > 0; --i) {
        if (open[i - 1].name != name) continue;
        bodies[open[i - 1].at] = k;
        open.resize(i - 1);
        break;
      }
    }
  }
  return bodies;
}

// What a word opens that holds names of its own until its END: a record,
// an object type or an enumeration (Active Oberon's).
enum class Holds { kNothing, kRecord, kObject, kEnumeration };

// What the word at k opens. OBJECT begins an object type when its flags,
// its base, a word (a section, a method, an operator, its body; in the
// interface file a member) or its END follow, ENUM an enumeration when
// its base or a name follows; the END only where a type is declared
// ("= OBJECT END", and "= ENUM END" in an interface file that shows no
// item), so that a field of the type OBJECT may close a record. OBJECT
// alone is the type of any object.
Holds Opens(const Text& x, std::size_t k) {
  if (!x.IsIdent(k)) return Holds::kNothing;
  const std::string& s = x.tokens[k].text;
  if (s == "RECORD") return Holds::kRecord;
  const bool object = s == "OBJECT";
  if (!object && s != "ENUM") return Holds::kNothing;
  const Holds holds = object ? Holds::kObject : Holds::kEnumeration;
  if (x.Is(k + 1, "END")) return x.Is(x.Prev(k), "=") ? holds : Holds::kNothing;
  return x.IsIdent(k + 1) || x.Is(k + 1, "(") ||
                 (object && (x.Is(k + 1, "{") || x.Is(k + 1, "[")))
             ? holds
             : Holds::kNothing;
}

// The first token of the members of what opens at k: after its flags and
// its base type in parentheses.
std::size_t Members(const Text& x, std::size_t k) {
  std::size_t m = x.SkipFlag(k + 1);
  return x.Is(m, "(") && x.partner[m] != kNone ? x.partner[m] + 1 : m;
}

// The END of an object's body whose BEGIN stands at k: the END that
// closes the blocks of statements opened after it, or end.
std::size_t BodyEnd(const Text& x, std::size_t k, std::size_t end) {
  std::size_t open = 1;
  for (std::size_t j = k + 1; j < end; ++j) {
    if (!x.IsIdent(j)) continue;
    const std::string& s = x.tokens[j].text;
    if (s == "END") {
      if (--open == 0) return j;
    } else if (s == "BEGIN" || s == "IF" || s == "WHILE" || s == "FOR" || s == "LOOP" ||
               s == "CASE" || s == "WITH" || s == "RECORD") {
      ++open;
    }
  }
  return end;
}

// An open record, object or enumeration: whether the interface shows it,
// its key, the paren depth it stands at, whether the names declared in it
// now are its members (not in a section of constants or types of its
// own), and the field list being read.
struct Record {
  Holds holds;
  bool shown;
  std::string key;
  std::size_t depth;
  bool members = true;
  bool listMarked = false;
  std::string listHolder;
};

std::string HolderKey(const std::vector<Record>& records, const std::string& holder) {
  return records.empty() ? holder : records.back().key + "." + holder;
}

// The exported names of the module's tokens in [u.begin, u.end).
std::vector<Name> ExportedNames(const Text& x, const Unit& u) {
  const std::vector<Token>& t = x.tokens;
  const std::map<std::size_t, std::size_t> bodies = Bodies(x, u);
  std::vector<Name> names;
  std::vector<Record> records;
  std::size_t depth = 0;  // open "(", "{" and "[" that is no system flag
  bool declMarked = false;
  std::string declHolder;
  bool inImport = false;
  for (std::size_t k = u.begin; k < u.end; ++k) {
    const std::string& s = t[k].text;
    bool sym = t[k].kind == Kind::kSymbol;
    bool ident = t[k].kind == Kind::kIdent;
    std::size_t level = records.empty() ? 0 : records.back().depth;
    // At the level of an open record's own members
    bool member = !records.empty() && depth == level;
    if (inImport) {
      if (x.Is(k, ";")) inImport = false;
      continue;
    }
    if (ident && s == "IMPORT") {
      inImport = true;
      continue;
    }
    if (x.IsHeading(k)) {
      Heading h = ReadHeading(x, k);
      if (h.name == kNone) continue;
      if (member) {
        // A method of an object or a record (Active Oberon)
        Record& r = records.back();
        r.listMarked = false;
        r.listHolder.clear();
        if (h.marked && r.shown) {
          names.push_back({r.key + "." + HeadingKey(x, h), t[h.name].line});
        }
      } else {
        declMarked = false;
        declHolder.clear();
        if (h.marked) names.push_back({HeadingKey(x, h), t[h.name].line});
      }
      // A body is passed over up to the name after its END.
      auto body = bodies.find(k);
      k = body == bodies.end() ? h.name : body->second + 1;
      continue;
    }
    if (sym && s == "[" && x.partner[k] != kNone) {
      k = x.partner[k];
      continue;
    }
    if (sym && (s == "(" || s == "[" || s == "{")) {
      ++depth;
      continue;
    }
    if (sym && (s == ")" || s == "]" || s == "}")) {
      if (depth > 0) --depth;
      continue;
    }
    if (Holds holds = Opens(x, k); holds != Holds::kNothing) {
      if (records.empty()) {
        records.push_back({holds, declMarked, declHolder, depth, true, false, {}});
      } else {
        const Record& outer = records.back();
        records.push_back({holds,
                           outer.shown && outer.members && outer.listMarked,
                           outer.key + "." + outer.listHolder,
                           depth,
                           true,
                           false,
                           {}});
      }
      k = Members(x, k) - 1;
      continue;
    }
    if (ident && s == "BEGIN" && member && records.back().holds == Holds::kObject) {
      // An object's body, passed over to its END
      k = BodyEnd(x, k, u.end);
      records.pop_back();
      continue;
    }
    if (ident && s == "END") {
      if (member) records.pop_back();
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
      } else {
        // The sections of an object or a record: only variables are members.
        Record& r = records.back();
        r.members = s == "VAR";
        r.listMarked = false;
        r.listHolder.clear();
      }
      continue;
    }
    if (!ident || depth != level || !x.StartsDeclaration(k)) continue;
    std::size_t mark = x.SkipFlag(k + 1);
    if (!x.IsMark(mark)) continue;
    std::size_t next = x.SkipFlag(mark + 1);
    bool item = member && records.back().holds == Holds::kEnumeration;
    if (!(x.Is(next, "=") || x.Is(next, ":") || x.Is(next, ",") || x.Is(next, ";") ||
          x.Is(next, "[") || x.Is(next, ":=") || x.Is(next, "EXTERN") ||
          x.TypeParameters(next) || (item && x.Is(next, "END")))) {
      continue;
    }
    int line = t[k].line;
    k = mark;
    if (records.empty()) {
      names.push_back({s, line});
      declMarked = true;
      if (declHolder.empty()) declHolder = s;
    } else {
      Record& r = records.back();
      r.listMarked = true;
      if (r.listHolder.empty()) r.listHolder = s;
      if (r.shown && r.members) names.push_back({r.key + "." + s, line});
    }
  }
  return names;
}

// The names that the interface file declares, by the same keys: a name at
// the start of a declaration or field list (after ";", a section keyword,
// the flags and base type of a record, an object or an enumeration, or a
// "," behind such a name or an item of an enumeration) followed by "=",
// ":", ",", a mark or type parameters (flags passed over), or by the END
// of an enumeration; and the name of each procedure heading and operator,
// inside a record or an object as a member.
std::set<std::string> DeclaredNames(const Text& x, const Unit& u) {
  const std::vector<Token>& t = x.tokens;
  std::set<std::string> names;
  std::vector<Record> records;
  std::size_t depth = 0;
  std::string declHolder;
  bool inImport = false;
  bool atStart = true;
  for (std::size_t k = u.begin; k < u.end; ++k) {
    const std::string& s = t[k].text;
    bool sym = t[k].kind == Kind::kSymbol;
    bool ident = t[k].kind == Kind::kIdent;
    std::size_t level = records.empty() ? 0 : records.back().depth;
    bool member = !records.empty() && depth == level;
    if (inImport) {
      if (x.Is(k, ";")) inImport = false;
      continue;
    }
    if (ident && s == "IMPORT") {
      inImport = true;
      continue;
    }
    if (x.IsHeading(k)) {
      atStart = false;
      Heading h = ReadHeading(x, k);
      if (h.name == kNone) continue;
      names.insert(member ? records.back().key + "." + HeadingKey(x, h)
                          : HeadingKey(x, h));
      k = h.name;
      continue;
    }
    if (sym && s == "[" && x.partner[k] != kNone) {
      // A system flag leaves the reader where it was.
      k = x.partner[k];
      continue;
    }
    if (sym && (s == "(" || s == "[" || s == "{")) {
      ++depth;
      atStart = false;
      continue;
    }
    if (sym && (s == ")" || s == "]" || s == "}")) {
      if (depth > 0) --depth;
      continue;
    }
    if (Holds holds = Opens(x, k); holds != Holds::kNothing) {
      records.push_back(
          {holds,
           true,
           HolderKey(records, records.empty() ? declHolder : records.back().listHolder),
           depth,
           true,
           false,
           {}});
      atStart = true;
      k = Members(x, k) - 1;
      continue;
    }
    if (ident && s == "END") {
      if (member) records.pop_back();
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
    bool item = member && records.back().holds == Holds::kEnumeration;
    if (sym && s == "," && item) {
      // The next item of an enumeration, after a value
      atStart = true;
      continue;
    }
    if (ident && atStart && depth == level) {
      std::size_t mark = x.SkipFlag(k + 1);
      bool marked = x.IsMark(mark);
      std::size_t next = marked ? x.SkipFlag(mark + 1) : mark;
      if (marked || x.Is(next, "=") || x.Is(next, ":") || x.Is(next, ",") ||
          x.TypeParameters(next) || (item && x.Is(next, "END"))) {
        std::string& holder = records.empty() ? declHolder : records.back().listHolder;
        if (holder.empty()) holder = s;
        names.insert(HolderKey(records, s));
        atStart = x.Is(next, ",");
        k = atStart ? next : k;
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

// A text with its line ends, whatever they are, as LF alone.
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
  const Text modText(std::move(src.tokens));
  Unit mod = FindUnit(modText, "MODULE");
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
    const Text defText(std::move(def.tokens));
    Unit unit = FindUnit(defText, "DEFINITION");
    std::set<std::string> declared = DeclaredNames(defText, unit);
    std::set<std::string> seen;
    for (const Name& n : ExportedNames(modText, mod)) {
      if (declared.contains(n.key) || !seen.insert(n.key).second) continue;
      problems.push_back("missing " + n.key + " (line " + std::to_string(n.line) + ")");
    }
  }
  for (const std::string& p : problems)
    std::printf("%s: %s\n", module.c_str(), p.c_str());
  return problems.empty() ? 0 : 1;
}
