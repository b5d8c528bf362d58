// The interface text read back as declarations, and the readable layout.
//
// The text is the reader's own DEFINITION text, so its form is known: a
// heading, the import list, sections whose entries begin on lines of their
// own, a constant's value on its line up to the ";" that ends it, records
// and objects with one member a line after the line of RECORD or OBJECT,
// and the closing line. It is split into tokens once; the declarations are
// runs of tokens.
#include "extractor/interface_model.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <map>

namespace Interface {

namespace {

using Kind = Token::Kind;

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsNameChar(char c) {
  return IsLetter(c) || IsDigit(c) || c == '_';
}

// The words that are the languages' own: written as keywords.
constexpr std::array<std::string_view, 42> kKeywords = {
    "ARRAY",  "BEGIN",  "BY",      "CASE",      "CONST",  "DEFINITION", "DIV",
    "DO",     "ELSE",   "ELSIF",   "END",       "EXIT",   "FOR",        "IF",
    "IMPORT", "IN",     "IS",      "LOOP",      "MOD",    "MODULE",     "NIL",
    "OF",     "OR",     "POINTER", "PROCEDURE", "RECORD", "REPEAT",     "RETURN",
    "THEN",   "TO",     "TYPE",    "UNTIL",     "VAR",    "WHILE",      "WITH",
    "OUT",    "OBJECT", "ENUM",    "OPERATOR",  "RAISES", "ALIAS",      "CODE"};

bool IsKeyword(std::string_view word) {
  return std::find(kKeywords.begin(), kKeywords.end(), word) != kKeywords.end();
}

// The tokens of text; comments and pragmas become comment tokens, line
// ends and blanks separate tokens.
std::vector<Token> Tokens(std::string_view text) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto at = [&](std::size_t k) { return k < n ? text[k] : '\0'; };
  while (i < n) {
    const char c = text[i];
    const std::size_t start = i;
    Token t;
    t.at = start;
    if (static_cast<unsigned char>(c) <= ' ') {
      ++i;
      continue;
    }
    if (IsLetter(c)) {
      while (i < n && IsNameChar(text[i])) ++i;
      t.text = text.substr(start, i - start);
      t.kind = IsKeyword(t.text) ? Kind::keyword : Kind::name;
    } else if (IsDigit(c)) {
      // Digits, hexadecimal digits and suffixes, a fraction and a scale
      // factor; not the ".." of a range.
      ++i;
      while (i < n) {
        char d = text[i];
        const bool point = d == '.' && at(i + 1) != '.';
        const bool sign =
            (d == '+' || d == '-') && (text[i - 1] == 'E' || text[i - 1] == 'D');
        if (!IsNameChar(d) && !point && !sign) break;
        ++i;
      }
      t.text = text.substr(start, i - start);
      t.kind = Kind::number;
    } else if (c == '"' || c == '\'') {
      std::size_t end = text.find(c, i + 1);
      i = end == std::string_view::npos ? n : end + 1;
      t.text = text.substr(start, i - start);
      t.kind = Kind::string;
    } else if (c == '(' && at(i + 1) == '*') {
      int depth = 0;
      while (i < n) {
        if (text[i] == '(' && at(i + 1) == '*') {
          ++depth;
          i += 2;
        } else if (text[i] == '*' && at(i + 1) == ')') {
          i += 2;
          if (--depth == 0) break;
        } else {
          ++i;
        }
      }
      t.text = text.substr(start, i - start);
      t.kind = Kind::comment;
    } else if (c == '<' && at(i + 1) == '*') {
      std::size_t end = text.find("*>", i + 2);
      i = end == std::string_view::npos ? n : end + 2;
      t.text = text.substr(start, i - start);
      t.kind = Kind::comment;
    } else {
      static constexpr std::array<std::string_view, 4> kPairs = {":=", "<=", ">=", ".."};
      std::size_t len = 1;
      for (std::string_view p : kPairs) {
        if (text.substr(i, 2) == p) len = 2;
      }
      i += len;
      t.text = text.substr(start, len);
      t.kind = Kind::symbol;
    }
    tokens.push_back(std::move(t));
  }
  return tokens;
}

[[gnu::always_inline]] inline bool Is(const Token& t, std::string_view text) {
  // The sizes and the first bytes first: most comparisons of a symbol
  // with a literal end there, without a call. text is never empty.
  return t.text.size() == text.size() && t.text[0] == text[0] && t.kind != Kind::string &&
         t.kind != Kind::comment &&
         std::memcmp(t.text.data(), text.data(), text.size()) == 0;
}

class Reader {
 public:
  Reader(std::string_view text, std::span<const Anchor> anchors)
      : text_(text), tokens_(Tokens(text)) {
    for (const Anchor& a : anchors) docs_[a.at] = a.doc;
  }

