MODULE EmptyFields;
(* Empty records and empty field lists. *)
TYPE
  Base* = RECORD END;
  Ext* = RECORD (Base) END;
  Lead* = RECORD ; a*: INTEGER END;
  Twice* = RECORD a*: INTEGER;; b*: CHAR; c: BOOLEAN; END;
  Inner* = RECORD r*: RECORD END; s*: INTEGER END;
  Local = RECORD END;
VAR
  v*: RECORD END;
END EmptyFields.
