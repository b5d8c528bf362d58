MODULE OOC:SSA:WriteC [OOC_EXTENSIONS];
(* OOC: a module name with colons, pragmas, RAISES, FOR IN and "..." *)

<* Warnings := FALSE *>

IMPORT
  IO:Channel, CS := Config:Section, <* IF HAVE_X THEN *> X, <* END *> Out;

CONST
  Flags* = <* IF TARGET_ADDRESS = 64 THEN *> 64 <* ELSE *> 32 <* END *>;

PROCEDURE Open*(name: ARRAY OF CHAR): Channel.Channel RAISES Channel.Error, IO.Error;
BEGIN
  RETURN NIL
END Open;

PROCEDURE printf*(format: ARRAY OF CHAR; ...);
BEGIN
END printf;

PROCEDURE Sum*(list: CS.List): INTEGER;
  VAR total, x: INTEGER;
BEGIN
  total := 0;
  FOR x IN list.Items() DO
    INC(total, x)
  END;
  RETURN total
END Sum;

END OOC:SSA:WriteC.
