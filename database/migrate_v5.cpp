// Upgrade to version 5: both legacy amount tables (income adjustments, the
// bill schedule) moved into amount_changes.
#include "database/migrate_steps.h"

#include <string>

#include <fmt/format.h>

#include "schema/schema.h"

namespace tillora::migrate {
namespace {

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

}  // namespace

// Moves both legacy amount tables into amount_changes (every copy a base
// change); a legacy row without its own created_at takes `today`.
Result migrate_amount_changes(const sqlite::Connection& db, const StepContext& at) {
  const Date& today = at.today;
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

}  // namespace tillora::migrate
