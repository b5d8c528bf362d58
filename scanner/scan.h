// Scan: the source scanner of tarnel.
//
// Usage: Init(); OpenSource(name); then NextSymbol() and NextChar() in any
// order; CloseSource(). PassStatement and PassWith read a run of symbols
// for a reader that needs only where it ends. After NextSymbol the current
// symbol is in sym and its attributes in numKind, intVal, longVal and radix
// (numbers) or namePos (identifiers and strings); ch is always the
// look-ahead character, every line end reading as one blank and the end of
// the file as NUL. Texts live in the name store; KeepName retains the last
// one, CopyName fetches one.
// Lexical errors go to errorHandler, whose default ends the run through
// the halt 901.
//
// The source is read whole when it is opened, so a source's size is bounded
// by memory alone. Lines end at CR LF, LF or a lone CR; a NUL byte hides
// the rest of its line, and a NUL that begins a line ends the source.
//
// A name is a letter followed by letters, digits and "_". A number is
// decimal, hexadecimal (suffix H, or L for a long one, or Active Oberon's
// prefix 0x), a character constant (suffix X, of up to 32 bits: OOC marks
// the end of Unicode with 110000X) or real: decimal digits, a point,
// digits, and after them an E or D, which is always taken, an optional
// sign and digits. A real is one number with the attributes of the decimal
// integer before its point. The point is no part of the number when a
// second point follows it, so 1..5 stays number, upto, number. A pragma
// <* ... *> is passed over like a comment; it does not nest. So are the
// lines of Active Oberon's conditional compilation, #IF ... THEN,
// #ELSIF ... THEN, #ELSE and #END: every branch is read.
//
// A string lies between two double quotes, two single quotes or two "$"
// (the hexadecimal strings of Oberon-07); the other delimiters are
// ordinary characters inside it. One character between them is a
// character constant, a number.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string_view>