  Module Read(std::string_view moduleDoc) {
    Module m;
    if (!Heading(m)) return m;
    m.doc = moduleDoc.empty() ? std::string() : EvenDoc(moduleDoc, 0);
    while (k_ < tokens_.size() && tokens_[k_].kind == Kind::comment) ++k_;  // the date
    if (Word("IMPORT")) Imports(m);
    Section section = Section::constants;
    while (k_ < tokens_.size()) {
      const Token& t = tokens_[k_];
      if (Word("CONST")) {
        section = Section::constants;
      } else if (Word("TYPE")) {
        section = Section::types;
      } else if (Word("VAR")) {
        section = Section::variables;
      } else if (Is(t, "PROCEDURE") || Is(t, "OPERATOR")) {
        m.declarations.push_back(Heading(Section::procedures));
      } else if (Is(t, "END") && k_ + 1 < tokens_.size() &&
                 tokens_[k_ + 1].kind == Kind::name && ClosesModule(k_ + 1)) {
        break;
      } else if (t.kind != Kind::name) {
        ++k_;  // comments, and what a report left behind
      } else if (section == Section::constants) {
        m.declarations.push_back(Constant());
      } else {
        Declaration d = Entry(section, 0);
        m.declarations.push_back(std::move(d));
      }
    }
    Bind(m);
    return m;
  }

 private:
  // DEFINITION Name {":" Name} ";" (* date *)
  bool Heading(Module& m) {
    if (tokens_.empty() || !Is(tokens_[0], "DEFINITION")) return false;
    k_ = 1;
    while (k_ < tokens_.size() && !Is(tokens_[k_], ";")) m.name += tokens_[k_++].text;
    ++k_;
    name_ = m.name;
    return true;
  }

  bool ClosesModule(std::size_t k) {
    std::string name;
    while (k < tokens_.size() && !Is(tokens_[k], ".")) name += tokens_[k++].text;
    return name == name_;
  }

  bool Word(std::string_view w) {
    if (k_ < tokens_.size() && tokens_[k_].kind == Kind::keyword &&
        tokens_[k_].text == w) {
      ++k_;
      return true;
    }
    return false;
  }

  // IMPORT [alias ":="] name {":" name} {"," ...} ";"
  void Imports(Module& m) {
    while (k_ < tokens_.size() && !Is(tokens_[k_], ";")) {
      Import im;
      std::string first = tokens_[k_++].text;
      const bool renamed = k_ < tokens_.size() && Is(tokens_[k_], ":=");
      if (renamed) ++k_;
      std::string module = renamed ? "" : first;
      while (k_ < tokens_.size() && !Is(tokens_[k_], ",") && !Is(tokens_[k_], ";")) {
        module += tokens_[k_++].text;
      }
      im.module = module;
      // Without a new name, OOC's IO:Channel is known as Channel.
      im.alias = renamed ? first : module.substr(module.rfind(':') + 1);
      m.imports.push_back(im);
      if (k_ < tokens_.size() && Is(tokens_[k_], ",")) ++k_;
    }
    ++k_;
  }

  std::string DocAt(std::uint64_t at, int indent) {
    auto it = docs_.find(at);
    return it == docs_.end() ? std::string() : EvenDoc(it->second, indent);
  }

