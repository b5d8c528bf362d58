MODULE M;
VAR f*: Files.;
END M.
