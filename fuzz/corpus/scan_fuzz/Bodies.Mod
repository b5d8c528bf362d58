MODULE Bodies;

IMPORT Objects;

TYPE
  Node* = POINTER TO NodeDesc;
  NodeDesc* = RECORD (Objects.ObjDesc) key*: INTEGER END;
  Leaf = POINTER TO RECORD (NodeDesc) val: LONGINT END;

PROCEDURE Classify*(ch: CHAR): INTEGER;
  VAR k: INTEGER;
BEGIN
  CASE ch OF
    "0" .. "9": k := 1
  | "a" .. "z", "A" .. "Z":
      IF ch = "x" THEN k := 3 ELSIF ch = "y" THEN k := 4 ELSE k := 2 END
  | " ": k := 0; INC(k)
  | ";", ",":
      WHILE k < 10 DO INC(k) END
  ELSE k := -1
  END;
  RETURN k
END Classify;

PROCEDURE Handle*(obj: Objects.Object; VAR res: INTEGER);
  VAR n: INTEGER;
BEGIN
  WITH obj: Leaf DO
    res := SHORT(obj.val)
  | obj: Node DO
    res := obj.key;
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
