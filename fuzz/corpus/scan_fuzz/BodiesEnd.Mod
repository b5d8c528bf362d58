    IF res < 0 THEN res := 0 END
  ELSE
    res := -1
  END;
  WITH obj: Node DO obj.key := 0 END;
  n := 0;
  LOOP
    INC(n);
    IF n > 3 THEN EXIT END
  END;
  REPEAT DEC(n) UNTIL n = 0;
  CASE res OF
  | 0: RETURN
  | 1: CASE n OF 0: n := 1 | 1: END
  END
END Handle;

PROCEDURE Last*;
END Last;

END Bodies.
