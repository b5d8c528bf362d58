// export_check and check_modules as they are run: processes on files. A
// module with exported names of every kind and a hand-made interface file
// that is complete, then the same file made wrong in one place at a time.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/tempdir.h"

namespace {

using testsupport::Result;
using testsupport::RunProgram;
using testsupport::TempDir;

// Exported: Max, Size, Ratio, Quote, Name, Shape, ShapeDesc with x, y, box
// and box.w, count, origin with ox, Draw (forward and full) and the method
// Shape.Move. Not exported: Min, hidden, inner (and so its z), Local (and
// so its secret), tmp, the locals and what stands in the bodies.
const char* const kModule[] = {
    "MODULE Shapes;  (* export marks (* nested *) of every kind *)",
    "",
    "IMPORT Files, T := Texts;",
    "",
    "CONST",
    "  Max* = 100; Min = 1;",
    "  Size* = Max * (Min + 1);",
    "  Ratio* = 1.5E3;",
    "  Quote* = '\"'; Name* = \"a;b\";",
    "",
    "TYPE",
    "  Shape* = POINTER TO ShapeDesc;",
    "  ShapeDesc* = RECORD",
    "    x*, y-: INTEGER;",
    "    hidden: INTEGER;",
    "    box*: RECORD w*, h: INTEGER END;",
    "    inner: RECORD z*: INTEGER END",
    "  END;",
    "  Local = RECORD secret*: INTEGER END;",
    "",
    "VAR",
    "  count-, tmp: INTEGER;",
    "  origin*: RECORD ox*: INTEGER END;",
    "",
    "PROCEDURE ^ Draw*(s: Shape);",
    "",
    "PROCEDURE (s: Shape) Move*(dx: INTEGER);",
    "BEGIN s.x := s.x * (dx) - (dx)",
    "END Move;",
    "",
    "PROCEDURE* Draw*(s: Shape);",
    "  VAR n: INTEGER;",
    "BEGIN n := count * (2); tmp := n - (1)",
    "END Draw;",
    "",
    "END Shapes.",
};

const char* const kInterface[] = {
    "DEFINITION Shapes ;  (* 5 March 1993   9:7 *)",
    "",
    "   IMPORT Files, T := Texts;",
    "",
    "CONST  ",
    "           Max = 100;",
    "           Size = Max * (Min + 1);",
    "           Ratio = 1.5E3;",
    "           Quote = '\"';",
    "           Name = \"a;b\";",
    "           ",
    "TYPE  ",
    "           Shape = POINTER TO ShapeDesc ;",
    "           ",
    "           ShapeDesc = RECORD",
    "                             x,y-:INTEGER ;",
    "                             box:RECORD",
    "                                       w:INTEGER",
    "                                 END ;",
    "                             ",
    "                       END ;",
    "           ",
    "VAR  ",
    "           count-:INTEGER ;",
    "           ",
    "           origin:RECORD",
    "                        ox:INTEGER",
    "                  END ;",
    "           ",
    "PROCEDURE Draw(s:Shape)",
    "",
    "",
    "PROCEDURE (s:Shape) Move(dx:INTEGER);",
    "PROCEDURE Draw(s:Shape);",
    "",
    "END Shapes.",
};

std::string Join(const std::vector<std::string>& lines, const std::string& end) {
  std::string text;
  for (const auto& line : lines) text += line + end;
  return text;
}

std::vector<std::string> Interface() {
  return {std::begin(kInterface), std::end(kInterface)};
}

Result Check(const TempDir& dir, const std::string& module, const std::string& dfn) {
  dir.Write("Shapes.Mod", module);
  dir.Write("Shapes.DFN", dfn);
  return RunProgram({EXPORT_CHECK, "Shapes.Mod", "Shapes.DFN"}, dir.path());
}

std::string PlainModule() {
  return Join({std::begin(kModule), std::end(kModule)}, "\n");
}

std::string Le32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i)
    s[static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
  return s;
}

// The module as an Oberon system saves it: a header (here holding the text
// of a collapsed fold, which is no part of the visible text), carriage
// returns alone, an embedded object (0x1C) at the start of the first line.
std::string OberonTextModule() {
  std::string body = std::string("\x00\x00\x00\x00", 4) + "\x01Syntax10.Scn.Fnt" +
                     std::string(1, '\0') + "CONST Folded* = 1;" + std::string(8, '\0');
  std::string header = std::string("\xf0\x01", 2) +
                       Le32(static_cast<std::uint32_t>(6 + body.size())) + body;
  return header + "\x1c" + Join({std::begin(kModule), std::end(kModule)}, "\r");
}

TEST(ExportCheck, CompleteInterfaceOfPlainAndOberonTextPasses) {
  for (const std::string& module : {PlainModule(), OberonTextModule()}) {
    TempDir dir;
    Result r = Check(dir, module, Join(Interface(), "\r\n"));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitCode, 0);
  }
}

// One line of the complete interface file and what stands in its place.
struct Edit {
  std::string from;
  std::vector<std::string> to;
};

std::string Edited(const std::vector<Edit>& edits) {
  std::vector<std::string> lines;
  for (const std::string& line : Interface()) {
    const Edit* edit = nullptr;
    for (const Edit& e : edits) edit = e.from == line ? &e : edit;
    if (edit == nullptr) {
      lines.push_back(line);
    } else {
      lines.insert(lines.end(), edit->to.begin(), edit->to.end());
    }
  }
  return Join(lines, "\r\n");
}

