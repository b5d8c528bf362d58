MODULE OOC:Files:;
CONST A* = 1;
END OOC:Files.
