MODULE Forward;
(* A forward declaration gives no heading of its own. *)
TYPE
  T* = POINTER TO TDesc;
  TDesc* = RECORD n*: INTEGER END;

PROCEDURE ^ P*(x: INTEGER);
PROCEDURE ^ Q(x: INTEGER): BOOLEAN;
PROCEDURE ^ (t: T) Draw*(x: INTEGER);

PROCEDURE Q(x: INTEGER): BOOLEAN;
BEGIN P(x); RETURN x > 0
END Q;

PROCEDURE P*(x: INTEGER);
BEGIN IF Q(x) THEN P(x - 1) END
END P;

PROCEDURE (t: T) Draw*(x: INTEGER);
BEGIN t.n := x
END Draw;

END Forward.
