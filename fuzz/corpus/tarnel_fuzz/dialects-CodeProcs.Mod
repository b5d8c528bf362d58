MODULE CodeProcs;
(* Code procedures: inline code bytes and assembler bodies. *)
IMPORT SYSTEM;

PROCEDURE- Sub*(a, b: LONGINT): LONGINT 08BH, 045H, 0E4H;
PROCEDURE -Halt* 0CDH, 20H;
PROCEDURE -Local 90H;

PROCEDURE+ Tick*;
BEGIN Halt
END Tick;

PROCEDURE Add*(a, b: LONGINT): LONGINT;
CODE {SYSTEM.i386}
  MOV EAX, a[EBP]  ; END of nothing: a comment
  ADD EAX, b[EBP]  (* END in a comment, (* nested *) *)
  ; END on a line of its own, "quoted END
  DB "END", 'END'
  ENDLOOP:
END Add;

PROCEDURE Nop*;
CODE
  NOP
END Nop;

END CodeProcs.
