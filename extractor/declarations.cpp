// Declaration sequences: the constant, type and variable sections and the
// procedure declarations, with the exported ones written one entry per line
// from column 11; and the skipper that passes over procedure bodies.
#include <algorithm>

#include "extractor/tarnel.h"

namespace Tarnel {

namespace {

constexpr std::string_view kColumn = "           ";  // entries start in column 11

// A set of symbols as the bits of a word: symbol s is bit s mod 64, which
// is one bit for each of the codes 1 to 64.
static_assert(Scan::kSymbolCount == 64);
constexpr std::uint64_t Bit(int sym) {
  return std::uint64_t{1} << (static_cast<unsigned>(sym) & 63);
}
// The symbols that end a simple statement.
constexpr std::uint64_t kStatementEnds =
    Bit(Scan::eof) | Bit(Scan::semicolon) | Bit(Scan::end) | Bit(Scan::else_) |
    Bit(Scan::elsif) | Bit(Scan::until) | Bit(Scan::bar);

// Writes a section header on its own line and starts the entries' column.
void Header(std::string_view keyword) {
  LIO::WriteString(out, keyword);
  LIO::WriteLn(out);
  LIO::WriteString(out, kColumn);
  LIO::IndentHere(out);
}

// Passes over empty declarations: a ";" where a declaration may start.
void PassEmpty() {
  while (Scan::sym == Scan::semicolon) Scan::NextSymbol();
}

// ConstDeclaration = identdef "=" ConstExpression ";"
// The value is copied as raw source text, up to the ';'.
void ConstDec() {
  bool first = true;
  for (;;) {
    PassEmpty();
    if (Scan::sym != Scan::ident) break;
    Scan::Position n = 0;
    identdef(n);
    writing = Scan::exported;
    if (Scan::sym != Scan::eql) {
      Error("ConstDec:eq");
    } else if (Scan::ch != '\0' && static_cast<unsigned char>(Scan::ch) <= ' ') {
      // The blank after '=' (a line end reads as one); a value written
      // right after the '=' is copied from its first character.
      Scan::NextChar();
    }
    Text dest{};
    if (writing) {
      if (first) {
        first = false;
        Header("CONST  ");
      }
      WriteDeclared(n);
      LIO::WriteString(out, " = ");
      CopyText(';', dest);
      LIO::WriteString(out, dest.data());
      LIO::WriteString(out, ";");
      LIO::WriteLn(out);
    } else {
      CopyText(';', dest);
    }
    Scan::NextSymbol();
  }
}

// TypeDeclaration = identdef "=" type ";"
void TypeDec() {
  bool first = true;
  for (;;) {
    PassEmpty();
    if (Scan::sym != Scan::ident) break;
    Scan::Position n = 0;
    identdef(n);
    writing = Scan::exported;
    if (Scan::sym != Scan::eql) {
      Error("TypeDec:eq");
    } else {
      Scan::NextSymbol();
    }
    if (writing) {
      if (first) {
        first = false;
        Header("TYPE  ");
      }
      WriteDeclared(n);
      LIO::WriteString(out, " = ");
    }
    type();
    Chksym(Scan::semicolon);
    if (writing) {
      LIO::WriteString(out, " ;");
      EmptyLine();
    }
  }
}

// VariableDeclaration = IdentList ":" type ";"
void VarDecl() {
  PassEmpty();
  if (level == 0 && Scan::sym == Scan::ident) Header("VAR  ");
  bool any = false;
  for (;;) {
    PassEmpty();
    if (Scan::sym != Scan::ident) break;
    IdentList(true, writing);
    any = any || writing;
    if (Scan::sym != Scan::colon) {
      Error("VarDecl:colon");
    } else if (writing) {
      EchoCh(':');
    } else {
      Scan::NextSymbol();
    }
    type();
    Chksym(Scan::semicolon);
    if (writing) {
      LIO::WriteString(out, " ;");
      EmptyLine();
    }
  }
  if (any) LIO::WriteLn(out);
}

// The receiver of a type-bound procedure as it is written, "(VAR r:T)";
// empty for a procedure without one. It is read before the name that
// decides whether it is written, and written right after that name is read.
std::array<char, 2 * kTextSize + 8> receiver{};
std::size_t receiverLength = 0;

void AddToReceiver(std::string_view s) {
  std::size_t n = std::min(s.size(), receiver.size() - receiverLength);
  std::copy_n(s.data(), n, receiver.data() + receiverLength);
  receiverLength += n;
}

void AddNameToReceiver() {
  Text name{};
  Scan::CopyName(Scan::namePos, name);
  AddToReceiver(name.data());
}

// Receiver = "(" [VAR] ident ":" ident ")", read without an echo.
void Receiver() {
  Scan::NextSymbol();
  AddToReceiver("(");
  if (Scan::sym == Scan::var) {
    AddToReceiver("VAR ");
    Scan::NextSymbol();
  }
  if (Scan::sym == Scan::ident) AddNameToReceiver();
  Chksym(Scan::ident);
  AddToReceiver(":");
  Chksym(Scan::colon);
  if (Scan::sym == Scan::ident) AddNameToReceiver();
  Chksym(Scan::ident);
  AddToReceiver(")");
  Chksym(Scan::rparen);
}

// The heading's name and its written start. A forward declaration writes
// nothing: the full declaration gives the heading.
void HeadingName(bool forward) {
  Scan::Position n = 0;
  identdef(n);
  writing = Scan::exported && !forward;
  if (writing) {
    LIO::WriteLn(out);
    LIO::WriteString(out, "PROCEDURE ");
    if (receiverLength > 0) {
      LIO::WriteString(out, std::string_view(receiver.data(), receiverLength));
      LIO::WriteChar(out, ' ');
    }
    WriteDeclared(n);
  }
}

// ProcedureBody = DeclarationSequence [BEGIN StatementSequence | CODE assembler]
//                 [RETURN expression] END ident, after the heading.
void Body() {
  if (Scan::sym == Scan::semicolon) {
    EchoCh(';');
  } else {
    Error("DecSeq:semi");
  }
  writing = false;
  ++level;
  DecSeq();
  if (Scan::sym == Scan::begin) {
    Scan::NextSymbol();
    StatSeq();
  } else if (IsWord("CODE")) {
    SkipAssembler();
  } else if (Scan::sym == Scan::return_) {  // Oberon-07: a body of RETURN alone
    Scan::NextSymbol();
    expression();
  }
  --level;
  Chksym(Scan::end);
  Chksym(Scan::ident);
}

// ProcedureDeclaration = PROCEDURE [mark] [Receiver] identdef [FormalParameters]
//                        (";" ProcedureBody | code) ";"
// ForwardDeclaration = PROCEDURE "^" [Receiver] identdef [FormalParameters] ";"
// A mark "*", "-" or "+" right after PROCEDURE (interrupt and code
// procedures) is not written. A code procedure's heading is followed by
// its code (numbers, or a string) instead of a body.
void ProcDecl() {
  Scan::NextSymbol();
  bool forward = Scan::sym == Scan::arrow;
  if (forward || Scan::sym == Scan::times || Scan::sym == Scan::minus ||
      Scan::sym == Scan::plus) {
    Scan::NextSymbol();
  }
  receiverLength = 0;
  if (Scan::sym == Scan::lparen) Receiver();
  HeadingName(forward);
  if (Scan::sym == Scan::lparen) {
    EchoCh('(');
    FormalParms();
  }
  if (!forward) {
    if (Scan::sym == Scan::number || Scan::sym == Scan::string) {
      SkipTo(Scan::semicolon);
      if (writing && Scan::sym == Scan::semicolon) LIO::WriteChar(out, ';');
      writing = false;
    } else {
      Body();
    }
  }
  Chksym(Scan::semicolon);
}

// FOR ident ":=" expression TO expression [BY expression] DO StatSeq END,
// from the control variable on. BY is a name in the original language.
void ForStatement() {
  Scan::NextSymbol();
  Chksym(Scan::becomes);
  expression();
  Chksym(Scan::to);
  expression();
  if (IsWord("BY")) {
    Scan::NextSymbol();
    expression();
  }
  Chksym(Scan::do_);
  StatSeq();
  Chksym(Scan::end);
}

// Passes over the guards and statement sequences of a CASE (after OF) or
// a WITH (after WITH), up to their END, ELSE arm included.
//   case = [CaseLabelList ":" StatementSequence]
//   guard = qualident ":" qualident DO StatementSequence
void Arms(bool guards) {
  for (;;) {
    while (Scan::sym == Scan::bar) Scan::NextSymbol();
    if (Scan::sym == Scan::else_ || Scan::sym == Scan::end || Scan::sym == Scan::eof) {
      break;
    }
    if (guards) {
      // A guard begins with its variable. Without one nothing of the arm is
      // read, so that the loop ends even after a report, when qualident
      // leaves the symbol in place.
      if (Scan::sym != Scan::ident) {
        qualident();
        break;
      }
      qualident();
      Chksym(Scan::colon);
      qualident();
      Chksym(Scan::do_);
    } else {
      SkipTo(Scan::colon);
      Scan::NextSymbol();
    }
    StatSeq();
  }
  if (Scan::sym == Scan::else_) {
    Scan::NextSymbol();
    StatSeq();
  }
  Chksym(Scan::end);
}

}  // namespace

// DeclarationSequence = {CONST {ConstDeclaration} | TYPE {TypeDeclaration} |
//                        VAR {VariableDeclaration}} {ProcedureDeclaration ";"}
void DecSeq() {
  Nesting nest("DecSeq:too deep");
  if (nest.refused()) return;
  for (;;) {
    PassEmpty();
    Scan::Symbol keyword = Scan::sym;
    if (keyword != Scan::const_ && keyword != Scan::type && keyword != Scan::var) break;
    if (writing) LIO::WriteLn(out);
    Scan::NextSymbol();
    if (keyword == Scan::const_) {
      ConstDec();
    } else if (keyword == Scan::type) {
      TypeDec();
    } else {
      VarDecl();
    }
    LIO::ResetIndent(out);
  }
  for (;;) {
    PassEmpty();
    if (Scan::sym != Scan::procedure) break;
    ProcDecl();
  }
}

// StatementSequence = statement {";" statement}; only the structured
// statements are read, a simple one is passed over to its end.
void StatSeq() {
  Nesting nest("StatSeq:too deep");
  if (nest.refused()) return;
  for (;;) {
    switch (Scan::sym) {
      case Scan::if_:
        // IF expression THEN StatSeq {ELSIF expression THEN StatSeq} [ELSE StatSeq] END
        Scan::NextSymbol();
        expression();
        Chksym(Scan::then);
        StatSeq();
        while (Scan::sym == Scan::elsif) {
          Scan::NextSymbol();
          expression();
          Chksym(Scan::then);
          StatSeq();
        }
        if (Scan::sym == Scan::else_) {
          Scan::NextSymbol();
          StatSeq();
        }
        Chksym(Scan::end);
        break;
      case Scan::case_:
        // CASE expression OF case {"|" case} [ELSE StatSeq] END
        Scan::NextSymbol();
        expression();
        Chksym(Scan::of);
        Arms(false);
        break;
      case Scan::with:
        // WITH guard {"|" guard} [ELSE StatSeq] END
        Scan::NextSymbol();
        Arms(true);
        break;
      case Scan::while_:
        // WHILE expression DO StatSeq {ELSIF expression DO StatSeq} END
        // (the ELSIF arms are Oberon-07's)
        Scan::NextSymbol();
        expression();
        Chksym(Scan::do_);
        StatSeq();
        while (Scan::sym == Scan::elsif) {
          Scan::NextSymbol();
          expression();
          Chksym(Scan::do_);
          StatSeq();
        }
        Chksym(Scan::end);
        break;
      case Scan::repeat:
        // REPEAT StatSeq UNTIL expression
        Scan::NextSymbol();
        StatSeq();
        Chksym(Scan::until);
        expression();
        break;
      case Scan::loop:
        // LOOP StatSeq END
        Scan::NextSymbol();
        StatSeq();
        Chksym(Scan::end);
        break;
      case Scan::exit:
      case Scan::semicolon:
        Scan::NextSymbol();
        break;
      case Scan::return_:
        Scan::NextSymbol();
        expression();
        break;
      case Scan::ident:
        // An assignment or a call, to the end of the statement; a '|' ends
        // it too, so that the next arm of a CASE is read as an arm. The
        // symbols that end it are one set, tested in one step. FOR is a
        // name in the original language: a FOR statement (Oberon-2,
        // Oberon-07) is FOR followed by a name.
        if (IsWord("FOR")) {
          Scan::NextSymbol();
          if (Scan::sym == Scan::ident) {
            ForStatement();
            break;
          }
        } else {
          Scan::NextSymbol();
        }
        while ((kStatementEnds & Bit(Scan::sym)) == 0) Scan::NextSymbol();
        break;
      default:
        return;
    }
  }
}

void SkipTo(Scan::Symbol sym) {
  while (Scan::sym != sym && Scan::sym != Scan::eof) Scan::NextSymbol();
}

}  // namespace Tarnel
