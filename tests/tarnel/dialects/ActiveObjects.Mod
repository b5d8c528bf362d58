MODULE ActiveObjects;
(* Active Oberon's objects: a base, flags, fields, methods exported and
   not, an initializer and an active body. *)

IMPORT Base := Objects, Kernel;

TYPE
  Window* = OBJECT {EXCLUSIVE} (Base.Object)
    VAR
      x*, y-: INTEGER;
      title*: ARRAY 32 OF CHAR;
      hidden: BOOLEAN;
    CONST Border = 2;

    PROCEDURE &Init*(x, y: INTEGER);
    BEGIN
      SELF.x := x; SELF.y := y
    END Init;

    PROCEDURE Draw*(w: LONGINT);
    VAR i: INTEGER;
    BEGIN {EXCLUSIVE}
      i := w + Border
    END Draw;

    PROCEDURE Move(dx: INTEGER);
    BEGIN
      INC(x, dx)
    END Move;

  BEGIN {ACTIVE, PRIORITY(Kernel.Low)}
    LOOP
      AWAIT(hidden);
      BEGIN {EXCLUSIVE} hidden := FALSE END
    END
  END Window;

  Any* = OBJECT;
  Hidden = OBJECT VAR n*: INTEGER; END Hidden;
  Empty* = OBJECT END Empty;
  Holder* = POINTER TO RECORD
    item*: OBJECT;
    count: INTEGER;
  END;

VAR
  main*: Window;

PROCEDURE Open*(w: Window);
BEGIN
  w.Draw(1)
END Open;

END ActiveObjects.
