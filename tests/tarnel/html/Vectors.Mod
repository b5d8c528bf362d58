MODULE Vectors;
(** Vectors of the plane and their operators, in Active Oberon. *)

IMPORT G := Geometry;

TYPE
  Vector* = RECORD
    x*, y*: REAL;
  END;

  (** A point that moves by itself, as an active object. *)
  Mover* = OBJECT
    VAR at*: G.Point;
      step*: Vector;

    (** Starts the mover at p. *)
    PROCEDURE &Init*(p: G.Point);
    BEGIN at := p
    END Init;
  END Mover;

(** The sum of two vectors. *)
OPERATOR "+"*(CONST a, b: Vector): Vector;
BEGIN RETURN a
END "+";

OPERATOR "-"*(CONST a, b: Vector): Vector;
BEGIN RETURN a
END "-";

END Vectors.
