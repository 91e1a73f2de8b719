-- Version 5 moved the legacy amount tables into amount_changes. A version-4
-- file keeps its amount changes in income_adjustments and bill_amount_schedule:
-- the rows that the migration would turn into today's lasting changes.
DELETE FROM income_adjustments;
DELETE FROM bill_amount_schedule;
INSERT INTO income_adjustments (income_stream_id, effective_month, new_amount, label, sandbox_session_id)
  SELECT item_id, effective_month, value, label, sandbox_session_id FROM amount_changes
  WHERE item_type = 'income' AND kind = 'set' AND one_month = 0 ORDER BY id;
INSERT INTO bill_amount_schedule (bill_id, effective_month, amount, label, sandbox_session_id, is_terminator, source)
  SELECT item_id, effective_month, CASE WHEN kind = 'resume' THEN 0 ELSE value END, label, sandbox_session_id,
         kind = 'resume', source
  FROM amount_changes
  WHERE item_type = 'bill' AND kind IN ('set', 'resume') AND one_month = 0 ORDER BY id;
DROP TRIGGER trg_ac_bill_deleted;
DROP TRIGGER trg_ac_income_deleted;
DROP TABLE amount_changes;
PRAGMA user_version = 4;
