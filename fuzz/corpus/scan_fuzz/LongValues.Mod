MODULE LongValues;

CONST
  Sum* = Unit0 + Unit1 + Unit2 + Unit3 + Unit4 + Unit5 + Unit6 + Unit7 +
    Unit8 + Unit9 + Unit10 + Unit11 + Unit12 + Unit13 + Unit14 + Unit15 +
    Unit16 + Unit17 + Unit18 + Unit19 + Unit20 + Unit21 + Unit22 +
    Unit23 + Unit24 + Unit25 + Unit26 + Unit27 + Unit28 + Unit29 +
    Unit30 + Unit31 + Unit32 + Unit33 + Unit34 + Unit35 + Unit36 +
    Unit37 + Unit38 + Unit39 + Unit40 + Unit41 + Unit42 + Unit43 +
    Unit44 + Unit45 + Unit46 + Unit47 + Unit48 + Unit49 + Unit50 +
    Unit51 + Unit52 + Unit53 + Unit54 + Unit55 + Unit56 + Unit57 +
    Unit58 + Unit59;
  Hidden = "x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;"
    + "x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;"
    + "x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;"
    + "x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;"
    + "x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;x;";
  Text* = "y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;"
    + "y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;"
    + "y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;"
    + "y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;"
    + "y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;y;";
  After* = 1;

TYPE
  Flags* = ARRAY LEN({0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34,
    36, 38, 40, 42, 44, 46, 48, 50, 52, 54, 56, 58, 60, 62, 64, 66, 68,
    70, 72, 74, 76, 78, 80, 82, 84, 86, 88, 90, 92, 94, 96, 98, 100, 102,
    104, 106, 108, 110, 112, 114, 116, 118, 120, 122, 124, 126, 128, 130,
    132, 134, 136, 138, 140, 142, 144, 146, 148, 150, 152, 154, 156, 158,
    160, 162, 164, 166, 168, 170, 172, 174, 176, 178, 180, 182, 184, 186,
    188, 190, 192, 194, 196, 198}) OF CHAR;

END LongValues.