  // Name = value ";" on one line.
  Declaration Constant() {
    Declaration d;
    d.section = Section::constants;
    const Token& first = tokens_[k_];
    d.doc = DocAt(first.at, 0);
    d.name = first.text;
    d.names.push_back(d.name);
    std::size_t lineEnd = text_.find('\n', first.at);
    if (lineEnd == std::string_view::npos) lineEnd = text_.size();
    while (k_ < tokens_.size() && tokens_[k_].at < lineEnd && !Is(tokens_[k_], "=")) {
      d.items.push_back({tokens_[k_++], {}, false});
    }
    if (k_ < tokens_.size() && Is(tokens_[k_], "=")) {
      std::uint64_t from = tokens_[k_].at + 1;
      std::string_view line = text_.substr(from, lineEnd - from);
      std::size_t semi = line.rfind(';');
      d.value = WithoutComments(
          line.substr(0, semi == std::string_view::npos ? line.size() : semi));
    }
    while (k_ < tokens_.size() && tokens_[k_].at < lineEnd) ++k_;
    return d;
  }

  static std::string WithoutComments(std::string_view v) {
    std::string out;
    std::vector<Token> parts = Tokens(v);
    std::size_t from = 0;
    for (const Token& t : parts) {
      if (t.kind != Kind::comment || t.text.starts_with("<*")) continue;
      out += v.substr(from, t.at - from);
      from = t.at + t.text.size();
    }
    out += v.substr(from);
    // Blanks of the ends, and the runs of them that a comment left, go.
    std::string even;
    for (char c : out) {
      if (c == ' ' && (even.empty() || even.back() == ' ')) continue;
      even += c;
    }
    while (!even.empty() && even.back() == ' ') even.pop_back();
    return even;
  }

  bool SameLine(std::uint64_t a, std::uint64_t b) const {
    return text_.substr(a, b - a).find('\n') == std::string_view::npos;
  }

  // A procedure or operator heading, up to its ";".
  Declaration Heading(Section section) {
    Declaration d;
    d.section = section;
    d.procedure = true;
    d.doc = DocAt(tokens_[k_].at, 0);
    const bool op = Is(tokens_[k_], "OPERATOR");
    int depth = 0;
    bool named = false;
    bool receiver = false;
    while (k_ < tokens_.size()) {
      const Token& t = tokens_[k_];
      if (depth == 0 && Is(t, ";")) {
        d.items.push_back({t, {}, false});
        ++k_;
        break;
      }
      if (Is(t, "(") || Is(t, "[") || Is(t, "{")) {
        if (!named && depth == 0 && Is(t, "(") && d.items.size() == 1) receiver = true;
        ++depth;
      } else if (Is(t, ")") || Is(t, "]") || Is(t, "}")) {
        if (--depth == 0 && receiver && d.receiver.empty()) receiver = false;
      } else if (receiver && depth == 1 && t.kind == Kind::name && d.receiver.empty() &&
                 k_ > 0 && Is(tokens_[k_ - 1], ":")) {
        d.receiver = t.text;
      } else if (!named && depth == 0 &&
                 (op ? t.kind == Kind::string : t.kind == Kind::name)) {
        d.name = t.text;
        named = true;
      }
      d.items.push_back({t, {}, false});
      ++k_;
    }
    d.names.push_back(d.name);
    return d;
  }

  // A type, variable or field declaration: its tokens up to the ";" or
  // END that ends it, records and objects as blocks of members.
  Declaration Entry(Section section, int depthOfBlock) {
    Declaration d;
    d.section = section;
    d.doc = DocAt(tokens_[k_].at, 0);
    bool naming = true;
    int depth = 0;
    while (k_ < tokens_.size()) {
      const Token& t = tokens_[k_];
      if (depth == 0 && (Is(t, ";") || (depthOfBlock > 0 && Is(t, "END")))) {
        if (Is(t, ";")) {
          d.items.push_back({t, {}, false});
          ++k_;
        }
        break;
      }
      if (t.kind == Kind::comment) {
        ++k_;
        continue;
      }
      if (naming) {
        if (t.kind == Kind::name && (d.names.empty() || Is(tokens_[k_ - 1], ","))) {
          d.names.push_back(t.text);
        } else if (Is(t, ":") || Is(t, "=")) {
          naming = false;
        }
      }
      if (Is(t, "(") || Is(t, "[") || Is(t, "{")) ++depth;
      if (Is(t, ")") || Is(t, "]") || Is(t, "}")) --depth;
      d.items.push_back({t, {}, false});
      ++k_;
      if (Is(t, "RECORD") || (Is(t, "OBJECT") && OpensObject()))
        Block(d, depthOfBlock + 1);
    }
    if (!d.names.empty()) d.name = d.names.front();
    return d;
  }

