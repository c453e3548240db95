REM Monthly salary review for the EMP schema
SET SERVEROUTPUT ON SIZE 1000000
SET LINESIZE 132
PROMPT Raising salaries in department &&dept_no

/* Employees whose salary is below the department average
   receive a raise of :pct percent. */
DECLARE
   v_avg    NUMBER(10,2);
   v_count  PLS_INTEGER := 0;
   CURSOR c_emp (p_dept NUMBER) IS
      SELECT empno, ename, sal
        FROM emp
       WHERE deptno = p_dept
       ORDER BY ename;
BEGIN
   SELECT AVG(sal) INTO v_avg FROM emp WHERE deptno = &&dept_no;
   FOR r IN c_emp(&&dept_no) LOOP
      IF r.sal < v_avg THEN
         UPDATE emp
            SET sal = ROUND(sal * (1 + :pct / 100), 2)
          WHERE empno = r.empno;
         v_count := v_count + 1;
         DBMS_OUTPUT.PUT_LINE('Raised ' || r.ename || ' from ' || TO_CHAR(r.sal));
      END IF;
   END LOOP;
   DBMS_OUTPUT.PUT_LINE(v_count || ' employee(s) updated.');
EXCEPTION
   WHEN NO_DATA_FOUND THEN
      DBMS_OUTPUT.PUT_LINE('No employees in department ' || &&dept_no);
   WHEN OTHERS THEN
      ROLLBACK;
      RAISE;
END;
/

-- Show the result, newest hires first
SELECT e.empno, e.ename, e.job, e.hiredate, e.sal, d.dname
  FROM emp e JOIN dept d ON d.deptno = e.deptno
 WHERE e.deptno = &&dept_no
 ORDER BY e.hiredate DESC;

COMMIT;
