MODULE Shapes;
(** Figures drawn on a canvas: <Shapes & Co.> with "quotes". *)

IMPORT G := Geometry, Texts, Out;

TYPE
  (** A figure, at a point of the plane. *)
  Figure* = POINTER TO FigureDesc;
  FigureDesc* = RECORD
    at*: G.Point;
    speed*: G.Vector;
    label*: Texts.Text;
    writer*: Out.Writer;
    secret*: G.Hidden;
    next*: Figure
  END;
  Handler* = PROCEDURE (f: Figure; VAR done: BOOLEAN);

CONST
  Title* = "<b>Shapes & figures</b>";

(** Draws the figure f at its point. *)
PROCEDURE (f: Figure) Draw*(at: G.Point);
BEGIN
END Draw;

PROCEDURE Area*(f: Figure; unit: Texts.Text): REAL;
BEGIN RETURN 0.0
END Area;

END Shapes.
