MODULE M;
IMPORT G := Generic;
TYPE L* = G.List(G.Object;
END M.
