MODULE Reported;
(** A module broken in its middle: its page shows what was read. *)

CONST
  (** Read before the error. *)
  Before* = 1;

TYPE
  T* = RECORD
    a*: INTEGER
    b*: INTEGER
  END;

END Reported.
