MODULE CodeBodies;
(* Code procedures: local declarations before CODE, and one with no code. *)

IMPORT SYSTEM;

PROCEDURE Swap*(VAR a, b: LONGINT);
  CONST n = 4;
  VAR t: LONGINT;
CODE {SYSTEM.i386}
  MOV EAX, a[EBP]   ; the first
  MOV EBX, b[EBP]
END Swap;

PROCEDURE -RetVal*(): BOOLEAN;

PROCEDURE -Halt*(code: INTEGER) "exit(code)";

PROCEDURE Next*(x: INTEGER): INTEGER;
BEGIN
  RETURN x + 1
END Next;

END CodeBodies.
