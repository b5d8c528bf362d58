MODULE Constants;

IMPORT SYSTEM;

CONST
  Version* = 3;
  Mask* = 0FFFFH;  (* low word *)
  CR* = 0DX;
  Quote = 22X;
  Separator* = ";";
  Greeting* = "Hello; world";
  Hidden = "not; this one";
  Limit* = Version * 10
             + 2;
  Tight*=10;
  Small* = {0 .. 3, 5};
  Neg* = -1;
  Big* = 7FFFFFFFH;

TYPE
  Buffer* = ARRAY Mask + 1 OF CHAR;
  Line* = ARRAY 0FFH OF CHAR;
  Cell* = ARRAY 10H, 2 * Version OF SYSTEM.BYTE;

END Constants.
