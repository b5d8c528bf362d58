MODULE LateSections;
(* Active Oberon: constants, types and variables after procedures. *)
CONST A* = 1;
PROCEDURE P*;
END P;
CONST
  Late* = 99;
TYPE
  T* = INTEGER;
PROCEDURE Q*;
END Q;
VAR v*: T;
END LateSections.
