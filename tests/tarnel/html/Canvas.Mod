MODULE Canvas;
(**************************************************************************************
  Canvas: the figures of a list, drawn together. A banner wider than a small screen.
 **************************************************************************************)

IMPORT N := Lists:Nodes, Shapes, G := Geometry;

TYPE
  Canvas* = RECORD
    figures*: N.Node;
    size*: G.Coordinates;
    handler*: Shapes.Handler
  END;

VAR
  (** The canvas of the screen. *)
  screen*: Canvas;

PROCEDURE Show*(c: Canvas; at: G.Point; s: Shapes.Figure);
BEGIN
END Show;

END Canvas.
