MODULE Records;  (* shapes kept in lists *)

IMPORT Files, Fonts;

TYPE
  Shape* = POINTER TO ShapeDesc;
  ShapeDesc* = RECORD
    x*, y*: INTEGER;
    colour: INTEGER;
    next*: Shape;
  END;
  Circle* = POINTER TO CircleDesc;
  CircleDesc* = RECORD (ShapeDesc)
    radius*: INTEGER;
    fill: BOOLEAN
  END;
  Label* = RECORD (ShapeDesc)
    font*: Fonts.Font;
    text*: ARRAY 32 OF CHAR;
    box*: RECORD
      w*, h*: INTEGER;
      cache: Files.File
    END;
    rider: Files.Rider
  END;
  Opaque* = RECORD
    handle: LONGINT;
    used: BOOLEAN
  END;
  Hidden = RECORD
    a*, b: INTEGER
  END;
  Matrix* = ARRAY 4, 4 OF REAL;
  Row* = ARRAY 4 OF ARRAY 8 OF CHAR;

VAR
  first*, last: Shape;
  origin*: RECORD x*, y: INTEGER END;
  spare: Hidden;

END Records.
