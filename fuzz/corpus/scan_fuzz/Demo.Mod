MODULE Demo;  (* a small sorted tree of counted keys *)

IMPORT Files, T := Texts;

CONST
  Max* = 100;
  Min = 1;
  Size* = Max * 2;

TYPE
  Name* = ARRAY Size + 1 OF CHAR;
  Node* = POINTER TO NodeDesc;
  NodeDesc* = RECORD
    key*, hidden: INTEGER;
    next*: Node
  END;
  Local = RECORD a: INTEGER END;
  Proc* = PROCEDURE (VAR n: Node; x: INTEGER);

VAR
  count*, tmp: INTEGER;
  name*: Name;
  cache: Node;

PROCEDURE Insert*(VAR root: Node; key: INTEGER);
  VAR p, q: Node;
BEGIN
  p := root; q := NIL;
  WHILE (p # NIL) & (p.key < key) DO q := p; p := p.next END;
  IF (p = NIL) OR (p.key # key) THEN
    NEW(p); p.key := key; p.hidden := 0;
    IF q = NIL THEN p.next := root; root := p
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
