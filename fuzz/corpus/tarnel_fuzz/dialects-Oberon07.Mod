MODULE* Oberon07;
(* Forms of Oberon-07. *)
CONST Bytes* = $41 42 00$;
TYPE Buf* = ARRAY 16 OF BYTE;

PROCEDURE Len*(a: ARRAY 16 OF CHAR; VAR b: ARRAY 4, 4 OF INTEGER): INTEGER;
  VAR i: INTEGER;
BEGIN i := 0;
  WHILE a[i] # 0X DO INC(i) ELSIF i > 16 DO i := 0 END;
  b[0, 0] := ORD($20$)
  RETURN i
END Len;

PROCEDURE Five*(): INTEGER;
  RETURN 5
END Five;

END Oberon07.