  // Whether the OBJECT just passed begins an object type: its members
  // start on the next line, after its flags and base on this one.
  bool OpensObject() {
    std::uint64_t line = tokens_[k_ - 1].at;
    std::size_t k = k_;
    while (k < tokens_.size() && SameLine(line, tokens_[k].at)) {
      if (Is(tokens_[k], ";") || Is(tokens_[k], ")") || Is(tokens_[k], ",")) {
        if (Is(tokens_[k], ")") && k > k_) {
          ++k;
          continue;  // the base's parenthesis
        }
        return false;
      }
      ++k;
    }
    return true;
  }

  // After RECORD or OBJECT: the rest of its line, then its members up to
  // its END.
  void Block(Declaration& d, int depthOfBlock) {
    std::uint64_t line = tokens_[k_ - 1].at;
    while (k_ < tokens_.size() && SameLine(line, tokens_[k_].at)) {
      d.items.push_back({tokens_[k_++], {}, false});
    }
    Item block;
    block.block = true;
    while (k_ < tokens_.size() && !Is(tokens_[k_], "END")) {
      const Token& t = tokens_[k_];
      if (Is(t, ";") || t.kind == Kind::comment) {
        ++k_;
      } else if (Is(t, "PROCEDURE") || Is(t, "OPERATOR")) {
        block.members.push_back(Heading(Section::procedures));
      } else {
        block.members.push_back(Entry(Section::variables, depthOfBlock));
      }
    }
    d.items.push_back(std::move(block));
    if (k_ < tokens_.size()) d.items.push_back({tokens_[k_++], {}, false});  // END
  }

  // The block of members of the record or object type declared as type,
  // or of the record that type points to.
  static Item* BlockOf(Module& m, std::string_view type, bool pointed = false) {
    for (Declaration& d : m.declarations) {
      if (d.section != Section::types || d.procedure || d.name != type) continue;
      for (Item& it : d.items) {
        if (it.block) return &it;
      }
      if (pointed) return nullptr;
      for (std::size_t i = 0; i < d.items.size(); ++i) {
        if (!Is(d.items[i].token, "POINTER")) continue;
        for (std::size_t j = i + 1; j < d.items.size(); ++j) {
          if (d.items[j].token.kind == Kind::name)
            return BlockOf(m, d.items[j].token.text, true);
        }
      }
      return nullptr;
    }
    return nullptr;
  }

  // Procedures bound to a record type of the module go into its block,
  // after its fields, in the order of the text.
  static void Bind(Module& m) {
    std::vector<bool> binds;
    for (const Declaration& d : m.declarations) {
      binds.push_back(d.procedure && !d.receiver.empty() &&
                      BlockOf(m, d.receiver) != nullptr);
    }
    std::vector<Declaration> kept;
    std::vector<std::pair<std::string, Declaration>> bound;
    for (std::size_t i = 0; i < m.declarations.size(); ++i) {
      Declaration& d = m.declarations[i];
      if (binds[i]) {
        std::string type = d.receiver;
        bound.emplace_back(std::move(type), std::move(d));
      } else {
        kept.push_back(std::move(d));
      }
    }
    m.declarations = std::move(kept);
    for (auto& [type, d] : bound) BlockOf(m, type)->members.push_back(std::move(d));
  }

