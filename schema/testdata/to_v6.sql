-- Version 7 gave paycheck ticks an event type of their own: a version-6 file
-- keys paycheck n of stream s as ('income', s * 10 + n). A paycheck tick that
-- sits beside an 'income' tick of the same id and month was one row before.
DELETE FROM event_completions WHERE event_type = 'paycheck' AND EXISTS (
  SELECT 1 FROM event_completions i
  WHERE i.event_type = 'income' AND i.event_id = event_completions.event_id AND i.month = event_completions.month);
UPDATE event_completions SET event_type = 'income' WHERE event_type = 'paycheck';
CREATE TABLE event_completions_v6 (
    id           INTEGER PRIMARY KEY AUTOINCREMENT,
    event_type   TEXT    NOT NULL CHECK (event_type IN ('bill', 'income', 'one_time_income', 'one_time_expense',
                                                        'one_time_transfer')),
    event_id     INTEGER NOT NULL,
    month        TEXT    NOT NULL,
    completed_at TEXT    NOT NULL DEFAULT (datetime('now')),
    UNIQUE (event_type, event_id, month)
);
INSERT INTO event_completions_v6 (id, event_type, event_id, month, completed_at)
  SELECT id, event_type, event_id, month, completed_at FROM event_completions;
DROP TABLE event_completions;
ALTER TABLE event_completions_v6 RENAME TO event_completions;
CREATE INDEX idx_event_completions_month ON event_completions (month);
CREATE INDEX idx_event_completions_lookup ON event_completions (event_type, event_id, month);
PRAGMA user_version = 6;
