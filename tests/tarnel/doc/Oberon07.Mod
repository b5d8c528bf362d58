MODULE Buffers;
(** Buffers of bytes, in Oberon-07. *)

CONST
  (** The size of a buffer, in bytes. *)
  Size* = 512;

TYPE
  (** A buffer and how much of it is filled. *)
  Buffer* = RECORD
    (** The bytes. *)
    data*: ARRAY Size OF BYTE;
    len-: INTEGER
  END;

VAR
  (** The buffers handed out so far. *)
  count*: INTEGER;

(** Appends the n bytes of src to b, as far as b takes them. *)
PROCEDURE Append*(VAR b: Buffer; src: ARRAY OF BYTE; n: INTEGER);
  VAR i: INTEGER;
BEGIN i := 0;
  WHILE (i < n) & (b.len < Size) DO b.data[b.len] := src[i]; INC(b.len); INC(i)
  ELSIF i < n DO i := n
  END
END Append;

(** The sum of the first four bytes. *)
PROCEDURE Sum*(a: ARRAY 4 OF BYTE): INTEGER;
  RETURN a[0] + a[1] + a[2] + a[3]
END Sum;

END Buffers.
