/*
 * Assembles the SQL texts of the database format: everything a new file needs, the amount_changes
 * table with its delete triggers, and the index sets that the schema repair can add again. The two
 * long texts are built by constexpr functions that splice the engine's vocabulary lists into CHECK
 * clauses. They are then copied into fixed-size storage during constant evaluation, so each
 * exported string_view points at static text. kListIndexes is both appended into the fresh text
 * and exported alone, so the two carry the same statements.
 */
#include "schema/schema.h"

#include <string>

#include "engine/vocabulary.h"
#include "schema/sql_text.h"

namespace tillora {

namespace {

using vocabulary::kAccountTypes;
using vocabulary::kAmountChangeKinds;
using vocabulary::kBillFrequencies;
using vocabulary::kCardPaymentTypes;
using vocabulary::kChartTypes;
using vocabulary::kEventTypes;
using vocabulary::kIncomeFrequencies;
using vocabulary::kItemTypes;
using vocabulary::kSeriesTypes;

// Column order is the stored order, including columns that older versions
// appended; migrations and getters rely on it. References to tables created
// further down are fine: SQLite resolves them when rows are written.
// The indexes a list's filter reads through (a sandbox's own bills and
// streams, a card's payment bill), kept apart so that the schema repair adds
// the same ones to a file made before them. Each sandbox index holds the
// sandbox rows alone: the live rows, nearly all of them, are read whole.
constexpr std::string_view kListIndexes = R"sql(
CREATE INDEX IF NOT EXISTS idx_bills_sandbox ON bills (sandbox_session_id)
    WHERE sandbox_session_id IS NOT NULL;
CREATE INDEX IF NOT EXISTS idx_income_streams_sandbox ON income_streams (sandbox_session_id)
    WHERE sandbox_session_id IS NOT NULL;
CREATE INDEX IF NOT EXISTS idx_bills_pay_to ON bills (pay_to_account_id);
)sql";

// The first tables are created without IF NOT EXISTS, so the text only runs on a file that lacks
// them; on a file holding any of them it fails at that statement. The seed rows at the end also
// rely on the tables being empty.
constexpr std::string fresh_schema() {
  std::string sql = R"sql(
CREATE TABLE sandbox_sessions (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    label       TEXT    NOT NULL,
    notes       TEXT,
    is_archived INTEGER NOT NULL DEFAULT 0,   -- 1 = applied & kept
    created_at  TEXT    NOT NULL DEFAULT (date('now')),
    updated_at  TEXT    NOT NULL DEFAULT (date('now')),
    color       TEXT
);

CREATE TABLE balance_history (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id  INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    balance     REAL    NOT NULL,
    recorded_on TEXT    NOT NULL DEFAULT (date('now'))
);

CREATE TABLE scenarios (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    name        TEXT    NOT NULL,
    description TEXT,
    is_baseline INTEGER NOT NULL DEFAULT 0,
    created_at  TEXT    NOT NULL DEFAULT (date('now')),
    updated_at  TEXT    NOT NULL DEFAULT (date('now'))
);

CREATE TABLE income_adjustments (
    id                      INTEGER PRIMARY KEY AUTOINCREMENT,
    income_stream_id        INTEGER NOT NULL REFERENCES income_streams(id) ON DELETE CASCADE,
    effective_month         TEXT    NOT NULL,   -- 'YYYY-MM-01'
    new_amount              REAL    NOT NULL,
    label                   TEXT,               -- e.g. 'COLA yr 1', 'Promotion'
    sandbox_session_id      INTEGER REFERENCES sandbox_sessions(id) ON DELETE CASCADE,   -- NULL = live
    created_at              TEXT    NOT NULL DEFAULT (date('now')),
    applied_from_sandbox_id INTEGER
);

CREATE TABLE scenario_switches (
    id                 INTEGER PRIMARY KEY AUTOINCREMENT,
    from_scenario_id   INTEGER REFERENCES scenarios(id) ON DELETE SET NULL,   -- NULL = wildcard
    to_scenario_id     INTEGER NOT NULL REFERENCES scenarios(id) ON DELETE CASCADE,
    switch_month       TEXT    NOT NULL,   -- 'YYYY-MM-01'
    sandbox_session_id INTEGER REFERENCES sandbox_sessions(id) ON DELETE CASCADE,   -- NULL = live
    notes              TEXT,
    created_at         TEXT    NOT NULL DEFAULT (date('now'))
);

CREATE TABLE bills (
    id                      INTEGER PRIMARY KEY AUTOINCREMENT,
    label                   TEXT    NOT NULL,
    category                TEXT,
    default_amount          REAL    NOT NULL,
    frequency               TEXT    NOT NULL DEFAULT 'monthly'
                            CHECK (frequency IN ()sql";
  // Fills the IN list of bills.frequency from kBillFrequencies; the default 'monthly' must be
  // among them, or an insert that omits frequency fails the CHECK.
  sql += sql_text::check_values(kBillFrequencies);
  // monthly_overrides takes months 1 to 12 and one row per bill and month: a second override for
  // bill 7, month 5 breaks the UNIQUE constraint instead of adding a row. The one-time tables use
  // ON DELETE SET NULL for their accounts, so deleting an account keeps the item with no account.
  sql += R"sql()),
    start_month             TEXT    NOT NULL,   -- 'YYYY-MM-01'
    end_month               TEXT,               -- NULL = no end
    is_seasonal             INTEGER NOT NULL DEFAULT 0,
    pay_from_account_id     INTEGER REFERENCES accounts(id) ON DELETE SET NULL,
    is_active               INTEGER NOT NULL DEFAULT 1,
    sort_order              INTEGER NOT NULL DEFAULT 0,
    -- Amortization (power-user, opt-in per loan)
    loan_is_amortized       INTEGER NOT NULL DEFAULT 0,
    loan_original_principal REAL,
    loan_annual_rate        REAL,               -- e.g. 0.067500
    loan_term_months        INTEGER,
    loan_origination_date   TEXT,               -- 'YYYY-MM-DD' exact
    notes                   TEXT,
    created_at              TEXT    NOT NULL DEFAULT (date('now')),
    updated_at              TEXT    NOT NULL DEFAULT (date('now')),
    is_auto_generated       INTEGER NOT NULL DEFAULT 0,
    auto_source_account_id  INTEGER,
    is_user_edited          INTEGER NOT NULL DEFAULT 0,
    escalation_rate         REAL,
    raise_month             INTEGER,
    is_locked               INTEGER NOT NULL DEFAULT 0,
    pay_to_account_id       INTEGER REFERENCES accounts(id),
    is_envelope             INTEGER NOT NULL DEFAULT 0,
    sandbox_session_id      INTEGER REFERENCES sandbox_sessions(id) ON DELETE CASCADE,
    applied_from_sandbox_id INTEGER,
    parent_account_id       INTEGER REFERENCES accounts(id) ON DELETE CASCADE
);

CREATE TABLE monthly_overrides (
    id           INTEGER PRIMARY KEY AUTOINCREMENT,
    bill_id      INTEGER NOT NULL REFERENCES bills(id) ON DELETE CASCADE,
    month_number INTEGER NOT NULL CHECK (month_number BETWEEN 1 AND 12),
    amount       REAL    NOT NULL,
    notes        TEXT,               -- e.g. 'Actual May 2025'
    updated_at   TEXT    NOT NULL DEFAULT (date('now')),
    UNIQUE (bill_id, month_number)   -- one row per month per bill
);

CREATE TABLE one_time_income (
    id                 INTEGER PRIMARY KEY AUTOINCREMENT,
    label              TEXT    NOT NULL,
    amount             REAL    NOT NULL,
    planned_month      TEXT    NOT NULL,   -- 'YYYY-MM-01'
    deposit_account_id INTEGER REFERENCES accounts(id) ON DELETE SET NULL,
    sandbox_session_id INTEGER REFERENCES sandbox_sessions(id) ON DELETE CASCADE,   -- NULL = live
    notes              TEXT,
    created_at         TEXT    NOT NULL DEFAULT (date('now')),
    is_milestone       INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE one_time_expenses (
    id                  INTEGER PRIMARY KEY AUTOINCREMENT,
    label               TEXT    NOT NULL,
    amount              REAL    NOT NULL,
    planned_month       TEXT    NOT NULL,   -- 'YYYY-MM-01'
    pay_from_account_id INTEGER REFERENCES accounts(id) ON DELETE SET NULL,
    sandbox_session_id  INTEGER REFERENCES sandbox_sessions(id) ON DELETE CASCADE,   -- NULL = live
    notes               TEXT,
    created_at          TEXT    NOT NULL DEFAULT (date('now')),
    is_milestone        INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE chart_configurations (
    id                 INTEGER PRIMARY KEY AUTOINCREMENT,
    label              TEXT    NOT NULL,
    chart_type         TEXT    NOT NULL DEFAULT 'line' CHECK (chart_type IN ()sql";
  // Allowed chart types; 'line' is both the column default and the seeded chart's type, so it must
  // be among kChartTypes.
  sql += sql_text::check_values(kChartTypes);
  // Unlike every other table that references sandbox_sessions, chart_configurations uses ON DELETE
  // SET NULL: deleting a session turns its charts into live-only ones instead of deleting them.
  sql += R"sql()),
    date_range_months  INTEGER,            -- NULL = full horizon
    is_default         INTEGER NOT NULL DEFAULT 0,
    sandbox_session_id INTEGER REFERENCES sandbox_sessions(id) ON DELETE SET NULL,   -- NULL = live only
    notes              TEXT,
    created_at         TEXT    NOT NULL DEFAULT (date('now')),
    updated_at         TEXT    NOT NULL DEFAULT (date('now'))
);

CREATE TABLE chart_series (
    id                   INTEGER PRIMARY KEY AUTOINCREMENT,
    chart_id             INTEGER NOT NULL REFERENCES chart_configurations(id) ON DELETE CASCADE,
    series_type          TEXT    NOT NULL CHECK (series_type IN ()sql";
  // Allowed series types; the seeded series' 'net_worth' must be among kSeriesTypes, or the seed
  // insert fails and the fresh schema fails with it.
  sql += sql_text::check_values(kSeriesTypes, 4, 65);
  // cc_cycle_snapshots keeps one sealed balance per card and closing date. Deleting the bill made
  // for a cycle only clears bill_id, while deleting the card's account removes its snapshots by
  // CASCADE.
  sql += R"sql()),
    source_id            INTEGER,
    label_override       TEXT,
    color_hex            TEXT,               -- '#RRGGBB' or NULL
    show_sandbox_overlay INTEGER NOT NULL DEFAULT 0,
    sort_order           INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE cc_cycle_snapshots (
    id                 INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id         INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    cycle_closing_date TEXT    NOT NULL,   -- 'YYYY-MM-DD'
    sealed_balance     REAL    NOT NULL,
    bill_id            INTEGER REFERENCES bills(id) ON DELETE SET NULL,   -- FK to the bill created for this cycle
    created_at         TEXT    NOT NULL DEFAULT (datetime('now')),
    UNIQUE (account_id, cycle_closing_date)
);

CREATE TABLE income_streams (
    id                      INTEGER PRIMARY KEY AUTOINCREMENT,
    scenario_id             INTEGER NOT NULL REFERENCES scenarios(id) ON DELETE CASCADE,
    label                   TEXT    NOT NULL,
    amount                  REAL    NOT NULL,
    frequency               TEXT    NOT NULL DEFAULT 'monthly'
                            CHECK (frequency IN ()sql";
  // Allowed income frequencies; the default 'monthly' must be one of them.
  sql += sql_text::check_values(kIncomeFrequencies, 5, 49);
  // The composite indexes further down lead with the filtered column and follow with a month or
  // order column, so one item's rows come back in that order without a sort, e.g. one bill's
  // spending entries by month.
  sql += R"sql()),
    start_month             TEXT    NOT NULL,
    end_month               TEXT,
    deposit_account_id      INTEGER REFERENCES accounts(id) ON DELETE SET NULL,
    notes                   TEXT,
    created_at              TEXT    NOT NULL DEFAULT (datetime('now')),
    updated_at              TEXT    NOT NULL DEFAULT (datetime('now')),
    sandbox_session_id      INTEGER REFERENCES sandbox_sessions(id) ON DELETE CASCADE,
    applied_from_sandbox_id INTEGER,
    escalation_rate         REAL,
    raise_month             INTEGER
);

CREATE TABLE one_time_transfers (
    id                 INTEGER PRIMARY KEY AUTOINCREMENT,
    label              TEXT    NOT NULL,
    amount             REAL    NOT NULL,
    planned_month      TEXT    NOT NULL,
    from_account_id    INTEGER REFERENCES accounts(id) ON DELETE SET NULL,
    to_account_id      INTEGER REFERENCES accounts(id) ON DELETE SET NULL,
    sandbox_session_id INTEGER REFERENCES sandbox_sessions(id) ON DELETE CASCADE,
    notes              TEXT,
    created_at         TEXT    NOT NULL DEFAULT (date('now'))
);

CREATE TABLE spending_entries (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    bill_id     INTEGER NOT NULL REFERENCES bills(id) ON DELETE CASCADE,
    month       TEXT    NOT NULL,
    amount      REAL    NOT NULL,
    label       TEXT,
    recorded_at TEXT    NOT NULL DEFAULT (datetime('now'))
);

CREATE INDEX idx_balance_history_account_date ON balance_history (account_id, recorded_on);
CREATE INDEX idx_income_adjustments_stream ON income_adjustments (income_stream_id, effective_month);
CREATE INDEX idx_scenario_switches_month ON scenario_switches (switch_month);
CREATE INDEX idx_bills_active ON bills (is_active);
CREATE INDEX idx_bills_category ON bills (category);
CREATE INDEX idx_one_time_income_month ON one_time_income (planned_month);
CREATE INDEX idx_one_time_expenses_month ON one_time_expenses (planned_month);
CREATE INDEX idx_chart_series_chart ON chart_series (chart_id, sort_order);
CREATE INDEX idx_income_streams_scenario ON income_streams (scenario_id);
CREATE INDEX idx_one_time_transfers_month ON one_time_transfers (planned_month);
CREATE INDEX idx_spending_entries_bill_month ON spending_entries (bill_id, month);
)sql";
  // Same constant as LIST_INDEXES_SQL, so a fresh file and a repaired one get identical list
  // indexes; IF NOT EXISTS lets the repair run it where they already exist.
  sql += kListIndexes;
  // Each updated_at trigger updates its own table, which relies on recursive triggers being off,
  // SQLite's default; otherwise the inner UPDATE would fire the trigger again.
  // bill_amount_schedule needs two partial unique indexes because NULLs never collide in a UNIQUE
  // index, so one index that included sandbox_session_id would let a bill hold two live rows for
  // one month. idx_bas_live allows one live row per bill and month; idx_bas_sandbox allows one per
  // bill, month and session.
  sql += R"sql(
CREATE TRIGGER trg_sandbox_sessions_updated AFTER UPDATE ON sandbox_sessions FOR EACH ROW
BEGIN
    UPDATE sandbox_sessions SET updated_at = date('now') WHERE id = NEW.id;
END;
CREATE TRIGGER trg_scenarios_updated AFTER UPDATE ON scenarios FOR EACH ROW
BEGIN
    UPDATE scenarios SET updated_at = date('now') WHERE id = NEW.id;
END;
CREATE TRIGGER trg_bills_updated AFTER UPDATE ON bills FOR EACH ROW
BEGIN
    UPDATE bills SET updated_at = date('now') WHERE id = NEW.id;
END;
CREATE TRIGGER trg_monthly_overrides_updated AFTER UPDATE ON monthly_overrides FOR EACH ROW
BEGIN
    UPDATE monthly_overrides SET updated_at = date('now') WHERE id = NEW.id;
END;
CREATE TRIGGER trg_chart_configurations_updated AFTER UPDATE ON chart_configurations FOR EACH ROW
BEGIN
    UPDATE chart_configurations SET updated_at = date('now') WHERE id = NEW.id;
END;

CREATE TABLE IF NOT EXISTS bill_amount_schedule (
    id                 INTEGER PRIMARY KEY AUTOINCREMENT,
    bill_id            INTEGER NOT NULL REFERENCES bills(id) ON DELETE CASCADE,
    effective_month    TEXT    NOT NULL,
    amount             REAL    NOT NULL,
    label              TEXT,
    created_at         TEXT    NOT NULL DEFAULT (date('now')),
    sandbox_session_id INTEGER,            -- NULL = live
    is_terminator      INTEGER NOT NULL DEFAULT 0,
    source             TEXT    NOT NULL DEFAULT 'user'
);
CREATE UNIQUE INDEX idx_bas_live ON bill_amount_schedule (bill_id, effective_month)
    WHERE sandbox_session_id IS NULL;
CREATE UNIQUE INDEX idx_bas_sandbox ON bill_amount_schedule (bill_id, effective_month, sandbox_session_id)
    WHERE sandbox_session_id IS NOT NULL;
CREATE INDEX idx_bill_amount_schedule_bill ON bill_amount_schedule (bill_id, effective_month);

CREATE TABLE IF NOT EXISTS user_settings (
    id                  INTEGER PRIMARY KEY AUTOINCREMENT,
    birth_year          INTEGER,
    projection_end_year INTEGER NOT NULL,
    default_account_id  INTEGER REFERENCES accounts(id) ON DELETE SET NULL,
    created_at          TEXT    NOT NULL DEFAULT (date('now')),
    updated_at          TEXT    NOT NULL DEFAULT (date('now'))
);
CREATE TRIGGER trg_user_settings_updated AFTER UPDATE ON user_settings FOR EACH ROW
BEGIN
    UPDATE user_settings SET updated_at = date('now') WHERE id = NEW.id;
END;

CREATE TABLE IF NOT EXISTS milestones (
    id                 INTEGER PRIMARY KEY AUTOINCREMENT,
    label              TEXT    NOT NULL,
    planned_month      TEXT    NOT NULL,   -- 'YYYY-MM-01'  (chart position)
    planned_date       TEXT,               -- 'YYYY-MM-DD'  (display only)
    sandbox_session_id INTEGER REFERENCES sandbox_sessions(id) ON DELETE CASCADE,   -- NULL = global/dashboard; set = Harvest scenario
    emoji              TEXT,
    notes              TEXT,
    created_at         TEXT    NOT NULL DEFAULT (date('now'))
);
CREATE INDEX idx_milestones_month ON milestones (planned_month);
CREATE INDEX idx_milestones_sandbox ON milestones (sandbox_session_id);

CREATE TABLE IF NOT EXISTS accounts (
    id                    INTEGER PRIMARY KEY AUTOINCREMENT,
    name                  TEXT    NOT NULL,
    type                  TEXT    NOT NULL DEFAULT 'checking'
                          CHECK (type IN ()sql";
  // Allowed account types; the default 'checking' must be one of them.
  sql += sql_text::check_values(kAccountTypes, 5, 42);
  // cc_payment_account_id points back into accounts; SET NULL keeps a card when the account that
  // pays it is deleted.
  sql += R"sql()),
    current_balance       REAL    NOT NULL DEFAULT 0.00,
    credit_limit          REAL,
    balance_updated_at    TEXT    NOT NULL DEFAULT (date('now')),
    is_active             INTEGER NOT NULL DEFAULT 1,
    sort_order            INTEGER NOT NULL DEFAULT 0,
    notes                 TEXT,
    cc_closing_day        INTEGER,
    cc_payment_day        INTEGER,
    cc_payment_account_id INTEGER REFERENCES accounts(id) ON DELETE SET NULL,
    cc_is_autopay         INTEGER NOT NULL DEFAULT 0,
    cc_payment_type       TEXT    NOT NULL DEFAULT 'full' CHECK (cc_payment_type IN ()sql";
  // Allowed card payment types; the NOT NULL column's default 'full' must be among
  // kCardPaymentTypes.
  sql += sql_text::check_values(kCardPaymentTypes);
  // CHECK (id = 1) lets strategy_config hold at most one row: an insert with any other id fails,
  // so the one strategy is always row 1.
  sql += R"sql()),
    cc_fixed_amount       REAL,
    loc_payment_type      TEXT,
    created_at            TEXT    NOT NULL DEFAULT (date('now')),
    updated_at            TEXT    NOT NULL DEFAULT (date('now')),
    interest_rate         REAL,
    cc_monthly_payment    REAL
);
CREATE TRIGGER trg_accounts_updated AFTER UPDATE ON accounts FOR EACH ROW
BEGIN
    UPDATE accounts SET updated_at = date('now') WHERE id = NEW.id;
END;

CREATE TABLE IF NOT EXISTS strategy_config (
    id              INTEGER PRIMARY KEY CHECK (id = 1),
    attack_order    TEXT    NOT NULL,
    monthly_budget  REAL,
    applied_at      TEXT    NOT NULL,
    debt_free_month TEXT
);

CREATE TABLE IF NOT EXISTS event_completions (
    id           INTEGER PRIMARY KEY AUTOINCREMENT,
    event_type   TEXT    NOT NULL CHECK (event_type IN ()sql";
  sql += sql_text::check_values(kEventTypes, 4, 56);
  // event_id has no REFERENCES clause because the table it names depends on event_type. The UNIQUE
  // clause allows one tick per event and month, so a second tick of the same event in that month
  // fails instead of adding a row.
  sql += R"sql()),
    event_id     INTEGER NOT NULL,
    month        TEXT    NOT NULL,
    completed_at TEXT    NOT NULL DEFAULT (datetime('now')),
    paid_amount  REAL,
    UNIQUE (event_type, event_id, month)
);
CREATE INDEX idx_event_completions_month ON event_completions (month);
CREATE INDEX idx_event_completions_lookup ON event_completions (event_type, event_id, month);

INSERT INTO scenarios (name, description, is_baseline)
    VALUES ('Current', 'My current income and employment', 1);
INSERT INTO user_settings (birth_year, projection_end_year)
    VALUES (NULL, CAST(strftime('%Y', 'now') AS INTEGER) + )sql";
  // Appends kDefaultHorizonYears as decimal digits, so a file made in year Y ends its horizon in
  // year Y + 40. The scenario seeded just above is the baseline whose absence readers report as
  // load_error::no_baseline_scenario.
  sql_text::append_decimal(sql, kDefaultHorizonYears);
  // The seeded series names chart_id 1: in the newly created, empty chart_configurations, the
  // seeded chart is the first row, and AUTOINCREMENT gives it id 1.
  sql += R"sql();
INSERT INTO chart_configurations (label, chart_type, date_range_months, is_default)
    VALUES ('Net worth overview', 'line', NULL, 1);
INSERT INTO chart_series (chart_id, series_type, source_id, label_override, sort_order)
    VALUES (1, 'net_worth', NULL, 'Net worth', 1);
)sql";
  return sql;
}

// A std::string built during constant evaluation cannot outlive it, so the text is copied into
// sql_text::fixed storage. fresh_schema runs once for the size given as the template argument, and
// is then handed over to build the text into storage of that size.
constexpr auto kFreshSchema = sql_text::fixed<fresh_schema().size()>(fresh_schema);

// Run by the migration to kAmountChangesVersion, and on a fresh file after FRESH_SCHEMA_SQL. There
// sandbox_sessions already exists and is skipped, so its columns here must match the fresh
// definition. amount_changes has no IF NOT EXISTS, so running this text on a file that already has
// it fails.
constexpr std::string amount_changes_schema() {
  std::string sql = R"sql(
CREATE TABLE IF NOT EXISTS sandbox_sessions (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    label       TEXT    NOT NULL,
    notes       TEXT,
    is_archived INTEGER NOT NULL DEFAULT 0,   -- 1 = applied & kept
    created_at  TEXT    NOT NULL DEFAULT (date('now')),
    updated_at  TEXT    NOT NULL DEFAULT (date('now')),
    color       TEXT
);

CREATE TABLE amount_changes (
    id                 INTEGER PRIMARY KEY AUTOINCREMENT,
    item_type          TEXT    NOT NULL CHECK (item_type IN ()sql";
  // Allowed item types. item_id has no REFERENCES clause because it names a bill or an income
  // stream, depending on item_type, so AMOUNT_CHANGES_TRIGGERS_SQL does the deleting that a
  // foreign key cannot.
  sql += sql_text::check_values(kItemTypes);
  sql += R"sql()),
    item_id            INTEGER NOT NULL,
    effective_month    TEXT    NOT NULL,
    kind               TEXT    NOT NULL CHECK (kind IN ()sql";
  // Allowed kinds from kAmountChangeKinds; value may be NULL.
  sql += sql_text::check_values(kAmountChangeKinds);
  sql += R"sql()),
    value              REAL,
    one_month          INTEGER NOT NULL DEFAULT 0,
    source             TEXT    NOT NULL DEFAULT 'user',
    label              TEXT,
    sandbox_session_id INTEGER REFERENCES sandbox_sessions(id) ON DELETE CASCADE,
    created_at         TEXT    NOT NULL DEFAULT (date('now'))
);
CREATE UNIQUE INDEX idx_ac_live ON amount_changes (item_type, item_id, effective_month, one_month)
    WHERE sandbox_session_id IS NULL;
CREATE UNIQUE INDEX idx_ac_sandbox ON amount_changes (item_type, item_id, effective_month, one_month, sandbox_session_id)
    WHERE sandbox_session_id IS NOT NULL;
)sql";
  // The partial unique indexes split on sandbox_session_id for the same NULL reason as
  // bill_amount_schedule's. idx_ac_live allows one live row per item, month and one_month flag, so
  // an item can hold both a lasting change and a one-month change in the same month;
  // idx_ac_sandbox allows the same per session.
  return sql;
}

// Copied into fixed storage the same way as kFreshSchema.
constexpr auto kAmountChanges = sql_text::fixed<amount_changes_schema().size()>(amount_changes_schema);

}  // namespace

// These views point into the static kFreshSchema and kAmountChanges, so they stay valid for the
// whole program.
const std::string_view FRESH_SCHEMA_SQL{kFreshSchema.data(), kFreshSchema.size()};
const std::string_view AMOUNT_CHANGES_SQL{kAmountChanges.data(), kAmountChanges.size()};
const std::string_view LIST_INDEXES_SQL = kListIndexes;

// The live amount changes of a type, the live one-time items and the ticks,
// by the length of their month's text, then that text: the rows within some
// months written in full ("YYYY-MM-DD", which orders as its date) are one
// range, and those written in any other form a few more, so a reader bounded
// by the months reads those and nothing outside them.
const std::string_view MONTH_INDEXES_SQL = R"sql(
CREATE INDEX IF NOT EXISTS idx_ac_live_month ON amount_changes (item_type, length(effective_month), effective_month)
    WHERE sandbox_session_id IS NULL;
CREATE INDEX IF NOT EXISTS idx_one_time_income_live_month ON one_time_income (length(planned_month), planned_month)
    WHERE sandbox_session_id IS NULL;
CREATE INDEX IF NOT EXISTS idx_one_time_expenses_live_month ON one_time_expenses (length(planned_month), planned_month)
    WHERE sandbox_session_id IS NULL;
CREATE INDEX IF NOT EXISTS idx_one_time_transfers_live_month ON one_time_transfers (length(planned_month), planned_month)
    WHERE sandbox_session_id IS NULL;
CREATE INDEX IF NOT EXISTS idx_event_completions_month_text ON event_completions (length(month), month);
)sql";

// Each trigger removes the amount changes of a deleted row, matched by item_type 'bill' or
// 'income' and its item_id; no foreign key can keep this link.
const std::string_view AMOUNT_CHANGES_TRIGGERS_SQL = R"sql(
CREATE TRIGGER trg_ac_bill_deleted AFTER DELETE ON bills FOR EACH ROW
BEGIN
    DELETE FROM amount_changes WHERE item_type = 'bill' AND item_id = OLD.id;
END;
CREATE TRIGGER trg_ac_income_deleted AFTER DELETE ON income_streams FOR EACH ROW
BEGIN
    DELETE FROM amount_changes WHERE item_type = 'income' AND item_id = OLD.id;
END;
)sql";

}  // namespace tillora
