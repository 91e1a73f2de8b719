-- Version 2 tied payment bills to their card (bills.parent_account_id); the
-- schedule terminators and the applied payoff plan came with it. Bills is
-- rebuilt because a referencing column cannot be dropped.
DELETE FROM bill_amount_schedule WHERE is_terminator = 1;
ALTER TABLE bill_amount_schedule DROP COLUMN is_terminator;
DROP TABLE strategy_config;
CREATE TABLE bills_v1 (
    id                      INTEGER PRIMARY KEY AUTOINCREMENT,
    label                   TEXT    NOT NULL,
    category                TEXT,
    default_amount          REAL    NOT NULL,
    frequency               TEXT    NOT NULL DEFAULT 'monthly'
                            CHECK (frequency IN ('monthly', 'bimonthly', 'quarterly', 'semiannual', 'annual')),
    start_month             TEXT    NOT NULL,
    end_month               TEXT,
    is_seasonal             INTEGER NOT NULL DEFAULT 0,
    pay_from_account_id     INTEGER REFERENCES accounts(id) ON DELETE SET NULL,
    is_active               INTEGER NOT NULL DEFAULT 1,
    sort_order              INTEGER NOT NULL DEFAULT 0,
    loan_is_amortized       INTEGER NOT NULL DEFAULT 0,
    loan_original_principal REAL,
    loan_annual_rate        REAL,
    loan_term_months        INTEGER,
    loan_origination_date   TEXT,
    notes                   TEXT,
    created_at              TEXT    NOT NULL DEFAULT (date('now')),
    updated_at              TEXT    NOT NULL DEFAULT (date('now')),
    is_auto_generated       INTEGER NOT NULL DEFAULT 0,
    auto_source_account_id  INTEGER,
    is_user_edited          INTEGER NOT NULL DEFAULT 0,
    escalation_rate         REAL,
    is_locked               INTEGER NOT NULL DEFAULT 0,
    pay_to_account_id       INTEGER REFERENCES accounts(id),
    is_envelope             INTEGER NOT NULL DEFAULT 0,
    sandbox_session_id      INTEGER REFERENCES sandbox_sessions(id) ON DELETE CASCADE,
    applied_from_sandbox_id INTEGER
);
INSERT INTO bills_v1 SELECT id, label, category, default_amount, frequency, start_month, end_month, is_seasonal,
    pay_from_account_id, is_active, sort_order, loan_is_amortized, loan_original_principal, loan_annual_rate,
    loan_term_months, loan_origination_date, notes, created_at, updated_at, is_auto_generated,
    auto_source_account_id, is_user_edited, escalation_rate, is_locked, pay_to_account_id, is_envelope,
    sandbox_session_id, applied_from_sandbox_id FROM bills;
DROP TABLE bills;
ALTER TABLE bills_v1 RENAME TO bills;
CREATE INDEX idx_bills_active ON bills (is_active);
CREATE INDEX idx_bills_category ON bills (category);
CREATE TRIGGER trg_bills_updated AFTER UPDATE ON bills FOR EACH ROW
BEGIN
    UPDATE bills SET updated_at = date('now') WHERE id = NEW.id;
END;
PRAGMA user_version = 1;
