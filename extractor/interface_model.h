// Interface: the interface text that the reader writes, read back as
// declarations, for the layouts made for reading (tarnel --doc, --html).
//
// Usage: the reader writes the interface text (the DEFINITION text of the
// interface file) into memory and notes, for every declaration that had a
// doc comment before it, where its text begins (Anchor). Read() then splits
// the text into its module name, imports and declarations, each with its
// doc comment; a record's or object's fields and methods are members of
// its type, and type-bound procedures join the record they are bound to.
// Format() writes the tokens of a declaration with the blanks that the
// languages' reports use, through a Writer that a layout provides.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Interface {

// A doc comment "(** ... *)" and the offset in the interface text of the
// first byte of the declaration that it stands before.
struct Anchor {
  std::uint64_t at = 0;
  std::string_view doc;
};

// One symbol of the interface text.
struct Token {
  enum class Kind : std::uint8_t { name, keyword, number, string, symbol, comment };
  Kind kind = Kind::symbol;
  std::string text;
  std::uint64_t at = 0;  // offset in the interface text
};

enum class Section : std::uint8_t { constants, types, variables, procedures };

struct Declaration;

// A part of a declaration: a token, or the members of a record or object
// type that stands there (then token is the RECORD or OBJECT word and the
// members follow it up to their END).
struct Item {
  Token token;
  std::vector<Declaration> members;
  bool block = false;
};

struct Declaration {
  Section section = Section::constants;
  std::string name;  // the first declared name; for an operator its symbol
  // Every name this declaration makes known (a list of fields or
  // variables declares several).
  std::vector<std::string> names;
  std::string doc;  // the doc comment with its brackets, its lines even; or ""
  std::vector<Item> items;
  // For a constant: its value as the source has it, without comments.
  std::string value;
  // A procedure bound to a type: the receiver's type name.
  std::string receiver;
  bool procedure = false;  // a heading (PROCEDURE or OPERATOR)
};

struct Import {
  std::string alias;   // the name the module uses
  std::string module;  // the imported module
};

struct Module {
  std::string name;  // "" when the text holds no module
  std::string doc;
  std::vector<Import> imports;
  std::vector<Declaration> declarations;  // in the order of the text
  // The syntax report, its lines as the interface file has them; "" when
  // the module was read whole.
  std::string report;
};

// Reads the interface text written by the reader. report is the part of
// the text that holds the syntax report ([reportStart, reportEnd)), left
// out of the declarations; moduleDoc the doc comment after the heading.
Module Read(std::string_view text, std::span<const Anchor> anchors,
            std::string_view moduleDoc, std::uint64_t reportStart,
            std::uint64_t reportEnd);

// What a layout does with the parts of a formatted declaration.
class Writer {
 public:
  virtual ~Writer() = default;
  Writer() = default;
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  // Text that is no name: symbols, keywords, numbers, strings, blanks.
  virtual void Text(std::string_view text) = 0;
  // A name, or with a qualifier the qualified name qualifier.name (the
  // qualifier a module's name or alias, or a variable's).
  virtual void Name(std::string_view name, std::string_view qualifier) = 0;
  // The line ends here; the next one is indented by indent blanks.
  virtual void LineEnd(int indent) = 0;
};

// Writes the tokens of items from first to last (members left out) with
// the reports' blanks: a blank after "," ";" ":", around "=" ":=" and the
// operators, none inside brackets. A line longer than width is broken after
// a "," or ";" inside parentheses, the rest indented by indent + 4.
void Format(std::span<const Item> items, Writer& w, int indent, int column, int width);

// The doc comment text with CR LF, LF and CR as LF, tabs as blanks (to
// the next multiple of 8), its first line indented by indent blanks and
// the lines after it, moved left as far as the least indented one allows,
// by indent + 4: under the text after "(** ".
std::string EvenDoc(std::string_view doc, int indent);

// The readable interface (tarnel --doc): LF line ends, one declaration a
// line, doc comments with their declarations.
std::string DocText(const Module& m);

}  // namespace Interface
