/* opens here
   and goes on

*/SELECT 1 FROM dual;
/* a comment /* that does not nest */ SELECT 2 FROM dual;
/*/ the star that opens cannot close
still a comment */ -- closed above
x := 'string opens
'; -- closed by the first byte
y := 'first
 
last' || 'again'
'';
/* an open comment
   -- with a line comment inside
   and 'a quote */ SELECT 3 FROM dual;
REMARK the whole line is a comment, 'even this
SELECT 'x' FROM dual; REM and so is the rest of this line
