// The pages of tarnel --html.
//
// WritePages works in two passes. The first names each module's page and
// lists every exported name of every module with its anchor, in the order
// the page shows them; the second writes each page, taking the anchors
// from that list in the same order, and then the index. A link is written
// only to a page of the run, and to an anchor only when the list has it.
//
// A declaration's tokens come through Format and a Writer, as for DocText;
// the Writer marks the declared names with their anchors and links the
// names it knows. An unqualified name links to a type of the page when it
// is no declared name: when a "," or ":" does not follow it (x, y: Node
// declares x and y and names Node).
#include "extractor/html_pages.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/dos.h"

namespace Html {

namespace {

using namespace std::string_view_literals;

using Interface::Declaration;
using Interface::Item;
using Interface::Module;
using Interface::Section;

// --- text ----------------------------------------------------------------------

// The Oberon systems' letters, 80X to 96X.
constexpr std::array<char16_t, 0x17> kOberonLetters = {
    u'Ä', u'Ö', u'Ü', u'ä', u'ö', u'ü', u'â', u'ê', u'î', u'ô', u'û', u'à',
    u'è', u'ì', u'ò', u'ù', u'é', u'ë', u'ï', u'ç', u'á', u'ñ', u'ß'};
constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The length of the valid UTF-8 character that s begins with, or 0.
std::size_t Utf8Length(std::string_view s, char32_t& c) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = b(0);
  const std::size_t n = lead >= 0xC2 && lead <= 0xDF   ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
  if (n == 0 || s.size() < n) return 0;
  c = lead & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    c = c << 6 | (b(i) & 0x3F);
  }
  // Not overlong, no surrogate, not above 10FFFFH.
  if ((n == 3 && c < 0x800) || (n == 4 && c < 0x10000) || c > 0x10FFFF ||
      (c >= 0xD800 && c <= 0xDFFF)) {
    return 0;
  }
  return n;
}

// Appends the character or the byte at the start of s (80H or above);
// returns the number of bytes taken.
std::size_t AppendHigh(std::string& out, std::string_view s) {
  char32_t c = 0;
  const std::size_t n = Utf8Length(s, c);
  if (n > 0) {
    // C1 controls and noncharacters have no place in a page.
    const bool banned =
        c <= 0x9F || (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
    if (banned) {
      AppendUtf8(out, kReplacement);
    } else {
      out.append(s.substr(0, n));
    }
    return n;
  }
  const auto byte = static_cast<unsigned char>(s[0]);
  if (byte < 0x80 + kOberonLetters.size()) {
    AppendUtf8(out, kOberonLetters[byte - 0x80]);
  } else {
    AppendUtf8(out, byte >= 0xA0 ? byte : kReplacement);
  }
  return 1;
}

constexpr std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x7F; ++c)
    plain[c] = c != '&' && c != '<' && c != '>' && c != '"';
  return plain;
}();

