-- Version 8 moved a sandbox's changes of its own items into its layer and
-- made every baseline flag 0 or 1: a version-7 file may hold a schedule entry
-- of a sandbox's bill as a live row, and a baseline flagged 7.
UPDATE amount_changes SET sandbox_session_id = NULL WHERE id = 10;
UPDATE scenarios SET is_baseline = 7 WHERE id = 1;
PRAGMA user_version = 7;
