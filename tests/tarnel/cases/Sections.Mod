MODULE Sections;

CONST
  A* = 1;
  B = 2;

TYPE
  T* = INTEGER;
  U = CHAR;

VAR
  hidden: T;

CONST
  C = 3;
TYPE
  V* = POINTER TO W;
  W = RECORD n: INTEGER END;

VAR
  visible*: V;
  a*, b, c*: INTEGER;

PROCEDURE P*(VAR x: INTEGER; y: CHAR);
BEGIN x := ORD(y)
END P;

PROCEDURE Q;
END Q;

PROCEDURE R*;
END R;

END Sections.
