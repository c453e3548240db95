-- Queries over the order tables
SELECT o.id, o.amount * 1.16 AS gross, c."Display Name"
  FROM ORDERS o
  JOIN customers c ON c.id = o.customer_id
 WHERE o.amount BETWEEN 10 AND 2500.50
   AND o.status IN ('open', 'held')
   AND c.name LIKE 'Müller%'
   AND NOT EXISTS (SELECT 1 FROM order_lines l WHERE l.order_id = o.id)
 ORDER BY 2 DESC;

SELECT DECODE(status, 'open', 1, 0) flag, COUNT(*)
  FROM orders GROUP BY status HAVING COUNT(*) >= 3;

UPDATE orders SET note = 'first line
second line
last line' WHERE id = 7;

SELECT sys_context('USERENV', 'SESSION_USER'), SYSDATE - 1, ROWNUM FROM dual WHERE ROWNUM <= 10;
SELECT straße, sys$owner, x#1 FROM dual;
SELECT "Quoted ""Name""", x FROM t;
