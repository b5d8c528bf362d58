MODULE Conditional;
(* Conditional compilation: every branch is read. *)

IMPORT SYSTEM;

#IF AMD64 THEN
CONST WordSize* = 8;
#ELSIF I386 THEN
CONST WordSize* = 4;
#ELSE
CONST WordSize* = 2;
#END

PROCEDURE Sin*(x: REAL): REAL;
BEGIN
#IF I386 THEN
  CODE
    FLD QWORD [EBP + x]
    FSIN
    #IF ~LEGACY THEN
      FSTP QWORD [EBP + x]
    #END
  END;
  RETURN x
#ELSE
  RETURN x - x * x * x / 6
#END
END Sin;

#IF ~AMD64 THEN
PROCEDURE Legacy*;
BEGIN
END Legacy;
#END

END Conditional.
