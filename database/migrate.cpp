// The migration ladder.
//
// Invariants:
// - The caller's repairs, all steps and the final `PRAGMA user_version =
//   SCHEMA_VERSION` run in one transaction: a file is either at its old
//   version with its old content, byte for byte (so it still equals the
//   backup taken of it, whatever moment a crash stopped the migration at), or
//   at SCHEMA_VERSION with every step applied. The guard rolls back on any
//   failure, and the first error is returned unchanged.
// - The step to version k runs when the stored version is below k (a negative
//   version is below every step), so each step runs once per file: the
//   version is read again once the transaction holds the write lock, so two
//   openings that both found an old file never both migrate it.
// - Statements that list rows are read to their end before any row is acted on.
// - The texts created here (event_completions, the amount_changes indexes) are
//   the current shapes as of the step that introduced them.
// - A step keeps its own copy of each rule it applied (the payment bill of
//   version 1, the paycheck count of version 7), with its own SQL, and never
//   calls the record store: a later change to the store's rules changes what
//   new writes do, never what an old file becomes. Only calendar facts (the
//   Fridays of a month), the vocabularies and the schema's texts come from
//   below.
// - Nothing here reads the clock: "today" is the caller's.
#include "database/migrate.h"
#include "database/tick_figures_step.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "schema/schema.h"
#include "schema/sql_text.h"
#include "engine/calendar.h"
#include "engine/vocabulary.h"
#include "rows/statements.h"
#include "rows/transaction.h"
#include "rows/row_reader.h"

