// Expressions and designators, written compactly: operands and most
// operators without blanks, the word operators between blanks.
//
// The rules are read for every expression that is written. One that is not,
// the condition of every statement, is passed over by a machine that
// follows them (below), and read by them when the machine gives up. Only
// expression and factor recurse; the rules between them are inlined into
// them, and each tests the symbol after an operand against its operators
// with one lookup.
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "extractor/tarnel.h"

namespace Tarnel {

bool operandMissing = false;

namespace {

using Scan::SymbolSet;

constexpr SymbolSet kRelations = {Scan::eql, Scan::neq, Scan::lss, Scan::leq,
                                  Scan::gtr, Scan::geq, Scan::in,  Scan::is};
constexpr SymbolSet kAddOperators = {Scan::plus, Scan::minus, Scan::or_};
constexpr SymbolSet kMulOperators = {Scan::times, Scan::slash, Scan::div, Scan::mod,
                                     Scan::and_};

// --- expressions passed over ---------------------------------------------
//
// An expression that is not written is passed over by a machine (see
// Scan::PassWith) that follows the rules below symbol by symbol without
// their calls. It knows the expressions that the rules read without a
// report, a missing operand or a set; for everything else it gives up and
// the rules read the expression, so that a report is theirs. Where it ends,
// the rules end too: before the first symbol that continues no rule.
//
// Its states, each twice: before and after the relation of the expression
// being read (one relation at most; a second one ends the expression).
enum State : std::uint8_t {
  kSign,      // SimpleExpression's start: a sign or a factor
  kFactor,    // a factor
  kNot,       // the factor after "~" (one "~" only: a second gives up)
  kSelector,  // after a name of a designator: a selector, an operator or the end
  kOperator,  // after any other factor: an operator or the end
  kField,     // after a designator's ".": the name
  kStatesEach
};
constexpr std::uint8_t kRelated = kStatesEach;  // the states after the relation
static_assert(2 * kStatesEach <= Scan::Machine::kStates);

// The symbols that follow an expression where the language puts one. The
// machine ends before these alone: any other symbol after an operand, one
// that the rules end at too or one that a new rule may take, goes to the
// rules.
constexpr SymbolSet kFollowers = {Scan::eof,   Scan::ident, Scan::semicolon, Scan::bar,
                                  Scan::colon, Scan::upto,  Scan::end,       Scan::else_,
                                  Scan::elsif, Scan::until, Scan::do_,       Scan::of,
                                  Scan::then,  Scan::to};

// The brackets: "(" expression ")", designator "[" ExpList "]" and
// designator "(" ActualParameters.
enum Bracket : std::uint8_t { kParen, kIndex, kParameters };
constexpr std::uint8_t Bits(std::initializer_list<Bracket> kinds) {
  std::uint8_t bits = 0;
  for (Bracket k : kinds) bits = static_cast<std::uint8_t>(bits | 1u << k);
  return bits;
}

constexpr Scan::Machine kExpressions = [] {
  using M = Scan::Machine;
  M m{};
  m.start = kSign;
  for (std::uint8_t r : {std::uint8_t{0}, kRelated}) {
    auto at = [&](State s, Scan::Symbol sym) -> M::Step& { return m.steps[r + s][sym]; };
    auto go = [](std::uint8_t to) { return M::Step{M::kGo, to}; };
    const auto inner = static_cast<std::uint8_t>(kSign);  // a bracket's expression
    // factor = number | string | NIL | designator | "(" expression ")" | "~" factor
    for (State s : {kSign, kFactor, kNot}) {
      at(s, Scan::ident) = go(r + kSelector);
      at(s, Scan::number) = at(s, Scan::string) = at(s, Scan::nil) = go(r + kOperator);
      at(s, Scan::lparen) = {M::kOpen, inner, static_cast<std::uint8_t>(r + kOperator),
                             kParen};
    }
    at(kSign, Scan::not_) = at(kFactor, Scan::not_) = go(r + kNot);
    at(kSign, Scan::plus) = at(kSign, Scan::minus) = go(r + kFactor);
    // After a factor: the operators, the brackets' ends, or the end.
    for (State s : {kSelector, kOperator}) {
      for (int sym = 1; sym <= Scan::kSymbolCount; ++sym) {
        const auto symbol = static_cast<Scan::Symbol>(sym);
        if (kMulOperators.Has(symbol) || kAddOperators.Has(symbol)) {
          at(s, symbol) = go(r + kFactor);
        } else if (kRelations.Has(symbol) && r == 0) {
          at(s, symbol) = go(kRelated + kSign);
        } else if (kFollowers.Has(symbol)) {
          at(s, symbol) = {M::kEnd};
        }
      }
      at(s, Scan::rparen) = {M::kClose, 0, 0, Bits({kParen, kParameters})};
      at(s, Scan::rbrak) = {M::kClose, 0, 0, Bits({kIndex})};
      at(s, Scan::comma) = {M::kNext, inner, 0, Bits({kIndex, kParameters})};
    }
    // designator = qualident {"." ident | "[" ExpList "]" | "(" ActualParameters | "^"}
    const auto selector = static_cast<std::uint8_t>(r + kSelector);
    at(kSelector, Scan::period) = go(r + kField);
    at(kSelector, Scan::lbrak) = {M::kOpen, inner, selector, kIndex};
    at(kSelector, Scan::lparen) = {M::kOpen, inner, selector, kParameters};
    at(kSelector, Scan::arrow) = go(selector);
    at(kSelector, Scan::null) = {};  // "$" or not: the rules look
    at(kField, Scan::ident) = go(selector);
  }
  return m;
}();

// The operator that is the current symbol, accepted: written as it is
// spelt, a word between blanks.
inline void AcceptOperator() {
  const Scan::Symbol op = Scan::sym;
  Scan::NextSymbol();
  if (!writing) return;
  const bool word = op >= Scan::kFirstWord;
  if (word) LIO::WriteChar(interfaceFile, ' ');
  LIO::WriteString(interfaceFile, Scan::SpellingOf(op));
  if (word) LIO::WriteChar(interfaceFile, ' ');
}

void factor();

}  // namespace

// qualident = [ident "."] ident
void qualident() {
  if (Scan::sym != Scan::ident) {
    ErrorWanted("qualident", Scan::ident);
    return;
  }
  if (writing) WriteId(Scan::namePos);
  Scan::NextSymbol();
  QualidentAfterName();
}

void QualidentAfterName() {
  if (Scan::sym == Scan::period) {
    Accept('.');
    if (Scan::sym != Scan::ident) {
      Error("qualident2");
    } else {
      if (writing) WriteId(Scan::namePos);
      Scan::NextSymbol();
    }
  }
}

namespace {

// ExpList = expression {"," expression}
void ExpList() {
  for (;;) {
    expression();
    if (Scan::sym != Scan::comma) return;
    Accept(',');
  }
}

// ActualParameters = [ExpList] ")", after the "(".
void ActualParameters() {
  ExpList();
  if (Scan::sym == Scan::rparen) {
    Accept(')');
  } else {
    Error("ActualParameters");
  }
}

// designator = qualident {"." ident | "[" ExpList "]" | "(" ActualParameters | "^" | "$"}
[[gnu::always_inline]] inline void designator() {
  qualident();
  for (;;) {
    switch (Scan::sym) {
      case Scan::period:
        Accept('.');
        if (Scan::sym != Scan::ident) {
          Error("designator1");
        } else {
          if (writing) WriteId(Scan::namePos);
          Scan::NextSymbol();
        }
        break;
      case Scan::lbrak:
        Accept('[');
        ExpList();
        if (Scan::sym == Scan::rbrak) {
          Accept(']');
        } else {
          Error("designator2");
        }
        break;
      case Scan::lparen:
        Accept('(');
        ActualParameters();
        break;
      case Scan::arrow:
        Accept('^');
        break;
      case Scan::null:
        // Component Pascal's s$: the string held in the array s
        if (Scan::NullChar() != '$') return;
        Accept('$');
        break;
      default:
        return;
    }
  }
}

// term = factor {MulOperator factor}
[[gnu::always_inline]] inline void term() {
  factor();
  while (kMulOperators.Has(Scan::sym)) {
    AcceptOperator();
    factor();
  }
}

// SimpleExpression = ["+" | "-"] term {AddOperator term}
[[gnu::always_inline]] inline void SimpleExpression() {
  if (Scan::sym == Scan::plus) {
    Accept('+');
  } else if (Scan::sym == Scan::minus) {
    Accept('-');
  }
  term();
  while (kAddOperators.Has(Scan::sym)) {
    AcceptOperator();
    term();
  }
}

// set = "{" ... "}", copied as it stands between its braces. Kept out of
// factor, whose frame is on the stack once per level of nesting.
[[gnu::noinline]] void set() {
  if (writing) LIO::WriteChar(interfaceFile, '{');
  Text dest{};
  CopyText('}', dest);
  if (writing) {
    LIO::WriteString(interfaceFile, dest.data());
    LIO::WriteChar(interfaceFile, '}');
  }
  Scan::NextSymbol();
}

// A string in double quotes, or in single quotes when it holds a double one.
[[gnu::noinline]] void WriteString() {
  Text text{};
  Scan::CopyName(Scan::namePos, text);
  char quote = std::strchr(text.data(), '"') != nullptr ? '\'' : '"';
  LIO::WriteChar(interfaceFile, quote);
  LIO::WriteString(interfaceFile, text.data());
  LIO::WriteChar(interfaceFile, quote);
}

// A number as the source writes it, or its value.
[[gnu::noinline]] void WriteNumber() {
  if (Scan::numberAsText) {
    Text number{};
    Scan::CopyNumber(number);
    LIO::WriteString(interfaceFile, number.data());
  } else if (Scan::radix == 16) {
    LIO::WriteHex(interfaceFile, Scan::longVal);
  } else {
    LIO::WriteInt(interfaceFile, Scan::longVal);
  }
}

// factor = number | string | NIL | set | designator | "(" expression ")" | "~" factor
// Anything else is left for the caller, unread.
void factor() {
  Nesting nest("factor:too deep");
  if (nest.refused()) return;
  switch (Scan::sym) {
    case Scan::ident:
      designator();
      break;
    case Scan::number:
      if (writing) WriteNumber();
      Scan::NextSymbol();
      break;
    case Scan::string:
      if (writing) WriteString();
      Scan::NextSymbol();
      break;
    case Scan::nil:
      Accept("NIL ");
      break;
    case Scan::lbrace:
      set();
      break;
    case Scan::lparen:
      Accept('(');
      expression();
      Chksym(Scan::rparen);
      if (writing) LIO::WriteChar(interfaceFile, ')');
      break;
    case Scan::not_:
      Accept('~');
      factor();
      break;
    default:
      operandMissing = true;
      break;
  }
}

// Set while the rules read an expression that the machine gave back: the
// expressions within it are theirs too.
bool byRules = false;

// expression = SimpleExpression [relation SimpleExpression]
void ExpressionByRules() {
  Nesting nest("expression:too deep");
  if (nest.refused()) return;
  SimpleExpression();
  if (kRelations.Has(Scan::sym)) {
    AcceptOperator();
    SimpleExpression();
  }
}

// The levels of nesting that the rules take for an expression the machine
// passes: an expression, a factor and a "~" factor for each bracket.
constexpr int kMachineNesting = 3 * (Scan::Machine::kDepth + 1);

}  // namespace

void expression() {
  if (writing || byRules || Nesting::Depth() + kMachineNesting >= kMaxNesting) {
    ExpressionByRules();
    return;
  }
  if (Scan::PassWith(kExpressions)) return;
  struct ByRules {
    ByRules() { byRules = true; }
    ~ByRules() { byRules = false; }
    ByRules(const ByRules&) = delete;
    ByRules& operator=(const ByRules&) = delete;
  } byRulesNow;
  ExpressionByRules();
}

}  // namespace Tarnel