struct Fault {
  const char* what;
  std::vector<Edit> edits;
  std::string expected;
};

TEST(ExportCheck, WrongInterfaceFilesAreCaught) {
  const std::string move = "PROCEDURE (s:Shape) Move(dx:INTEGER);";
  const std::vector<Fault> faults = {
      {"a constant left out",
       {{"           Size = Max * (Min + 1);", {}}},
       "Shapes.Mod: missing Size (line 7)\n"},
      {"a read-only variable left out",
       {{"           count-:INTEGER ;", {}}},
       "Shapes.Mod: missing count (line 22)\n"},
      {"a field of a nested record misspelt",
       {{"                                       w:INTEGER",
         {"                                       ww:INTEGER"}}},
       "Shapes.Mod: missing ShapeDesc.box.w (line 16)\n"},
      {"a field under another record",
       {{"                        ox:INTEGER", {"                        x:INTEGER"}}},
       "Shapes.Mod: missing origin.ox (line 23)\n"},
      {"a method left out", {{move, {}}}, "Shapes.Mod: missing Shape.Move (line 27)\n"},
      {"a method as a plain procedure",
       {{move, {"PROCEDURE Move(dx:INTEGER);"}}},
       "Shapes.Mod: missing Shape.Move (line 27)\n"},
      {"names only as a parameter and in a value",
       {{"           Ratio = 1.5E3;", {}},
        {"           count-:INTEGER ;", {}},
        {"           Size = Max * (Min + 1);", {"           Size = Max * (Ratio + 1);"}},
        {move, {"PROCEDURE (s:Shape) Move(count:INTEGER);"}}},
       "Shapes.Mod: missing Ratio (line 8)\nShapes.Mod: missing count (line 22)\n"},
      {"a report in the file",
       {{"VAR  ",
         {"", "**** Invalid syntax in source file: compile it first ****",
          ">> Line:   21", "VAR  "}}},
       "Shapes.Mod: interface file holds a report (line 24)\n"},
      {"the closing line left out",
       {{"END Shapes.", {}}},
       "Shapes.Mod: interface file does not end with \"END Shapes.\" and CR LF\n"},
      {"the closing line under another name",
       {{"END Shapes.", {"END Shape."}}},
       "Shapes.Mod: interface file does not end with \"END Shapes.\" and CR LF\n"},
      {"another heading",
       {{"DEFINITION Shapes ;  (* 5 March 1993   9:7 *)", {"DEFINITION Shape ;"}}},
       "Shapes.Mod: interface file does not start with \"DEFINITION Shapes \"\n"},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.what);
    TempDir dir;
    Result r = Check(dir, PlainModule(), Edited(f.edits));
    EXPECT_EQ(r.out, f.expected);
    EXPECT_EQ(r.exitCode, 1);
  }
}

