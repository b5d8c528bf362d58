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
#include <vector>

#include "platform/dos.h"

namespace Html {

namespace {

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

// An exported name with its anchor on its module's page.
struct Entry {
  std::string_view name;  // as declared
  std::string id;         // the anchor
  std::uint32_t shown =
      0;  // the length of the id's part that is shown: Node, NodeDesc.key
  Kind kind = Kind::constant;
  std::uint32_t page = 0;
  std::string_view Shown() const { return std::string_view(id).substr(0, shown); }
};

struct Page {
  const Module* module = nullptr;
  std::string file;  // Name.html
  // Its names that another page may link to as M.name, and its types;
  // sorted.
  std::vector<std::string_view> exported;
  std::vector<std::string_view> types;
  std::size_t first = 0;  // its entries: [first, end)
  std::size_t end = 0;
};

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

bool Less(std::string_view a, std::string_view b) {
  return a < b;
}

bool Contains(const std::vector<std::string_view>& sorted, std::string_view name) {
  return std::binary_search(sorted.begin(), sorted.end(), name, Less);
}

// The part of a module's name that its page's file name is made of.
std::string Stem(std::string_view module) {
  std::string stem;
  for (char c : module) stem += c == ':' ? '.' : IsLetterOrDigit(c) ? c : '_';
  return stem.empty() ? "_" : stem;
}

class Run {
 public:
  explicit Run(std::span<const Module> modules) {
    std::unordered_set<std::string> taken = {"index"};
    for (const Module& m : modules) {
      Page p;
      p.module = &m;
      std::string stem = Stem(m.name);
      std::string file = stem;
      for (int k = 2; taken.contains(file); ++k) file = stem + "-" + std::to_string(k);
      taken.insert(file);
      p.file = file + ".html";
      pages_.push_back(std::move(p));
    }
    for (std::uint32_t i = 0; i < pages_.size(); ++i) {
      List(i);
      byName_.emplace_back(pages_[i].module->name, i);
    }
    std::stable_sort(byName_.begin(), byName_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  }

  const std::vector<Page>& pages() const { return pages_; }
  const std::vector<Entry>& entries() const { return entries_; }

  // The page of the module named name (the first of the run), or nullptr.
  const Page* Find(std::string_view name) const {
    auto it =
        std::lower_bound(byName_.begin(), byName_.end(), name,
                         [](const auto& e, std::string_view n) { return e.first < n; });
    return it != byName_.end() && it->first == name ? &pages_[it->second] : nullptr;
  }

 private:
  // The entries of a page in the order it shows them, each anchor once.
  void List(std::uint32_t page) {
    Page& p = pages_[page];
    p.first = entries_.size();
    for (const auto& [section, word] : kSections) {
      for (const Declaration& d : p.module->declarations) {
        if (InSection(d, section)) ListDeclaration(d, {}, false, page);
      }
    }
    p.end = entries_.size();
    OneEach(p.first, p.end);
    for (std::size_t i = p.first; i < p.end; ++i) {
      const Entry& e = entries_[i];
      if (e.Shown() != e.name) continue;  // a member or a bound procedure
      if (e.kind != Kind::operation && e.kind != Kind::method)
        p.exported.push_back(e.name);
      if (e.kind == Kind::type) p.types.push_back(e.name);
    }
    for (auto* names : {&p.exported, &p.types}) {
      std::sort(names->begin(), names->end());
      names->erase(std::unique(names->begin(), names->end()), names->end());
    }
  }

  void ListDeclaration(const Declaration& d, std::string_view prefix, bool member,
                       std::uint32_t page) {
    const Kind kind = KindOf(d, member);
    std::string_view owner = prefix.empty() && kind == Kind::method ? d.receiver : prefix;
    std::string inner;
    for (const std::string& name : d.names) {
      if (name.empty()) continue;
      Entry e;
      e.name = name;
      e.id = owner.empty() ? name : std::string(owner) + "." + name;
      // No blank in an anchor (an operator's symbol is a string).
      std::replace_if(
          e.id.begin(), e.id.end(), [](char c) { return c == ' ' || c == '\t'; }, '_');
      e.shown = static_cast<std::uint32_t>(e.id.size());
      e.kind = kind;
      e.page = page;
      if (inner.empty()) inner = e.id;
      entries_.push_back(std::move(e));
    }
    for (const Item& it : d.items) {
      for (const Declaration& m : it.members) ListDeclaration(m, inner, true, page);
    }
  }

  // The second and later entries of [first, end) with the same anchor get
  // -2, -3, ... after it.
  void OneEach(std::size_t first, std::size_t end) {
    order_.resize(end - first);
    std::iota(order_.begin(), order_.end(), first);
    std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
      return entries_[a].id < entries_[b].id;
    });
    for (std::size_t i = 1, k = 2; i < order_.size(); ++i) {
      if (entries_[order_[i]].id.compare(0, std::string::npos,
                                         entries_[order_[i - 1]].id.data(),
                                         entries_[order_[i - 1]].shown) == 0 &&
          entries_[order_[i]].Shown() == entries_[order_[i - 1]].Shown()) {
        entries_[order_[i]].id += "-" + std::to_string(k++);
      } else {
        k = 2;
      }
    }
  }

