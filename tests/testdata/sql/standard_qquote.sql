-- each delimiter kind; quotes, comments and brackets inside are text
v := q'[ it's quoted ]' || 'plain';
v := Q'{ {nested} it's }' || q'( (x) -- no comment )' || q'< a<b /* no comment >';
v := nq'! it's !' || NQ'#x#' || Nq'|a''|' || nQ'xax';
v := q'[]' || q'!!' || q'$it'"s$';
-- over several lines: the state carries the closer
v := q'[ opens here

  it's inside, ] and ]" do not close
  nor does this ]
' nor a quote on the next line ]'; SELECT 1 FROM dual;
v := q'{ a
}' || q'< b
>'; x := q'! c
! !'; -- closed
-- q must begin the word
seq'a' || abq'[b]' || 1q'[c]' || t.q'[d]' || #q'[e]';
-- no delimiter: an ordinary string
w := q'
';
w := q' [space]';
w := q'	[tab]	';
v := q'( left open at the end
