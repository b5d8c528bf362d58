    188, 190, 192, 194, 196, 198}) OF CHAR;

END LongValues.
