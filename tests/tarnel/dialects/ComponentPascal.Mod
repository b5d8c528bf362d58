MODULE ComponentPascal;
(* Component Pascal forms: IN and OUT, record and method attributes. *)

TYPE
  View* = POINTER TO ViewDesc;
  ViewDesc* = EXTENSIBLE RECORD
    w*, h*: INTEGER
  END;
  Model* = ABSTRACT RECORD END;
  Port* = LIMITED RECORD id-: INTEGER END;
  EXTENSIBLE = INTEGER;
  Size* = EXTENSIBLE;

PROCEDURE Length*(IN s: ARRAY OF CHAR): INTEGER;
  VAR t: ARRAY 8 OF CHAR;
BEGIN
  t := s$; (* the string in s; $ after a name or a bracket *)
  RETURN LEN(t$) + LEN(s[0]$)
END Length;

PROCEDURE Split*(IN s: ARRAY OF CHAR; OUT head, tail: ARRAY OF CHAR; OUT: INTEGER);
BEGIN
END Split;

PROCEDURE (v: View) Draw*(), NEW, EXTENSIBLE;
BEGIN
END Draw;

PROCEDURE (v: View) Restore*(l, t: INTEGER), NEW, ABSTRACT;

PROCEDURE (IN m: Model) Kind*(): INTEGER, NEW, EMPTY;

END ComponentPascal.
