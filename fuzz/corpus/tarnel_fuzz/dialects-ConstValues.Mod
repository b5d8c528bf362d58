MODULE ConstValues;
(* Values written right after the "=", and values holding a ";" inside a
   string or a comment. *)
CONST
  N*=10;
  M*=-1;
  S*="a;b";
  Q*='a;b';
  Apostrophe* = "it's";
  Quote* = '"';
  Noted* = 5 (* don't; change *);
  Nested* = 6 (* a (* b; *) c *);
  Tabbed* =	7;
  Hidden=1; Last*=Hidden+1;
END ConstValues.
