MODULE FormalTypes;
(* Parameter types: nested open arrays and procedure types. *)
TYPE
  Visitor* = PROCEDURE (VAR lines: ARRAY OF ARRAY OF CHAR; f: PROCEDURE (x: INTEGER): BOOLEAN);

PROCEDURE P*(VAR a: ARRAY OF ARRAY OF CHAR; f: PROCEDURE (x: INTEGER): BOOLEAN);
END P;

PROCEDURE Q*(g: PROCEDURE; VAR m: ARRAY OF ARRAY OF ARRAY OF REAL);
END Q;

END FormalTypes.