// tarnel copies a constant's value up to its first ";": one in a comment
// leaves the comment open, and everything after it is lost.
TEST(ExportCheck, CommentLeftOpenInInterfaceFileLosesTheRest) {
  TempDir dir;
  Result r =
      Check(dir, PlainModule(),
            Edited({{"           Ratio = 1.5E3;", {"           Ratio = 1.5E3 (* x;"}}}));
  EXPECT_EQ(
      r.out.rfind("Shapes.Mod: comment not closed in the interface file (line 8)\n", 0),
      0u)
      << r.out;
  EXPECT_NE(r.out.find("Shapes.Mod: missing Quote (line 9)\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Shapes.Mod: missing Shape.Move (line 27)\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("missing Ratio"), std::string::npos) << r.out;
  EXPECT_EQ(r.exitCode, 1);
}

// What looks like a declaration inside strings, comments, expressions and
// assembler text is no export; what follows them is read again. CODE
// called as a procedure begins no assembler.
TEST(ExportCheck, OnlyRealExportsAreDemanded) {
  const std::string module =
      "MODULE Lex;\n"
      "CONST\n"
      "  A* = \"(*\"; B* = '*)'; C* = $ x* = 1; $;\n"
      "  (* Fake* = 1; (* Inner* = 2; *) Fake2* = 3; *)\n"
      "  D* = 1.5E3; E* = 0FFH; F* = A * (B) - (C);\n"
      "TYPE\n"
      "  R* = RECORD END;\n"
      "  Hidden = RECORD (R) y*: INTEGER END;\n"
      "VAR v*: ARRAY E OF RECORD w*: INTEGER END;\n"
      "PROCEDURE -Halt* 0CDH, 20H;\n"
      "PROCEDURE+ (VAR r: R) Handle*;\n"
      "BEGIN r.y := r.y * (2) END Handle;\n"
      "PROCEDURE Add*(a, b: LONGINT): LONGINT;\n"
      "CODE\n"
      "  MOV EAX, a[EBP]  ; a \"quote, Fake3* = 1;\n"
      "END Add;\n"
      "PROCEDURE Nop*;\n"
      "BEGIN\n"
      "END Nop;\n"
      "BEGIN CODE(1)\n"
      "END Lex.\n";
  TempDir dir;
  Result r = Check(dir, module, "DEFINITION Lex ;\r\n\r\nEND Lex.\r\n");
  std::string expected;
  for (const char* name :
       {"A (line 3)", "B (line 3)", "C (line 3)", "D (line 5)", "E (line 5)",
        "F (line 5)", "R (line 7)", "v (line 9)", "v.w (line 9)", "Halt (line 10)",
        "R.Handle (line 11)", "Add (line 13)", "Nop (line 17)"}) {
    expected += std::string("Shapes.Mod: missing ") + name + "\n";
  }
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.exitCode, 1);
}

// A module in one of today's dialects, the interface file that is complete
// for it, and everything it exports as export_check names what is missing
// from an interface file without declarations.
struct Dialect {
  const char* what;
  std::string name;
  std::vector<std::string> module;
  std::vector<std::string> interface;
  std::vector<std::string> exports;
};

const std::vector<Dialect>& Dialects() {
  static const std::vector<Dialect> dialects = {
      {"names with _, L and X numbers, pragmas",
       "Dev_IO",
       {
           "MODULE Dev_IO;",
           "<* Warnings := FALSE *>",
           "CONST UART_FR* = 0FFFFFFFFL; mask_1b* = 1BH; Top* = 10FFFFX;",
           "  <*IF Big THEN*> Buf_Len* = 4096; <*END*>",
           "  <* Fake* = 1; (* *) *> after_pragma* = 2;",
           "VAR count_2*: INTEGER;",
           "END Dev_IO.",
       },
       {
           "DEFINITION Dev_IO ;  (* 5 March 1993   9:7 *)",
           "",
           "CONST  ",
           "           UART_FR = 0FFFFFFFFL;",
           "           mask_1b = 1BH;",
           "           Top = 10FFFFX;",
           "           Buf_Len = 4096;",
           "           after_pragma = 2;",
           "           ",
           "VAR  ",
           "           count_2:INTEGER ;",
           "           ",
           "END Dev_IO.",
       },
       {"UART_FR (line 3)", "mask_1b (line 3)", "Top (line 3)", "Buf_Len (line 4)",
        "after_pragma (line 5)", "count_2 (line 6)"}},
      {"OOC module names, system flags",
       "OOC:SSA:WriteC",
       {
           "MODULE OOC:SSA:WriteC [FOREIGN \"C\"; LINK FILE \"Out0.c\" END];",
           "IMPORT IO:Channel, CS := Config:Section;",
           "TYPE",
           "  Writer* = POINTER [UNTRACED] TO WriterDesc;",
           "  WriterDesc* = RECORD [ABSTRACT] (Channel.ObjectDesc)",
           "    out-: Channel.Channel;",
           "    desc[UNTRACED]: CS.Section;",
           "    flags*[NO_COPY], mode[1]-: SET",
           "  END;",
           "VAR buf[NO_COPY]*: ARRAY [1] 16 OF CHAR;",
           "PROCEDURE [C] Open*(name[NO_COPY]: ARRAY OF CHAR): Writer;",
           "PROCEDURE (w: Writer) [ABSTRACT] Write*(a[NO_COPY]: ARRAY OF CHAR);",
           "PROCEDURE (w: Writer) Close*;",
           "  VAR x[UNTRACED]: Writer;",
           "BEGIN x := w",
           "END Close;",
           "END OOC:SSA:WriteC.",
       },
       {
           "DEFINITION OOC:SSA:WriteC ;  (* 5 March 1993   9:7 *)",
           "",
           "   IMPORT IO:Channel, CS := Config:Section;",
           "",
           "TYPE  ",
           "           Writer = POINTER TO WriterDesc ;",
           "           ",
           "           WriterDesc = RECORD [ABSTRACT] (Channel.ObjectDesc)",
           "                              out-:Channel.Channel ;",
           "                              flags[NO_COPY],mode[1]-:SET",
           "                        END ;",
           "           ",
           "VAR  ",
           "           buf[NO_COPY]: ARRAY 16 OF CHAR ;",
           "           ",
           "PROCEDURE Open(name:ARRAY OF CHAR):Writer;",
           "PROCEDURE (w:Writer) Write(a:ARRAY OF CHAR);",
           "PROCEDURE (w:Writer) Close;",
           "",
           "END OOC:SSA:WriteC.",
       },
       {"Writer (line 4)", "WriterDesc (line 5)", "WriterDesc.out (line 6)",
        "WriterDesc.flags (line 8)", "WriterDesc.mode (line 8)", "buf (line 10)",
        "Open (line 11)", "Writer.Write (line 12)", "Writer.Close (line 13)"}},
      {"OOC type parameters, RAISES, FOR IN, ...",
       "Lists",
       {
           "MODULE Lists;",
           "IMPORT G := Generic, Storable, IO;",
           "TYPE",
           "  List*(E: G.Object) = POINTER TO ListDesc(E);",
           "  ListDesc*(E: G.Object) = RECORD (G.ObjectDesc)",
           "    first-: Node(E);",
           "    size*: LONGINT",
           "  END;",
           "  Node(E: G.Object) = POINTER TO RECORD next*: Node(E) END;",
           "  Alias* = G.ArrayList(G.Object);",
           "PROCEDURE (l: List(E)) Store* (w: Storable.Writer) RAISES IO.Error;",
           "  VAR n: Node(E);",
           "BEGIN",
           "  FOR n IN l DO w.Write(n) END",
           "END Store;",
           "PROCEDURE (l: G.List(E)) Size*(): LONGINT;",
           "BEGIN RETURN l.size",
           "END Size;",
           "PROCEDURE printf*(fmt: ARRAY OF CHAR; ...);",
           "END Lists.",
       },
       {
           "DEFINITION Lists ;  (* 5 March 1993   9:7 *)",
           "",
           "   IMPORT G := Generic, Storable, IO;",
           "",
           "TYPE  ",
           "           List(E:G.Object) = POINTER TO ListDesc(E) ;",
           "           ",
           "           ListDesc(E:G.Object) = RECORD (G.ObjectDesc)",
           "                                        first-:Node(E) ;",
           "                                        size:LONGINT",
           "                                  END ;",
           "           ",
           "           Alias = G.ArrayList(G.Object) ;",
           "           ",
           "PROCEDURE (l:List(E)) Store(w:Storable.Writer)RAISES IO.Error;",
           "PROCEDURE (l:G.List(E)) Size():LONGINT;",
           "PROCEDURE printf(fmt:ARRAY OF CHAR;...);",
           "",
           "END Lists.",
       },
       {"List (line 4)", "ListDesc (line 5)", "ListDesc.first (line 6)",
        "ListDesc.size (line 7)", "Alias (line 10)", "List.Store (line 11)",
        "List.Size (line 16)", "printf (line 19)"}},
      {"Component Pascal",
       "Views",
       {
           "MODULE Views;",
           "TYPE",
           "  Bitmap* = POINTER TO BitmapDesc;",
           "  BitmapDesc* = EXTENSIBLE RECORD",
           "    w*, h-: INTEGER;",
           "    cache: LIMITED RECORD n*: INTEGER END",
           "  END;",
           "  Frame* = ABSTRACT RECORD END;",
           "PROCEDURE Length*(IN s: ARRAY OF CHAR): INTEGER;",
           "  VAR i: INTEGER;",
           "BEGIN i := 0; WHILE s[i] # 0X DO INC(i) END; RETURN i",
           "END Length;",
           "PROCEDURE (b: Bitmap) Draw*(), NEW, ABSTRACT;",
           "PROCEDURE (IN f: Frame) Resize*(OUT w: INTEGER), NEW, EXTENSIBLE;",
           "BEGIN w := 0",
           "END Resize;",
           "PROCEDURE (b: Bitmap) Clear-(), NEW, EMPTY;",
           "END Views.",
       },
       {
           "DEFINITION Views ;  (* 5 March 1993   9:7 *)",
           "",
           "TYPE  ",
           "           Bitmap = POINTER TO BitmapDesc ;",
           "           ",
           "           BitmapDesc = EXTENSIBLE RECORD",
           "                                   w,h-:INTEGER ;",
           "                                   ",
           "                             END ;",
           "           ",
           "           Frame = ABSTRACT RECORD",
           "                            ",
           "                      END ;",
           "           ",
           "PROCEDURE Length(IN s:ARRAY OF CHAR):INTEGER;",
           "PROCEDURE (b:Bitmap) Draw(), NEW, ABSTRACT;",
           "PROCEDURE (IN f:Frame) Resize(OUT w:INTEGER), NEW, EXTENSIBLE;",
           "PROCEDURE (b:Bitmap) Clear(), NEW, EMPTY;",
           "",
           "END Views.",
       },
       {"Bitmap (line 3)", "BitmapDesc (line 4)", "BitmapDesc.w (line 5)",
        "BitmapDesc.h (line 5)", "Frame (line 8)", "Length (line 9)",
        "Bitmap.Draw (line 13)", "Frame.Resize (line 14)", "Bitmap.Clear (line 17)"}},
      {"Oberon-07 for microcontrollers",
       "Board",
       {
           "MODULE Board;",
           "IMPORT M := msp430g2553, SYSTEM;",
           "CONST Mask* = 0FFFFL;",
           "TYPE Callback* = PROCEDURE {4..15} (data: CHAR): BOOLEAN;",
           "VAR x*: INTEGER*; v!: SET; ticks-: INTEGER-; p: PROCEDURE {4} (c: CHAR*);",
           "PROCEDURE F*(c: CHAR*; VAR b: SET-): BOOLEAN;",
           "  VAR S!: SET; w!, z!: INTEGER;",
           "BEGIN RETURN c = 0X",
           "END F;",
           "PROCEDURE* i0[0];",
           "BEGIN INC(ticks)",
           "END i0;",
           "PROCEDURE* (M.ADC10_VECTOR) ADC10_ISR;",
           "  VAR t!: INTEGER;",
           "BEGIN ticks := 0",
           "END ADC10_ISR;",
           "PROCEDURE* (M.WDT_VECTOR) {15} Watchdog*;",
           "BEGIN",
           "END Watchdog;",
           "PROCEDURE {4..15} Send*(d: BYTE*);",
           "BEGIN",
           "END Send;",
           "PROCEDURE^3 Reset*;",
           "BEGIN",
           "END Reset;",
           "END Board.",
       },
       {
           "DEFINITION Board ;  (* 5 March 1993   9:7 *)",
           "",
           "   IMPORT M := msp430g2553, SYSTEM;",
           "",
           "CONST  ",
           "           Mask = 0FFFFL;",
           "           ",
           "TYPE  ",
           "           Callback = PROCEDURE {4..15} (data:CHAR):BOOLEAN ;",
           "           ",
           "VAR  ",
           "           x:INTEGER* ;",
           "           v:SET ;",
           "           ticks-:INTEGER- ;",
           "           ",
           "PROCEDURE F(c:CHAR*;VAR b:SET-):BOOLEAN;",
           "PROCEDURE* (M.WDT_VECTOR) {15} Watchdog;",
           "PROCEDURE {4..15} Send(d:BYTE*);",
           "PROCEDURE^3 Reset;",
           "",
           "END Board.",
       },
       {"Mask (line 3)", "Callback (line 4)", "x (line 5)", "v (line 5)",
        "ticks (line 5)", "F (line 6)", "Watchdog (line 17)", "Send (line 20)",
        "Reset (line 23)"}},
      {"code procedures with locals, and without code",
       "Low",
       {
           "MODULE Low;",
           "IMPORT SYSTEM;",
           "PROCEDURE- RetVal*(): BOOLEAN;",
           "PROCEDURE- Halt*(code: INTEGER) \"exit(code)\";",
           "PROCEDURE Swap*(VAR a, b: LONGINT);",
           "  CONST n = 4;",
           "  VAR t: LONGINT;",
           "CODE {SYSTEM.i386}",
           "  MOV EAX, a[EBP]  ; t*: n, u-, END",
           "END Swap;",
           "VAR after*: INTEGER;",
           "PROCEDURE- Last*;",
           "END Low.",
       },
       {
           "DEFINITION Low ;  (* 5 March 1993   9:7 *)",
           "",
           "   IMPORT SYSTEM;",
           "",
           "VAR  ",
           "           after:INTEGER ;",
           "           ",
           "PROCEDURE RetVal():BOOLEAN;",
           "PROCEDURE Halt(code:INTEGER);",
           "PROCEDURE Swap(VAR a,b:LONGINT);",
           "PROCEDURE Last;",
           "",
           "END Low.",
       },
       {"RetVal (line 3)", "Halt (line 4)", "Swap (line 5)", "after (line 11)",
        "Last (line 12)"}},
      {"Active Oberon objects, records with methods, flags in braces",
       "Figures",
       {
           "MODULE Figures;",
           "IMPORT Kernel;",
           "TYPE",
           "  Figure* = OBJECT {EXCLUSIVE} (Kernel.Object)",
           "    VAR",
           "      x*, y-: INTEGER;",
           "      hidden: BOOLEAN;",
           "      corner*: RECORD dx*, dy: INTEGER END;",
           "    CONST Size* = 2;",
           "    TYPE Inner* = RECORD z*: INTEGER END;",
           "    PROCEDURE &Init*(x0, y0: INTEGER);",
           "    BEGIN x := x0; y := y0",
           "    END Init;",
           "    PROCEDURE {FINAL} Draw*(w: LONGINT);",
           "    BEGIN {EXCLUSIVE} IF w > 0 THEN hidden := FALSE END",
           "    END Draw;",
           "    PROCEDURE Move(dx: INTEGER);",
           "    END Move;",
           "  BEGIN {ACTIVE}",
           "    LOOP",
           "      AWAIT(~hidden);",
           "      BEGIN {EXCLUSIVE} hidden := TRUE END;",
           "      IF x > 0 THEN x := 0 ELSE y := 0 END",
           "    END",
           "  END Figure;",
           "  Any* = OBJECT;",
           "  Hidden = OBJECT VAR n*: INTEGER; PROCEDURE Get*; END Get; END Hidden;",
           "  Empty* = OBJECT END Empty;",
           "  Vector* = RECORD",
           "    vx*, vy*: REAL;",
           "    bits*{OFFSET=0}: SET;",
           "    PROCEDURE Length*(): REAL;",
           "    BEGIN RETURN vx * vx + vy * vy",
           "    END Length;",
           "  VAR",
           "    tag-: INTEGER;",
           "    cache: REAL",
           "  END;",
           "  Holder* = POINTER {UNSAFE} TO RECORD {ALIGNED(8)}",
           "    item*: OBJECT;",
           "    worker*: OBJECT VAR n*: INTEGER;",
           "    BEGIN {ACTIVE} IF n > 0 THEN n := 0 END",
           "    END;",
           "    last*: OBJECT",
           "  END;",
           "VAR",
           "  version* := 1: SIGNED32;",
           "  counter := 0;",
           "  errno* EXTERN \"errno\": INTEGER;",
           "  main*: Figure;",
           "PROCEDURE {WINAPI} Send*(CONST buf: ARRAY OF CHAR; ofs := 0, len: SIZE);",
           "BEGIN",
           "END Send;",
           "END Figures.",
       },
       {
           "DEFINITION Figures ;  (* 5 March 1993   9:7 *)",
           "",
           "   IMPORT Kernel;",
           "",
           "TYPE  ",
           "           Figure = OBJECT {EXCLUSIVE} (Kernel.Object)",
           "                                      x,y-:INTEGER ;",
           "                                      corner:RECORD",
           "                                                   dx:INTEGER",
           "                                             END ;",
           "                                      PROCEDURE &Init(x0,y0:INTEGER);",
           "                                      PROCEDURE {FINAL} Draw(w:LONGINT);",
           "                    END ;",
           "           ",
           "           Any = OBJECT ;",
           "           ",
           "           Empty = OBJECT",
           "                         ",
           "                   END ;",
           "           ",
           "           Vector = RECORD",
           "                          vx,vy:REAL ;",
           "                          bits{OFFSET=0}:SET ;",
           "                          PROCEDURE Length():REAL;",
           "                          tag-:INTEGER ;",
           "                    END ;",
           "           ",
           "           Holder = POINTER {UNSAFE} TO RECORD {ALIGNED(8)}",
           "                          item:OBJECT ;",
           "                          worker:OBJECT",
           "                                   n:INTEGER ;",
           "                                 END ;",
           "                          last:OBJECT",
           "                    END ;",
           "           ",
           "           ",
           "VAR  ",
           "           version:SIGNED32 ;",
           "           ",
           "           errno:INTEGER ;",
           "           ",
           "           main:Figure ;",
           "           ",
           "           ",
           "           ",
           "PROCEDURE {WINAPI} Send(CONST buf:ARRAY OF CHAR;ofs:=0,len:SIZE);",
           "",
           "END Figures.",
       },
       {"Figure (line 4)",
        "Figure.x (line 6)",
        "Figure.y (line 6)",
        "Figure.corner (line 8)",
        "Figure.corner.dx (line 8)",
        "Figure.Init (line 11)",
        "Figure.Draw (line 14)",
        "Any (line 26)",
        "Empty (line 28)",
        "Vector (line 29)",
        "Vector.vx (line 30)",
        "Vector.vy (line 30)",
        "Vector.bits (line 31)",
        "Vector.Length (line 32)",
        "Vector.tag (line 36)",
        "Holder (line 39)",
        "Holder.item (line 40)",
        "Holder.worker (line 41)",
        "Holder.worker.n (line 41)",
        "Holder.last (line 44)",
        "version (line 47)",
        "errno (line 49)",
        "main (line 50)",
        "Send (line 51)"}},
      {"Active Oberon operators, enumerations, conditional compilation, assembler among "
       "statements",
       "Numerics",
       {
           "MODULE Numerics;",
           "IMPORT SYSTEM;",
           "CONST",
           "  Mask* = 0x7fF0; Limit* = 0FFH;",
           "#IF AMD64 THEN",
           "  Word* = 8;",
           "#ELSIF I386 THEN",
           "  Word* = 4;",
           "#ELSE",
           "  Word* = 2; Odd* = 1;",
           "#END",
           "TYPE",
           "  Complex* = RECORD re*, im*: REAL END;",
           "  Color* = ENUM red*, green* = 4, blue, alpha* = 0x10 END;",
           "  Shade* = ENUM (Color) dark*, light* END;",
           "  Hidden = ENUM a*, b END;",
           "  Matrix* = ARRAY [*, *] OF REAL;",
           "OPERATOR \"+\"*(CONST a, b: Complex): Complex;",
           "VAR c: Complex;",
           "BEGIN c.re := a.re + b.re; c.im := a.im + b.im; RETURN c",
           "END \"+\";",
           "OPERATOR \"<=\"(CONST a, b: Complex): BOOLEAN;",
           "BEGIN RETURN a.re <= b.re",
           "END \"<=\";",
           "PROCEDURE Sin*(x: REAL): REAL;",
           "BEGIN",
           "#IF I386 THEN",
           "  CODE",
           "    FLD QWORD [EBP + x]  ; Fake* = 1, END of \"it",
           "    #IF ~LEGACY THEN FSTP QWORD [EBP + x] #END",
           "  END;",
           "  RETURN x",
           "#ELSE",
           "  VAR r := x * x;",
           "  RETURN x - r * x / 6",
           "#END",
           "END Sin;",
           "PROCEDURE -Halt*(code: INTEGER);",
           "CODE",
           "  #IF I386 THEN POP EAX #END",
           "  NOP ; Fake* = 1, \"it",
           "END Halt;",
           "CONST Late* = 3;",
           "BEGIN",
           "  IF Word # 8 THEN CODE INT 3 END END;",
           "  CODE NOP END",
           "END Numerics.",
       },
       {
           "DEFINITION Numerics ;  (* 5 March 1993   9:7 *)",
           "",
           "   IMPORT SYSTEM;",
           "",
           "CONST  ",
           "           Mask = 0x7fF0;",
           "           Limit = 0FFH;",
           "           Word = 8;",
           "           Word = 4;",
           "           Word = 2;",
           "           Odd = 1;",
           "           ",
           "TYPE  ",
           "           Complex = RECORD",
           "                           re,im:REAL",
           "                     END ;",
           "           ",
           "           Color = ENUM red, green = 4, alpha = 0x10 END ;",
           "           ",
           "           Shade = ENUM (Color) dark, light END ;",
           "           ",
           "           Matrix =  ARRAY [*, *] OF REAL ;",
           "           ",
           "           ",
           "OPERATOR \"+\"(CONST a,b:Complex):Complex;",
           "PROCEDURE Sin(x:REAL):REAL;",
           "PROCEDURE Halt(code:INTEGER);",
           "",
           "CONST  ",
           "           Late = 3;",
           "           ",
           "",
           "END Numerics.",
       },
       {"Mask (line 4)", "Limit (line 4)", "Word (line 6)", "Odd (line 10)",
        "Complex (line 13)", "Complex.re (line 13)", "Complex.im (line 13)",
        "Color (line 14)", "Color.red (line 14)", "Color.green (line 14)",
        "Color.alpha (line 14)", "Shade (line 15)", "Shade.dark (line 15)",
        "Shade.light (line 15)", "Matrix (line 17)", "\"+\" (line 18)", "Sin (line 25)",
        "Halt (line 38)", "Late (line 43)"}},
  };
  return dialects;
}

// Each module passes with its complete interface file, and against one
// without declarations every export, and nothing else, is missing.
TEST(ExportCheck, TodaysDialectsAreReadExactly) {
  for (const Dialect& d : Dialects()) {
    SCOPED_TRACE(d.what);
    TempDir dir;
    std::string module = Join(d.module, "\n");
    Result r = Check(dir, module, Join(d.interface, "\r\n"));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.exitCode, 0);

    r = Check(dir, module,
              Join({"DEFINITION " + d.name + " ;", "", "END " + d.name + "."}, "\r\n"));
    std::string expected;
    for (const std::string& name : d.exports)
      expected += "Shapes.Mod: missing " + name + "\n";
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.exitCode, 1);
  }
}

