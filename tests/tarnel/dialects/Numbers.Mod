MODULE Numbers;
(* Character constants above 0FFX, long numbers and reals in what is written. *)

CONST
  Box* = 2554X;
  Top* = 10FFFFX;
  Wide* = 0FFFFFFFFFFFFFFFFL;
  Rate* = 0.02;

TYPE
  Table* = ARRAY 2554X OF CHAR;
  Steps* = ARRAY ENTIER(100 * 0.02) OF INTEGER;
  Sized* = ARRAY 10L OF BYTE;

VAR
  mark*: CHAR;

END Numbers.