  std::string_view text_;
  std::vector<Token> tokens_;
  std::map<std::uint64_t, std::string_view> docs_;
  std::size_t k_ = 0;
  std::string name_;
};

// --- formatting ----------------------------------------------------------------

bool OpensBracket(const Token& t) {
  return Is(t, "(") || Is(t, "[") || Is(t, "{");
}
bool ClosesBracket(const Token& t) {
  return Is(t, ")") || Is(t, "]") || Is(t, "}");
}

// An operator written with a blank on each side.
bool IsBinary(const Token& t) {
  static constexpr std::array<std::string_view, 14> kOps = {
      "=", ":=", "+", "-", "*", "/", "<", ">", "<=", ">=", "#", "&", "|", "~"};
  if (t.kind == Kind::keyword) {
    return t.text == "DIV" || t.text == "MOD" || t.text == "OR" || t.text == "IN" ||
           t.text == "IS";
  }
  return t.kind == Kind::symbol &&
         std::find(kOps.begin(), kOps.end(), t.text) != kOps.end() && t.text != "~";
}

// A "-" or "*" right before ":" "," ";" ")" "=" or the end: an export,
// read-only or register mark, written against what precedes it.
bool IsMark(std::span<const Token* const> ts, std::size_t i) {
  const Token& t = *ts[i];
  if (!Is(t, "-") && !Is(t, "*")) return false;
  if (i == 0) return false;
  const Token& before = *ts[i - 1];
  if (before.kind != Kind::name && !ClosesBracket(before)) return false;
  if (i + 1 == ts.size()) return true;
  const Token& after = *ts[i + 1];
  return Is(after, ":") || Is(after, ",") || Is(after, ";") || Is(after, ")") ||
         Is(after, "=") || OpensBracket(after);
}

// Whether a blank stands between tokens i - 1 and i.
bool BlankBefore(std::span<const Token* const> ts, std::size_t i, bool unary) {
  const Token& a = *ts[i - 1];
  const Token& b = *ts[i];
  if (IsMark(ts, i)) return false;
  if (i >= 2 && IsMark(ts, i - 1)) {
    return !(Is(b, ":") || Is(b, ",") || Is(b, ";") || Is(b, ")") || OpensBracket(b));
  }
  if (Is(b, ",") || Is(b, ";") || Is(b, ":") || Is(b, ".") || ClosesBracket(b) ||
      Is(b, "..") || Is(b, "^")) {
    return false;
  }
  const bool initializer =
      Is(a, "&") && i >= 2 && (Is(*ts[i - 2], "PROCEDURE") || ClosesBracket(*ts[i - 2]));
  if (Is(a, ".") || Is(a, "..") || OpensBracket(a) || initializer || Is(a, "~")) {
    return false;
  }
  if (unary) return false;  // after a unary sign
  if (OpensBracket(b)) {
    // A call or a name with flags or arguments: Copy(, List(E), desc[UNTRACED].
    if (Is(b, "{") && a.kind != Kind::name) return true;
    return !(a.kind == Kind::name || a.kind == Kind::string || ClosesBracket(a));
  }
  return true;
}

struct Piece {
  std::string text;
  bool name = false;
  std::string qualifier;
  bool breakAfter = false;  // a line may end after it
};

}  // namespace

Module Read(std::string_view text, std::span<const Anchor> anchors,
            std::string_view moduleDoc, std::uint64_t reportStart,
            std::uint64_t reportEnd) {
  std::string kept;
  std::string report;
  if (reportEnd > reportStart && reportEnd <= text.size()) {
    // What follows the report is what the reader wrote as it unwound; the
    // declarations end with the report.
    kept = std::string(text.substr(0, reportStart));
    std::string_view lines = text.substr(reportStart, reportEnd - reportStart);
    std::size_t from = 0;
    while (from < lines.size()) {
      std::size_t to = lines.find('\n', from);
      if (to == std::string_view::npos) to = lines.size();
      std::string_view line = lines.substr(from, to - from);
      while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.remove_suffix(1);
      while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
      if (!line.empty() || (!report.empty() && report.back() != '\n')) {
        report += std::string(line) + "\n";
      }
      from = to + 1;
    }
    while (report.size() >= 2 && report.ends_with("\n\n")) report.pop_back();
    text = kept;
  }
  Reader r(text, anchors);
  Module m = r.Read(moduleDoc);
  m.report = report;
  return m;
}

