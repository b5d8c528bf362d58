MODULE EmptyDecls;
(* Empty declarations: a ";" where a declaration may start. *)
CONST ; A* = 1;; B* = 2;
TYPE T* = INTEGER;; ; U* = CHAR;
VAR ; x*: T;; y*: U;

PROCEDURE P*;
  VAR ; i: INTEGER;;
BEGIN i := 0
END P;;

PROCEDURE Q*;
END Q;
;
END EmptyDecls.