  std::vector<Page> pages_;
  std::vector<Entry> entries_;
  std::vector<std::pair<std::string_view, std::uint32_t>> byName_;
  std::vector<std::size_t> order_;
};

// --- the pages -------------------------------------------------------------------

constexpr std::string_view kStyle =
    R"(:root{color-scheme:light dark;--fg:#1d1f21;--bg:#fff;--dim:#5f6368;--a:#0b57d0;--doc:#2e6b36;--rule:#d8dadc;--hit:#fff2b3;--bad:#b3261e;--badbg:#fdeceb}
@media (prefers-color-scheme:dark){:root{--fg:#e3e3e3;--bg:#17191c;--dim:#a8abaf;--a:#8ab4f8;--doc:#93c99c;--rule:#3c4043;--hit:#4a4220;--bad:#f2b8b5;--badbg:#3a1f1d}}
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
.c>.d,.m{padding-left:2ch}
.d+.dd{margin-top:1.5em}
.doc{color:var(--doc)}
dfn{font-style:normal;font-weight:bold;scroll-margin-top:2em}
dfn:target{background:var(--hit)}
.report{margin:1.5em 0 0;padding:.5em .75em;border-left:4px solid var(--bad);background:var(--badbg)}
.report h2{color:var(--bad)}
.report p{margin:.25em 0 .5em;font-family:system-ui,sans-serif}
.mods div{margin:.25em 0}
.mods dt{display:inline;font-weight:bold}
.mods dd{display:inline;margin:0 0 0 .5em}
.bad{color:var(--bad)}
.letters a{display:inline-block;min-width:1.6em}
input{font:inherit;width:100%;max-width:24rem;padding:.3em .5em;margin:.5em 0}
table{border-collapse:collapse;width:100%}
th,td{text-align:left;vertical-align:top;padding:.15em .75em .15em 0;overflow-wrap:anywhere;border-bottom:1px solid var(--rule)}
td:nth-child(2){white-space:nowrap}
td:first-child{font-family:ui-monospace,"DejaVu Sans Mono",Menlo,Consolas,monospace;font-size:14px}
@media print{nav,input,.letters{display:none}html,body{background:#fff;color:#000}body{max-width:none;padding:0}a{color:inherit;text-decoration:none}.doc{color:#333}.d,tr{break-inside:avoid}.report{background:none}}
)";

void Head(std::string& out, std::string_view title) {
  out +=
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  AppendText(out, title);
  out += "</title>\n<style>\n";
  out += kStyle;
  out += "</style>\n</head>\n<body>\n";
}

class PageWriter;

// Writes the tokens of a declaration (Format) as HTML: its names with
// their anchors, and links.
class HtmlWriter : public Interface::Writer {
 public:
  HtmlWriter(PageWriter& page, std::string& out, std::span<const Entry> names,
             const Declaration& d)
      : page_(page), out_(out), names_(names), procedure_(d.procedure) {}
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
    return declaring_ && depth_ == 0 && next_ < names_.size() &&
           names_[next_].name == text;
  }
  void Anchor(std::string_view text);
  // Writes the held name, a link to its type unless it was declared.
  void Settle(bool declared);

  PageWriter& page_;
  std::string& out_;
  std::span<const Entry> names_;
  std::size_t next_ = 0;
  bool procedure_;
  bool declaring_ = true;
  int depth_ = 0;
  std::string held_;  // a name that may be a type, and what followed it
  std::size_t heldLength_ = 0;
};

class PageWriter {
 public:
  PageWriter(const Run& run, const Page& page, std::string& out)
      : run_(run), page_(page), m_(*page.module), out_(out) {
    for (const Interface::Import& im : m_.imports)
      imports_.emplace_back(im.alias, run.Find(im.module));
  }

  void Write() {
    Head(out_, m_.name);
    out_ += "<nav><a href=\"index.html\">Index</a></nav>\n<main class=\"i\">\n";
    out_ += "<h1 class=\"l\">DEFINITION ";
    AppendText(out_, m_.name);
    out_ += ";</h1>\n";
    Doc(m_.doc);
    Imports();
    next_ = page_.first;
    for (const auto& [section, word] : kSections) WriteSection(section, word);
    Report();
    out_ += "<div class=\"l end\">END ";
    AppendText(out_, m_.name);
    out_ += ".</div>\n</main>\n</body>\n</html>\n";
  }

  // name is declared here as a type.
  bool IsType(std::string_view name) const { return Contains(page_.types, name); }

  // Links qualifier.name to its declaration when qualifier is an import of
  // a module of the run that exports name; else plain.
  void Qualified(std::string_view name, std::string_view qualifier) {
    const Page* target = nullptr;
    for (const auto& [alias, page] : imports_) {
      if (alias == qualifier) {
        target = page;
        break;
      }
    }
    const bool linked = target != nullptr && Contains(target->exported, name);
    if (linked) {
      out_ += "<a href=\"";
      AppendFragment(out_, target->file);
      out_ += '#';
      AppendFragment(out_, name);
      out_ += "\">";
    }
    AppendText(out_, qualifier);
    out_ += '.';
    AppendText(out_, name);
    if (linked) out_ += "</a>";
  }

 private:
  void Doc(std::string_view doc) {
    if (doc.empty()) return;
    out_ += "<div class=\"doc\">";
    AppendText(out_, doc);
    out_ += "</div>\n";
  }

  // IMPORT as DocText writes it, each module of the run a link.
  void Imports() {
    if (m_.imports.empty()) return;
    out_ += "<div class=\"l imp\">IMPORT ";
    for (std::size_t i = 0; i < m_.imports.size(); ++i) {
      const Interface::Import& im = m_.imports[i];
      if (i > 0) out_ += ", ";
      if (im.alias != im.module &&
          im.module.substr(im.module.rfind(':') + 1) != im.alias) {
        AppendText(out_, im.alias);
        out_ += " := ";
      }
      const Page* target = imports_[i].second;
      if (target != nullptr) {
        out_ += "<a href=\"";
        AppendFragment(out_, target->file);
        out_ += "\">";
      }
      AppendText(out_, im.module);
      if (target != nullptr) out_ += "</a>";
    }
    out_ += ";</div>\n";
  }

  void WriteSection(Section section, std::string_view word) {
    bool any = false;
    for (const Declaration& d : m_.declarations) {
      if (!InSection(d, section)) continue;
      if (!any && word.empty()) out_ += "<section class=\"s\">\n";
      if (!any && !word.empty())
        out_ += "<section class=\"s c\">\n<h2>" + std::string(word) + "</h2>\n";
      any = true;
      WriteDeclaration(d, section == Section::procedures ? 0 : 2);
    }
    if (any) out_ += "</section>\n";
  }

  // A declaration as DocText writes it, in a block: its doc comment, its
  // lines, and its members in blocks of their own. indent is DocText's, for
  // the same line breaks; the stylesheet indents the blocks.
  void WriteDeclaration(const Declaration& d, int indent) {
    const std::span<const Entry> names(run_.entries().data() + next_, NameCount(d));
    next_ += names.size();
    out_ += d.doc.empty() ? "<div class=\"d\">\n" : "<div class=\"d dd\">\n";
    Doc(d.doc);
    const std::span<const Item> items(d.items);
    std::size_t from = 0;
    for (std::size_t i = 0; i <= items.size(); ++i) {
      if (i < items.size() && !items[i].block) continue;
      const bool last = i == items.size();
      // A declaration that a report cut inside a block ends with it.
      if (i > from || from == 0) {
        out_ += "<div class=\"l\">";
        {
          HtmlWriter w(*this, out_, from == 0 ? names : std::span<const Entry>(), d);
          Interface::Format(items.subspan(from, i - from), w, indent, indent, kWidth);
          if (from == 0) w.Rest();
        }
        if (last) End(d);
        out_ += "</div>\n";
      }
      if (last) break;
      out_ += "<div class=\"m\">\n";
      for (const Declaration& m : items[i].members) WriteDeclaration(m, indent + 2);
      out_ += "</div>\n";
      from = i + 1;
    }
    out_ += "</div>\n";
  }

  // What DocText writes after a declaration's tokens.
  void End(const Declaration& d) {
    if (d.section == Section::constants && !d.procedure) {
      out_ += " = ";
      AppendText(out_, d.value);
      out_ += ';';
    } else if (d.items.empty() ||
               d.items.back().token.kind != Interface::Token::Kind::symbol ||
               d.items.back().token.text != ";") {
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
    out_ += "</pre>\n</section>\n";
  }

  static constexpr int kWidth = 100;

  const Run& run_;
  const Page& page_;
  const Module& m_;
  std::string& out_;
  std::vector<std::pair<std::string_view, const Page*>> imports_;
  std::size_t next_ = 0;  // the entry of the next declared name
};

void HtmlWriter::Anchor(std::string_view text) {
  out_ += "<dfn id=\"";
  AppendText(out_, names_[next_].id);
  out_ += "\">";
  AppendText(out_, text);
  out_ += "</dfn>";
  ++next_;
  if (procedure_) declaring_ = false;
}

void HtmlWriter::Settle(bool declared) {
  if (held_.empty()) return;
  std::string_view name(held_.data(), heldLength_);
  if (!declared) {
    out_ += "<a href=\"#";
    AppendFragment(out_, name);
    out_ += "\">";
  }
  AppendText(out_, name);
  if (!declared) out_ += "</a>";
  out_.append(held_, heldLength_);
  held_.clear();
}

void HtmlWriter::Text(std::string_view text) {
  if (!held_.empty()) {
    // Blanks and marks between a name and what tells whether it is declared.
    if (text == " " || text == "-" || text == "*" || text == "!") {
      AppendText(held_, text);
      return;
    }
    Settle(text == "," || text == ":");
  }
  if (text == "(" || text == "[" || text == "{") ++depth_;
  if (text == ")" || text == "]" || text == "}") --depth_;
  if (depth_ == 0 && (text == ":" || text == "=")) declaring_ = false;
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
  } else if (page_.IsType(name)) {
    held_ = name;
    heldLength_ = name.size();
  } else {
    AppendText(out_, name);
  }
}

void HtmlWriter::Rest() {
  Settle(false);
  for (; next_ < names_.size(); ++next_) {
    out_ += "<span id=\"";
    AppendText(out_, names_[next_].id);
    out_ += "\"></span>";
  }
}

// --- the index ---------------------------------------------------------------------

int CompareFolded(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
    if (fold(a[i]) != fold(b[i])) return fold(a[i]) < fold(b[i]) ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// A to Z regardless of case, then by case.
bool Alphabetical(std::string_view a, std::string_view b) {
  const int c = CompareFolded(a, b);
  return c != 0 ? c < 0 : a < b;
}

// The first sentence of a doc comment: its text without the brackets,
// blanks and line ends as one blank, up to the first ".", "!" or "?" that
// a blank or the end follows; a long one cut at a blank.
std::string FirstSentence(std::string_view doc) {
  if (doc.starts_with("(**")) doc.remove_prefix(3);
  while (!doc.empty() && (doc.back() == ' ' || doc.back() == '\n')) doc.remove_suffix(1);
  if (doc.ends_with("*)")) doc.remove_suffix(2);
  std::string s;
  constexpr std::size_t kLongest = 240;
  for (std::size_t i = 0; i < doc.size(); ++i) {
    const char c = doc[i];
    const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
    if (blank) {
      if (!s.empty() && s.back() != ' ') s += ' ';
      continue;
    }
    s += c;
    const bool ends = i + 1 == doc.size() || doc[i + 1] == ' ' || doc[i + 1] == '\n';
    if ((c == '.' || c == '!' || c == '?') && ends) break;
    if (s.size() > kLongest) {
      std::size_t cut = s.rfind(' ');
      s.resize(cut == std::string::npos || cut == 0 ? kLongest : cut);
      s += "…";
      break;
    }
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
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

void WriteModuleList(const Run& run, std::string& out) {
  std::vector<const Page*> pages;
  for (const Page& p : run.pages()) pages.push_back(&p);
  std::stable_sort(pages.begin(), pages.end(), [](const Page* a, const Page* b) {
    return Alphabetical(a->module->name, b->module->name);
  });
  // A letter for each first letter, to jump to its modules.
  std::string letters;
  std::string list;
  char letter = 0;
  for (const Page* p : pages) {
    const Module& m = *p->module;
    char first = m.name.empty() ? '_' : m.name[0];
    if (first >= 'a' && first <= 'z') first = static_cast<char>(first - 'a' + 'A');
    list += "<div";
    if (first != letter && IsLetterOrDigit(first)) {
      letter = first;
      letters += "<a href=\"#letter-";
      letters += first;
      letters += "\">";
      letters += first;
      letters += "</a> ";
      list += " id=\"letter-";
      list += first;
      list += '"';
    }
    list += "><dt><a href=\"";
    AppendFragment(list, p->file);
    list += "\">";
    AppendText(list, m.name);
    list += "</a></dt><dd>";
    if (!m.report.empty()) list += "<span class=\"bad\">Syntax report.</span> ";
    AppendText(list, FirstSentence(m.doc));
    list += "</dd></div>\n";
  }
  if (!letters.empty()) out += "<nav class=\"letters\">" + letters + "</nav>\n";
  out +=
      "<input type=\"search\" id=\"filter\" placeholder=\"Filter modules and names\" "
      "aria-label=\"Filter modules and names\" hidden>\n";
  out += pages.empty() ? "<p>No modules.</p>\n"
                       : "<dl class=\"mods\" id=\"modules\">\n" + list + "</dl>\n";
}

void WriteNameList(const Run& run, std::string& out) {
  const std::vector<Entry>& entries = run.entries();
  const std::vector<Page>& pages = run.pages();
  std::vector<std::uint32_t> order(entries.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const Entry& x = entries[a];
    const Entry& y = entries[b];
    if (x.Shown() != y.Shown()) return Alphabetical(x.Shown(), y.Shown());
    return Alphabetical(pages[x.page].module->name, pages[y.page].module->name);
  });
  out +=
      "<h2>Exported names</h2>\n<table "
      "id=\"names\">\n<thead><tr><th>Name</th><th>Kind</th>"
      "<th>Module</th></tr></thead>\n<tbody>\n";
  for (std::uint32_t i : order) {
    const Entry& e = entries[i];
    const Page& p = pages[e.page];
    out += "<tr><td><a href=\"";
    AppendFragment(out, p.file);
    out += '#';
    AppendFragment(out, e.id);
    out += "\">";
    AppendText(out, e.Shown());
    out += "</a><td>";
    out += kKindWords[static_cast<std::size_t>(e.kind)];
    out += "<td>";
    AppendText(out, p.module->name);
    out += '\n';
  }
  out += "</tbody>\n</table>\n";
}

void WriteIndex(const Run& run, std::string& out) {
  Head(out, "Modules");
  out += "<main>\n<h1>Modules</h1>\n";
  WriteModuleList(run, out);
  WriteNameList(run, out);
  out += "</main>\n";
  out += kFilterScript;
  out += "</body>\n</html>\n";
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
  if (error != 0 && failed.empty())
    failed = "cannot write " + name + ": " + Dos::ErrorText(error);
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
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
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

std::string WritePages(std::string_view dir, std::span<const Interface::Module> modules) {
  const Run run(modules);
  std::string base(dir);
  if (!base.ends_with('/')) base += '/';
  std::string failed;
  std::string out;
  for (const Page& p : run.pages()) {
    out.clear();
    PageWriter(run, p, out).Write();
    WriteWhole(base + p.file, out, failed);
  }
  out.clear();
  WriteIndex(run, out);
  WriteWhole(base + "index.html", out, failed);
  return failed;
}

}  // namespace Html