void Format(std::span<const Item> items, Writer& w, int indent, int column, int width) {
  std::vector<const Token*> ts;
  ts.reserve(items.size());
  for (const Item& it : items) {
    if (!it.block && it.token.kind != Kind::comment) ts.push_back(&it.token);
  }
  std::vector<Piece> pieces;
  pieces.reserve(2 * ts.size());
  int depth = 0;
  bool unary = true;  // a sign here is a sign, not an operator
  for (std::size_t i = 0; i < ts.size(); ++i) {
    const Token& t = *ts[i];
    bool blank =
        i > 0 &&
        BlankBefore(ts, i, unary && (Is(*ts[i - 1], "-") || Is(*ts[i - 1], "+")));
    if (blank) pieces.push_back({" ", false, "", false});
    if (t.kind == Kind::name && i + 2 < ts.size() && Is(*ts[i + 1], ".") &&
        ts[i + 2]->kind == Kind::name) {
      pieces.push_back({t.text + "." + ts[i + 2]->text, true, t.text, false});
      i += 2;
      unary = false;
      continue;
    }
    Piece p{t.text, t.kind == Kind::name, "", false};
    if (OpensBracket(t)) ++depth;
    if (ClosesBracket(t)) --depth;
    if ((Is(t, ";") || Is(t, ",")) && depth > 0) p.breakAfter = true;
    pieces.push_back(std::move(p));
    unary = OpensBracket(t) || Is(t, ",") || Is(t, ";") || Is(t, ":=") || Is(t, "=") ||
            Is(t, ":") || IsBinary(t);
    if (IsMark(ts, i)) unary = false;
  }
  // Lays the pieces out: a line that would pass width breaks after the
  // last place allowed before it.
  int col = column;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    // The width of the pieces up to the next break place.
    if (p.text == " " && i > lineStart && pieces[i - 1].breakAfter) {
      int run = 0;
      for (std::size_t j = i + 1; j < pieces.size(); ++j) {
        run += static_cast<int>(pieces[j].text.size());
        if (pieces[j].breakAfter) break;
      }
      if (col + 1 + run > width && col > indent + 4) {
        w.LineEnd(indent + 4);
        col = indent + 4;
        lineStart = i + 1;
        continue;
      }
    }
    if (p.name) {
      std::string_view name(p.text);
      if (!p.qualifier.empty()) name.remove_prefix(p.qualifier.size() + 1);
      w.Name(name, p.qualifier);
    } else {
      w.Text(p.text);
    }
    col += static_cast<int>(p.text.size());
  }
}

std::string EvenDoc(std::string_view doc, int indent) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < doc.size(); ++i) {
    char c = doc[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < doc.size() && doc[i + 1] == '\n') ++i;
      lines.push_back(line);
      line.clear();
    } else if (c == '\t') {
      line.append(8 - line.size() % 8, ' ');
    } else {
      line += c;
    }
  }
  lines.push_back(line);
  std::size_t least = std::string::npos;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::size_t first = lines[i].find_first_not_of(' ');
    if (first != std::string::npos) least = std::min(least, first);
  }
  if (least == std::string::npos) least = 0;
  // The lines after the first stand under the text after "(** ".
  std::string out;
  const std::string pad(static_cast<std::size_t>(indent), ' ');
  const std::string under(static_cast<std::size_t>(indent) + 4, ' ');
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view l(lines[i]);
    if (i > 0) l.remove_prefix(std::min(least, l.size()));
    while (!l.empty() && l.back() == ' ') l.remove_suffix(1);
    if (i > 0) out += '\n';
    if (!l.empty()) out += (i == 0 ? pad : under) + std::string(l);
  }
  return out;
}