namespace tillora::migrate {
namespace {

using Result = std::expected<void, Error>;

Result exec(const sqlite::Connection& db, std::string_view sql) {
  if (auto r = db.exec(sql); !r) return std::unexpected(database_error(r.error()));
  return {};
}

// Reads every row of `sql` (with `params`) through `read`, before anything acts on them.
template <class T, class ReadRow>
WriteResult<std::vector<T>> read_all(const sqlite::Connection& db, std::string_view sql,
                                     const std::vector<sqlite::Value>& params, ReadRow read) {
  std::vector<T> rows;
  auto ok = each_row(db, sql, params, [&](Cols& c) { rows.push_back(read(c)); });
  if (!ok) return std::unexpected(database_error(ok.error()));
  return rows;
}

WriteResult<std::vector<std::int64_t>> read_ids(const sqlite::Connection& db, std::string_view sql) {
  return read_all<std::int64_t>(db, sql, {}, [](Cols& c) { return c.integer(0); });
}

WriteResult<bool> query_flag(const sqlite::Connection& db, std::string_view sql,
                             std::initializer_list<sqlite::Value> params) {
  auto v = query_int64(db, sql, params);
  if (!v) return std::unexpected(v.error());
  return *v != 0;
}

WriteResult<bool> table_exists(const sqlite::Connection& db, std::string_view table) {
  return query_flag(db, "SELECT EXISTS(SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1)",
                    {std::string(table)});
}

WriteResult<bool> column_exists(const sqlite::Connection& db, std::string_view table, std::string_view column) {
  return query_flag(db, "SELECT EXISTS(SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2)",
                    {std::string(table), std::string(column)});
}

Result set_user_version(const sqlite::Connection& db) {
  return exec(db, fmt::format("PRAGMA user_version = {}", SCHEMA_VERSION));
}

// ---------------------------------------------------------------- version 1

WriteResult<std::vector<std::int64_t>> list_revolving_accounts(const sqlite::Connection& db) {
  return read_ids(db,
                  "SELECT id FROM accounts WHERE type = 'credit_card' "
                  "OR (type = 'line_of_credit' AND loc_payment_type = 'interest_only') ORDER BY id");
}

// The payment bill of a card or an interest-only credit line as this step
// made it, written here rather than asked of the record store, whose rule may
// change after the step: the account's live automatic bills go; a live bill
// already paying into the account stays as its payment bill; otherwise a
// monthly bill "<name> payment" of 0 from `this_month`, paid from the
// account's payment account, tied to the account.
Result add_v1_payment_bill(const sqlite::Connection& db, std::int64_t account_id, const std::string& this_month) {
  if (auto r = tillora::run(db,
                            "DELETE FROM bills WHERE auto_source_account_id = ?1 AND is_auto_generated = 1 "
                            "AND sandbox_session_id IS NULL",
                            {account_id});
      !r)
    return r;
  auto paid_into = query_flag(
      db, "SELECT EXISTS(SELECT 1 FROM bills WHERE pay_to_account_id = ?1 AND sandbox_session_id IS NULL)",
      {account_id});
  if (!paid_into) return std::unexpected(paid_into.error());
  if (*paid_into) return {};
  return tillora::run(db,
                      "INSERT INTO bills (label, default_amount, frequency, start_month, pay_from_account_id, "
                      "pay_to_account_id, is_auto_generated, auto_source_account_id, parent_account_id, is_active) "
                      "SELECT name || ' payment', 0.0, 'monthly', ?2, cc_payment_account_id, id, 0, id, id, 1 "
                      "FROM accounts WHERE id = ?1",
                      {account_id, this_month});
}

// Automatic card bills become the payment-bill model; the payment bills made
// here start in `this_month` (a stored month text).
Result step_to_v1(const sqlite::Connection& db, const std::string& this_month) {
  if (auto r = exec(db,
                    "UPDATE bills SET is_auto_generated = 0, "
                    "label = CASE WHEN label LIKE 'Auto: %' THEN substr(label, 7) ELSE label END "
                    "WHERE is_auto_generated = 1 AND sandbox_session_id IS NULL AND auto_source_account_id IN "
                    "(SELECT id FROM accounts WHERE type = 'credit_card' AND cc_is_autopay = 0)");
      !r)
    return r;
  if (auto r = exec(db,
                    "UPDATE bills SET is_auto_generated = 0 WHERE is_auto_generated = 1 "
                    "AND sandbox_session_id IS NULL AND pay_to_account_id IN "
                    "(SELECT id FROM accounts WHERE type = 'line_of_credit')");
      !r)
    return r;
  auto accounts = list_revolving_accounts(db);
  if (!accounts) return std::unexpected(accounts.error());
  for (std::int64_t id : *accounts)
    if (auto r = add_v1_payment_bill(db, id, this_month); !r) return r;
  return exec(db,
              "UPDATE accounts SET cc_payment_type = 'full', cc_is_autopay = 0 "
              "WHERE type = 'credit_card' AND cc_is_autopay = 1");
}

// ---------------------------------------------------------------- version 2

// Ties each card's and credit line's payment bill to it.
Result step_to_v2(const sqlite::Connection& db) {
  auto accounts = read_ids(db, "SELECT id FROM accounts WHERE type IN ('credit_card', 'line_of_credit') ORDER BY id");
  if (!accounts) return std::unexpected(accounts.error());
  for (std::int64_t a : *accounts) {
    auto tied = query_flag(db,
                           "SELECT EXISTS(SELECT 1 FROM bills WHERE pay_to_account_id = ?1 AND parent_account_id = ?1 "
                           "AND sandbox_session_id IS NULL)",
                           {a});
    if (!tied) return std::unexpected(tied.error());
    if (*tied) continue;
    auto bill = query_optional_int64(db,
                                     "SELECT id FROM bills WHERE pay_to_account_id = ?1 AND sandbox_session_id IS NULL "
                                     "ORDER BY CASE WHEN auto_source_account_id = ?1 THEN 0 ELSE 1 END, id LIMIT 1",
                                     {a});
    if (!bill) return std::unexpected(bill.error());
    if (!*bill) continue;
    if (auto r = tillora::run(db, "UPDATE bills SET parent_account_id = ?1 WHERE id = ?2", {a, **bill}); !r) return r;
  }
  return {};
}

// ---------------------------------------------------------------- version 3

struct CardBill {
  std::int64_t bill_id;
  std::optional<std::string> payment_type;
};

// Ends, from `m` (the current month's stored text), a Prune amount still in
// effect on a card's payment bill: on every card without an applied plan, only
// on pay-in-full cards with one.
Result migrate_cc_terminators(const sqlite::Connection& db, const std::string& m) {
  auto plan_applied = query_flag(db, "SELECT EXISTS(SELECT 1 FROM strategy_config)", {});
  if (!plan_applied) return std::unexpected(plan_applied.error());
  auto bills = read_all<CardBill>(
      db,
      "SELECT b.id, a.cc_payment_type FROM bills b JOIN accounts a ON a.id = b.pay_to_account_id "
      "WHERE b.sandbox_session_id IS NULL AND b.parent_account_id = a.id AND a.type = 'credit_card'",
      {}, [](Cols& c) { return CardBill{c.integer(0), c.opt_text(1)}; });
  if (!bills) return std::unexpected(bills.error());
  for (const auto& b : *bills) {
    if (*plan_applied && b.payment_type != std::optional<std::string>("full")) continue;
    auto latest = read_all<std::pair<std::int64_t, std::string>>(
        db,
        "SELECT is_terminator, source FROM bill_amount_schedule WHERE bill_id = ?1 AND effective_month <= ?2 "
        "AND sandbox_session_id IS NULL ORDER BY effective_month DESC LIMIT 1",
        {b.bill_id, m}, [](Cols& c) { return std::pair{c.integer(0), c.text(1)}; });
    if (!latest) return std::unexpected(latest.error());
    if (latest->empty()) continue;
    const auto& [is_terminator, source] = latest->front();
    if (is_terminator != 0 || source != "prune") continue;
    if (auto r = tillora::run(db,
                     "INSERT INTO bill_amount_schedule (bill_id, effective_month, amount, label, is_terminator, source) "
                     "VALUES (?1, ?2, 0, NULL, 1, 'system') ON CONFLICT(bill_id, effective_month) "
                     "WHERE sandbox_session_id IS NULL DO UPDATE SET amount = 0, label = NULL, is_terminator = 1, "
                     "source = 'system'",
                     {b.bill_id, m});
        !r)
      return r;
  }
  return {};
}

// Sources on the legacy bill schedule.
Result step_to_v3(const sqlite::Connection& db, const std::string& this_month) {
  if (auto r = exec(db,
                    "UPDATE bill_amount_schedule SET source = 'prune' "
                    "WHERE label LIKE 'Prune: %' OR label LIKE 'Cascade: %'");
      !r)
    return r;
  if (auto r = exec(db,
                    "UPDATE bill_amount_schedule SET source = 'system' "
                    "WHERE is_terminator = 1 AND label IS NULL AND source = 'user'");
      !r)
    return r;
  return migrate_cc_terminators(db, this_month);
}

// ---------------------------------------------------------------- version 4

// The table as a fresh file has it, its CHECK written from the vocabulary.
constexpr std::string rebuild_event_completions() {
  std::string sql = R"sql(
CREATE TABLE event_completions_rebuilt (
    id           INTEGER PRIMARY KEY AUTOINCREMENT,
    event_type   TEXT    NOT NULL CHECK (event_type IN ()sql";
  sql += sql_text::check_values(vocabulary::kEventTypes, 4, 56);
  sql += R"sql()),
    event_id     INTEGER NOT NULL,
    month        TEXT    NOT NULL,
    completed_at TEXT    NOT NULL DEFAULT (datetime('now')),
    UNIQUE (event_type, event_id, month)
);
INSERT INTO event_completions_rebuilt (id, event_type, event_id, month, completed_at)
    SELECT id, event_type, event_id, month, completed_at FROM event_completions;
DROP TABLE event_completions;
ALTER TABLE event_completions_rebuilt RENAME TO event_completions;
CREATE INDEX idx_event_completions_month ON event_completions (month);
CREATE INDEX idx_event_completions_lookup ON event_completions (event_type, event_id, month);
)sql";
  return sql;
}

constexpr auto kRebuildEventCompletionsText =
    sql_text::fixed<rebuild_event_completions().size()>(rebuild_event_completions);
constexpr std::string_view kRebuildEventCompletions{kRebuildEventCompletionsText.data(),
                                                    kRebuildEventCompletionsText.size()};

// Rebuilds an event_completions table whose CHECK does not know `event_type`
// yet, keeping every row and id. The rebuilt CHECK admits every current type,
// so a later step's call finds its type already there.
Result admit_event_type(const sqlite::Connection& db, std::string_view event_type) {
  // Finished before the rebuild: a pending read of sqlite_master would lock the table.
  std::optional<std::optional<std::string>> found;
  auto ok = first_row(db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'event_completions'", {},
                      [&](Cols& c) { found = c.opt_text(0); });
  if (!ok) return std::unexpected(database_error(ok.error()));
  if (!found) return {};
  const std::optional<std::string>& table_sql = *found;
  if (!table_sql || table_sql->find(fmt::format("'{}'", event_type)) != std::string::npos) return {};
  return exec(db, kRebuildEventCompletions);
}

// Admits transfers as completed events.
Result migrate_event_completions_check(const sqlite::Connection& db) {
  return admit_event_type(db, event_type::one_time_transfer);
}

// ---------------------------------------------------------------- version 5

// `alias.created_at` when the legacy table has that column, else today's
// "YYYY-MM-DD" (digits and hyphens only, written by date_text).
WriteResult<std::string> created_at_expr(const sqlite::Connection& db, std::string_view table, std::string_view alias,
                                         const Date& today) {
  auto has = column_exists(db, table, "created_at");
  if (!has) return std::unexpected(has.error());
  return *has ? fmt::format("{}.created_at", alias) : fmt::format("'{}'", date_text(today));
}

std::string sandbox_filter_expr(std::string_view alias) {
  return fmt::format(
      "({0}.sandbox_session_id IS NULL OR EXISTS (SELECT 1 FROM sandbox_sessions x WHERE x.id = {0}.sandbox_session_id))",
      alias);
}

WriteResult<bool> both_tables_exist(const sqlite::Connection& db, std::string_view a, std::string_view b) {
  auto first = table_exists(db, a);
  if (!first || !*first) return first;
  return table_exists(db, b);
}

// Runs one legacy copy when the legacy table and its owners' table exist.
// `copy` holds two {} for the created_at expression and the sandbox filter,
// both of the legacy table's alias.
Result copy_legacy_rows(const sqlite::Connection& db, std::string_view legacy, std::string_view owners,
                        std::string_view alias, const Date& today, fmt::format_string<std::string&, std::string> copy) {
  auto present = both_tables_exist(db, legacy, owners);
  if (!present) return std::unexpected(present.error());
  if (!*present) return {};
  auto created = created_at_expr(db, legacy, alias, today);
  if (!created) return std::unexpected(created.error());
  return exec(db, fmt::format(copy, *created, sandbox_filter_expr(alias)));
}

// Moves both legacy amount tables into amount_changes (every copy a base
// change); a legacy row without its own created_at takes `today`.
Result migrate_amount_changes(const sqlite::Connection& db, const Date& today) {
  if (auto r = exec(db, AMOUNT_CHANGES_SQL); !r) return r;

  auto triggers = both_tables_exist(db, "bills", "income_streams");
  if (!triggers) return std::unexpected(triggers.error());
  if (*triggers)
    if (auto r = exec(db, AMOUNT_CHANGES_TRIGGERS_SQL); !r) return r;

  // Income adjustments: a 'set' from the user; a later row's NULL label keeps the earlier label.
  if (auto r = copy_legacy_rows(
          db, "income_adjustments", "income_streams", "a", today,
          "INSERT INTO amount_changes (item_type, item_id, effective_month, kind, value, source, label, "
          "sandbox_session_id, created_at) SELECT 'income', a.income_stream_id, a.effective_month, 'set', "
          "a.new_amount, 'user', a.label, a.sandbox_session_id, {} FROM income_adjustments a WHERE EXISTS "
          "(SELECT 1 FROM income_streams s WHERE s.id = a.income_stream_id) AND {} ORDER BY a.id "
          "ON CONFLICT DO UPDATE SET value = excluded.value, label = COALESCE(excluded.label, amount_changes.label)");
      !r)
    return r;

  // Bill schedule rows: a terminator becomes a 'resume' without value, the source is kept.
  return copy_legacy_rows(
      db, "bill_amount_schedule", "bills", "b", today,
      "INSERT INTO amount_changes (item_type, item_id, effective_month, kind, value, source, label, "
      "sandbox_session_id, created_at) SELECT 'bill', b.bill_id, b.effective_month, "
      "CASE WHEN b.is_terminator = 1 THEN 'resume' ELSE 'set' END, "
      "CASE WHEN b.is_terminator = 1 THEN NULL ELSE b.amount END, b.source, b.label, "
      "b.sandbox_session_id, {} FROM bill_amount_schedule b WHERE EXISTS "
      "(SELECT 1 FROM bills x WHERE x.id = b.bill_id) AND {} ORDER BY b.id "
      "ON CONFLICT DO UPDATE SET kind = excluded.kind, value = excluded.value, "
      "source = excluded.source, label = excluded.label");
}

// ---------------------------------------------------------------- version 6

constexpr const char* kRebuildAmountChangeIndexes = R"sql(
DROP INDEX IF EXISTS idx_ac_live;
DROP INDEX IF EXISTS idx_ac_sandbox;
CREATE UNIQUE INDEX idx_ac_live ON amount_changes (item_type, item_id, effective_month, one_month)
    WHERE sandbox_session_id IS NULL;
CREATE UNIQUE INDEX idx_ac_sandbox ON amount_changes (item_type, item_id, effective_month, one_month, sandbox_session_id)
    WHERE sandbox_session_id IS NOT NULL;
UPDATE amount_changes SET kind = 'ends', value = NULL
    WHERE sandbox_session_id IS NOT NULL AND kind = 'set' AND value = 0;
)sql";

struct AmountChangeRow {
  std::int64_t id = 0;
  std::int64_t item_id = 0;
  std::string effective_month;
  bool is_resume = false;
  std::optional<double> value;
  std::string source;
};

AmountChangeRow read_amount_change_row(Cols& c) {
  return AmountChangeRow{c.integer(0), c.integer(1), c.text(2), c.integer(3) != 0, c.opt_real(4), c.text(5)};
}

WriteResult<bool> bill_has_escalation(const sqlite::Connection& db, std::int64_t bill_id) {
  auto has_column = column_exists(db, "bills", "escalation_rate");
  if (!has_column || !*has_column) return has_column;
  auto v = query_optional_int64(db, "SELECT COALESCE(escalation_rate, 0) != 0 FROM bills WHERE id = ?1", {bill_id});
  if (!v) return std::unexpected(v.error());
  return v->value_or(0) != 0;
}

// The month of `c` is followed by `f` when f's month is exactly the first day
// of the month after c's "YYYY-MM" prefix.
bool is_follower(const AmountChangeRow& c, const AmountChangeRow& f) {
  const std::string& m = c.effective_month;
  if (m.size() < 7) return false;
  // The seven-byte prefix must not split a character.
  if (m.size() > 7 && (static_cast<unsigned char>(m[7]) & 0xC0) == 0x80) return false;
  return f.effective_month == next_month_key(std::string_view(m).substr(0, 7));
}

// Turns a base 'set' that lasts one month into a one-month change, and drops
// 'resume' and 'set' rows that no longer change the amount.
Result one_month_pass(const sqlite::Connection& db) {
  auto rows = read_all<AmountChangeRow>(
      db,
      "SELECT id, item_id, effective_month, kind = 'resume', value, source FROM amount_changes "
      "WHERE item_type = 'bill' AND sandbox_session_id IS NULL AND one_month = 0 AND kind IN ('set', 'resume') "
      "ORDER BY item_id, effective_month",
      {}, read_amount_change_row);
  if (!rows) return std::unexpected(rows.error());
  const auto& all = *rows;

  auto remove = [&](std::int64_t id) { return tillora::run(db, "DELETE FROM amount_changes WHERE id = ?1", {id}); };

  std::size_t i = 0;
  while (i < all.size()) {
    const std::int64_t bill = all[i].item_id;
    std::size_t end = i;
    while (end < all.size() && all[end].item_id == bill) ++end;

    auto escalation = bill_has_escalation(db, bill);
    if (!escalation) return std::unexpected(escalation.error());
    const bool has_escalation = *escalation;
    bool base_active = false;
    double base_value = 0.0;

    for (std::size_t k = i; k < end; ++k) {
      const AmountChangeRow& c = all[k];
      const AmountChangeRow* f = (k + 1 < end && is_follower(c, all[k + 1])) ? &all[k + 1] : nullptr;

      if (c.is_resume) {
        if (base_active) {
          base_active = false;
        } else if (auto r = remove(c.id); !r) {
          return r;
        }
        continue;
      }

      if (f != nullptr && (f->is_resume || (base_active && f->value && *f->value == base_value) ||
                           (c.source == "statement" && f->source == "statement"))) {
        if (auto r = tillora::run(db, "UPDATE amount_changes SET one_month = 1 WHERE id = ?1", {c.id}); !r) return r;
        continue;  // the base state stays; f is judged next
      }

      if (has_escalation || !base_active || !c.value) {
        base_active = c.value.has_value();
        base_value = c.value.value_or(0.0);
      } else if (*c.value == base_value) {
        if (auto r = remove(c.id); !r) return r;
      } else {
        base_value = *c.value;
      }
    }
    i = end;
  }
  return {};
}

// Raise months, the one-month key of the amount-change indexes, sandbox
// 'ends', and the one-month pass.
Result step_to_v6(const sqlite::Connection& db) {
  for (const char* table : {"income_streams", "bills"}) {
    auto exists = table_exists(db, table);
    if (!exists) return std::unexpected(exists.error());
    if (!*exists) continue;
    auto has = column_exists(db, table, "raise_month");
    if (!has) return std::unexpected(has.error());
    if (*has) continue;
    if (auto r = exec(db, fmt::format("ALTER TABLE {} ADD COLUMN raise_month INTEGER NULL", table)); !r) return r;
  }
  auto has_changes = table_exists(db, "amount_changes");
  if (!has_changes) return std::unexpected(has_changes.error());
  if (!*has_changes) return {};
  if (auto r = exec(db, kRebuildAmountChangeIndexes); !r) return r;
  return one_month_pass(db);
}

// ------------------------------------------------ version 7 (kPaycheckTickVersion)

// Until version 7 paycheck n of a weekly or biweekly stream s was ticked as
// ("income", s * 10 + n, month), which is also the key of a tick of the whole
// stream s * 10 + n: ticking one showed on both, in the checklist and in the
// forecast. Paychecks now have their own event type with the same event id.
//
// Each stored "income" row is read against the streams as they stand, which
// is how it has been read so far:
// - it names a paycheck when its id's last digit n is 1 to 5, stream id / 10
//   is weekly or biweekly, and the row's month has a paycheck n (two for
//   biweekly, one per Friday for weekly);
// - it names a stream's own tick when stream id exists and is neither.
// A row naming only a paycheck becomes a "paycheck" row (id and completed_at
// kept). A row naming only a stream, or nothing (a deleted stream, a month
// that cannot be read), stays as it is. A row naming both is ambiguous: it
// has shown as both ticks, so it stays both -- the "income" row is kept and a
// "paycheck" row with the same month and completed_at is added. The upgrade
// thus changes no tick and no figure, and from then on unticking either one
// leaves the other.

struct IncomeTick {
  std::int64_t id = 0;
  std::int64_t event_id = 0;
  std::string month;
};

struct PaycheckStream {
  bool paid_per_paycheck = false;  // weekly or biweekly
  bool weekly = false;
};

using StreamsById = std::map<std::int64_t, PaycheckStream>;

bool names_paycheck(const StreamsById& streams, const IncomeTick& t) {
  const std::int64_t n = t.event_id % 10;
  if (n < 1 || n > 5) return false;
  auto it = streams.find(t.event_id / 10);
  if (it == streams.end() || !it->second.paid_per_paycheck) return false;
  auto month = parse_ymd(t.month);
  if (!month) return false;
  const int count = it->second.weekly ? fridays_in_month(year_of(*month), month_number(*month)) : 2;
  return n <= count;
}

bool names_stream(const StreamsById& streams, const IncomeTick& t) {
  auto it = streams.find(t.event_id);
  return it != streams.end() && !it->second.paid_per_paycheck;
}

Result rekey_paycheck_ticks(const sqlite::Connection& db) {
  auto present = both_tables_exist(db, "event_completions", "income_streams");
  if (!present) return std::unexpected(present.error());
  if (!*present) return {};

  StreamsById streams;
  auto listed = each_row(db, "SELECT id, frequency FROM income_streams", {}, [&](Cols& c) {
    const std::int64_t id = c.integer(0);
    const std::string freq = c.text(1);
    const bool weekly = freq == frequency::weekly;
    streams[id] = PaycheckStream{weekly || freq == frequency::biweekly, weekly};
  });
  if (!listed) return std::unexpected(database_error(listed.error()));
  auto ticks = read_all<IncomeTick>(
      db, "SELECT id, event_id, month FROM event_completions WHERE event_type = ?1 ORDER BY id",
      {std::string(event_type::income)}, [](Cols& c) { return IncomeTick{c.integer(0), c.integer(1), c.text(2)}; });
  if (!ticks) return std::unexpected(ticks.error());

  for (const IncomeTick& t : *ticks) {
    if (!names_paycheck(streams, t)) continue;
    const std::string_view sql =
        names_stream(streams, t)
            ? "INSERT INTO event_completions (event_type, event_id, month, completed_at) "
              "SELECT ?2, event_id, month, completed_at FROM event_completions WHERE id = ?1"
            : "UPDATE event_completions SET event_type = ?2 WHERE id = ?1";
    if (auto r = tillora::run(db, sql, {t.id, std::string(event_type::paycheck)}); !r) return r;
  }
  return {};
}

// Paycheck ticks told apart from a stream's own.
Result step_to_paycheck_ticks(const sqlite::Connection& db) {
  if (auto r = admit_event_type(db, event_type::paycheck); !r) return r;
  return rekey_paycheck_ticks(db);
}

// ---------------------------------------------------------------- version 8

// Until version 8 a schedule entry or an income adjustment written for a
// sandbox's own bill or stream without naming the sandbox was stored as a live
// row. The sandbox's projection read it all the same (it reads the live rows
// too), but a duplicate of the sandbox, which copies the sandbox's rows, left
// it behind. Each such row moves into its item's layer; where that layer
// already holds a row of the same item, month and kind of change, the row
// stays where it is: both have been read so far, and nothing is dropped.
constexpr const char* kChangesIntoTheirItemsLayer = R"sql(
UPDATE OR IGNORE amount_changes SET sandbox_session_id =
    (SELECT x.sandbox_session_id FROM {0} x WHERE x.id = amount_changes.item_id)
  WHERE item_type = '{1}' AND sandbox_session_id IS NULL
    AND item_id IN (SELECT id FROM {0} WHERE sandbox_session_id IS NOT NULL)
)sql";

