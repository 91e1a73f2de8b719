-- Version 3 gave the legacy bill schedule its source column.
ALTER TABLE bill_amount_schedule DROP COLUMN source;
PRAGMA user_version = 2;
