MODULE TypeParameters;
(* OOC's types with parameters, and their arguments. *)

IMPORT G := Generic;

TYPE
  List*(E: G.Object) = POINTER TO ListDesc(E);
  ListDesc*(E: G.Object) = RECORD
    first-: E;
    next*: List(E);
  END;
  Map*(K, V: G.Object) = POINTER TO RECORD (G.ObjectDesc) END;
  Names* = List(G.String);

VAR
  all*: G.ArrayList(G.Object);

PROCEDURE (l: List(E)) Add*(x: E);
BEGIN
END Add;

PROCEDURE New*(): List(G.Object);
BEGIN
  RETURN NIL
END New;

END TypeParameters.
