// Declaration sequences: the constant, type and variable sections and the
// procedure declarations, with the exported ones written one entry per line
// from column 11; and the skipper that passes over procedure bodies.
#include <algorithm>
#include <utility>

#include "extractor/tarnel.h"

namespace Tarnel {

bool docs = false;
std::vector<Interface::Anchor> anchors;
std::string_view moduleDoc;
std::uint64_t reportStart = 0;
std::uint64_t reportEnd = 0;

namespace {

// The doc comment of the declaration being read, until it is written; and
// the one before a section's keyword, for the section's first declaration.
std::string_view pendingDoc;
std::string_view sectionDoc;

}  // namespace

void TakeDoc(std::string_view fallback) {
  if (!docs) return;
  pendingDoc = Scan::DocComment();
  if (pendingDoc.empty()) pendingDoc = fallback;
}

void MarkDeclaration() {
  if (!docs || pendingDoc.empty()) return;
  anchors.push_back({LIO::Written(interfaceFile), pendingDoc});
  pendingDoc = {};
}

namespace {

constexpr std::string_view kColumn = "           ";  // entries start in column 11

// The declarations being read are the members of an object or record type
// (Active Oberon): its variables are written as its fields and its methods
// as headings inside it, each on a line of its own, when the type is
// written (typeWritten); its constants and types are read, not written.
bool inType = false;
bool typeWritten = false;

// Starts the line of a member: a new line at the members' indentation,
// unless the line holds nothing yet.
void StartMember() {
  std::int16_t indent = 0;
  LIO::GetIndent(interfaceFile, indent);
  if (interfaceFile->column > indent) LIO::WriteLn(interfaceFile);
  MarkDeclaration();
}

// Starts a written procedure or operator heading: on a line of its own in
// the type it belongs to, else as a declaration; then its keyword, and the
// marks after it when there are any.
void StartHeading(std::string_view keyword, const char* marks) {
  if (inType) {
    StartMember();
  } else {
    LIO::WriteLn(interfaceFile);
    MarkDeclaration();
  }
  LIO::WriteString(interfaceFile, keyword);
  if (marks[0] != '\0') {
    LIO::WriteString(interfaceFile, marks);
    LIO::WriteChar(interfaceFile, ' ');
  }
}

// Writes a section header on its own line and starts the entries' column.
void Header(std::string_view keyword) {
  LIO::WriteString(interfaceFile, keyword);
  LIO::WriteLn(interfaceFile);
  LIO::WriteString(interfaceFile, kColumn);
  LIO::IndentHere(interfaceFile);
}

// Passes over empty declarations: a ";" where a declaration may start.
void PassEmpty() {
  while (Scan::sym == Scan::semicolon) Scan::NextSymbol();
}

bool CodeBodyStarts();

// Whether the declarations of a section end at the current symbol: at no
// name, at the CODE of a procedure's body of assembler, or at an operator
// (Active Oberon).
bool DeclarationsEnd() {
  return Scan::sym != Scan::ident || CodeBodyStarts() || IsWord("OPERATOR");
}

// Whether the word CODE that stands where a declaration may start begins
// a procedure's body of assembler instead (Native Oberon, Oberon System 3:
// local declarations, then CODE): a name being declared is followed by
// ":", ",", "=" or a mark. The blanks before that character are passed
// over here, as the next symbol would pass them.
bool CodeBodyStarts() {
  if (level == 0 || !IsWord("CODE")) return false;
  while (Scan::ch != '\0' && Scan::ch <= ' ') Scan::NextChar();
  switch (Scan::ch) {
    case ':':
    case ',':
    case '=':
    case '*':
    case '-':
    case '!':
    case '[':
      return false;
    default:
      return true;
  }
}

// ConstDeclaration = identdef "=" ConstExpression ";"
// The value is copied as raw source text, up to the ';'.
void ConstDec() {
  bool first = true;
  for (;;) {
    PassEmpty();
    if (DeclarationsEnd()) break;
    TakeDoc(std::exchange(sectionDoc, {}));
    Scan::Position n = 0;
    identdef(n);
    writing = exported && !inType;
    if (Scan::sym != Scan::eql) {
      Error("ConstDec:eq");
    } else if (Scan::ch != '\0' && Scan::ch <= ' ') {
      // The blank after '=' (a line end reads as one); a value written
      // right after the '=' is copied from its first character.
      Scan::NextChar();
    }
    const Scan::Mark value = Scan::MarkHere();
    Text dest{};
    if (writing) {
      if (first) {
        first = false;
        Header("CONST  ");
      }
      MarkDeclaration();
      WriteDeclared(n);
      LIO::WriteString(interfaceFile, " = ");
      CopyText(';', dest);
      LIO::WriteString(interfaceFile, dest.data());
      LIO::WriteString(interfaceFile, ";");
      LIO::WriteLn(interfaceFile);
    } else {
      CopyText(';', dest);
    }
    // The value copied is read again as symbols: it must be one
    // expression. After a report the copy alone goes on, as before it; a
    // value with pragmas in it may hold the branches of a condition, and
    // is copied but not checked.
    if (!errorSeen) {
      Scan::Rewind(value);
      std::int32_t pragmas = Scan::pragmas;
      Scan::NextSymbol();
      operandMissing = false;
      {
        WritingAs quiet(false);
        expression();
      }
      if (Scan::pragmas != pragmas) {
        while (Scan::sym != Scan::semicolon && Scan::sym != Scan::eof) Scan::NextSymbol();
      } else if (operandMissing || Scan::sym != Scan::semicolon) {
        Error("ConstDec:expression");
        return;
      }
    }
    Scan::NextSymbol();
  }
}

// TypeParameters = "(" ident {"," ident} ":" TypeName {";" ...} ")", OOC's
// parameters of a type, "(E:G.Object)", added to text.
void AddTypeParameters(std::span<char> text);

// TypeDeclaration = identdef [TypeParameters] "=" type ";"
void TypeDec() {
  bool first = true;
  for (;;) {
    PassEmpty();
    if (DeclarationsEnd()) break;
    TakeDoc(std::exchange(sectionDoc, {}));
    Scan::Position n = 0;
    identdef(n);
    writing = exported && !inType;
    Text parameters{};
    if (Scan::sym == Scan::lparen) AddTypeParameters(parameters);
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
      MarkDeclaration();
      WriteDeclared(n);
      LIO::WriteString(interfaceFile, parameters.data());
      LIO::WriteString(interfaceFile, " = ");
    }
    type(true);
    Chksym(Scan::semicolon);
    if (writing) {
      LIO::WriteString(interfaceFile, " ;");
      EmptyLine();
    }
  }
}

// VariableDeclaration = IdentList ":" type ["*" | "-"] ";"
void VarDecl() {
  PassEmpty();
  if (level == 0 && Scan::sym == Scan::ident) Header("VAR  ");
  bool any = false;
  for (;;) {
    PassEmpty();
    if (DeclarationsEnd()) break;
    TakeDoc(std::exchange(sectionDoc, {}));
    IdentList(true, writing, MarkDeclaration);
    any = any || writing;
    if (Scan::sym == Scan::colon) {
      if (writing) {
        Accept(':');
      } else {
        Scan::NextSymbol();
      }
      type();
      TypeMark();
    } else if (!initialized || Scan::sym != Scan::semicolon) {
      // Active Oberon: a variable with an initial value may go without
      // its type.
      Error("VarDecl:colon");
    }
    // Active Oberon: the last declaration before the body needs no ";".
    if (Scan::sym != Scan::begin) Chksym(Scan::semicolon);
    if (writing) {
      LIO::WriteString(interfaceFile, " ;");
      EmptyLine();
    }
  }
  if (any) LIO::WriteLn(interfaceFile);
}

// What stands between PROCEDURE and a heading's name, as it is written:
// the receiver of a type-bound procedure "(VAR r:T)", an interrupt
// handler's vector "(M.V)", system flags and register sets. It is read
// before the name that decides whether it is written, and written right
// after that name is read.
Text prefix{};

void AddName(std::span<char> text) {
  Text name{};
  Scan::CopyName(Scan::namePos, name);
  AddText(text, name.data());
}

// The text of a TypeName, "ArrayList(E)", added to text.
void AddTypeName(std::span<char> text) {
  Nesting nest("TypeName:too deep");
  if (nest.refused()) return;
  if (Scan::sym == Scan::ident) AddName(text);
  Chksym(Scan::ident);
  if (Scan::sym == Scan::period) {
    Scan::NextSymbol();
    AddText(text, ".");
    if (Scan::sym == Scan::ident) AddName(text);
    Chksym(Scan::ident);
  }
  if (Scan::sym != Scan::lparen) return;
  Scan::NextSymbol();
  AddText(text, "(");
  for (;;) {
    AddTypeName(text);
    if (Scan::sym != Scan::comma) break;
    Scan::NextSymbol();
    AddText(text, ",");
  }
  AddText(text, ")");
  Chksym(Scan::rparen);
}

void AddTypeParameters(std::span<char> text) {
  Scan::NextSymbol();
  AddText(text, "(");
  for (;;) {
    if (Scan::sym == Scan::ident) AddName(text);
    Chksym(Scan::ident);
    if (Scan::sym == Scan::comma) {
      Scan::NextSymbol();
      AddText(text, ",");
      continue;
    }
    AddText(text, ":");
    Chksym(Scan::colon);
    AddTypeName(text);
    if (Scan::sym != Scan::semicolon) break;
    Scan::NextSymbol();
    AddText(text, ";");
  }
  AddText(text, ")");
  Chksym(Scan::rparen);
}

// Receiver = "(" [VAR | IN] ident ":" TypeName ")", read without an echo.
void Receiver() {
  Scan::NextSymbol();
  AddText(prefix, "(");
  if (Scan::sym == Scan::var) {
    AddText(prefix, "VAR ");
    Scan::NextSymbol();
  } else if (Scan::sym == Scan::in) {
    AddText(prefix, "IN ");
    Scan::NextSymbol();
  }
  if (Scan::sym == Scan::ident) AddName(prefix);
  Chksym(Scan::ident);
  AddText(prefix, ":");
  Chksym(Scan::colon);
  AddTypeName(prefix);
  AddText(prefix, ")");
  Chksym(Scan::rparen);
}

// The vector number of an interrupt handler, "(M.ADC10_VECTOR)", after
// PROCEDURE and its mark, as it stands.
void Vector() {
  Text text{};
  {
    WritingAs quiet(false);
    CopyText(')', text);
  }
  AddText(prefix, "(");
  AddText(prefix, text.data());
  AddText(prefix, ")");
  Scan::NextSymbol();
}

// The heading's name and its written start; the name's position goes to
// n. A forward declaration writes nothing: the full declaration gives the
// heading. An initializer (Active Oberon) has its "&" before the name. A
// method of an object or record is written on a line of its own in the
// type, when the type is written.
void HeadingName(bool forward, bool initializer, Scan::Position& n) {
  identdef(n);
  writing = exported && !forward && (!inType || typeWritten);
  if (writing) {
    StartHeading("PROCEDURE ", prefix.data());
    if (initializer) LIO::WriteChar(interfaceFile, '&');
    WriteDeclared(n);
  }
}

// ProcedureBody = DeclarationSequence [BEGIN StatementSequence | CODE assembler]
//                 [RETURN expression] END ident, after the heading; the
// name after END must be the procedure's own, kept at name.
void BodyAfterHeading(Scan::Position name);

void Body(Scan::Position name) {
  if (Scan::sym == Scan::semicolon) {
    Accept(';');
  } else {
    Error("DecSeq:semi");
  }
  BodyAfterHeading(name);
}

// The body after the heading's ";".
void BodyAfterHeading(Scan::Position name) {
  writing = false;
  ++level;
  DecSeq();
  if (Scan::sym == Scan::begin) {
    Scan::NextSymbol();
    BlockFlags();
    StatSeq();
  } else if (IsWord("CODE")) {
    SkipAssembler();
  } else if (Scan::sym == Scan::return_) {  // Oberon-07: a body of RETURN alone
    Scan::NextSymbol();
    expression();
  }
  --level;
  Chksym(Scan::end);
  if (name == 0) {
    // An operator's body ends with its string (or character).
    if (Scan::sym == Scan::string || Scan::sym == Scan::number) {
      Scan::NextSymbol();
    } else {
      Chksym(Scan::string);
    }
  } else if (Scan::sym != Scan::ident) {
    Chksym(Scan::ident);
  } else if (!IsName(name)) {
    Error("Body:name");
  } else {
    Scan::NextSymbol();
  }
}

// The attributes of a method after its heading (Component Pascal),
// ", NEW, ABSTRACT", written. True when one of them says that the method
// has no body (ABSTRACT, EMPTY).
bool MethodAttributes() {
  bool bodiless = false;
  while (Scan::sym == Scan::comma) {
    Accept(", ");
    bodiless = bodiless || IsWord("ABSTRACT") || IsWord("EMPTY");
    if (Scan::sym == Scan::ident && writing) WriteId(Scan::namePos);
    Chksym(Scan::ident);
  }
  return bodiless;
}

// ProcedureDeclaration = PROCEDURE [mark] [Receiver | "(" vector ")"]
//     {SystemFlags | registers} identdef [FormalParameters] [RAISES …]
//     {"," attribute} (";" ProcedureBody | code) ";"
// ForwardDeclaration = PROCEDURE "^" [Receiver] identdef [FormalParameters] ";"
// A mark "*", "-" or "+" right after PROCEDURE (interrupt and code
// procedures), or "^" with a number, is not written; after a mark a
// parenthesis holds an interrupt handler's vector. A code procedure's
// heading is followed by its code (numbers, or a string) instead of a
// body; one marked "-" may have no code at all. The abstract and empty
// methods of Component Pascal and the procedures of an interface module
// have no body either.
void ProcDecl() {
  TakeDoc();
  Scan::NextSymbol();
  bool forward = Scan::sym == Scan::arrow;
  bool code = Scan::sym == Scan::minus;
  bool initializer = Scan::sym == Scan::and_;
  bool marked = forward || code || Scan::sym == Scan::times || Scan::sym == Scan::plus;
  if (marked || initializer) Scan::NextSymbol();
  if (forward && Scan::sym == Scan::number) {
    forward = false;  // PROCEDURE^n
    Scan::NextSymbol();
  }
  prefix[0] = '\0';
  if (Scan::sym == Scan::lparen) {
    if (marked && !forward) {
      Vector();
    } else {
      Receiver();
    }
  }
  Text marks{};
  ProcedureMarks(marks);
  if (marks[0] != '\0') {
    if (prefix[0] != '\0') AddText(prefix, " ");
    AddText(prefix, marks.data());
    // Active Oberon: the flags, then the mark of an inline procedure or
    // of an initializer.
    if (Scan::sym == Scan::minus) {
      code = true;
      Scan::NextSymbol();
    } else if (Scan::sym == Scan::and_) {
      initializer = true;
      Scan::NextSymbol();
    }
  }
  // The procedures of an interface module have no body.
  bool bodiless = foreign;
  Scan::Position name = 0;
  HeadingName(forward, initializer, name);
  if (Scan::sym == Scan::lparen) {
    Accept('(');
    FormalParms();
  }
  Raises();
  bodiless = MethodAttributes() || bodiless;
  if (!forward) {
    if (Scan::sym == Scan::number || Scan::sym == Scan::string) {
      SkipTo(Scan::semicolon);
      if (writing && Scan::sym == Scan::semicolon) LIO::WriteChar(interfaceFile, ';');
      writing = false;
    } else if (bodiless && Scan::sym == Scan::semicolon) {
      if (writing) LIO::WriteChar(interfaceFile, ';');
      writing = false;
      Scan::NextSymbol();
      return;
    } else if (code && Scan::sym == Scan::semicolon) {
      // A code procedure without code is followed by the next procedure,
      // or by the module's END; an inline procedure (Active Oberon) by its
      // declarations or body.
      Accept(';');
      if (Scan::sym == Scan::procedure || Scan::sym == Scan::end ||
          Scan::sym == Scan::eof) {
        writing = false;
        return;
      }
      BodyAfterHeading(name);
    } else {
      Body(name);
    }
  }
  Chksym(Scan::semicolon);
}

// OperatorDeclaration = OPERATOR {Flags} ["-"] string ["*" | "-"]
//     FormalParameters ";" ProcedureBody string
// Active Oberon's operators, written like headings: OPERATOR "+"(a,b:V):V;
// A one-character operator comes from the scanner as a character constant.
void OperatorDecl() {
  TakeDoc();
  Scan::NextSymbol();
  Text marks{};
  ProcedureMarks(marks);
  if (Scan::sym == Scan::minus) Scan::NextSymbol();  // an inline operator
  Text op{};
  if (Scan::sym == Scan::string) {
    Scan::CopyName(Scan::namePos, op);
    Scan::NextSymbol();
  } else if (Scan::sym == Scan::number && Scan::numKind == Scan::kByteChar) {
    op[0] = static_cast<char>(Scan::longVal);
    Scan::NextSymbol();
  } else {
    Chksym(Scan::string);
  }
  bool marked = false;
  if (Scan::sym == Scan::times || Scan::sym == Scan::minus) {
    marked = level == 0;
    Scan::NextSymbol();
  }
  writing = marked && (!inType || typeWritten);
  if (writing) {
    StartHeading("OPERATOR ", marks.data());
    LIO::WriteChar(interfaceFile, '"');
    LIO::WriteString(interfaceFile, op.data());
    LIO::WriteChar(interfaceFile, '"');
  }
  if (Scan::sym == Scan::lparen) {
    Accept('(');
    FormalParms();
  }
  Body(0);
  Chksym(Scan::semicolon);
}

// Whether the word CODE that begins a statement begins a block of
// assembler among the statements (Active Oberon): a name assigned or
// called is followed by one of ":([.^;|".
bool CodeBlockStarts() {
  while (Scan::ch != '\0' && Scan::ch <= ' ') Scan::NextChar();
  return std::string_view(":([.^;|").find(Scan::ch) == std::string_view::npos;
}

// Whether the symbol after TRY begins a statement (or ends an empty
// sequence), so that TRY is OOC's word and no name being assigned or called.
bool StartsStatement() {
  switch (Scan::sym) {
    case Scan::becomes:
    case Scan::lparen:
    case Scan::period:
    case Scan::lbrak:
    case Scan::arrow:
    case Scan::semicolon:
      return false;
    default:
      return true;
  }
}

// The TRY statements open around the statement being read: inside one,
// CATCH ends a statement sequence.
int tries = 0;

// OOC: TRY StatSeq {CATCH qualident [":"] StatSeq} END, after TRY.
void TryStatement() {
  ++tries;
  StatSeq();
  while (IsWord("CATCH")) {
    Scan::NextSymbol();
    qualident();
    if (Scan::sym == Scan::colon) Scan::NextSymbol();
    StatSeq();
  }
  --tries;
  Chksym(Scan::end);
}

// FOR ident ":=" expression TO expression [BY expression] DO StatSeq END,
// from the control variable on. BY is a name in the original language.
void ForStatement() {
  Scan::NextSymbol();
  if (Scan::sym == Scan::in) {
    // OOC: FOR ident IN expression DO StatSeq END
    Scan::NextSymbol();
    expression();
    Chksym(Scan::do_);
    StatSeq();
    Chksym(Scan::end);
    return;
  }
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
      if (Scan::sym == Scan::do_) {
        // Active Oberon: after the first arm the variable is not repeated,
        // WITH v: Null DO ... | Bool DO ...
      } else {
        Chksym(Scan::colon);
        TypeName();
      }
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
  const bool wr = writing;
  bool procedures = false;  // sections after procedures (Active Oberon)
  for (;;) {
    PassEmpty();
    Scan::Symbol keyword = Scan::sym;
    if (keyword == Scan::procedure || IsWord("OPERATOR")) {
      procedures = true;
      if (keyword == Scan::procedure) {
        ProcDecl();
      } else {
        OperatorDecl();
      }
      continue;
    }
    if (keyword != Scan::const_ && keyword != Scan::type && keyword != Scan::var) break;
    if (procedures) {
      // A section after a heading starts after an empty line.
      procedures = false;
      writing = wr;
      if (writing) LIO::WriteLn(interfaceFile);
    }
    if (writing) LIO::WriteLn(interfaceFile);
    if (docs) sectionDoc = Scan::DocComment();
    Scan::NextSymbol();
    if (keyword == Scan::const_) {
      ConstDec();
    } else if (keyword == Scan::type) {
      TypeDec();
    } else {
      VarDecl();
    }
    LIO::ResetIndent(interfaceFile);
  }
}

void ResetDeclarations() {
  pendingDoc = {};
  sectionDoc = {};
  inType = false;
  typeWritten = false;
  tries = 0;
}

void BlockFlags() {
  if (Scan::sym == Scan::lbrace) BraceFlags(false);
}

namespace {

// The variables of a VAR section among a type's members, written as its
// fields: "x,y:INTEGER ;" for the marked names, when wr.
void MemberVars(bool wr) {
  for (;;) {
    PassEmpty();
    if (Scan::sym != Scan::ident || IsWord("OPERATOR")) return;
    TakeDoc();
    writing = false;
    bool any = false;
    IdentList(wr, any, StartMember);
    writing = wr && any;
    if (Scan::sym == Scan::colon) {
      Accept(':');
    } else {
      Error("VarDecl:colon");
    }
    type();
    TypeMark();
    if (writing) LIO::WriteString(interfaceFile, " ;");
    writing = wr;
    if (Scan::sym != Scan::end) Chksym(Scan::semicolon);
  }
}

}  // namespace

// The members of an object or record type after its fields: VAR sections,
// constants and types (not written), methods and operators.
void Members() {
  const bool savedIn = inType;
  const bool savedWritten = typeWritten;
  WritingAs members(writing);
  const bool wr = members.saved();
  inType = true;
  typeWritten = wr;
  // A method's body may move the indentation (its sections reset it).
  std::int16_t indent = 0;
  LIO::GetIndent(interfaceFile, indent);
  for (;;) {
    PassEmpty();
    if (Scan::sym == Scan::var) {
      Scan::NextSymbol();
      MemberVars(wr);
    } else if (Scan::sym == Scan::const_) {
      Scan::NextSymbol();
      ConstDec();
    } else if (Scan::sym == Scan::type) {
      Scan::NextSymbol();
      TypeDec();
    } else if (Scan::sym == Scan::procedure) {
      ProcDecl();
    } else if (IsWord("OPERATOR")) {
      OperatorDecl();
    } else {
      break;
    }
    writing = wr;
    LIO::SetIndent(interfaceFile, indent);
  }
  inType = savedIn;
  typeWritten = savedWritten;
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
      case Scan::begin:
        // Active Oberon: a block, BEGIN {EXCLUSIVE} StatSeq END
        Scan::NextSymbol();
        BlockFlags();
        StatSeq();
        Chksym(Scan::end);
        break;
      case Scan::var:
        // Active Oberon: variables declared among the statements
        Scan::PassStatement();
        break;
      case Scan::return_:
        Scan::NextSymbol();
        expression();
        break;
      case Scan::ident:
        // An assignment or a call, to the end of the statement; a '|' ends
        // it too, so that the next arm of a CASE is read as an arm. The
        // symbols on the way are passed over, their attributes not made. FOR is a
        // name in the original language: a FOR statement (Oberon-2,
        // Oberon-07) is FOR followed by a name.
        if (const std::string_view word = Scan::NameText(Scan::namePos); word == "FOR") {
          Scan::NextSymbol();
          if (Scan::sym == Scan::ident) {
            ForStatement();
            break;
          }
        } else if (tries > 0 && word == "CATCH") {
          return;
        } else if (word == "TRY") {
          Scan::NextSymbol();
          if (StartsStatement()) {
            TryStatement();
            break;
          }
        } else if (word == "FINALLY" || word == "CODE") {
          // Active Oberon: FINALLY parts a body's statements from those run
          // at its end; CODE begins a block of assembler.
          const bool code = word == "CODE";
          if (code && CodeBlockStarts()) {
            SkipAssembler();
            Chksym(Scan::end);
            break;
          }
          Scan::NextSymbol();
          if (!code && StartsStatement()) break;
        } else {
          Scan::PassStatement();
          break;
        }
        if (!Scan::kStatementEnds.Has(Scan::sym)) Scan::PassStatement();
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
