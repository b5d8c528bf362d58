DEFINITION Texts;

  TYPE Text = POINTER TO TextDesc;

  PROCEDURE Open(T: Text; name: ARRAY OF CHAR);

END Texts.
