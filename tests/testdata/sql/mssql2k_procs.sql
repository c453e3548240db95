-- Stored procedure for SQL Server 2000
IF OBJECT_ID('dbo.order_total') IS NOT NULL
  DROP PROCEDURE dbo.order_total
GO
CREATE PROCEDURE dbo.order_total
  @customer_id int,
  @total money OUTPUT
AS
BEGIN
  SET NOCOUNT ON
  /* sum the open orders
     of one customer */
  SELECT @total = ISNULL(SUM(o.amount), 0)
    FROM [Orders] o WITH (NOLOCK)
   WHERE o.customer_id = @customer_id AND o.note <> N'void'
  IF @@ERROR <> 0 OR @@ROWCOUNT = 0
    RAISERROR ('No orders for %d', 16, 1, @customer_id)
  SELECT GETDATE() AS now, #temp_id = 1
END
GO
