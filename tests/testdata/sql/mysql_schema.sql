# Schema for the shop database
-- MySQL dialect
CREATE TABLE `orders` (
  id INT NOT NULL AUTO_INCREMENT,
  note VARCHAR(200) DEFAULT 'it\'s new',
  path TEXT DEFAULT 'C:\\temp',
  amount DECIMAL(10,2),
  PRIMARY KEY (id)
) ENGINE=InnoDB;
#
SET @total = 0;
SELECT @total := @total + amount FROM orders WHERE note <> "say \"hi\"";
/* multi-line comment
# a number sign line ends it in this dialect
SELECT 'a string that \' runs
on' AS two_lines, CONCAT('x', 'y'), NOW() FROM dual; # trailing note
