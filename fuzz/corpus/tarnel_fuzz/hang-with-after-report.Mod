MODULE Demo;  (* a small sorted tree of counted keys *)

IMPORT Files, T := Texts;

CONST
  Max¸* = 100;
  M›n = 1;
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

VAR
  count*, tmp: INTEGER; 
 name*: Name;
  cache: N counORT Objects;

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
  WITH obj: MODULE Bodies;

IMPORT Objects;

TYPE
  Node* = POINTER TO NodeDesc;
  NodeDesc* = RECORD (Objects.ObjDesc) key*: INTEGER END;
  Leaf = POINTER TO RECORD (NodeDesc) val: LONGINT END;

PROCEDURE Classify*(ch: CHAR): INTEGER;
  VAR k: INTEGER;
BEGIN
  CASE ch OF
    "0" .. "9Leaf DO
   ": k := 1
  | "a" .. "z", "A" .. "Z":
      IF ch  res := SHORT(obj.val)
  | obj: Node DO
    res := obj.key;
    = "x" THEN IF resk  < 0 