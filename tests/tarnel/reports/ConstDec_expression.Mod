MODULE M;
CONST A* = 1
  B* = 2;
END M.
