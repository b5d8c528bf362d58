MODULE Dialects;
(* reals, ranges and the strings of Oberon-2 and Oberon-07 *)
CONST
  Half* = 0.5; Big* = 6.02E+23; Small = 1.E-5; Long* = 2.0D0; Int = 3.;
  Range* = {1..5, 7 .. 9}; Odd = 1.5..2; Dots = 1...2;
  Quote* = '"'; Apos* = "'"; Word = 'it"s'; Said* = "it's";
  Bytes* = $41 42 00$; Empty = $$; Char = $A$; Mixed = $'"$;
  Hex = 0AH..0FH; Bad = 1.5E3H; Exp = 1.5EX; Lower = 1.5e3;
VAR a: ARRAY 10 OF REAL;
BEGIN
  IF x>0.5 THEN a[1..5] := 12345678901.5 END;
  s := 'across
lines'; t := $0D
0A$
END Dialects.
