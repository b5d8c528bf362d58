MODULE Procedures;

IMPORT Texts, Out := Output;

TYPE
  Handler* = PROCEDURE (VAR msg: ARRAY OF CHAR; code: INTEGER);
  Action* = PROCEDURE;
  Compare* = PROCEDURE (a, b: Texts.Text): BOOLEAN;
  Table* = RECORD
    handle*: Handler;
    next*: PROCEDURE (x: INTEGER): INTEGER
  END;

VAR
  current*: Handler;
  hook*, spare: PROCEDURE (ch: CHAR);

PROCEDURE ^ Visit*(n: INTEGER; VAR done: BOOLEAN);
PROCEDURE ^ Helper(x: INTEGER);

PROCEDURE Length*(s: ARRAY OF CHAR): INTEGER;
  VAR i: INTEGER;
BEGIN
  i := 0;
  WHILE (i < LEN(s)) & (s[i] # 0X) DO INC(i) END;
  RETURN i
END Length;

PROCEDURE Helper(x: INTEGER);
  PROCEDURE Inner(y: INTEGER): INTEGER;
  BEGIN RETURN y * 2
  END Inner;
BEGIN
  x := Inner(x)
END Helper;

PROCEDURE Visit*(n: INTEGER; VAR done: BOOLEAN);
BEGIN
  IF n > 0 THEN Helper(n); Visit(n - 1, done) ELSE done := TRUE END
END Visit;

PROCEDURE* Interrupt*;
BEGIN
END Interrupt;

PROCEDURE Reset*;
BEGIN current := NIL
END Reset;

PROCEDURE Max*(a, b: LONGINT): LONGINT;
BEGIN
  IF a > b THEN RETURN a END;
  RETURN b
END Max;

PROCEDURE Install*(h: Handler; VAR old: Handler; name: ARRAY OF CHAR);
BEGIN old := current; current := h
END Install;

PROCEDURE Now*(): LONGINT;
BEGIN RETURN 0
END Now;

BEGIN
  current := NIL
END Procedures.