namespace {

// The readable layout writes plain text.
class PlainWriter : public Writer {
 public:
  explicit PlainWriter(std::string& out) : out_(out) {}
  void Text(std::string_view text) override { out_ += text; }
  void Name(std::string_view name, std::string_view qualifier) override {
    if (!qualifier.empty()) {
      out_ += qualifier;
      out_ += '.';
    }
    out_ += name;
  }
  void LineEnd(int indent) override {
    out_ += '\n';
    out_.append(static_cast<std::size_t>(indent), ' ');
  }

 private:
  std::string& out_;
};

constexpr int kWidth = 100;

void Doc(std::string& out, const std::string& doc, int indent) {
  if (doc.empty()) return;
  // The doc was made even at indent 0: each line gets the declaration's.
  std::size_t from = 0;
  while (from <= doc.size()) {
    std::size_t to = doc.find('\n', from);
    if (to == std::string::npos) to = doc.size();
    std::string_view line(doc.data() + from, to - from);
    if (!line.empty()) out.append(static_cast<std::size_t>(indent), ' ');
    out += line;
    out += '\n';
    from = to + 1;
  }
}

void WriteDeclaration(std::string& out, const Declaration& d, int indent);

// The items of d, its blocks' members each on a line of their own.
void WriteItems(std::string& out, const Declaration& d, int indent) {
  std::span<const Item> items(d.items);
  std::size_t from = 0;
  int column = indent;
  for (std::size_t i = 0; i <= items.size(); ++i) {
    if (i < items.size() && !items[i].block) continue;
    PlainWriter w(out);
    Format(items.subspan(from, i - from), w, indent, column, kWidth);
    if (i == items.size()) break;
    out += '\n';
    bool first = true;
    for (const Declaration& m : items[i].members) {
      if (!m.doc.empty() && !first) out += '\n';
      WriteDeclaration(out, m, indent + 2);
      first = false;
    }
    if (i + 1 < items.size()) out.append(static_cast<std::size_t>(indent), ' ');
    from = i + 1;
    column = indent;
  }
}

void WriteDeclaration(std::string& out, const Declaration& d, int indent) {
  Doc(out, d.doc, indent);
  out.append(static_cast<std::size_t>(indent), ' ');
  if (d.section == Section::constants && !d.procedure) {
    PlainWriter w(out);
    Format(d.items, w, indent, indent, kWidth);
    out += " = ";
    out += d.value;
    out += ";\n";
    return;
  }
  WriteItems(out, d, indent);
  // A declaration that a report cut short ends where it was cut.
  if (!d.items.empty() && d.items.back().block) return;
  if (!d.items.empty() && !Is(d.items.back().token, ";")) out += ";";
  out += '\n';
}

}  // namespace

std::string DocText(const Module& m) {
  if (m.name.empty()) return {};
  std::string out = "DEFINITION " + m.name + ";\n";
  if (!m.doc.empty()) Doc(out, m.doc, 0);
  if (!m.imports.empty()) {
    out += "\nIMPORT ";
    for (std::size_t i = 0; i < m.imports.size(); ++i) {
      if (i > 0) out += ", ";
      const Import& im = m.imports[i];
      if (im.alias != im.module &&
          im.module.substr(im.module.rfind(':') + 1) != im.alias) {
        out += im.alias + " := ";
      }
      out += im.module;
    }
    out += ";\n";
  }
  static constexpr std::array<std::pair<Section, std::string_view>, 3> kSections = {
      {{Section::constants, "CONST"},
       {Section::types, "TYPE"},
       {Section::variables, "VAR"}}};
  for (const auto& [section, word] : kSections) {
    bool any = false;
    for (const Declaration& d : m.declarations) {
      if (d.section != section || d.procedure) continue;
      out += any ? (d.doc.empty() ? "" : "\n") : "\n" + std::string(word) + "\n";
      any = true;
      WriteDeclaration(out, d, 2);
    }
  }
  bool any = false;
  for (const Declaration& d : m.declarations) {
    if (!d.procedure) continue;
    out += !any || !d.doc.empty() ? "\n" : "";
    any = true;
    WriteDeclaration(out, d, 0);
  }
  if (!m.report.empty()) out += "\n" + m.report;
  out += "\nEND " + m.name + ".\n";
  return out;
}

}  // namespace Interface
