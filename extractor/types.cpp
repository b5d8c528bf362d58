// Types and formal parameters, written in a compact form: records one
// field list per line after the word RECORD, only their marked fields.
#include "extractor/tarnel.h"

namespace Tarnel {

namespace {

// The attributes of Component Pascal that may stand before RECORD.
bool IsRecordAttribute() {
  return IsWord("EXTENSIBLE") || IsWord("ABSTRACT") || IsWord("LIMITED");
}

// BaseType = "(" TypeName ")", the base of a record or an object type,
// if one follows; its bracket written as open.
void BaseType(std::string_view open) {
  if (Scan::sym != Scan::lparen) return;
  Accept(open);
  TypeName();
  if (Scan::sym == Scan::rparen) {
    Accept(')');
  } else {
    Error("type:rpar");
  }
}

// RecordType = RECORD [SystemFlags] ["(" TypeName ")"] FieldListSequence END,
// from RECORD on, after what stood before it was written.
void RecordType() {
  std::int16_t outer = 0, recordCol = 0;
  LIO::GetIndent(interfaceFile, outer);
  LIO::IndentHere(interfaceFile);
  LIO::GetIndent(interfaceFile, recordCol);
  Accept("RECORD");
  if (Scan::sym == Scan::lbrak) {
    if (writing) LIO::WriteChar(interfaceFile, ' ');
    SystemFlags(true);
  }
  if (Scan::sym == Scan::lbrace) {
    if (writing) LIO::WriteChar(interfaceFile, ' ');
    BraceFlags(true);
  }
  LIO::IndentHere(interfaceFile);
  BaseType("(");
  if (writing) LIO::WriteLn(interfaceFile);
  FieldListSequence();
  Members();  // Active Oberon: methods, and fields in VAR sections
  LIO::SetIndent(interfaceFile, recordCol);
  if (Scan::sym == Scan::end) {
    if (writing) LIO::WriteLn(interfaceFile);
    Accept("END");
  } else {
    Error("type:rec not ended");
  }
  LIO::SetIndent(interfaceFile, outer);
}

// Whether the word OBJECT read last begins an object type: one is
// followed by its flags, its base, its members, its body or its END; the
// name OBJECT alone is Active Oberon's type of any object. An object type
// without members ends at once (OBJECT END) only where a declared type
// stands, so that a field of the type OBJECT may end a record.
bool ObjectFollows(bool declared) {
  switch (Scan::sym) {
    case Scan::lparen:
    case Scan::lbrace:
    case Scan::lbrak:
    case Scan::var:
    case Scan::const_:
    case Scan::type:
    case Scan::procedure:
    case Scan::begin:
      return true;
    case Scan::end:
      return declared;
    default:
      return IsWord("OPERATOR");
  }
}

// ObjectType = OBJECT [Flags | SystemFlags] ["(" TypeName ")"] Members
//              [BEGIN [Flags] StatementSequence] END [ident], after OBJECT.
// Written like a record: its exported variables as fields and its exported
// methods as headings, one a line at the column after OBJECT, then END;
// the body is not written.
void ObjectType() {
  std::int16_t outer = 0, objectCol = 0;
  LIO::GetIndent(interfaceFile, outer);
  LIO::IndentHere(interfaceFile);
  LIO::GetIndent(interfaceFile, objectCol);
  if (writing) LIO::WriteString(interfaceFile, "OBJECT");
  if (Scan::sym == Scan::lbrace) {
    if (writing) LIO::WriteChar(interfaceFile, ' ');
    BraceFlags(true);
  } else if (Scan::sym == Scan::lbrak) {
    if (writing) LIO::WriteChar(interfaceFile, ' ');
    SystemFlags(true);
  }
  LIO::IndentHere(interfaceFile);
  BaseType(" (");
  if (writing) LIO::WriteLn(interfaceFile);
  Members();
  if (Scan::sym == Scan::begin) {
    WritingAs quiet(false);
    Scan::NextSymbol();
    BlockFlags();
    StatSeq();
  }
  LIO::SetIndent(interfaceFile, objectCol);
  if (Scan::sym == Scan::end) {
    if (writing) LIO::WriteLn(interfaceFile);
    Accept("END");
    if (Scan::sym == Scan::ident) Scan::NextSymbol();  // the type's name
  } else {
    Error("type:object not ended");
  }
  LIO::SetIndent(interfaceFile, outer);
}

// EnumerationType = ENUM ["(" qualident ")"] identdef ["=" expression]
//                   {"," identdef ["=" expression]} END, after ENUM.
// Written with the exported names (and their values): ENUM a, b = 5 END.
void EnumerationType() {
  if (writing) LIO::WriteString(interfaceFile, "ENUM");
  if (Scan::sym == Scan::lparen) {
    Accept(" (");
    qualident();
    if (Scan::sym == Scan::rparen) {
      Accept(')');
    } else {
      Error("type:rpar");
    }
  }
  WritingAs items(writing);
  const bool saved = items.saved();
  bool first = true;
  while (Scan::sym == Scan::ident) {
    Scan::Position n = 0;
    identdef(n);
    writing = saved && exported;
    if (writing) {
      LIO::WriteString(interfaceFile, first ? " " : ", ");
      first = false;
      WriteDeclared(n);
    }
    if (Scan::sym == Scan::eql || Scan::sym == Scan::becomes) {
      Accept(" = ");
      expression();
    }
    writing = saved;
    if (Scan::sym != Scan::comma) break;
    Scan::NextSymbol();
  }
  if (Scan::sym == Scan::end) {
    Accept(" END");
  } else {
    Error("type:enum not ended");
  }
}

}  // namespace

// type = TypeName | ArrayType | RecordType | PointerType | ProcedureType
// ArrayType = ARRAY [SystemFlags] length {"," length} OF type
// PointerType = POINTER [SystemFlags] TO type
// ProcedureType = PROCEDURE {SystemFlags | registers} [FormalParameters] [RAISES ...]
// The flags of a type are written where they stand.
void type(bool declared) {
  Nesting nest("type:too deep");
  if (nest.refused()) return;
  switch (Scan::sym) {
    case Scan::ident:
      if (IsWord("OBJECT") || IsWord("ENUM") || IsWord("ALIAS")) {
        // Active Oberon's object, enumeration and alias types, or a type
        // of that name
        Scan::Position word = Scan::namePos;
        const bool object = IsWord("OBJECT"), enumeration = IsWord("ENUM");
        Scan::KeepName();
        Scan::NextSymbol();
        if (object && ObjectFollows(declared)) {
          ObjectType();
        } else if (enumeration &&
                   (Scan::sym == Scan::ident || Scan::sym == Scan::lparen)) {
          EnumerationType();
        } else if (!object && !enumeration && Scan::sym == Scan::of) {
          Accept("ALIAS OF ");
          type();
        } else {
          if (writing) WriteId(word);
          QualidentAfterName();
          TypeArguments();
        }
        break;
      }
      if (IsRecordAttribute()) {
        // EXTENSIBLE RECORD …, or a type of that name
        Scan::Position word = Scan::namePos;
        Scan::KeepName();
        Scan::NextSymbol();
        if (Scan::sym == Scan::record) {
          if (writing) {
            WriteId(word);
            LIO::WriteChar(interfaceFile, ' ');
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
      Accept(" ARRAY ");
      if (Scan::sym == Scan::lbrak) {
        SystemFlags(true);
        if (writing && Scan::sym != Scan::of) LIO::WriteChar(interfaceFile, ' ');
      }
      expression();
      while (Scan::sym == Scan::comma) {
        Accept(',');
        expression();
      }
      Accept(" OF ");  // takes the symbol after the lengths, OF or not
      type();
      break;
    case Scan::record:
      RecordType();
      break;
    case Scan::pointer:
      Scan::NextSymbol();
      if (writing) LIO::WriteString(interfaceFile, "POINTER ");
      if (Scan::sym == Scan::lbrak) {
        SystemFlags(true);
        if (writing) LIO::WriteChar(interfaceFile, ' ');
      }
      if (Scan::sym == Scan::lbrace) {
        BraceFlags(true);
        if (writing) LIO::WriteChar(interfaceFile, ' ');
      }
      if (writing) LIO::WriteString(interfaceFile, "TO ");
      Chksym(Scan::to);
      type();
      break;
    case Scan::procedure: {
      Accept("PROCEDURE ");
      Text marks{};
      ProcedureMarks(marks);
      if (writing && marks[0] != '\0') {
        LIO::WriteString(interfaceFile, marks.data());
        LIO::WriteChar(interfaceFile, ' ');
      }
      if (Scan::sym == Scan::lparen) {
        Accept('(');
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
  Accept('(');
  for (;;) {
    TypeName();
    if (Scan::sym != Scan::comma) break;
    Accept(',');
  }
  if (Scan::sym == Scan::rparen) {
    Accept(')');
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
      ReadBraceFlags(marks);
    } else {
      return;
    }
  }
}

// OOC's RAISES qualident {"," qualident} after a heading, written.
void Raises() {
  if (!IsWord("RAISES")) return;
  Accept(" RAISES ");
  for (;;) {
    qualident();
    if (Scan::sym != Scan::comma) return;
    Accept(", ");
  }
}

// FieldListSequence = FieldList {";" FieldList}
// FieldList = [IdentList ":" type]
// An empty field list (before a ";" or END) writes nothing.
void FieldListSequence() {
  WritingAs fields(false);
  const bool saved = fields.saved();
  for (;;) {
    if (Scan::sym == Scan::semicolon || Scan::sym == Scan::end) {
      writing = false;
    } else {
      TakeDoc();
      bool any = false;
      IdentList(saved, any, MarkDeclaration);
      writing = saved && any;
      if (Scan::sym == Scan::colon) Accept(':');
      type();
    }
    if (Scan::sym != Scan::semicolon) break;
    Accept(" ;");
    if (writing) LIO::WriteLn(interfaceFile);
    if (Scan::sym != Scan::ident && Scan::sym != Scan::semicolon &&
        Scan::sym != Scan::end)
      break;
  }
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
      Accept("...");
    }
    if (Scan::sym == Scan::rparen) {
      Accept(')');
      if (Scan::sym == Scan::colon) {
        Accept(':');
        TypeName();
      }
      return;
    }
    FPSection();
    if (Scan::sym == Scan::semicolon) {
      Accept(';');
    } else if (Scan::sym != Scan::rparen) {
      Error("FormalParms:not rpar");
      return;
    }
  }
}

// FPSection = [VAR | IN | OUT | CONST] FormalName {"," FormalName} ":" FormalType ["*" |
// "-"] FormalName = ident [SystemFlags | Flags] [(":=" | "=") expression] IN and OUT are
// Component Pascal's; OUT is a mode only before a name. CONST, the flags in braces and
// the default value are Active Oberon's. A mark after the type is the register or
// read-only mark of the microcontroller compilers.
void FPSection() {
  if (Scan::sym == Scan::var) {
    Accept("VAR ");
  } else if (Scan::sym == Scan::in) {
    Accept("IN ");
  } else if (Scan::sym == Scan::const_) {
    Accept("CONST ");  // Active Oberon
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
        if (writing) LIO::WriteString(interfaceFile, "OUT ");
        continue;
      }
      if (mode && writing) WriteId(name);
      if (Scan::sym == Scan::lbrak) SystemFlags(true);
      if (Scan::sym == Scan::lbrace) BraceFlags(true);
      if (Scan::sym == Scan::becomes || Scan::sym == Scan::eql) {
        // Active Oberon's default value, written: sign:=0
        Accept(Scan::sym == Scan::becomes ? ":=" : "=");
        expression();
      }
      if (Scan::sym == Scan::comma) {
        Accept(',');
      } else if (Scan::sym != Scan::colon) {
        Error("FPSection:colon");
      }
      if (Scan::sym != Scan::ident) break;
    }
  }
  if (Scan::sym == Scan::colon) {
    Accept(':');
  } else {
    Error("FPSection:colon1");
  }
  FormalType();
  TypeMark();
}

// The register or read-only mark after a type, "INTEGER*", "T-", written.
void TypeMark() {
  if (Scan::sym == Scan::times) {
    Accept('*');
  } else if (Scan::sym == Scan::minus) {
    Accept('-');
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
      if (writing) LIO::WriteString(interfaceFile, "ARRAY ");
      SystemFlags(true);
      if (writing) LIO::WriteChar(interfaceFile, ' ');
      if (!StartsExpression(Scan::sym) && writing) LIO::WriteString(interfaceFile, "OF ");
      if (StartsExpression(Scan::sym)) {
        expression();
        while (Scan::sym == Scan::comma) {
          Accept(',');
          expression();
        }
        if (writing) LIO::WriteString(interfaceFile, " OF ");
      }
    } else if (StartsExpression(Scan::sym)) {
      if (writing) LIO::WriteString(interfaceFile, "ARRAY ");
      expression();
      while (Scan::sym == Scan::comma) {
        Accept(',');
        expression();
      }
      if (writing) LIO::WriteString(interfaceFile, " OF ");
    } else if (writing) {
      LIO::WriteString(interfaceFile, "ARRAY OF ");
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
