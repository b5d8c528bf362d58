MODULE Lists:Nodes;
(** Nodes of lists of figures, in OOC's way of naming modules *)

IMPORT S := Shapes, Texts;

TYPE
  Node* = POINTER TO NodeDesc;
  NodeDesc* = RECORD
    figure*: S.Figure;
    next*: Node
  END;

PROCEDURE Append*(VAR list: Node; f: S.Figure; title: Texts.Text);
BEGIN
END Append;

END Lists:Nodes.