// An interface file of one of the modules above, made wrong in one place.
struct DialectFault {
  const char* what;
  std::size_t dialect;
  Edit edit;
  std::string expected;
};

TEST(ExportCheck, WrongInterfacesOfTodaysDialectsAreCaught) {
  const std::vector<DialectFault> faults = {
      {"a method with type arguments left out",
       2,
       {"PROCEDURE (l:G.List(E)) Size():LONGINT;", {}},
       "Shapes.Mod: missing List.Size (line 16)\n"},
      {"a type with type parameters as a plain name",
       2,
       {"           Alias = G.ArrayList(G.Object) ;", {"           Alias ;"}},
       "Shapes.Mod: missing Alias (line 10)\n"},
      {"an interrupt handler's vector taken for a receiver",
       4,
       {"PROCEDURE* (M.WDT_VECTOR) {15} Watchdog;", {"PROCEDURE (m:M) Watchdog;"}},
       "Shapes.Mod: missing Watchdog (line 17)\n"},
      {"a field of an extensible record left out",
       3,
       {"                                   w,h-:INTEGER ;",
        {"                                   h-:INTEGER ;"}},
       "Shapes.Mod: missing BitmapDesc.w (line 5)\n"},
      {"the closing line with the last part of the name only",
       1,
       {"END OOC:SSA:WriteC.", {"END WriteC."}},
       "Shapes.Mod: interface file does not end with \"END OOC:SSA:WriteC.\" and CR "
       "LF\n"},
      {"the heading with the first part of the name only",
       1,
       {"DEFINITION OOC:SSA:WriteC ;  (* 5 March 1993   9:7 *)", {"DEFINITION OOC ;"}},
       "Shapes.Mod: interface file does not start with \"DEFINITION OOC:SSA:WriteC \"\n"},
      {"a variable of an object left out",
       6,
       {"                                      x,y-:INTEGER ;",
        {"                                      y-:INTEGER ;"}},
       "Shapes.Mod: missing Figure.x (line 6)\n"},
      {"an initializer left out",
       6,
       {"                                      PROCEDURE &Init(x0,y0:INTEGER);", {}},
       "Shapes.Mod: missing Figure.Init (line 11)\n"},
      {"a method after its object's END",
       6,
       {"                                      PROCEDURE {FINAL} Draw(w:LONGINT);",
        {"                    END ;", "PROCEDURE {FINAL} Draw(w:LONGINT);"}},
       "Shapes.Mod: missing Figure.Draw (line 14)\n"},
      {"a variable of a record after its method left out",
       6,
       {"                          tag-:INTEGER ;", {}},
       "Shapes.Mod: missing Vector.tag (line 36)\n"},
      {"an item of an enumeration after a value left out",
       7,
       {"           Color = ENUM red, green = 4, alpha = 0x10 END ;",
        {"           Color = ENUM red, green = 4 END ;"}},
       "Shapes.Mod: missing Color.alpha (line 14)\n"},
      {"the last item of an enumeration left out",
       7,
       {"           Shade = ENUM (Color) dark, light END ;",
        {"           Shade = ENUM (Color) dark END ;"}},
       "Shapes.Mod: missing Shade.light (line 15)\n"},
      {"an operator left out",
       7,
       {"OPERATOR \"+\"(CONST a,b:Complex):Complex;", {}},
       "Shapes.Mod: missing \"+\" (line 18)\n"},
      {"a constant of one branch of a condition left out",
       7,
       {"           Odd = 1;", {}},
       "Shapes.Mod: missing Odd (line 10)\n"},
  };
  for (const DialectFault& f : faults) {
    SCOPED_TRACE(f.what);
    std::vector<std::string> lines;
    for (const std::string& line : Dialects()[f.dialect].interface) {
      if (line != f.edit.from) {
        lines.push_back(line);
      } else {
        lines.insert(lines.end(), f.edit.to.begin(), f.edit.to.end());
      }
    }
    TempDir dir;
    Result r = Check(dir, Join(Dialects()[f.dialect].module, "\n"), Join(lines, "\r\n"));
    EXPECT_EQ(r.out, f.expected);
    EXPECT_EQ(r.exitCode, 1);
  }
}

