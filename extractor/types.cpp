// Types and formal parameters, written in a compact form: records one
// field list per line after the word RECORD, only their marked fields.
#include "extractor/tarnel.h"

namespace Tarnel {

namespace {

// The attributes of Component Pascal that may stand before RECORD.
bool IsRecordAttribute() {
  return IsWord("EXTENSIBLE") || IsWord("ABSTRACT") || IsWord("LIMITED");
}

// RecordType = RECORD [SystemFlags] ["(" TypeName ")"] FieldListSequence END,
// from RECORD on, after what stood before it was written.
void RecordType() {
  std::int16_t outer = 0, recordCol = 0;
  LIO::GetIndent(out, outer);
  LIO::IndentHere(out);
  LIO::GetIndent(out, recordCol);
  EchoStr("RECORD");
  if (Scan::sym == Scan::lbrak) {
    if (writing) LIO::WriteChar(out, ' ');
    SystemFlags(true);
  }
  LIO::IndentHere(out);
  if (Scan::sym == Scan::lparen) {
    EchoCh('(');
    TypeName();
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
}

}  // namespace

// type = TypeName | ArrayType | RecordType | PointerType | ProcedureType
// ArrayType = ARRAY [SystemFlags] length {"," length} OF type
// PointerType = POINTER [SystemFlags] TO type
// ProcedureType = PROCEDURE {SystemFlags | registers} [FormalParameters] [RAISES ...]
// The flags of a type are written where they stand.
void type() {
  Nesting nest("type:too deep");
  if (nest.refused()) return;
  switch (Scan::sym) {
    case Scan::ident:
      if (IsRecordAttribute()) {
        // EXTENSIBLE RECORD …, or a type of that name
        Scan::Position word = Scan::namePos;
        Scan::KeepName();
        Scan::NextSymbol();
        if (Scan::sym == Scan::record) {
          if (writing) {
            WriteId(word);
            LIO::WriteChar(out, ' ');
          }
          RecordType();
        } else {
          if (writing) WriteId(word);
          QualidentAfterName();
          TypeArguments();
        }
        break;
      }
      TypeName();
      break;
    case Scan::array:
      EchoStr(" ARRAY ");
      if (Scan::sym == Scan::lbrak) {
        SystemFlags(true);
        if (writing && Scan::sym != Scan::of) LIO::WriteChar(out, ' ');
      }
      expression();
      while (Scan::sym == Scan::comma) {
        EchoCh(',');
        expression();
      }
      EchoStr(" OF ");  // takes the symbol after the lengths, OF or not
      type();
      break;
    case Scan::record:
      RecordType();
      break;
    case Scan::pointer:
      Scan::NextSymbol();
      if (writing) LIO::WriteString(out, "POINTER ");
      if (Scan::sym == Scan::lbrak) {
        SystemFlags(true);
        if (writing) LIO::WriteChar(out, ' ');
      }
      if (writing) LIO::WriteString(out, "TO ");
      Chksym(Scan::to);
      type();
      break;
    case Scan::procedure: {
      EchoStr("PROCEDURE ");
      Text marks{};
      ProcedureMarks(marks);
      if (writing && marks[0] != '\0') {
        LIO::WriteString(out, marks.data());
        LIO::WriteChar(out, ' ');
      }
      if (Scan::sym == Scan::lparen) {
        EchoCh('(');
        FormalParms();
      }
      Raises();
      break;
    }
    default:
      Error("type:unknown kind");
      break;
  }
}

// TypeName = qualident [TypeArguments]
void TypeName() {
  qualident();
  TypeArguments();
}

// TypeArguments = "(" TypeName {"," TypeName} ")", OOC's arguments of a
// type with parameters: ListDesc(E), G.ArrayList(G.Object).
void TypeArguments() {
  if (Scan::sym != Scan::lparen) return;
  EchoCh('(');
  for (;;) {
    TypeName();
    if (Scan::sym != Scan::comma) break;
    EchoCh(',');
  }
  if (Scan::sym == Scan::rparen) {
    EchoCh(')');
  } else {
    Error("TypeArguments:rpar");
  }
}

// What may stand between PROCEDURE and what follows it: system flags
// "[C]" and the register sets of the microcontroller compilers "{4..15}",
// added to marks as text, each after a blank but the first.
void ProcedureMarks(std::span<char> marks) {
  for (;;) {
    if (Scan::sym == Scan::lbrak) {
      if (marks[0] != '\0') AddText(marks, " ");
      ReadFlags(marks);
    } else if (Scan::sym == Scan::lbrace) {
      if (marks[0] != '\0') AddText(marks, " ");
      bool saved = writing;
      writing = false;
      Text set{};
      CopyText('}', set);
      writing = saved;
      AddText(marks, "{");
      AddText(marks, set.data());
      AddText(marks, "}");
      Scan::NextSymbol();
    } else {
      return;
    }
  }
}

// OOC's RAISES qualident {"," qualident} after a heading, written.
void Raises() {
  if (!IsWord("RAISES")) return;
  EchoStr(" RAISES ");
  for (;;) {
    qualident();
    if (Scan::sym != Scan::comma) return;
    EchoStr(", ");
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

// FormalParameters = "(" [FPSection {";" FPSection} [";" "..."]] ")" [":" TypeName]
// Called after the "(" has been taken. "..." ends the parameters of OOC's
// interfaces to C.
void FormalParms() {
  for (;;) {
    if (Scan::sym == Scan::upto) {
      Scan::NextSymbol();
      if (Scan::sym != Scan::period) {
        Error("FormalParms:dots");
        return;
      }
      EchoStr("...");
    }
    if (Scan::sym == Scan::rparen) {
      EchoCh(')');
      if (Scan::sym == Scan::colon) {
        EchoCh(':');
        TypeName();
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

// FPSection = [VAR | IN | OUT] FormalName {"," FormalName} ":" FormalType ["*" | "-"]
// FormalName = ident [SystemFlags]
// IN and OUT are Component Pascal's; OUT is a mode only before a name. A
// mark after the type is the register or read-only mark of the
// microcontroller compilers.
void FPSection() {
  if (Scan::sym == Scan::var) {
    EchoStr("VAR ");
  } else if (Scan::sym == Scan::in) {
    EchoStr("IN ");
  }
  if (Scan::sym != Scan::ident) {
    Error("FPSection:ident");
  } else {
    for (;;) {
      // OUT is kept until the next symbol tells whether it is the mode.
      Scan::Position name = Scan::namePos;
      bool mode = IsWord("OUT");
      if (mode) {
        Scan::KeepName();
      } else if (writing) {
        WriteId(name);
      }
      Scan::NextSymbol();
      if (mode && Scan::sym == Scan::ident) {
        if (writing) LIO::WriteString(out, "OUT ");
        continue;
      }
      if (mode && writing) WriteId(name);
      if (Scan::sym == Scan::lbrak) SystemFlags(true);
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
  TypeMark();
}

// The register or read-only mark after a type, "INTEGER*", "T-", written.
void TypeMark() {
  if (Scan::sym == Scan::times) {
    EchoCh('*');
  } else if (Scan::sym == Scan::minus) {
    EchoCh('-');
  }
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

// FormalType = {ARRAY [SystemFlags] [length {"," length}] OF} (TypeName | ProcedureType)
// The lengths are Oberon-07's; a procedure type is written as type writes it.
void FormalType() {
  while (Scan::sym == Scan::array) {
    Scan::NextSymbol();
    if (Scan::sym == Scan::lbrak) {
      if (writing) LIO::WriteString(out, "ARRAY ");
      SystemFlags(true);
      if (writing) LIO::WriteChar(out, ' ');
      if (!StartsExpression(Scan::sym) && writing) LIO::WriteString(out, "OF ");
      if (StartsExpression(Scan::sym)) {
        expression();
        while (Scan::sym == Scan::comma) {
          EchoCh(',');
          expression();
        }
        if (writing) LIO::WriteString(out, " OF ");
      }
    } else if (StartsExpression(Scan::sym)) {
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
    TypeName();
  }
}

}  // namespace Tarnel
