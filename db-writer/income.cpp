/*
 * Reads and writes income streams and their income amount changes, the income rows of
 * amount_changes. Inputs are checked and months normalized before any database work. Each insert
 * or update then goes through `change_existing_row` with the owning row's id, a query that finds
 * it, a record name, a write step and a read-back step. Deletes use `delete_existing_row` the same
 * way. An adjustment belongs to a sandbox layer, or to the live layer when it has none; each layer
 * holds one base change per stream and month, and a month the layer ends cannot take one.
 */
#include "db-writer/income.h"

#include "db-writer/enum_check.h"
#include "db-writer/present_fields.h"
#include "db-writer/recurring_rules.h"
#include "db-writer/row_steps.h"
#include "db-writer/stored_month.h"

namespace tillora::income {

namespace {

}  // namespace

WriteResult<nlohmann::json> get_income_stream(const sqlite::Connection& db, std::int64_t id) {
  // Built once on the first call and reused afterwards.
  static const std::string select = select_by_id("income_streams", kStreamFields);
  return get_row(db, select, id, kStreamFields, "income_stream");
}

// A row whose value is NULL (a cut-off's 'ends' row) does not read as a real,
// so it is not found here, and neither is a bill's change.
WriteResult<nlohmann::json> get_adjustment(const sqlite::Connection& db, std::int64_t id) {
  // The item_type filter keeps a bill's amount change with the same id from being found here.
  static const std::string select = select_by_id("amount_changes", kAdjustmentFields, " AND item_type = 'income'");
  return get_row(db, select, id, kAdjustmentFields, "income_adjustment");
}

WriteResult<nlohmann::json> insert_income_stream(const sqlite::Connection& db, const NewIncomeStream& in) {
  // The frequency and the month span are checked before the transaction; the span yields a start
  // and an optional end.
  if (auto f = recurring::validate_income_frequency(in.frequency); !f) return std::unexpected(f.error());
  auto months = normalize_span(in.start_month, in.end_month);
  if (!months) return std::unexpected(months.error());

  // The scenario must exist before the stream is inserted under it.
  return change_existing_row(
      db, in.scenario_id, "SELECT id FROM scenarios WHERE id = ?1", "scenario",
      [&] {
        return run(db,
                   "INSERT INTO income_streams (scenario_id, label, amount, frequency, start_month, end_month, "
                   "deposit_account_id, notes) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                   {in.scenario_id, in.label, in.amount, in.frequency, months->start, nullable(months->end),
                    nullable(in.deposit_account_id), nullable(in.notes)});
      },
      [&] { return get_income_stream(db, db.last_insert_rowid()); });
}

