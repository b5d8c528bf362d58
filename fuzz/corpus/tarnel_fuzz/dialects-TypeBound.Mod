MODULE TypeBound;
(* Procedures bound to a type. *)
TYPE
  T* = POINTER TO TD;
  TD* = RECORD x*: INTEGER END;

PROCEDURE (t: T) Draw*(x: INTEGER): BOOLEAN;
BEGIN RETURN x > t.x
END Draw;

PROCEDURE (VAR r: TD) Reset*;
BEGIN r.x := 0
END Reset;

PROCEDURE (t: T) Hidden(x: INTEGER);
END Hidden;

PROCEDURE (self: T) Move* (dx, dy: INTEGER);
BEGIN self.Hidden(dx); self^.Reset; self.Move^(dx, dy)
END Move;

END TypeBound.
