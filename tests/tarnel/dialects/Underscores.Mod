MODULE Dev_IO;
(* Names with "_", as the microcontroller and C-binding modules write them. *)

IMPORT SYS_Base := SYSTEM;

CONST
  UART_FR* = 18H;
  mask_1b* = {1, 2};
  LAST_REG = UART_FR + 4;

TYPE
  Reg_Set* = SET;
  Port_Desc* = RECORD
    base_addr*: INTEGER;
    last_value: INTEGER
  END;

VAR
  tx_count*, rx_count-: INTEGER;
  port_0*: Port_Desc;

PROCEDURE Put_Char*(VAR port_x: Port_Desc; c_h: CHAR);
BEGIN
  port_x.last_value := ORD(c_h)
END Put_Char;

PROCEDURE Read_Reg*(reg_no: INTEGER): INTEGER;
BEGIN
  RETURN reg_no + LAST_REG
END Read_Reg;

END Dev_IO.
