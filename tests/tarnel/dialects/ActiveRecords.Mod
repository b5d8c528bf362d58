MODULE ActiveRecords;
(* Records with methods and VAR sections, flags in braces on names, types
   and procedures, CONST parameters and their defaults. *)

IMPORT SYSTEM;

TYPE
  Vector* = RECORD
    x*, y*: REAL;
    bits*{OFFSET=0}: SET;
    PROCEDURE Length*(): REAL;
    BEGIN
      RETURN x * x + y * y
    END Length;
  VAR
    tag-: INTEGER;
    cache: REAL;
  END;
  Node* = POINTER {UNSAFE} TO RECORD {ALIGNED(8)}
    next {UNTRACED}: Node;
  END;
  Handler* = PROCEDURE {DELEGATE} (CONST msg: ARRAY OF CHAR);
  CProc* = PROCEDURE {C} (x: SIGNED32): SIGNED32;

VAR
  version* := 1: SIGNED32;
  origin-, last: Vector;
  counter := 0;

PROCEDURE {WINAPI} Send*(CONST buf: ARRAY OF CHAR; ofs := 0, len: SIZE);
BEGIN
END Send;

PROCEDURE Zero*(sign := 0: INTEGER): REAL;
VAR value := 0.0;
BEGIN
  VAR r := sign * 1.0;
  RETURN r
END Zero;

PROCEDURE -Halt*(code: INTEGER);
CODE
  MOV EAX, [ESP]   ; the code
  INT 3
END Halt;

END ActiveRecords.
