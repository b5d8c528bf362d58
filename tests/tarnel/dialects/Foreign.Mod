MODULE OS:Files [FOREIGN "C"; LINK FILE "Files.c";
                 <*IF HAVE_LIB_MINGWEX THEN*> LIB "mingwex"; <*END*> END];
(* An interface to C: its procedures have no bodies. *)

IMPORT IO;

TYPE
  NameArray* = POINTER TO ARRAY OF STRING;

PROCEDURE ListDir*(path: STRING): NameArray
RAISES IO.Error;
(**Return a list containing the names of the entries in the directory. *)

PROCEDURE MkDir*(path: STRING; mode: SET)
RAISES IO.Error;

PROCEDURE Exists*(path: STRING): BOOLEAN;

END OS:Files.