bool IsLetterOrDigit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Appends id as a URL's fragment (or a part of a path): everything but
// letters, digits and - . _ ~ percent-encoded.
void AppendFragment(std::string& out, std::string_view id) {
  static constexpr std::string_view kHex = "0123456789ABCDEF";
  for (char c : id) {
    if (IsLetterOrDigit(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      const auto b = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
  }
}

// --- the names of the run --------------------------------------------------------

enum class Kind : std::uint8_t {
  constant,
  type,
  variable,
  procedure,
  operation,
  field,
  method
};
constexpr std::array<std::string_view, 7> kKindWords = {
    "constant", "type", "variable", "procedure", "operator", "field", "method"};

// An exported name and its anchor (in ids) on its module's page.
struct Entry {
  std::uint32_t at = 0;
  std::uint32_t size = 0;
  std::uint32_t shown = 0;  // the anchor's part that is shown: Node, NodeDesc.key
  std::uint32_t page = 0;
  Kind kind = Kind::constant;
  bool linked = false;  // a name of the module that M.name may link to
};

// A module's page, laid out, its links to other modules still marks (Mark).
struct Page {
  std::string file;  // Name.html
  std::string module;
  std::string summary;  // the first sentence of its doc comment
  bool report = false;
  std::string html;        // after its head
  std::uint32_t rank = 0;  // its place among the modules A to Z
};

// What AddPage has laid out since the last WritePages.
std::vector<Page> pages;
std::vector<Entry> entries;
std::string ids;  // the entries' anchors, one after the other
std::unordered_set<std::string> taken = {"index"};  // the pages' names but .html
// While a page is laid out: the names its entries declare, and its types.
std::vector<std::string_view> declared;
std::vector<std::string_view> types;
std::string layout;

std::string_view Id(const Entry& e) {
  return std::string_view(ids).substr(e.at, e.size);
}
std::string_view Shown(const Entry& e) {
  return std::string_view(ids).substr(e.at, e.shown);
}

// The sections in the order of the page: procedures last.
constexpr std::array<std::pair<Section, std::string_view>, 4> kSections = {
    {{Section::constants, "CONST"},
     {Section::types, "TYPE"},
     {Section::variables, "VAR"},
     {Section::procedures, ""}}};

bool InSection(const Declaration& d, Section s) {
  return s == Section::procedures ? d.procedure : !d.procedure && d.section == s;
}

Kind KindOf(const Declaration& d, bool member) {
  if (d.procedure) {
    if (d.name.starts_with('"')) return Kind::operation;
    return member || !d.receiver.empty() ? Kind::method : Kind::procedure;
  }
  if (member) return Kind::field;
  return d.section == Section::types       ? Kind::type
         : d.section == Section::variables ? Kind::variable
                                           : Kind::constant;
}

// How many entries a declaration has of its own: its names but empty ones
// (a report may cut a declaration before its name).
std::size_t NameCount(const Declaration& d) {
  return static_cast<std::size_t>(std::count_if(
      d.names.begin(), d.names.end(), [](const std::string& n) { return !n.empty(); }));
}

// The entries of d's names, and of its members' after them: each anchor
// its name, after the anchor of the declaration around it (the owner) or,
// for a procedure bound to a type that is not exported, its receiver.
void List(const Declaration& d, std::uint32_t owner, std::uint32_t ownerSize,
          bool member) {
  const Kind kind = KindOf(d, member);
  std::uint32_t inner = 0;
  std::uint32_t innerSize = 0;
  for (const std::string& name : d.names) {
    if (name.empty()) continue;
    Entry e;
    e.at = static_cast<std::uint32_t>(ids.size());
    e.page = static_cast<std::uint32_t>(pages.size());
    e.kind = kind;
    e.linked = !member && kind != Kind::method && kind != Kind::operation;
    if (member) {
      ids.append(ids, owner, ownerSize);
      ids += '.';
    } else if (kind == Kind::method) {
      ids += d.receiver;
      ids += '.';
    }
    for (char c : name) ids += c == ' ' || c == '\t' ? '_' : c;  // no blank in an anchor
    e.size = e.shown = static_cast<std::uint32_t>(ids.size()) - e.at;
    if (innerSize == 0) {
      inner = e.at;
      innerSize = e.size;
    }
    entries.push_back(e);
    declared.push_back(name);
    if (kind == Kind::type) types.push_back(name);
  }
  for (const Item& it : d.items) {
    for (const Declaration& m : it.members) List(m, inner, innerSize, true);
  }
}

// The second and later entries of [first, end) with the same anchor get
// -2, -3, ... after it.
void OneEach(std::size_t first, std::size_t end) {
  std::vector<std::size_t> order(end - first);
  std::iota(order.begin(), order.end(), first);
  std::stable_sort(order.begin(), order.end(), [](std::size_t a, std::size_t b) {
    return Id(entries[a]) < Id(entries[b]);
  });
  for (std::size_t i = 1, k = 2; i < order.size(); ++i) {
    Entry& e = entries[order[i]];
    if (Shown(e) != Shown(entries[order[i - 1]])) {  // compared without their -k
      k = 2;
      continue;
    }
    // Sorted stably, the anchors of a name stand together in the order of
    // the page: the first keeps it, the others get -2, -3, ...
    const auto at = static_cast<std::uint32_t>(ids.size());
    ids.append(ids, e.at, e.size);
    ids += '-';
    ids += std::to_string(k++);
    e.at = at;
    e.size = static_cast<std::uint32_t>(ids.size()) - at;
  }
}

// The part of a module's name that its page's file name is made of.
std::string Stem(std::string_view module) {
  std::string stem;
  for (char c : module) stem += c == ':' ? '.' : IsLetterOrDigit(c) ? c : '_';
  return stem.empty() ? "_" : stem;
}

// --- the pages -------------------------------------------------------------------

constexpr std::string_view kStyle =
    R"(:root{color-scheme:light dark;--fg:#1d1f21;--bg:#fff;--a:#0b57d0;--doc:#2e6b36;--rule:#d8dadc;--hit:#fff2b3;--bad:#b3261e;--badbg:#fdeceb}
@media (prefers-color-scheme:dark){:root{--fg:#e3e3e3;--bg:#17191c;--a:#8ab4f8;--doc:#93c99c;--rule:#3c4043;--hit:#4a4220;--bad:#f2b8b5;--badbg:#3a1f1d}}
*{box-sizing:border-box}
html{background:var(--bg);color:var(--fg)}
body{margin:0 auto;max-width:72rem;padding:.75rem 1rem 2rem;font:16px/1.5 system-ui,sans-serif}
a{color:var(--a)}
nav{margin-bottom:1rem}
h1{font-size:1.5em;margin:0 0 .5em}
h2{font-size:1.2em;margin:1em 0 .25em}
.i{font:14px/1.5 ui-monospace,"DejaVu Sans Mono",Menlo,Consolas,monospace}
.i h1,.i h2{font:inherit;font-weight:bold;margin:0}
.l,.doc,pre{white-space:pre-wrap;overflow-wrap:anywhere;margin:0;font:inherit}
.l{padding-left:4ch;text-indent:-4ch}
.s,.end,.imp{margin-top:1.5em}
.c>.d{margin-left:2ch}
.m{padding-left:2ch}
.d+.dd{margin-top:1.5em}
.doc{color:var(--doc)}
dfn{font-style:normal;font-weight:bold;scroll-margin-top:2em}
dfn:target{background:var(--hit)}
.report{margin:1.5em 0 0;padding:.5em .75em;border-left:4px solid var(--bad);background:var(--badbg)}
.report h2{color:var(--bad)}
.report p{margin:.25em 0 .5em;font-family:system-ui,sans-serif}
.mods div{margin:.25em 0}
.mods dt{display:inline;font-weight:bold}
.mods dd{display:inline;margin:0 0 0 .5em;overflow-wrap:anywhere}
.bad{color:var(--bad)}
.letters a{display:inline-block;min-width:1.6em}
input{font:inherit;width:100%;max-width:24rem;padding:.3em .5em;margin:.5em 0}
table{border-collapse:collapse;width:100%}
th,td{text-align:left;vertical-align:top;padding:.15em .75em .15em 0;overflow-wrap:anywhere;border-bottom:1px solid var(--rule)}
td:nth-child(2){white-space:nowrap}
td:first-child{font:14px ui-monospace,"DejaVu Sans Mono",Menlo,Consolas,monospace}
@media print{nav,input,.letters{display:none}html,body{background:#fff;color:#000}body{max-width:none;padding:0}a{color:inherit;text-decoration:none}.doc{color:#333}.d,tr{break-inside:avoid}.report{background:none}}
)";

// The stylesheet of every page, written once beside them.
constexpr std::string_view kStyleFile = "tarnel.css";

void Head(std::string& out, std::string_view title) {
  out +=
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>"sv;
  AppendText(out, title);
  out += "</title>\n<link rel=\"stylesheet\" href=\""sv;
  out += kStyleFile;
  out += "\">\n</head>\n<body>\n"sv;
}

// A link to a page of another module, to its top or to one of its names,
// stands as a mark until the run is complete: 01X, the module, 02X, the
// name or nothing, 03X, the text shown (HTML), 04X. No text holds these
// characters: AppendText replaces them.
void Mark(std::string& out, std::string_view module, std::string_view name,
          std::string_view qualifier) {
  out += '\x01';
  out += module;
  out += '\x02';
  out += name;
  out += '\x03';
  if (!qualifier.empty()) {
    AppendText(out, qualifier);
    out += '.';
  }
  AppendText(out, name.empty() ? module : name);
  out += '\x04';
}

class PageWriter;

// Writes the tokens of a declaration (Format) as HTML: its names with
// their anchors, and links.
class HtmlWriter : public Interface::Writer {
 public:
  // It declares count names of the page, from its first'th (in declared) on.
  HtmlWriter(PageWriter& page, std::string& out, std::size_t first, std::size_t count,
             const Declaration& d)
      : page_(page),
        out_(out),
        entries_(entries.data() + (entries.size() - declared.size()) + first),
        names_(declared.data() + first),
        count_(count),
        procedure_(d.procedure) {}
  ~HtmlWriter() override { Settle(false); }
  HtmlWriter(const HtmlWriter&) = delete;
  HtmlWriter& operator=(const HtmlWriter&) = delete;

  void Text(std::string_view text) override;
  void Name(std::string_view name, std::string_view qualifier) override;
  void LineEnd(int /*indent*/) override {
    Settle(false);
    out_ += '\n';  // the stylesheet indents the lines after the first
  }
  // The names that no token declared, as anchors of their own.
  void Rest();

 private:
  bool Declares(std::string_view text) const {
    return declaring_ && depth_ == 0 && next_ < count_ && names_[next_] == text;
  }
  void Anchor(std::string_view text);
  // Writes the held name, a link to its type unless it names what is
  // declared.
  void Settle(bool named);

  PageWriter& page_;
  std::string& out_;
  const Entry* entries_;
  const std::string_view* names_;
  std::size_t count_;
  std::size_t next_ = 0;
  bool procedure_;
  bool declaring_ = true;
  int depth_ = 0;
  // A name that may be a type, and the blanks and marks after it.
  std::string_view held_;
  std::string after_;
};

// Lays out the page of a module.
class PageWriter {
 public:
  PageWriter(const Module& m, std::string& out) : m_(m), out_(out) {}

  // The page after its head (Head).
  void Write() {
    out_ += "<nav><a href=\"index.html\">Index</a></nav>\n<main class=\"i\">\n"sv;
    out_ += "<h1 class=\"l\">DEFINITION "sv;
    AppendText(out_, m_.name);
    out_ += ";</h1>\n"sv;
    Doc(m_.doc);
    Imports();
    for (const auto& [section, word] : kSections) WriteSection(section, word);
    Report();
    out_ += "<div class=\"l end\">END "sv;
    AppendText(out_, m_.name);
    out_ += ".</div>\n</main>\n</body>\n</html>\n"sv;
  }

  // qualifier.name, a link when qualifier is an import.
  void Qualified(std::string_view name, std::string_view qualifier) {
    for (const Interface::Import& im : m_.imports) {
      if (im.alias == qualifier) {
        Mark(out_, im.module, name, qualifier);
        return;
      }
    }
    AppendText(out_, qualifier);
    out_ += '.';
    AppendText(out_, name);
  }

 private:
  void Doc(std::string_view doc) {
    if (doc.empty()) return;
    out_ += "<div class=\"doc\">"sv;
    AppendText(out_, doc);
    out_ += "</div>\n"sv;
  }

  // IMPORT as DocText writes it, each module a link.
  void Imports() {
    if (m_.imports.empty()) return;
    out_ += "<div class=\"l imp\">IMPORT "sv;
    for (std::size_t i = 0; i < m_.imports.size(); ++i) {
      const Interface::Import& im = m_.imports[i];
      if (i > 0) out_ += ", "sv;
      if (im.alias != im.module &&
          im.module.substr(im.module.rfind(':') + 1) != im.alias) {
        AppendText(out_, im.alias);
        out_ += " := "sv;
      }
      Mark(out_, im.module, {}, {});
    }
    out_ += ";</div>\n"sv;
  }

  void WriteSection(Section section, std::string_view word) {
    bool any = false;
    for (const Declaration& d : m_.declarations) {
      if (!InSection(d, section)) continue;
      if (!any) {
        out_ += word.empty() ? "<section class=\"s\">\n"sv
                             : "<section class=\"s c\">\n<h2>"sv;
        out_ += word;
        if (!word.empty()) out_ += "</h2>\n"sv;
      }
      any = true;
      WriteDeclaration(d, section == Section::procedures ? 0 : 2);
    }
    if (any) out_ += "</section>\n"sv;
  }

  // A declaration as DocText writes it, in a block: its doc comment, its
  // lines, and its members in blocks of their own; a declaration of one
  // line is one block. indent is DocText's, for the same line breaks; the
  // stylesheet indents the blocks.
  void WriteDeclaration(const Declaration& d, int indent) {
    const std::size_t first = next_;
    const std::size_t count = NameCount(d);
    next_ += count;
    const std::span<const Item> items(d.items);
    const bool block =
        std::any_of(items.begin(), items.end(), [](const Item& it) { return it.block; });
    if (d.doc.empty() && !block) {
      out_ += "<div class=\"d l\">"sv;
      Line(d, items, first, count, indent);
      out_ += "</div>\n"sv;
      return;
    }
    out_ += d.doc.empty() ? "<div class=\"d\">\n"sv : "<div class=\"d dd\">\n"sv;
    Doc(d.doc);
    std::size_t from = 0;
    for (std::size_t i = 0; i <= items.size(); ++i) {
      if (i < items.size() && !items[i].block) continue;
      // A declaration that a report cut inside a block ends with it.
      if (i > from || from == 0) {
        out_ += "<div class=\"l\">"sv;
        Line(d, items.subspan(from, i - from), first, from == 0 ? count : 0, indent);
        out_ += "</div>\n"sv;
      }
      if (i == items.size()) break;
      out_ += "<div class=\"m\">\n"sv;
      for (const Declaration& m : items[i].members) WriteDeclaration(m, indent + 2);
      out_ += "</div>\n"sv;
      from = i + 1;
    }
    out_ += "</div>\n"sv;
  }

  // The tokens of items, d's last ones when they end it; the first ones
  // declare count names.
  void Line(const Declaration& d, std::span<const Item> items, std::size_t first,
            std::size_t count, int indent) {
    {
      HtmlWriter w(*this, out_, first, count, d);
      Interface::Format(items, w, indent, indent, kWidth);
      w.Rest();
    }
    if (items.empty() || items.data() + items.size() != d.items.data() + d.items.size())
      return;
    if (d.section == Section::constants && !d.procedure) {
      out_ += " = "sv;
      AppendText(out_, d.value);
      out_ += ';';
    } else if (items.back().token.kind != Interface::Token::Kind::symbol ||
               items.back().token.text != ";") {
      out_ += ';';
    }
  }

  void Report() {
    if (m_.report.empty()) return;
    out_ +=
        "<section class=\"report\" aria-label=\"Syntax report\">\n<h2>Syntax "
        "report</h2>\n"
        "<p>The module could not be read to its end: above is what was read before the "
        "error.</p>\n<pre>";
    AppendText(out_, m_.report);
    out_ += "</pre>\n</section>\n"sv;
  }

  static constexpr int kWidth = 100;

  const Module& m_;
  std::string& out_;
  std::size_t next_ = 0;  // the next declared name, in declared
};

void HtmlWriter::Anchor(std::string_view text) {
  out_ += "<dfn id=\""sv;
  AppendText(out_, Id(entries_[next_]));
  out_ += "\">"sv;
  AppendText(out_, text);
  out_ += "</dfn>"sv;
  ++next_;
  if (procedure_) declaring_ = false;
}

void HtmlWriter::Settle(bool named) {
  if (held_.empty()) return;
  if (!named) {
    out_ += "<a href=\"#"sv;
    AppendFragment(out_, held_);
    out_ += "\">"sv;
  }
  AppendText(out_, held_);
  if (!named) out_ += "</a>"sv;
  out_ += after_;
  held_ = {};
  after_.clear();
}

void HtmlWriter::Text(std::string_view text) {
  // Symbols of one character tell where the names stand.
  const char c = text.size() == 1 ? text[0] : '\0';
  if (!held_.empty()) {
    // Blanks and marks between a name and what tells whether it is declared.
    if (c == ' ' || c == '-' || c == '*' || c == '!') {
      after_ += c;
      return;
    }
    Settle(c == ',' || c == ':');
  }
  if (c == '(' || c == '[' || c == '{') ++depth_;
  if (c == ')' || c == ']' || c == '}') --depth_;
  if (depth_ == 0 && (c == ':' || c == '=')) declaring_ = false;
  if (procedure_ && (text.starts_with('"') || text.starts_with('\'')) && Declares(text)) {
    Anchor(text);  // an operator's symbol
    return;
  }
  AppendText(out_, text);
}

void HtmlWriter::Name(std::string_view name, std::string_view qualifier) {
  Settle(false);
  if (!qualifier.empty()) {
    page_.Qualified(name, qualifier);
  } else if (Declares(name)) {
    Anchor(name);
  } else if (auto type = std::lower_bound(types.begin(), types.end(), name);
             type != types.end() && *type == name) {
    held_ = *type;  // the declaration's text, which outlives this writer
  } else {
    AppendText(out_, name);
  }
}

void HtmlWriter::Rest() {
  Settle(false);
  for (; next_ < count_; ++next_) {
    out_ += "<span id=\""sv;
    AppendText(out_, Id(entries_[next_]));
    out_ += "\"></span>"sv;
  }
}

// --- the run ---------------------------------------------------------------------

// The first sentence of a doc comment: its text without the brackets,
// blanks, line ends and rows of stars (a banner's) as one blank, up to the
// first ".", "!" or "?" that a blank or the end follows; a long one cut at
// a blank.
std::string FirstSentence(std::string_view doc) {
  if (doc.starts_with("(**")) doc.remove_prefix(3);
  if (doc.ends_with(")")) doc.remove_suffix(1);
  // The stars that open and close it, (** ... *) or (*** ... ***).
  const std::size_t from = doc.find_first_not_of("* \n");
  doc = from == std::string_view::npos ? std::string_view() : doc.substr(from);
  doc = doc.substr(0, doc.find_last_not_of("* \n") + 1);
  std::string s;
  constexpr std::size_t kLongest = 240;
  for (std::size_t i = 0; i < doc.size(); ++i) {
    const char c = doc[i];
    std::size_t stars = 0;
    while (i + stars < doc.size() && doc[i + stars] == '*') ++stars;
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r' || stars >= 3) {
      if (!s.empty() && s.back() != ' ') s += ' ';
      if (stars >= 3) i += stars - 1;
      continue;
    }
    s += c;
    const bool ends = i + 1 == doc.size() || doc[i + 1] == ' ' || doc[i + 1] == '\n';
    if ((c == '.' || c == '!' || c == '?') && ends) break;
    if (s.size() > kLongest) {
      const std::size_t cut = s.rfind(' ');
      s.resize(cut == std::string::npos || cut == 0 ? kLongest : cut);
      s += "\u2026";
      break;
    }
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The modules of the run by name, the first of a name first; and the
// names each one exports (page, name).
struct Links {
  std::vector<std::pair<std::string_view, std::uint32_t>> modules;
  std::vector<std::pair<std::uint32_t, std::string_view>> exported;

  Links() {
    for (std::uint32_t i = 0; i < pages.size(); ++i)
      modules.emplace_back(pages[i].module, i);
    std::stable_sort(modules.begin(), modules.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const Entry& e : entries) {
      if (e.linked && e.size == e.shown) exported.emplace_back(e.page, Id(e));
    }
    std::sort(exported.begin(), exported.end());
  }

  const Page* Find(std::string_view module) const {
    auto it = std::lower_bound(
        modules.begin(), modules.end(), module,
        [](const auto& m, std::string_view name) { return m.first < name; });
    return it != modules.end() && it->first == module ? &pages[it->second] : nullptr;
  }

  bool Exports(const Page& p, std::string_view name) const {
    const std::pair<std::uint32_t, std::string_view> key(
        static_cast<std::uint32_t>(&p - pages.data()), name);
    return std::binary_search(exported.begin(), exported.end(), key);
  }

  // The page's text with its marks made links, or the text they show
  // when the run has no such module or name.
  void Settle(std::string_view html, std::string& out) const {
    std::size_t from = 0;
    for (std::size_t mark = html.find('\x01'); mark != std::string_view::npos;
         mark = html.find('\x01', from)) {
      out.append(html.substr(from, mark - from));
      const std::size_t name = html.find('\x02', mark);
      const std::size_t shown = html.find('\x03', name);
      const std::size_t end = html.find('\x04', shown);
      const std::string_view module = html.substr(mark + 1, name - mark - 1);
      const std::string_view n = html.substr(name + 1, shown - name - 1);
      const Page* target = Find(module);
      const bool linked = target != nullptr && (n.empty() || Exports(*target, n));
      if (linked) {
        out += "<a href=\""sv;
        AppendFragment(out, target->file);
        if (!n.empty()) {
          out += '#';
          AppendFragment(out, n);
        }
        out += "\">"sv;
      }
      out.append(html.substr(shown + 1, end - shown - 1));
      if (linked) out += "</a>"sv;
      from = end + 1;
    }
    out.append(html.substr(from));
  }
};

// --- the index -------------------------------------------------------------------

// A to Z regardless of case, then by case.
bool Alphabetical(std::string_view a, std::string_view b) {
  const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (fold(a[i]) != fold(b[i])) return fold(a[i]) < fold(b[i]);
  }
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

constexpr std::string_view kFilterScript = R"(<script>
(function () {
  var box = document.getElementById("filter");
  var rows = document.querySelectorAll("#modules>div, #names tbody tr");
  var keys = [];
  for (var i = 0; i < rows.length; i++) keys.push(rows[i].firstElementChild.textContent.toLowerCase());
  box.hidden = false;
  box.addEventListener("input", function () {
    var q = box.value.trim().toLowerCase();
    for (var i = 0; i < rows.length; i++) rows[i].hidden = q !== "" && keys[i].indexOf(q) < 0;
  });
})();
</script>
)";

// The modules A to Z, each with the first sentence of its doc comment,
// and a letter for each first letter to jump to its modules.
void WriteModuleList(std::string& out) {
  std::vector<Page*> order;
  order.reserve(pages.size());
  for (Page& p : pages) order.push_back(&p);
  std::stable_sort(order.begin(), order.end(), [](const Page* a, const Page* b) {
    return Alphabetical(a->module, b->module);
  });
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i]->rank = i;
  std::string letters;
  std::string list;
  char letter = 0;
  for (const Page* p : order) {
    char first = p->module[0];
    if (first >= 'a' && first <= 'z') first = static_cast<char>(first - 'a' + 'A');
    list += "<div"sv;
    if (first != letter && IsLetterOrDigit(first)) {
      letter = first;
      letters += "<a href=\"#letter-"sv;
      letters += first;
      letters += "\">"sv;
      letters += first;
      letters += "</a> "sv;
      list += " id=\"letter-"sv;
      list += first;
      list += '"';
    }
    list += "><dt><a href=\""sv;
    AppendFragment(list, p->file);
    list += "\">"sv;
    AppendText(list, p->module);
    list += "</a></dt><dd>"sv;
    if (p->report) list += "<span class=\"bad\">Syntax report.</span> "sv;
    AppendText(list, p->summary);
    list += "</dd></div>\n"sv;
  }
  if (!letters.empty()) out += "<nav class=\"letters\">" + letters + "</nav>\n";
  out +=
      "<input type=\"search\" id=\"filter\" placeholder=\"Filter modules and names\" "
      "aria-label=\"Filter modules and names\" hidden>\n";
  if (order.empty()) {
    out += "<p>No modules.</p>\n"sv;
  } else {
    out += "<dl class=\"mods\" id=\"modules\">\n" + list + "</dl>\n";
  }
}

// Every exported name A to Z, with its kind and module (after
// WriteModuleList, which ranks the modules).
void WriteNameList(std::string& out) {
  // The anchors in capitals, so that A to Z regardless of case is a
  // comparison of bytes; sorted by their first eight, in one number, and
  // by the rest where those are the same.
  std::string folded = ids;
  for (char& c : folded) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  const std::string_view keys(folded);
  std::vector<std::pair<std::uint64_t, std::uint32_t>> order;
  order.reserve(entries.size());
  for (std::uint32_t i = 0; i < entries.size(); ++i) {
    const std::string_view key = keys.substr(entries[i].at, entries[i].shown);
    std::uint64_t first = 0;
    for (std::size_t k = 0; k < 8; ++k)
      first = first << 8 | (k < key.size() ? static_cast<unsigned char>(key[k]) : 0U);
    order.emplace_back(first, i);
  }
  std::sort(order.begin(), order.end(), [keys](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    const Entry& x = entries[a.second];
    const Entry& y = entries[b.second];
    if (const int c = keys.substr(x.at, x.shown).compare(keys.substr(y.at, y.shown));
        c != 0)
      return c < 0;
    if (Shown(x) != Shown(y)) return Shown(x) < Shown(y);
    if (pages[x.page].rank != pages[y.page].rank)
      return pages[x.page].rank < pages[y.page].rank;
    return a.second < b.second;
  });
  out +=
      "<h2>Exported names</h2>\n<table "
      "id=\"names\">\n<thead><tr><th>Name</th><th>Kind</th>"
      "<th>Module</th></tr></thead>\n<tbody>\n";
  for (const auto& [first, i] : order) {
    const Entry& e = entries[i];
    const Page& p = pages[e.page];
    out += "<tr><td><a href=\""sv;
    AppendFragment(out, p.file);
    out += '#';
    AppendFragment(out, Id(e));
    out += "\">"sv;
    AppendText(out, Shown(e));
    out += "</a><td>"sv;
    out += kKindWords[static_cast<std::size_t>(e.kind)];
    out += "<td>"sv;
    AppendText(out, p.module);
    out += '\n';
  }
  out += "</tbody>\n</table>\n"sv;
}

void WriteIndex(std::string& out) {
  Head(out, "Modules");
  out += "<main>\n<h1>Modules</h1>\n"sv;
  WriteModuleList(out);
  WriteNameList(out);
  out += "</main>\n"sv;
  out += kFilterScript;
  out += "</body>\n</html>\n"sv;
}

// Writes text into the new file name; the first failure's message goes
// into failed.
void WriteWhole(const std::string& name, const std::string& text, std::string& failed) {
  int error = 0;
  const int handle = Dos::CreateFile(name.c_str(), &error);
  if (handle != 0) {
    const long n = Dos::WriteFile(handle, text.data(), text.size());
    const int closed = Dos::CloseFile(handle);
    error = n < 0 ? static_cast<int>(-n) : closed < 0 ? -closed : 0;
  }
  if (error != 0 && failed.empty()) {
    failed = "cannot write " + name + ": " + Dos::ErrorText(error);
  }
}

}  // namespace

void AppendText(std::string& out, std::string_view text) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    std::size_t plain = i;
    while (plain < n && kPlain[static_cast<unsigned char>(text[plain])]) ++plain;
    out.append(text.substr(i, plain - i));
    i = plain;
    if (i == n) break;
    const char c = text[i];
    if (static_cast<unsigned char>(c) >= 0x80) {
      i += AppendHigh(out, text.substr(i));
      continue;
    }
    switch (c) {
      case '&':
        out += "&amp;"sv;
        break;
      case '<':
        out += "&lt;"sv;
        break;
      case '>':
        out += "&gt;"sv;
        break;
      case '"':
        out += "&quot;"sv;
        break;
      case '\n':
      case '\t':
        out += c;
        break;
      case '\r':
        if (i + 1 == n || text[i + 1] != '\n') out += '\n';
        break;
      default:
        AppendUtf8(out, kReplacement);
    }
    ++i;
  }
}

void AddPage(const Interface::Module& m) {
  if (m.name.empty()) return;
  Page p;
  p.module = m.name;
  const std::string stem = Stem(m.name);
  std::string file = stem;
  for (int k = 2; taken.contains(file); ++k) file = stem + "-" + std::to_string(k);
  p.file = file + ".html";
  taken.insert(std::move(file));
  p.summary = FirstSentence(m.doc);
  p.report = !m.report.empty();
  // The entries in the order the page shows their names.
  const std::size_t first = entries.size();
  declared.clear();
  types.clear();
  for (const auto& [section, word] : kSections) {
    for (const Declaration& d : m.declarations) {
      if (InSection(d, section)) List(d, 0, 0, false);
    }
  }
  OneEach(first, entries.size());
  std::sort(types.begin(), types.end());
  // Laid out in a buffer that keeps its room from page to page, and kept
  // in a string of its size.
  layout.clear();
  PageWriter(m, layout).Write();
  p.html = layout;
  pages.push_back(std::move(p));
}

std::string WritePages(std::string_view dir) {
  std::string base(dir);
  if (!base.ends_with('/')) base += '/';
  std::string failed;
  std::string out;
  {
    const Links links;
    for (Page& p : pages) {
      out.clear();
      Head(out, p.module);
      links.Settle(p.html, out);
      std::string().swap(p.html);
      WriteWhole(base + p.file, out, failed);
    }
  }
  out.clear();
  WriteIndex(out);
  WriteWhole(base + "index.html", out, failed);
  out = kStyle;
  WriteWhole(base + std::string(kStyleFile), out, failed);
  pages.clear();
  entries.clear();
  ids.clear();
  taken = {"index"};
  return failed;
}

std::string WritePages(std::string_view dir, std::span<const Interface::Module> modules) {
  for (const Interface::Module& m : modules) AddPage(m);
  return WritePages(dir);
}

}  // namespace Html
