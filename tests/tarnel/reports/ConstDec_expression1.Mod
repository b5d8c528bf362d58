MODULE M;
CONST A* = 3; B* = ;
END M.
