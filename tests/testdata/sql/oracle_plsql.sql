/*
 * Package body for order handling.
 * Keeps totals in sync; see 'docs/orders.txt'.
 */
CREATE OR REPLACE PACKAGE BODY order_pkg AS

  g_last_id  orders.id%TYPE;   -- last order handled
  c_limit    CONSTANT NUMBER := 1e5;

  FUNCTION total_of (p_customer IN NUMBER) RETURN NUMBER IS
    v_total NUMBER(12,2) := 0;
  BEGIN
    SELECT NVL(SUM(amount), 0) INTO v_total
      FROM ORDERS WHERE customer_id = p_customer;
    RETURN v_total;
  EXCEPTION
    WHEN NO_DATA_FOUND THEN RETURN 0;
    WHEN OTHERS THEN
      DBMS_OUTPUT.PUT_LINE('total_of failed: ' || SQLERRM);
      RAISE;
  END total_of;

  PROCEDURE note (p_text VARCHAR2) IS
    v_msg VARCHAR2(200) := 'A note that
spans two lines';
  BEGIN
    FOR i IN 1..3 LOOP
      IF i <> 2 THEN
        DBMS_OUTPUT.PUT_LINE(p_text || ' #' || TO_CHAR(i)); /* inline */ NULL;
      ELSIF i >= 2 AND v_msg IS NOT NULL THEN
        g_last_id := -i;
      END IF;
    END LOOP;
    INSERT INTO order_lines (id, note) VALUES (order_seq.NEXTVAL, 'it''s done');
  END note;

END order_pkg;
/
SHOW ERRORS PACKAGE BODY order_pkg
