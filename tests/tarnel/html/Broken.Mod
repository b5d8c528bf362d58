MODULE Broken;
(** A module whose reading stops in a record: its page shows what
    was read, and the report. CafÈ in Latin-1, É and è in the Oberon
    letters. *)

IMPORT G := Geometry;

CONST
  Limit* = 10;

TYPE
  Pair* = RECORD
    first*: G.Point
    second*: G.Point
  END;

END Broken.
