MODULE LongValues;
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
