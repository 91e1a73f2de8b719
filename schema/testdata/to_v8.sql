-- Version 9 moved what a bill's tick paid from the bill's schedule onto the
-- tick's own row: a version-8 file keeps it as a one-month amount of source
-- 'tick' labelled "Paid when ticked", and its completions have no figure.
INSERT INTO amount_changes (item_type, item_id, effective_month, kind, value, label, source, one_month)
  SELECT 'bill', event_id, month, 'set', paid_amount, 'Paid when ticked', 'tick', 1
  FROM event_completions WHERE event_type = 'bill' AND paid_amount IS NOT NULL;
CREATE TABLE event_completions_v8 (
    id           INTEGER PRIMARY KEY AUTOINCREMENT,
    event_type   TEXT    NOT NULL CHECK (event_type IN ('bill', 'income', 'paycheck', 'one_time_income',
                                                        'one_time_expense', 'one_time_transfer')),
    event_id     INTEGER NOT NULL,
    month        TEXT    NOT NULL,
    completed_at TEXT    NOT NULL DEFAULT (datetime('now')),
    UNIQUE (event_type, event_id, month)
);
INSERT INTO event_completions_v8 (id, event_type, event_id, month, completed_at)
  SELECT id, event_type, event_id, month, completed_at FROM event_completions;
DROP TABLE event_completions;
ALTER TABLE event_completions_v8 RENAME TO event_completions;
CREATE INDEX idx_event_completions_month ON event_completions (month);
CREATE INDEX idx_event_completions_lookup ON event_completions (event_type, event_id, month);
PRAGMA user_version = 8;
