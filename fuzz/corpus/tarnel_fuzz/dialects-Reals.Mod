MODULE Reals;
CONST
  Half* = 0.5;
  Big* = 1.5E3;
  Tiny* = 1.E-5;
  Long* = 2.0D0;
  Avogadro* = 6.02E+23;
TYPE
  Vector* = ARRAY 3 OF REAL;

PROCEDURE Scale*(x: REAL): REAL;
  VAR a: ARRAY 10 OF INTEGER; i: INTEGER;
BEGIN
  IF x > 0.5 THEN x := x * 2.5E-1 ELSIF x < -1.0D2 THEN x := 0. END;
  CASE i OF 1..5: a[i] := 1 | 6, 7..9: a[i] := 2 END;
  RETURN x + 1.0
END Scale;

END Reals.
