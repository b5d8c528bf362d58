MODULE Operators;
(* Active Oberon's operators, written like procedure headings. *)

TYPE
  Complex* = RECORD re*, im*: REAL END;

OPERATOR "+"*(CONST a, b: Complex): Complex;
VAR c: Complex;
BEGIN
  c.re := a.re + b.re; c.im := a.im + b.im;
  RETURN c
END "+";

OPERATOR ":="*(VAR l: Complex; r: REAL);
BEGIN
  l.re := r; l.im := 0
END ":=";

OPERATOR "<="(CONST a, b: Complex): BOOLEAN;
BEGIN
  RETURN a.re <= b.re
END "<=";

PROCEDURE Zero*(): Complex;
VAR c: Complex;
BEGIN
  c.re := 0; c.im := 0;
  RETURN c
END Zero;

END Operators.
