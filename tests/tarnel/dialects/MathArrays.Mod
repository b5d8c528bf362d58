MODULE MathArrays;
(* Mathematical arrays, enumerations, ALIAS OF, hexadecimal numbers with 0x. *)

CONST
  Mask* = 0x7FF8000000000001;
  Small* = 0xff;

TYPE
  Vector* = ARRAY [*] OF REAL;
  Matrix* = ARRAY [*, *] OF REAL;
  Tensor* = ARRAY [?] OF LONGREAL;
  Fixed* = ARRAY [3, 4] OF REAL;
  Color* = ENUM red*, green*, blue, alpha* = 0x10 END;
  State* = ENUM (Color) open*, closed* END;
  Hidden = ENUM a, b END;
  Ref* = ALIAS OF Vector;
  Table* = ARRAY 0x10 OF CHAR;

PROCEDURE Sum*(CONST v: ARRAY [*] OF REAL): REAL;
VAR s: REAL; i: SIZE;
BEGIN
  FOR i := 0 TO LEN(v, 0) - 1 DO s := s + v[i] END;
  RETURN s
FINALLY
  s := 0
END Sum;

END MathArrays.
