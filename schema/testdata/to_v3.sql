-- Version 4 admitted one_time_transfer among the completed event types.
DELETE FROM event_completions WHERE event_type NOT IN ('bill', 'income', 'one_time_income', 'one_time_expense');
CREATE TABLE event_completions_v3 (
    id           INTEGER PRIMARY KEY AUTOINCREMENT,
    event_type   TEXT    NOT NULL CHECK (event_type IN ('bill', 'income', 'one_time_income', 'one_time_expense')),
    event_id     INTEGER NOT NULL,
    month        TEXT    NOT NULL,
    completed_at TEXT    NOT NULL DEFAULT (datetime('now')),
    UNIQUE (event_type, event_id, month)
);
INSERT INTO event_completions_v3 (id, event_type, event_id, month, completed_at)
  SELECT id, event_type, event_id, month, completed_at FROM event_completions;
DROP TABLE event_completions;
ALTER TABLE event_completions_v3 RENAME TO event_completions;
CREATE INDEX idx_event_completions_month ON event_completions (month);
CREATE INDEX idx_event_completions_lookup ON event_completions (event_type, event_id, month);
PRAGMA user_version = 3;
