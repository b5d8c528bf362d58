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