TEST(ExportCheck, LineEndsOtherThanCrLfAreCaught) {
  TempDir dir;
  Result r = Check(dir, PlainModule(), Join(Interface(), "\n"));
  EXPECT_EQ(r.out,
            "Shapes.Mod: interface file does not end with \"END Shapes.\" and CR LF\n"
            "Shapes.Mod: interface file line 1 is not ended by CR LF\n");
  EXPECT_EQ(r.exitCode, 1);

  std::string text = Join(Interface(), "\r\n");
  text.insert(text.find("\r\nTYPE") + 2, "\n");  // an empty line 12 ended by LF alone
  r = Check(dir, PlainModule(), text);
  EXPECT_EQ(r.out, "Shapes.Mod: interface file line 12 is not ended by CR LF\n");
  EXPECT_EQ(r.exitCode, 1);
}

TEST(ExportCheck, ModuleWithoutEndOrWithOpenCommentIsReported) {
  TempDir dir;
  std::string module = PlainModule();
  module.erase(module.rfind("END Shapes."));
  Result r = Check(dir, module, Join(Interface(), "\r\n"));
  EXPECT_EQ(r.out, "Shapes.Mod: module has no \"END Shapes.\"\n");
  EXPECT_EQ(r.exitCode, 1);

  module = PlainModule();
  module.insert(module.find("PROCEDURE ^"), "(* open (* *)\n");
  r = Check(dir, module, Join(Interface(), "\r\n"));
  EXPECT_EQ(r.out,
            "Shapes.Mod: comment not closed in the module (line 25)\n"
            "Shapes.Mod: module has no \"END Shapes.\"\n");
  EXPECT_EQ(r.exitCode, 1);
}

