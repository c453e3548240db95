PROMPT Monthly order report
REM Run as the reporting user
rem   lower case remarks are comments too
SET PAGESIZE 50 LINESIZE 132
SET VERIFY OFF
DEFINE report_month = '2024-05'
COLUMN customer_name FORMAT A30 HEADING 'Customer'
COL total FORMAT 999,999.99
TTITLE 'Orders of &report_month'
BREAK ON customer_name SKIP 1
SPOOL /tmp/orders_&&report_month..lst
WHENEVER SQLERROR EXIT FAILURE
@@common_settings.sql
@/opt/scripts/login
DESC orders
VARIABLE cust_id NUMBER
EXEC :cust_id := 42;
SELECT c.name AS customer_name, SUM(o.amount) total
  FROM customers c, ORDERS o
 WHERE o.customer_id = c.id
   AND o.customer_id = :cust_id
   AND TO_CHAR(o.order_date, 'YYYY-MM') = '&report_month'
 GROUP BY c.name;
SPOOL OFF
UNDEFINE report_month
HOST ls -l /tmp/orders*.lst
SHOW ERRORS
EXIT
