MODULE ForStatements;
(* FOR statements, and FOR and BY as names, which they are in the
   original language. *)
VAR FOR*, BY*: INTEGER;

PROCEDURE Sum*(VAR a: ARRAY OF INTEGER): INTEGER;
  VAR i, j, s: INTEGER;
BEGIN s := 0;
  FOR i := 0 TO LEN(a) - 1 DO s := s + a[i] END;
  FOR i := LEN(a) - 1 TO 0 BY -2 DO
    FOR j := 0 TO i DO
      IF a[j] > 0 THEN s := s + 1 END
    END
  END;
  FOR := 1; BY := FOR + 1; FOR(BY);
  RETURN s
END Sum;

PROCEDURE Last*;
END Last;

END ForStatements.