TEST(ExportCheck, TextWithoutModuleWantsAnEmptyInterfaceFile) {
  TempDir dir;
  const std::string text = "DEFINITION Texts;\n  PROCEDURE Open*;\nEND Texts.\n";
  Result r = Check(dir, text, "");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.exitCode, 0);
  r = Check(dir, text, "DEFINITION Texts ;\r\n");
  EXPECT_EQ(r.out, "Shapes.Mod: no MODULE, but the interface file is not empty\n");
  EXPECT_EQ(r.exitCode, 1);
}

TEST(ExportCheck, UsageAndUnreadableFiles) {
  TempDir dir;
  Result r = RunProgram({EXPORT_CHECK, "Shapes.Mod"}, dir.path());
  EXPECT_EQ(r.err, "usage: export_check MODULE DFN\n");
  EXPECT_EQ(r.exitCode, 2);
  r = RunProgram({EXPORT_CHECK, "None.Mod", "None.DFN"}, dir.path());
  EXPECT_EQ(r.err, "export_check: None.Mod: cannot be read\n");
  EXPECT_EQ(r.exitCode, 2);
  dir.Write("Shapes.Mod", PlainModule());
  r = RunProgram({EXPORT_CHECK, "Shapes.Mod", "None.DFN"}, dir.path());
  EXPECT_EQ(r.err, "export_check: None.DFN: cannot be read\n");
  EXPECT_EQ(r.exitCode, 2);
}

