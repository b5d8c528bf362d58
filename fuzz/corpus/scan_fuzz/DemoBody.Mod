    ELSE p.next := q.next; q.next := p
    END;
    INC(count)
  END;
  cache := p
END Insert;

PROCEDURE Reset(x: INTEGER);
  VAR l: Local;
BEGIN
  l.a := x; tmp := 0;
  REPEAT DEC(count) UNTIL count <= 0;
  count := 0
END Reset;

PROCEDURE Count*(s: ARRAY OF CHAR; VAR n: INTEGER);
  VAR i: INTEGER;
BEGIN
  i := 0; n := 0;
  LOOP
    IF (i = LEN(s)) OR (s[i] = 0X) THEN EXIT END;
    CASE s[i] OF
      "a".."z", "A".."Z": INC(n)
    | "0".."9": (* digits do not count *)
    ELSE
    END;
    INC(i)
  END
END Count;

BEGIN
  count := 0; tmp := 0; name := "Demo"; cache := NIL; Reset(Min)
END Demo.
