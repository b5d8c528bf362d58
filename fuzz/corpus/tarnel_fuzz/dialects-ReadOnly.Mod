MODULE ReadOnly;
(* Read-only export marks. *)
TYPE
  R* = RECORD x-, y*: INTEGER; z: INTEGER END;
VAR
  count-: INTEGER;
  a, b-: CHAR;
  c*, d-: R;
END ReadOnly.