// check_modules over a folder: a clean module, one whose interface file
// holds a report, one on which tarnel halts (a comment left open).
TEST(CheckModules, NamesEachFailingModuleAndCounts) {
  TempDir dir;
  dir.Write("Good.Mod", "MODULE Good;\nCONST A* = 1;\nVAR b*: INTEGER;\nEND Good.\n");
  dir.Write("Broken.Mod", "MODULE Broken;\nTYPE T* = ;\nVAR v*: INTEGER;\nEND Broken.\n");
  dir.Write("Halts.Mod", "MODULE Halts;\nCONST A* = 1;\n(* open\nEND Halts.\n");
  Result r = RunProgram({"/bin/bash", CHECK_MODULES, TARNEL, EXPORT_CHECK, dir.path()});
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  // Broken's report line depends on the report's layout; the rest is fixed.
  std::string broken = "Broken.Mod: interface file holds a report (line ";
  ASSERT_EQ(r.out.compare(0, broken.size(), broken), 0) << r.out;
  std::string rest = r.out.substr(r.out.find('\n') + 1);
  EXPECT_EQ(rest,
            "Halts.Mod: tarnel exit code 133\n"
            "3 modules: 1 complete and clean, 2 failed\n");
  EXPECT_NE(r.out.find("missing v (line 3)"), std::string::npos) << r.out;
  // The folder is left as it was: the interface files were written elsewhere.
  EXPECT_FALSE(testsupport::Exists(dir / "Good.DFN"));
}

TEST(CheckModules, StopsATarnelThatHangs) {
  TempDir dir;
  dir.Write("Good.Mod", "MODULE Good;\nEND Good.\n");
  std::string hangs = dir.Write("hangs", "#!/bin/sh\nexec sleep 30\n");
  RunProgram({"/bin/chmod", "+x", hangs});
  Result r = RunProgram({"/usr/bin/env", "CHECK_MODULES_TIME_LIMIT=1", "/bin/bash",
                         CHECK_MODULES, hangs, EXPORT_CHECK, dir.path()});
  EXPECT_EQ(r.out,
            "Good.Mod: tarnel did not end within 1 s\n"
            "1 modules: 0 complete and clean, 1 failed\n");
  EXPECT_EQ(r.exitCode, 1);
}

TEST(CheckModules, WrongCommandLine) {
  Result r = RunProgram({"/bin/bash", CHECK_MODULES, TARNEL, EXPORT_CHECK});
  EXPECT_EQ(r.err, "usage: check_modules TARNEL EXPORT_CHECK DIR\n");
  EXPECT_EQ(r.exitCode, 2);
}

}  // namespace
