MODULE Windows;
(** Windows as active objects, in Active Oberon. *)

IMPORT Base := Objects;

TYPE
  (** The colours of a window's frame. *)
  Colour* = ENUM red*, green*, blue* END;

  (** A window on the screen. *)
  Window* = OBJECT (Base.Object)
    VAR
      (** Its position. *)
      x*, y*: INTEGER;
      hidden: BOOLEAN;

    (** Makes a window at (x, y). *)
    PROCEDURE &Init*(x, y: INTEGER);
    BEGIN
      SELF.x := x; SELF.y := y
    END Init;

    (** Draws the window with its frame in colour c. *)
    PROCEDURE Draw*(c: Colour);
    BEGIN
    END Draw;

  BEGIN {ACTIVE}
    hidden := FALSE
  END Window;

  (** A point of the plane. *)
  Point* = RECORD x*, y*: REAL END;

(** The sum of two points. *)
OPERATOR "+"*(CONST a, b: Point): Point;
VAR c: Point;
BEGIN
  c.x := a.x + b.x; c.y := a.y + b.y;
  RETURN c
END "+";

END Windows.