// Until version 8 a scenario's baseline flag was stored as given (2, 7 ...)
// and read as "not 0" by the projection, but as "= 1" by a sandbox stream's
// write. It is now 0 or 1, each scenario keeping the projection's reading.
constexpr const char* kBaselineFlagsZeroOrOne =
    "UPDATE scenarios SET is_baseline = (CAST(is_baseline AS INTEGER) != 0) WHERE is_baseline NOT IN (0, 1)";

// Before version 8 the page kept a ticked card or credit-line payment's figure
// in a second call, as a one-month amount of the person's labelled "Paid when
// ticked". Where its tick still stands the row is the tick's (source 'tick'),
// so nothing but the untick removes it; one whose tick never landed (the page
// stopped between its two calls) stays the person's, visible and theirs to
// remove.
constexpr const char* kTickKeptAmountsAreTheTicks = R"sql(
UPDATE amount_changes SET source = 'tick'
  WHERE item_type = 'bill' AND sandbox_session_id IS NULL AND one_month = 1 AND kind = 'set'
    AND source = 'user' AND label = 'Paid when ticked'
    AND item_id IN (SELECT b.id FROM bills b JOIN accounts a ON a.id = b.pay_to_account_id
                     WHERE a.type IN ('credit_card', 'line_of_credit'))
    AND EXISTS (SELECT 1 FROM event_completions c
                 WHERE c.event_type = 'bill' AND c.event_id = amount_changes.item_id
                   AND substr(c.month, 1, 7) = substr(amount_changes.effective_month, 1, 7))
)sql";

