MODULE M;
TYPE
  Color* = ENUM red*, green* ;
END M.
