MODULE [foreign] ForeignFlags;
(* Flags after MODULE are the module's own and are not written; a foreign
   module's procedures have no bodies. *)

PROCEDURE Init*;

PROCEDURE Put*(c: CHAR);

END ForeignFlags.
