MODULE SystemFlags [OOC_EXTENSIONS];
(* System flags of the OP2 compilers, after the module's name, types and names. *)

IMPORT SYSTEM;

TYPE
  Handle* = POINTER [1] TO HandleDesc;
  HandleDesc* = RECORD [1] END;
  Text* = POINTER TO ARRAY [NO_LENGTH_INFO] OF CHAR;
  Shape* = RECORD [ABSTRACT] (HandleDesc)
    area*: INTEGER
  END;
  Callback* = PROCEDURE [C] (code: INTEGER);

VAR
  desc*[UNTRACED]: Handle;
  count[1]*: INTEGER;

PROCEDURE [C] Length*(s[NO_COPY]: ARRAY OF CHAR): INTEGER;
BEGIN
  RETURN 0
END Length;

PROCEDURE* i0[0];
BEGIN
END i0;

PROCEDURE (s: Shape) [ABSTRACT] Draw*(VAR buffer[NO_COPY]: ARRAY OF SYSTEM.BYTE);
BEGIN
END Draw;

PROCEDURE (s: Shape) Area*(): INTEGER;
BEGIN
  RETURN s.area
END Area;

END SystemFlags.
