// Expressions and designators, written compactly: operands and most
// operators without blanks, the word operators between blanks.
//
// The rules are read for every condition of every statement, nearly always
// with nothing written. Only expression and factor recurse; the rules
// between them are inlined into them, and each tests the symbol after an
// operand against its operators with one lookup.
#include <array>
#include <cstring>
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

// How the operators are written: the word operators between blanks.
constexpr std::array<std::string_view, Scan::kSymbolCount + 1> kOperatorTexts = [] {
  std::array<std::string_view, Scan::kSymbolCount + 1> texts{};
  texts[Scan::eql] = "=";
  texts[Scan::neq] = "#";
  texts[Scan::lss] = "<";
  texts[Scan::leq] = "<=";
  texts[Scan::gtr] = ">";
  texts[Scan::geq] = ">=";
  texts[Scan::in] = " IN ";
  texts[Scan::is] = " IS ";
  texts[Scan::plus] = "+";
  texts[Scan::minus] = "-";
  texts[Scan::or_] = " OR ";
  texts[Scan::times] = "*";
  texts[Scan::slash] = "/";
  texts[Scan::div] = " DIV ";
  texts[Scan::mod] = " MOD ";
  texts[Scan::and_] = "&";
  return texts;
}();

// The operator that is the current symbol, accepted.
inline void AcceptOperator() {
  Accept(kOperatorTexts[Scan::sym]);
}

void factor();

// qualident after its first name, which the caller has read and written.
[[gnu::always_inline]] inline void AfterFirstName() {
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

// qualident = [ident "."] ident
[[gnu::always_inline]] inline void Qualident() {
  if (Scan::sym != Scan::ident) {
    ErrorWanted("qualident", Scan::ident);
    return;
  }
  if (writing) WriteId(Scan::namePos);
  Scan::NextSymbol();
  AfterFirstName();
}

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
  Qualident();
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

}  // namespace

void qualident() {
  Qualident();
}

void QualidentAfterName() {
  AfterFirstName();
}

// expression = SimpleExpression [relation SimpleExpression]
void expression() {
  Nesting nest("expression:too deep");
  if (nest.refused()) return;
  SimpleExpression();
  if (kRelations.Has(Scan::sym)) {
    AcceptOperator();
    SimpleExpression();
  }
}

}  // namespace Tarnel
