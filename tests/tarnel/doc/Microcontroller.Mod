MODULE Uart;
(** The serial port of a microcontroller. *)

IMPORT MCU;

CONST
  (** The port's base address. *)
  UART_BASE* = 40004000H;

VAR
  (** Bytes sent since the start. *)
  sent!: INTEGER;

(** Sends the byte c; c is kept in a register. *)
PROCEDURE {4..7} Send*(c: BYTE*);
BEGIN
  INC(sent)
END Send;

PROCEDURE* (MCU.UART_VECTOR) Interrupt;
BEGIN
END Interrupt;

END Uart.
