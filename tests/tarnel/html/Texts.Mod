MODULE Texts;
(** Texts of characters, as far as the figures need them! More is
    elsewhere. *)

TYPE
  Text* = POINTER TO TextDesc;
  TextDesc* = RECORD
    len*: LONGINT
  END;

PROCEDURE Open*(t: Text; name: ARRAY OF CHAR);
BEGIN
END Open;

END Texts.
