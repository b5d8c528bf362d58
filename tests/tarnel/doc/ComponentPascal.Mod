MODULE Views;
(** Views and models, with Component Pascal's forms. *)

TYPE
  (** A view of a model. *)
  View* = POINTER TO ABSTRACT RECORD
    (** Its width and height. *)
    w*, h*: INTEGER
  END;

(** Draws the view; every view draws itself. *)
PROCEDURE (v: View) Draw*(IN area: ARRAY OF CHAR; OUT done: BOOLEAN), NEW, ABSTRACT;

(** Restores the view after a change. *)
PROCEDURE (v: View) Restore*(l, t: INTEGER), NEW, EXTENSIBLE;
BEGIN
END Restore;

(** The length of s, to its 0X. *)
PROCEDURE Length*(IN s: ARRAY OF CHAR): INTEGER;
BEGIN
  RETURN LEN(s$)
END Length;

END Views.