WriteResult<nlohmann::json> insert_adjustment(const sqlite::Connection& db, const NewIncomeAdjustment& in) {
  auto month = normalize_month(in.effective_month, "effective_month");
  if (!month) return std::unexpected(month.error());

  // Shared by both steps: whichever branch writes sets it, and the read-back uses it.
  std::int64_t id = 0;
  return change_existing_row(
      db, in.income_stream_id, "SELECT id FROM income_streams WHERE id = ?1", "income_stream",
      [&]() -> WriteResult<void> {
        // An adjustment of a sandbox's own stream that names no sandbox belongs
        // to the stream's layer, so it goes (and is copied) with the sandbox.
        std::optional<std::int64_t> layer = in.sandbox_session_id;
        // With no sandbox given, the stream's own sandbox is used. A live stream matches no row,
        // so `layer` stays empty and the change is live.
        if (!layer) {
          auto own = query_optional_int64(db,
                                          "SELECT sandbox_session_id FROM income_streams WHERE id = ?1 "
                                          "AND sandbox_session_id IS NOT NULL",
                                          {in.income_stream_id});
          if (!own) return std::unexpected(own.error());
          layer = *own;
        }
        // IS makes an absent sandbox match only live rows, and a sandbox only its own.
        const sqlite::Value sandbox = nullable(layer);
        auto ended = query_int64(db,
                                 "SELECT EXISTS(SELECT 1 FROM amount_changes WHERE item_type = 'income' "
                                 "AND item_id = ?1 AND effective_month = ?2 AND sandbox_session_id IS ?3 "
                                 "AND kind = 'ends')",
                                 {in.income_stream_id, *month, sandbox});
        if (!ended) return std::unexpected(ended.error());
        // The same stream, month and layer already hold an 'ends' row, so no amount can be set for
        // that month.
        if (*ended != 0)
          return std::unexpected(invalid_error("this scenario ends the income that month; remove the end first"));

        // The month's base change of the layer, whatever its kind (a raise
        // by a percentage, say), is the one overwritten: the layer holds one.
        auto existing = query_optional_int64(db,
                                             "SELECT id FROM amount_changes WHERE item_type = 'income' "
                                             "AND item_id = ?1 AND effective_month = ?2 AND sandbox_session_id IS ?3 "
                                             "AND one_month = 0 ORDER BY id DESC LIMIT 1",
                                             {in.income_stream_id, *month, sandbox});
        if (!existing) return std::unexpected(existing.error());
        if (*existing) {
          id = **existing;
          // The matched row becomes a 'set' to the new amount whatever its kind was, and keeps its
          // label when none is given; a raise row, for example, turns into 'set' 600.
          return run(db, "UPDATE amount_changes SET kind = 'set', value = ?1, label = COALESCE(?2, label) WHERE id = ?3",
                     {in.new_amount, nullable(in.label), id});
        }
        // No base change yet for this layer and month: a new 'set' row is added carrying the
        // layer.
        if (auto r = run(db,
                         "INSERT INTO amount_changes (item_type, item_id, effective_month, kind, value, label, "
                         "sandbox_session_id) VALUES ('income', ?1, ?2, 'set', ?3, ?4, ?5)",
                         {in.income_stream_id, *month, in.new_amount, nullable(in.label), sandbox});
            !r)
          return r;
        id = db.last_insert_rowid();
        return {};
      },
      [&] { return get_adjustment(db, id); });
}

namespace {
// Existence queries for the not-found checks; the adjustment query excludes bill changes.
constexpr std::string_view kStreamExists = "SELECT id FROM income_streams WHERE id = ?1";
constexpr std::string_view kAdjustmentExists = "SELECT id FROM amount_changes WHERE id = ?1 AND item_type = 'income'";
}  // namespace

WriteResult<nlohmann::json> update_income_stream(const sqlite::Connection& db, std::int64_t id, RowPatch patch) {
  // The patch is checked before the transaction opens.
  if (auto r = recurring::check_recurring_patch(patch, recurring::Item::income_stream); !r)
    return std::unexpected(r.error());
  return change_existing_row(
      db, id, kStreamExists, "income_stream",
      [&]() -> WriteResult<void> {
        if (auto r = update_patch_fields(db, "income_streams", kStreamFields, patch, id); !r) return r;
        // The span is checked after the write, so a patch of only one end is judged against the
        // other end already stored.
        return check_stored_span(db, "income_streams", id);
      },
      [&] { return get_income_stream(db, id); });
}

WriteResult<void> delete_income_stream(const sqlite::Connection& db, std::int64_t id) {
  return delete_existing_row(db, id, kStreamExists, "income_stream", "DELETE FROM income_streams WHERE id = ?1");
}

WriteResult<nlohmann::json> update_adjustment(const sqlite::Connection& db, std::int64_t id, RowPatch patch) {
  // The patch month is normalized in place, and the normalized text is what is read next and
  // written.
  if (auto r = normalize_patch_month(patch, "effective_month"); !r) return std::unexpected(r.error());
  const auto month = patch.text("effective_month");
  return change_existing_row(
      db, id, kAdjustmentExists, "income_adjustment",
      [&]() -> WriteResult<void> {
        // Only a patch that moves the month runs this check, and it runs before any field is
        // written.
        if (month)
          if (auto r = require_free_change_month(db, id, *month); !r) return r;
        return update_patch_fields(db, "amount_changes", kAdjustmentFields, patch, id);
      },
      [&] { return get_adjustment(db, id); });
}

// The filtered query means a bill's amount change with this id reads as not found here rather than
// being deleted.
WriteResult<void> delete_adjustment(const sqlite::Connection& db, std::int64_t id) {
  return delete_existing_row(db, id, kAdjustmentExists, "income_adjustment",
                             "DELETE FROM amount_changes WHERE id = ?1");
}

}  // namespace tillora::income
