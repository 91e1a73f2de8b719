-- Version 6 added raise_month to income_streams and bills, put one_month into
-- the unique keys of amount_changes and turned sandbox sets of 0 into 'ends'.
-- A version-5 file has every amount change as a lasting (base) change.
DELETE FROM amount_changes WHERE one_month = 1;
UPDATE amount_changes SET kind = 'set', value = 0 WHERE sandbox_session_id IS NOT NULL AND kind = 'ends';
DROP INDEX idx_ac_live;
DROP INDEX idx_ac_sandbox;
CREATE UNIQUE INDEX idx_ac_live ON amount_changes (item_type, item_id, effective_month)
    WHERE sandbox_session_id IS NULL;
CREATE UNIQUE INDEX idx_ac_sandbox ON amount_changes (item_type, item_id, effective_month, sandbox_session_id)
    WHERE sandbox_session_id IS NOT NULL;
ALTER TABLE income_streams DROP COLUMN raise_month;
ALTER TABLE bills DROP COLUMN raise_month;
PRAGMA user_version = 5;
