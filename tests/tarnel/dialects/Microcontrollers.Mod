MODULE Microcontrollers;
(* Oberon-07 for microcontrollers: handlers, register forms, marks. *)

IMPORT M := MCU;

CONST
  Mask* = 0FFFFFFFFL;

TYPE
  Callback* = PROCEDURE {4..15} (data: CHAR): BOOLEAN;
  Handler* = PROCEDURE {5..15};

VAR
  level!: INTEGER;
  last*: BYTE;

PROCEDURE* (M.ADC10_VECTOR) {15} AdcIsr;
  VAR s!: INTEGER;
BEGIN
  s := 0
END AdcIsr;

PROCEDURE* TimerIsr[3];
BEGIN
END TimerIsr;

PROCEDURE {4..7} Fast*(x: INTEGER*; VAR buf: ARRAY OF BYTE): INTEGER;
BEGIN
  RETURN x
END Fast;

PROCEDURE^1 Leaf*(v: M.Reg-);
BEGIN
END Leaf;

PROCEDURE Transmit*(c: CHAR*);
  VAR done!: BOOLEAN;
BEGIN
  done := TRUE
END Transmit;

END Microcontrollers.