// A sandbox's changes of its own items in its layer; baseline flags 0 or 1;
// a tick's kept amount the tick's.
Result step_to_v8(const sqlite::Connection& db) {
  auto has_changes = table_exists(db, "amount_changes");
  if (!has_changes) return std::unexpected(has_changes.error());
  for (const auto& [table, item] : {std::pair{"bills", "bill"}, std::pair{"income_streams", "income"}}) {
    auto exists = table_exists(db, table);
    if (!exists) return std::unexpected(exists.error());
    if (!*exists || !*has_changes) continue;
    if (auto r = exec(db, fmt::format(kChangesIntoTheirItemsLayer, table, item)); !r) return r;
  }
  auto completions = table_exists(db, "event_completions");
  if (!completions) return std::unexpected(completions.error());
  if (*has_changes && *completions)
    if (auto r = exec(db, kTickKeptAmountsAreTheTicks); !r) return r;
  auto scenarios = table_exists(db, "scenarios");
  if (!scenarios) return std::unexpected(scenarios.error());
  if (!*scenarios) return {};
  return exec(db, kBaselineFlagsZeroOrOne);
}

}  // namespace

std::expected<void, Error> run(const sqlite::Connection& db, const Date& today, const Repair& repair) {
  auto stored = query_int64(db, "PRAGMA user_version");
  if (!stored) return std::unexpected(stored.error());
  if (*stored >= SCHEMA_VERSION) return {};

  auto tx = Transaction::begin(db);
  if (!tx) return std::unexpected(tx.error());
  // Another connection may have migrated the file while this one waited for
  // the write lock; the version read under the lock is the one that counts.
  auto locked = query_int64(db, "PRAGMA user_version");
  if (!locked) return std::unexpected(locked.error());
  const std::int64_t v = *locked;
  if (v >= SCHEMA_VERSION) return {};
  if (repair)
    if (auto r = repair(db); !r) return r;
  const std::string this_month = month_key(today);
  if (v <= 0)
    if (auto r = step_to_v1(db, this_month); !r) return r;
  if (v <= 1)
    if (auto r = step_to_v2(db); !r) return r;
  if (v <= 2)
    if (auto r = step_to_v3(db, this_month); !r) return r;
  if (v <= 3)
    if (auto r = migrate_event_completions_check(db); !r) return r;
  if (v <= 4)
    if (auto r = migrate_amount_changes(db, today); !r) return r;
  if (v <= 5)
    if (auto r = step_to_v6(db); !r) return r;
  if (v < kPaycheckTickVersion)
    if (auto r = step_to_paycheck_ticks(db); !r) return r;
  if (v <= 7)
    if (auto r = step_to_v8(db); !r) return r;
  if (v <= 8)
    if (auto r = step_to_v9(db); !r) return r;
  if (auto r = set_user_version(db); !r) return r;
  return tx->commit();
}

}  // namespace tillora::migrate
