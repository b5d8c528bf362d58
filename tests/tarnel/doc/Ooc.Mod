MODULE OOC:Lists;
(** Lists of objects, with OOC's forms. *)

<* Warnings := FALSE *>

IMPORT G := Generic, IO:Channel;

TYPE
  (** A list of elements of the type E. *)
  List*(E: G.Object) = POINTER TO ListDesc(E);
  ListDesc*(E: G.Object) = RECORD
    (** The first element. *)
    first-: E;
  END;

(** Appends x to the list. *)
PROCEDURE (l: List(E)) Append*(x: E);
BEGIN
END Append;

(** Reads a list from the channel ch. *)
PROCEDURE Read*(ch: Channel.Channel): List(G.Object) RAISES Channel.Error;
BEGIN
  RETURN NIL
END Read;

END OOC:Lists.