namespace Scan {

// Symbol codes, in this order: a class of symbols is one range test.
enum Symbol : std::int16_t {
  eof = 1,
  null,
  number,
  ident,
  string,
  plus,
  minus,
  times,
  slash,
  not_,
  and_,
  period,
  comma,
  semicolon,
  bar,
  lparen,
  lbrak,
  lbrace,
  becomes,
  arrow,
  neq,
  lss,
  leq,
  eql,
  geq,
  gtr,
  upto,
  colon,
  rparen,
  rbrak,
  rbrace,
  end,  // the keywords, 32 to 64
  else_,
  elsif,
  until,
  array,
  begin,
  case_,
  const_,
  definition,
  div,
  do_,
  exit,
  if_,
  import,
  in,
  is,
  loop,
  mod,
  module,
  nil,
  of,
  or_,
  pointer,
  procedure,
  record,
  repeat,
  return_,
  then,
  to,
  type,
  var,
  while_,
  with,
};
inline constexpr int kSymbolCount = 64;
static_assert(with == kSymbolCount);

// The symbols written with fixed characters, operators and words, in the
// order of their codes: the scanner's tables of operators and keywords and
// the texts of the syntax report all come from here.
struct Spelling {
  Symbol sym;
  std::string_view text;
};
inline constexpr Spelling kSpellings[] = {
    {plus, "+"},
    {minus, "-"},
    {times, "*"},
    {slash, "/"},
    {not_, "~"},
    {and_, "&"},
    {period, "."},
    {comma, ","},
    {semicolon, ";"},
    {bar, "|"},
    {lparen, "("},
    {lbrak, "["},
    {lbrace, "{"},
    {becomes, ":="},
    {arrow, "^"},
    {neq, "#"},
    {lss, "<"},
    {leq, "<="},
    {eql, "="},
    {geq, ">="},
    {gtr, ">"},
    {upto, ".."},
    {colon, ":"},
    {rparen, ")"},
    {rbrak, "]"},
    {rbrace, "}"},
    {end, "END"},
    {else_, "ELSE"},
    {elsif, "ELSIF"},
    {until, "UNTIL"},
    {array, "ARRAY"},
    {begin, "BEGIN"},
    {case_, "CASE"},
    {const_, "CONST"},
    {definition, "DEFINITION"},
    {div, "DIV"},
    {do_, "DO"},
    {exit, "EXIT"},
    {if_, "IF"},
    {import, "IMPORT"},
    {in, "IN"},
    {is, "IS"},
    {loop, "LOOP"},
    {mod, "MOD"},
    {module, "MODULE"},
    {nil, "NIL"},
    {of, "OF"},
    {or_, "OR"},
    {pointer, "POINTER"},
    {procedure, "PROCEDURE"},
    {record, "RECORD"},
    {repeat, "REPEAT"},
    {return_, "RETURN"},
    {then, "THEN"},
    {to, "TO"},
    {type, "TYPE"},
    {var, "VAR"},
    {while_, "WHILE"},
    {with, "WITH"},
};
inline constexpr Symbol kFirstSpelled = plus;
inline constexpr Symbol kFirstWord = end;  // the keywords are the rest
inline constexpr int kWordCount = kSymbolCount - kFirstWord + 1;

// Each spelling stands at the place of its own code.
constexpr bool SpellingsInOrder() {
  int code = kFirstSpelled;
  for (const Spelling& s : kSpellings) {
    if (s.sym != code++ || s.text.empty()) return false;
  }
  return code == kSymbolCount + 1;
}
static_assert(SpellingsInOrder());

// The text of a symbol written with fixed characters, or "".
constexpr std::string_view SpellingOf(int sym) {
  return sym >= kFirstSpelled && sym <= kSymbolCount
             ? kSpellings[sym - kFirstSpelled].text
             : std::string_view{};
}

// Number kinds.
inline constexpr std::int16_t kInteger = 1, kByteChar = 2, kShortInt = 3, kLongInt = 4;

// A position in the name store.
using Position = std::int32_t;
// The name store starts with this many bytes and grows, as a module needs
// it, up to its limit: kNameStoreLimit unless a test sets another.
inline constexpr Position kNameStoreSize = 8000;
inline constexpr Position kNameStoreLimit = Position{1} << 24;

// The lexical errors, by their numbers.
enum class LexError : std::int16_t {
  storeFull = 1,         // a text reaches the name store's last position
  cannotOpen = 2,        // the source file cannot be opened
  hexWithoutSuffix = 3,  // hexadecimal digits without H, X or L after them
  charTooLarge = 5,      // a character constant above 0FFFFFFFFX
  commentNotClosed = 6,  // the end of the source inside a comment or pragma
};

extern Symbol sym;            // the current symbol; eof after start-up
extern unsigned char ch;      // look-ahead character
extern std::int16_t numKind;  // kind of the last number
extern std::int16_t intVal;   // low 16 bits of the last number
extern std::int32_t longVal;  // value of the last number
extern std::int16_t radix;    // 16 if the last number was hexadecimal, else 10
extern Position namePos;      // name-store position of the last identifier or string
// The last number is one that is written as it stands (a real, or one
// with the suffix L): CopyNumber gives its text.
extern bool numberAsText;
// Pragmas and lines of conditional compilation passed over so far.
extern std::int32_t pragmas;
extern std::int32_t line;  // lines read so far (32 bits: long sources)
// The line on which the outermost comment passed over last was opened: the
// comment left open when commentNotClosed is raised. 0 before the first comment.
extern std::int32_t commentLine;

using ErrorHandler = void (*)(LexError error);
extern ErrorHandler errorHandler;

void Init();
// Back to the state right after start-up, for fuzzers and tests that read
// many sources in one process: the open source is closed, the attributes
// are 0, the name store holds the keywords alone (firstFree 177) and sym is eof.
// The installed errorHandler stays.
void Reset();
void OpenSource(const char* name);
// Closes the source. Returns 0, or minus the error number of the first
// read that failed: the scanner took that failure for the end of the file,
// so the source was not read to its end.
std::int16_t CloseSource();
// The platform handle of the open source, 0 when none.
std::int16_t SourceHandle();
void NextSymbol();
// A set of symbols, as the bits of a word: symbol s is bit s mod 64, which
// is one bit for each of the codes 1 to 64.
struct SymbolSet {
  std::uint64_t bits = 0;
  constexpr SymbolSet(std::initializer_list<Symbol> symbols) {
    for (Symbol s : symbols) bits |= std::uint64_t{1} << (static_cast<unsigned>(s) & 63);
  }
  [[nodiscard]] constexpr bool Has(Symbol s) const {
    return ((bits >> (static_cast<unsigned>(s) & 63)) & 1) != 0;
  }
};
static_assert(kSymbolCount == 64);
// The symbols that end a simple statement.
inline constexpr SymbolSet kStatementEnds = {eof,   semicolon, bar,  end,
                                             else_, elsif,     until};
// NextSymbol until sym ends a simple statement, with the attributes of the
// symbols on the way not made: what they leave (the last name's text,
// namePos, the last number's attributes, the line) stands as the calls of
// NextSymbol would have left it, and so does the state at a lexical error.
void PassStatement();

// A machine that passes over a construct symbol by symbol for a reader
// that needs nothing of it but where it ends: a state, and a stack of the
// brackets open, each with the state to go on in when it closes. What each
// symbol does in each state is a Step; every symbol it has no step for
// gives the construct back to the reader's rules.
struct Machine {
  static constexpr int kStates = 16;
  static constexpr int kDepth = 16;  // brackets open at most: one more gives up
  static constexpr int kRow = 128;   // steps per state: a power of two above every code
  static_assert(kSymbolCount < kRow);
  enum Op : std::uint8_t {
    kGiveUp,  // the reader's rules read the construct
    kGo,      // on in state `to`
    kOpen,    // a bracket of kind `arg` (0 to 7) opens: on in `to`, back in `back`
    kClose,   // closes the innermost bracket if its kind is in `arg` (as bits)
    kNext,    // on in `to` within the innermost bracket, its kind in `arg`
    kEnd,     // the construct ended before this symbol
  };
  struct Step {
    Op op = kGiveUp;
    std::uint8_t to = 0;
    std::uint8_t back = 0;
    std::uint8_t arg = 0;
  };
  std::array<std::array<Step, kRow>, kStates> steps{};
  std::uint8_t start = 0;
};

// Passes over the construct that begins with the current symbol as the
// machine reads it. True when the construct ended (kEnd, or kClose or
// kNext with no bracket open): sym is the symbol after it, and the state
// stands as the calls of NextSymbol would have left it, as PassStatement
// leaves it. False when the machine gave up: the scanner is back at the
// construct's first symbol, for the reader's rules to read it (pragmas
// passed on the way are counted again then).
bool PassWith(const Machine& machine);
void NextChar();
// The character that the current symbol is, when it is null (a character
// that starts no symbol), until NextChar moves on; else NUL.
char NullChar();
// Copies the text at position (at most 254 characters, and never more than
// text.size() - 1) into text, followed by NUL.
void CopyName(Position position, std::span<char> text);
void KeepName();
// Whether the text at position is text. Asked at every statement that
// begins with a name, so it is inline and copies nothing.
inline bool NameIs(Position position, std::string_view text);
// The text at position, without a copy: valid until the next symbol is read.
// For comparing one name with several words.
inline std::string_view NameText(Position position);
// The doc comment, "(**" ... "*)", that stands right before the current
// symbol, only blanks, comments and pragmas between, with its brackets; ""
// when there is none. Of several, the last one, or with first the first.
// The text stays valid while the source is open.
std::string_view DocComment(bool first = false);
// The whole name store, for tests that compare it byte by byte.
std::span<const char> NameStore();
// The limit up to which the name store grows (for tests of a full store;
// at least kNameStoreSize). Takes effect at the next Reset.
void SetNameStoreLimit(Position bytes);
Position NameStoreLimit();
// The text of the last number when numberAsText, as CopyName copies a
// name: at most text.size() - 1 characters and a NUL.
void CopyNumber(std::span<char> text);

// A place in the source to read from again: Rewind(mark) puts the scanner
// back where it stood at Mark() (ch, line, sym and the look-ahead), so that a
// stretch copied with NextChar can then be read as symbols.
struct Mark {
  const unsigned char* at;
  const unsigned char* emptyLineEnd;
  std::int32_t line;
  unsigned char ch;
  Symbol sym;  // the symbol before the stretch
};
Mark MarkHere();
void Rewind(const Mark& mark);

// The scanner's own state that NameIs reads; nothing else uses it.
namespace detail {
extern char* names;
extern Position firstFree;
// The identifier read last, while its text is still in the source and not
// yet in the store: the characters from pending up to pendingEnd.
extern const unsigned char* pending;
extern const unsigned char* pendingEnd;
bool StoredNameIs(Position position, std::string_view text);
std::string_view StoredName(Position position);
}  // namespace detail

inline bool NameIs(Position position, std::string_view text) {
  if (position != detail::firstFree || detail::pending == nullptr) {
    return detail::StoredNameIs(position, text);
  }
  return static_cast<std::size_t>(detail::pendingEnd - detail::pending) == text.size() &&
         std::memcmp(detail::pending, text.data(), text.size()) == 0;
}

inline std::string_view NameText(Position position) {
  if (position != detail::firstFree || detail::pending == nullptr) {
    return detail::StoredName(position);
  }
  return {reinterpret_cast<const char*>(detail::pending),
          static_cast<std::size_t>(detail::pendingEnd - detail::pending)};
}

}  // namespace Scan
