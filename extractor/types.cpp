// Types and formal parameters, written in a compact form: records one
// field list per line after the word RECORD, only their marked fields.
#include "extractor/tarnel.h"

namespace Tarnel {

// type = qualident | ArrayType | RecordType | PointerType | ProcedureType
void type() {
  Nesting nest("type:too deep");
  if (nest.refused()) return;
  switch (Scan::sym) {
    case Scan::ident:
      qualident();
      break;
    case Scan::array:
      // ARRAY length {"," length} OF type
      EchoStr(" ARRAY ");
      expression();
      while (Scan::sym == Scan::comma) {
        EchoCh(',');
        expression();
      }
      EchoStr(" OF ");  // takes the symbol after the lengths, OF or not
      type();
      break;
    case Scan::record: {
      // RECORD ["(" qualident ")"] FieldListSequence END
      std::int16_t outer = 0, recordCol = 0;
      LIO::GetIndent(out, outer);
      LIO::IndentHere(out);
      LIO::GetIndent(out, recordCol);
      EchoStr("RECORD");
      LIO::IndentHere(out);
      if (Scan::sym == Scan::lparen) {
        EchoCh('(');
        qualident();
        if (Scan::sym == Scan::rparen) {
          EchoCh(')');
        } else {
          Error("type:rpar");
        }
      }
      if (writing) LIO::WriteLn(out);
      FieldListSequence();
      LIO::SetIndent(out, recordCol);
      if (Scan::sym == Scan::end) {
        if (writing) LIO::WriteLn(out);
        EchoStr("END");
      } else {
        Error("type:rec not ended");
      }
      LIO::SetIndent(out, outer);
      break;
    }
    case Scan::pointer:
      // POINTER TO type
      Scan::NextSymbol();
      if (writing) LIO::WriteString(out, "POINTER TO ");
      Chksym(Scan::to);
      type();
      break;
    case Scan::procedure:
      // PROCEDURE [FormalParameters]
      EchoStr("PROCEDURE ");
      if (Scan::sym == Scan::lparen) {
        EchoCh('(');
        FormalParms();
      }
      break;
    default:
      Error("type:unknown kind");
      break;
  }
}

// FieldListSequence = FieldList {";" FieldList}
// FieldList = [IdentList ":" type]
// An empty field list (before a ";" or END) writes nothing.
void FieldListSequence() {
  bool saved = writing;
  writing = false;
  for (;;) {
    if (Scan::sym == Scan::semicolon || Scan::sym == Scan::end) {
      writing = false;
    } else {
      bool any = false;
      IdentList(saved, any);
      writing = saved && any;
      if (Scan::sym == Scan::colon) EchoCh(':');
      type();
    }
    if (Scan::sym != Scan::semicolon) break;
    EchoStr(" ;");
    if (writing) LIO::WriteLn(out);
    if (Scan::sym != Scan::ident && Scan::sym != Scan::semicolon &&
        Scan::sym != Scan::end)
      break;
  }
  writing = saved;
}

// FormalParameters = "(" [FPSection {";" FPSection}] ")" [":" qualident]
// Called after the "(" has been taken.
void FormalParms() {
  for (;;) {
    if (Scan::sym == Scan::rparen) {
      EchoCh(')');
      if (Scan::sym == Scan::colon) {
        EchoCh(':');
        qualident();
      }
      return;
    }
    FPSection();
    if (Scan::sym == Scan::semicolon) {
      EchoCh(';');
    } else if (Scan::sym != Scan::rparen) {
      Error("FormalParms:not rpar");
      return;
    }
  }
}

// FPSection = [VAR] ident {"," ident} ":" FormalType
void FPSection() {
  if (Scan::sym == Scan::var) EchoStr("VAR ");
  if (Scan::sym != Scan::ident) {
    Error("FPSection:ident");
  } else {
    for (;;) {
      if (writing) WriteId(Scan::namePos);
      Scan::NextSymbol();
      if (Scan::sym == Scan::comma) {
        EchoCh(',');
      } else if (Scan::sym != Scan::colon) {
        Error("FPSection:colon");
      }
      if (Scan::sym != Scan::ident) break;
    }
  }
  if (Scan::sym == Scan::colon) {
    EchoCh(':');
  } else {
    Error("FPSection:colon1");
  }
  FormalType();
}

namespace {

// The symbols that begin an expression.
bool StartsExpression(Scan::Symbol sym) {
  switch (sym) {
    case Scan::number:
    case Scan::string:
    case Scan::ident:
    case Scan::lparen:
    case Scan::lbrace:
    case Scan::plus:
    case Scan::minus:
    case Scan::not_:
    case Scan::nil:
      return true;
    default:
      return false;
  }
}

}  // namespace

// FormalType = {ARRAY [length {"," length}] OF} (qualident | ProcedureType)
// The lengths are Oberon-07's; a procedure type is written as type writes it.
void FormalType() {
  while (Scan::sym == Scan::array) {
    Scan::NextSymbol();
    if (StartsExpression(Scan::sym)) {
      if (writing) LIO::WriteString(out, "ARRAY ");
      expression();
      while (Scan::sym == Scan::comma) {
        EchoCh(',');
        expression();
      }
      if (writing) LIO::WriteString(out, " OF ");
    } else if (writing) {
      LIO::WriteString(out, "ARRAY OF ");
    }
    Chksym(Scan::of);
  }
  if (Scan::sym == Scan::procedure) {
    type();
  } else {
    qualident();
  }
}

}  // namespace Tarnel
