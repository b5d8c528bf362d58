// Expressions and designators, written compactly: operands and most
// operators without blanks, the word operators between blanks.
#include <cstring>

#include "extractor/tarnel.h"

namespace Tarnel {

bool operandMissing = false;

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

// designator = qualident {"." ident | "[" ExpList "]" | "(" ActualParameters | "^" | "$"}
void designator() {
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

// expression = SimpleExpression [relation SimpleExpression]
void expression() {
  Nesting nest("expression:too deep");
  if (nest.refused()) return;
  SimpleExpression();
  std::string_view relation;
  switch (Scan::sym) {
    case Scan::eql:
      relation = "=";
      break;
    case Scan::neq:
      relation = "#";
      break;
    case Scan::lss:
      relation = "<";
      break;
    case Scan::leq:
      relation = "<=";
      break;
    case Scan::gtr:
      relation = ">";
      break;
    case Scan::geq:
      relation = ">=";
      break;
    case Scan::in:
      relation = " IN ";
      break;
    case Scan::is:
      relation = " IS ";
      break;
    default:
      return;
  }
  Accept(relation);
  SimpleExpression();
}

// SimpleExpression = ["+" | "-"] term {AddOperator term}
void SimpleExpression() {
  if (Scan::sym == Scan::plus) {
    Accept('+');
  } else if (Scan::sym == Scan::minus) {
    Accept('-');
  }
  term();
  for (;;) {
    switch (Scan::sym) {
      case Scan::plus:
        Accept('+');
        break;
      case Scan::minus:
        Accept('-');
        break;
      case Scan::or_:
        Accept(" OR ");
        break;
      default:
        return;
    }
    term();
  }
}

// term = factor {MulOperator factor}
void term() {
  factor();
  for (;;) {
    switch (Scan::sym) {
      case Scan::times:
        Accept('*');
        break;
      case Scan::slash:
        Accept('/');
        break;
      case Scan::div:
        Accept(" DIV ");
        break;
      case Scan::mod:
        Accept(" MOD ");
        break;
      case Scan::and_:
        Accept('&');
        break;
      default:
        return;
    }
    factor();
  }
}

namespace {

// set = "{" ... "}", copied as it stands between its braces. Kept out of
// factor, whose frame is on the stack once per level of nesting.
void set() {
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
void WriteString() {
  Text text{};
  Scan::CopyName(Scan::namePos, text);
  char quote = std::strchr(text.data(), '"') != nullptr ? '\'' : '"';
  LIO::WriteChar(interfaceFile, quote);
  LIO::WriteString(interfaceFile, text.data());
  LIO::WriteChar(interfaceFile, quote);
}

}  // namespace

// factor = number | string | NIL | set | designator | "(" expression ")" | "~" factor
// Anything else is left for the caller, unread.
void factor() {
  Nesting nest("factor:too deep");
  if (nest.refused()) return;
  switch (Scan::sym) {
    case Scan::number:
      if (writing && Scan::numberAsText) {
        Text number{};
        Scan::CopyNumber(number);
        LIO::WriteString(interfaceFile, number.data());
      } else if (writing) {
        if (Scan::radix == 16) {
          LIO::WriteHex(interfaceFile, Scan::longVal);
        } else {
          LIO::WriteInt(interfaceFile, Scan::longVal);
        }
      }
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
    case Scan::ident:
      designator();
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

}  // namespace Tarnel
