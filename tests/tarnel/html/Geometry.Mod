MODULE Geometry;
(** Points and vectors of the plane, with their lengths. Everything else
    builds on them. *)

CONST
  (** The smallest length told apart from zero. *)
  Epsilon* = 1.0E-6;
  Dimensions* = 2;

TYPE
  (** A point; its coordinates are read-only. *)
  Point* = RECORD
    (** The coordinates. *)
    x-, y-: REAL;
    hidden: INTEGER
  END;
  Vector* = POINTER TO VectorDesc;
  VectorDesc* = RECORD (Point)
    length*: REAL;
    cache: REAL
  END;
  Coordinates* = ARRAY Dimensions OF REAL;
  Hidden = RECORD END;

VAR
  origin*: Point;

(** Moves the vector by dx and dy. *)
PROCEDURE (v: Vector) Move*(dx, dy: REAL);
BEGIN v.x := v.x + dx; v.y := v.y + dy
END Move;

PROCEDURE (v: Vector) Scale*(f: REAL);
BEGIN v.length := v.length * f
END Scale;

(** The distance of two points. *)
PROCEDURE Distance*(a, b: Point): REAL;
BEGIN RETURN 0.0
END Distance;

(** Gives the point at the given coordinates with a heading long enough to be wrapped, also on a wide page. *)
PROCEDURE Make*(x, y: REAL; VAR coordinates: Coordinates; VAR result: Point; VAR done: BOOLEAN);
BEGIN done := FALSE
END Make;

END Geometry.
