MODULE Shapes; (** Shapes: points, figures and their drawing.
    A second line of the module's comment. *)

IMPORT Out, T := Texts;

CONST
  (** The largest figure. *)
  Max* = 100; (* plain, not written *)
  Name* = "shapes" (* a comment in the value *) ;
  Hidden = 3;

TYPE
  (** A point on the plane. *)
  Point* = RECORD
    (** The coordinates. *)
    x*, y*: INTEGER;
    tag-: INTEGER;
    secret: INTEGER
  END;
  Figure* = POINTER TO FigureDesc;
  FigureDesc* = RECORD (Point)
    next*: Figure;
  END;
  Handler* = PROCEDURE (f: Figure; VAR msg: ARRAY OF CHAR): BOOLEAN;

VAR
  (** How many figures were drawn. *)
  count-: INTEGER;
  origin*: Point;

(** Copies n characters of src to dst, a long heading that must be wrapped at a hundred columns. *)
PROCEDURE Copy*(VAR src, dst: ARRAY OF CHAR; n: INTEGER; VAR done: BOOLEAN; VAR result: ARRAY OF CHAR);
BEGIN
END Copy;

(** Draws the figure. *)
PROCEDURE (f: Figure) Draw*(x, y: INTEGER);
BEGIN
END Draw;

PROCEDURE (VAR p: Point) Move*(dx: INTEGER);
BEGIN
END Move;

PROCEDURE Area*(f: Figure): REAL;
BEGIN
  RETURN 0.0
END Area;

END Shapes.
