MODULE Strings;
(* Strings in single quotes. *)
CONST
  Single* = 'single';
  Char* = 'x';
  Mixed* = '"' + "'";
TYPE
  Name* = ARRAY LEN('name;') OF CHAR;
  Quoted* = ARRAY LEN('say "hi"') OF CHAR;

PROCEDURE Say*(s: ARRAY OF CHAR);
BEGIN
  IF s = 'END' THEN Say('"(*') ELSIF s[0] = "'" THEN Say('; END') END
END Say;

END Strings.
