/*
 * Reads and writes a bill's amount schedule, its `amount_changes` rows of item type 'bill'. The
 * two user entry points share write_user_entry: it normalizes the month, then through
 * change_existing_row checks that the bill exists, upserts the entry and reads it back by its key.
 * The TILLORA_BILL_LAYER subquery ties upserts, key lookups and override deletes to the bill's own
 * layer. base_entry_at, the existence check, the wipe and Prune queries look at live rows only.
 * clear_prune_entries_from and delete_entry_rows rewrite several rows in steps whose order
 * matters.
 */
#include "db-writer/bill_schedule.h"

#include <fmt/format.h>

#include <vector>

#include "db-writer/bills.h"
#include "db-writer/enum_check.h"
#include "db-writer/row_steps.h"
#include "db-writer/stored_month.h"
#include "rows/transaction.h"
#include "engine/vocabulary.h"

namespace tillora::bill_schedule {

namespace {

// Names kSelectEntry's seven columns in the same order, so item_id answers as bill_id.
constexpr KeyColumn kEntryKeys[] = {
    {"id", ColumnKind::integer},
    {"bill_id", ColumnKind::integer},
    {"effective_month", ColumnKind::text},
    {"amount", ColumnKind::optional_real},
    {"label", ColumnKind::optional_text},
    {"created_at", ColumnKind::text},
    {"one_month", ColumnKind::integer},
};

// Matches any layer and either one_month flag; a terminator's amount reads as NULL whatever its
// value column holds.
constexpr std::string_view kSelectEntry = R"(
  SELECT id, item_id, effective_month,
         CASE WHEN kind = 'resume' THEN NULL ELSE value END,
         label, created_at, one_month
  FROM amount_changes
  WHERE id = ?1 AND item_type = 'bill')";

// The layer of a bill's own schedule is the bill's: NULL for a live bill, its
// sandbox for a sandbox's bill, so the entry goes (and is copied) with the
// sandbox. Compared with IS, so a live bill matches only live rows.
#define TILLORA_BILL_LAYER "(SELECT layer.sandbox_session_id FROM bills layer WHERE layer.id = ?1)"

// The user's write of one entry, base or one-month, in its own transaction.
WriteResult<nlohmann::json> write_user_entry(const sqlite::Connection& db, const BillScheduleInput& in,
                                             bool one_month) {
  // A bad month fails here, before change_existing_row checks the bill or writes anything.
  auto month = normalize_month(in.effective_month, "effective_month");
  if (!month) return std::unexpected(month.error());
  // A terminator carries no label, whatever was sent with it.
  const std::optional<std::string> label = in.amount ? in.label : std::nullopt;

  // The bill is checked with bills::kBillExists and reported as "bill <id> not found"; then come
  // the write and the read-back.
  return change_existing_row(
      db, in.bill_id, bills::kBillExists, "bill",
      [&]() -> WriteResult<void> {
        // Only a base write may take the same month's override with it, so the new base amount
        // also governs that month.
        if (!one_month && in.replace_month_override)
          if (auto r = delete_month_override(db, in.bill_id, *month); !r) return r;
        return upsert_entry(db, in.bill_id, *month, in.amount, label, ScheduleSource::User, one_month);
      },
      [&]() -> WriteResult<nlohmann::json> {
        // Looked up by (month, one_month) rather than by a new row id, since an upsert that hits
        // an existing entry keeps that entry's id.
        auto id = find_entry_id(db, in.bill_id, *month, one_month);
        if (!id) return std::unexpected(id.error());
        return get_entry(db, *id);
      });
}

}  // namespace

// Maps each source to the text stored in the `source` column.
std::string_view source_text(ScheduleSource s) {
  switch (s) {
    case ScheduleSource::User: return schedule_source::user;
    case ScheduleSource::Prune: return schedule_source::prune;
    case ScheduleSource::Statement: return schedule_source::statement;
    case ScheduleSource::System: return schedule_source::system;
  }
  // Reached only by a value outside the four enumerators, which is then stored as the user's.
  return schedule_source::user;
}

WriteResult<nlohmann::json> insert_entry(const sqlite::Connection& db, const BillScheduleInput& in) {
  return write_user_entry(db, in, false);
}

WriteResult<nlohmann::json> set_month_override(const sqlite::Connection& db, const BillScheduleInput& in) {
  // A one-month entry is always a 'set', so a missing amount is refused here instead of writing a
  // one-month terminator.
  if (!in.amount)
    return std::unexpected(rule_error(ErrorCode::invalid, ErrorRule::not_number, "amount", "amount must be a number"));
  return write_user_entry(db, in, true);
}

WriteResult<void> upsert_entry(const sqlite::Connection& db, std::int64_t bill_id, std::string_view month,
                               std::optional<double> amount, const std::optional<std::string>& label,
                               ScheduleSource source, bool one_month) {
  // The amount decides the kind: present gives 'set' with that value; absent gives 'resume' with a
  // NULL value. On conflict only kind, value, label and source change, so the row's id, month,
  // flag, layer and created_at stay.
  return run(db, R"(
      INSERT INTO amount_changes (item_type, item_id, effective_month, kind, value, label, source, one_month,
                                  sandbox_session_id)
      VALUES ('bill', ?1, ?2, ?3, ?4, ?5, ?6, ?7, )" TILLORA_BILL_LAYER R"()
      ON CONFLICT DO UPDATE SET kind = excluded.kind, value = excluded.value, label = excluded.label,
                                source = excluded.source)",
             {bill_id, std::string(month), std::string(amount ? "set" : "resume"), nullable(amount), nullable(label),
              std::string(source_text(source)), std::int64_t{one_month ? 1 : 0}});
}

WriteResult<std::int64_t> find_entry_id(const sqlite::Connection& db, std::int64_t bill_id, std::string_view month,
                                        bool one_month) {
  // IS rather than = makes a live bill's NULL layer match only NULL rows.
  return query_int64(db, R"(
      SELECT id FROM amount_changes
      WHERE item_type = 'bill' AND item_id = ?1 AND effective_month = ?2
        AND sandbox_session_id IS )" TILLORA_BILL_LAYER R"( AND one_month = ?3)",
                     {bill_id, std::string(month), std::int64_t{one_month ? 1 : 0}});
}

WriteResult<nlohmann::json> get_entry(const sqlite::Connection& db, std::int64_t entry_id) {
  return get_row(db, kSelectEntry, entry_id, kEntryKeys, "bill schedule entry");
}

WriteResult<std::optional<BaseEntry>> base_entry_at(const sqlite::Connection& db, std::int64_t bill_id,
                                                    std::string_view month) {
  std::optional<BaseEntry> entry;
  // Months compare as "YYYY-MM-01" text, so the latest month at or before the asked one wins. With
  // a 'set' of 100 at month A and a 'resume' at a later month C, asking for a month between them
  // gives the 'set' of 100, and asking for C gives the terminator.
  auto ok = first_row(db, R"(
      SELECT kind = 'resume', source, value FROM amount_changes
      WHERE item_type = 'bill' AND item_id = ?1 AND effective_month <= ?2
        AND sandbox_session_id IS NULL AND one_month = 0 AND kind IN ('set', 'resume')
      ORDER BY effective_month DESC LIMIT 1)",
                      {bill_id, std::string(month)}, [&](Cols& c) {
                        // A terminator's value stays empty; only a 'set' reads column 2.
                        BaseEntry e{c.flag(0), c.text(1), std::nullopt};
                        if (!e.is_resume) e.value = c.opt_real(2);
                        entry = std::move(e);
                      });
  // No governing row is no error: the answer is an empty optional.
  if (!ok) return std::unexpected(database_error(ok.error()));
  return entry;
}

WriteResult<void> delete_month_override(const sqlite::Connection& db, std::int64_t bill_id, std::string_view month) {
  // Removes at most the override of the bill's own layer; base entries of the month stay.
  return run(db, R"(
      DELETE FROM amount_changes
      WHERE item_type = 'bill' AND item_id = ?1 AND effective_month = ?2
        AND sandbox_session_id IS )" TILLORA_BILL_LAYER R"( AND one_month = 1)",
             {bill_id, std::string(month)});
}

WriteResult<bool> base_entry_exists(const sqlite::Connection& db, std::int64_t bill_id, std::string_view month) {
  // Counts any kind of live base row, not only 'set' and 'resume'.
  auto v = query_int64(db, R"(
      SELECT EXISTS(SELECT 1 FROM amount_changes
                    WHERE item_type = 'bill' AND item_id = ?1 AND effective_month = ?2
                      AND sandbox_session_id IS NULL AND one_month = 0))",
                       {bill_id, std::string(month)});
  if (!v) return std::unexpected(v.error());
  return *v != 0;
}

namespace {

// The rows a wipe removes; ?1 the bill, ?2 the month, ?3 a source left alone
// besides the system's.
constexpr std::string_view kWipedRows = R"(
    FROM amount_changes
    WHERE item_type = 'bill' AND item_id = ?1 AND effective_month >= ?2 AND sandbox_session_id IS NULL
      AND kind IN ('set', 'resume') AND source <> 'system' AND source <> ?3)";

}  // namespace

WriteResult<std::int64_t> count_wipe_from(const sqlite::Connection& db, std::int64_t bill_id, std::string_view month,
                                          bool plan_goes_first) {
  // Passing the system's source as ?3 repeats the exclusion already in kWipedRows, so the count
  // then covers user, statement and prune rows alike. With plan_goes_first the prune rows drop
  // out, since the plan's removal takes them.
  const std::string_view kept = plan_goes_first ? source_text(ScheduleSource::Prune) : source_text(ScheduleSource::System);
  return query_int64(db, fmt::format("SELECT COUNT(*) {}", kWipedRows), {bill_id, std::string(month), std::string(kept)});
}

WriteResult<void> wipe_from(const sqlite::Connection& db, std::int64_t bill_id, std::string_view month) {
  // The same rows as the unplanned count, prune rows included.
  return run(db, fmt::format("DELETE {}", kWipedRows),
             {bill_id, std::string(month), std::string(source_text(ScheduleSource::System))});
}

WriteResult<std::int64_t> count_prune_entries_from(const sqlite::Connection& db, std::string_view month) {
  // Counts over every bill, of either one_month flag and any kind, matching the first delete in
  // clear_prune_entries_from.
  return query_int64(db, R"(
      SELECT COUNT(*) FROM amount_changes
      WHERE item_type = 'bill' AND source = ?1 AND effective_month >= ?2 AND sandbox_session_id IS NULL)",
                     {std::string(source_text(ScheduleSource::Prune)), std::string(month)});
}

WriteResult<void> clear_prune_entries_from(const sqlite::Connection& db, std::string_view month) {
  const std::string prune(source_text(ScheduleSource::Prune));
  const std::string from(month);
  std::vector<std::int64_t> bill_ids;
  // Bills are gathered from prune rows of any month, before anything is deleted, so a bill whose
  // prune rows all lie before the month is still visited for the rewrite below.
  auto ok = each_row(db, R"(
        SELECT DISTINCT item_id FROM amount_changes
        WHERE item_type = 'bill' AND source = ?1 AND sandbox_session_id IS NULL)",
                     {prune}, [&](Cols& c) { bill_ids.push_back(c.integer(0)); });
  if (!ok) return std::unexpected(database_error(ok.error()));
  for (std::int64_t bill_id : bill_ids) {
    if (auto r = run(db, R"(
          DELETE FROM amount_changes
          WHERE item_type = 'bill' AND item_id = ?1 AND source = ?2 AND effective_month >= ?3
            AND sandbox_session_id IS NULL)",
                     {bill_id, prune, from});
        !r)
      return r;

    // A plan's base row from an earlier month would go on governing the bill
    // past its removal, over the rows it stood in front of (a terminator
    // written at the month would send the bill to its default instead). The
    // months it did govern are history: each keeps the plan's amount as that
    // month's own, where nothing else was set for the month alone, and the
    // rows before it govern again from the month on.
    struct Governed {
      std::int64_t id;
      std::string month;
      std::optional<double> value;
      std::optional<std::string> label;
      std::string until;
    };
    std::vector<Governed> earlier;
    // For each earlier prune base 'set', `until` is the first later live base entry's month,
    // capped at `from` (or `from` itself if none). This runs after the delete above, so no prune
    // row from the month on still counts. With a prune 'set' at month 1, a user's 'set' at month 3
    // and `from` at month 5, `until` is month 3.
    ok = each_row(db, R"(
          SELECT p.id, p.effective_month, p.value, p.label,
                 MIN(?3, IFNULL((SELECT MIN(n.effective_month) FROM amount_changes n
                                 WHERE n.item_type = 'bill' AND n.item_id = p.item_id AND n.sandbox_session_id IS NULL
                                   AND n.one_month = 0 AND n.kind IN ('set', 'resume')
                                   AND n.effective_month > p.effective_month), ?3))
          FROM amount_changes p
          WHERE p.item_type = 'bill' AND p.item_id = ?1 AND p.source = ?2 AND p.one_month = 0 AND p.kind = 'set'
            AND p.effective_month < ?3 AND p.sandbox_session_id IS NULL
          ORDER BY p.effective_month)",
                  {bill_id, prune, from}, [&](Cols& c) {
                    earlier.push_back(Governed{c.integer(0), c.text(1), c.opt_real(2), c.opt_text(3), c.text(4)});
                  });
    if (!ok) return std::unexpected(database_error(ok.error()));
    for (const Governed& g : earlier) {
      // The base row goes first, then its months from its own month up to but not including
      // `until` become one-month rows.
      if (auto r = run(db, "DELETE FROM amount_changes WHERE id = ?1", {g.id}); !r) return r;
      // Steps through stored month keys, which compare as text; a month equal to `until` is never
      // written.
      for (std::string m = g.month; m < g.until; m = next_month_key(m)) {
        // A month that already has a live one-month entry keeps it. The new rows carry the prune
        // source, so a later clear from an earlier month deletes them again; being one-month rows,
        // they never feed the rewrite query.
        if (auto r = run(db, R"(
              INSERT INTO amount_changes (item_type, item_id, effective_month, kind, value, label, source, one_month)
              SELECT 'bill', ?1, ?2, 'set', ?3, ?4, ?5, 1
              WHERE NOT EXISTS (SELECT 1 FROM amount_changes
                                WHERE item_type = 'bill' AND item_id = ?1 AND effective_month = ?2
                                  AND one_month = 1 AND sandbox_session_id IS NULL))",
                         {bill_id, m, nullable(g.value), nullable(g.label), prune});
            !r)
          return r;
      }
    }
  }
  // A bill without earlier prune base rows only loses its rows from the month on.
  return {};
}

// ---- the user's changes to one entry -------------------------------------

WriteResult<nlohmann::json> update_entry(const sqlite::Connection& db, std::int64_t id, const EntryPatch& patch) {
  // A bad month fails before the entry is looked up; no month given leaves the inner optional
  // empty.
  auto month = normalize_optional_month(patch.effective_month, "effective_month");
  if (!month) return std::unexpected(month.error());
  // This existence query decides which rows count as found. A month override, another kind of row,
  // or a row whose layer differs from its bill's answers as "bill schedule entry <id> not found".
  return change_existing_row(
      db, id,
      "SELECT id FROM amount_changes WHERE id = ?1 AND item_type = 'bill' AND "
      "sandbox_session_id IS (SELECT layer.sandbox_session_id FROM bills layer "
      "WHERE layer.id = amount_changes.item_id) AND one_month = 0 AND kind IN ('set', 'resume')",
      "bill schedule entry",
      [&]() -> WriteResult<void> {
        // Only a requested move of month is checked, before the update runs.
        if (*month)
          if (auto r = require_free_change_month(db, id, **month); !r) return r;
        // ?5 tells a given label, possibly empty, which clears it, from an absent one, which keeps
        // it. An amount turns even a terminator into the user's 'set'. The kind guard in WHERE
        // repeats the existence check.
        return run(db, R"(
            UPDATE amount_changes SET
              value = COALESCE(?1, value),
              kind = CASE WHEN ?1 IS NOT NULL THEN 'set' ELSE kind END,
              source = CASE WHEN ?1 IS NOT NULL THEN 'user' ELSE source END,
              label = CASE WHEN ?5 THEN ?2 ELSE label END,
              effective_month = COALESCE(?3, effective_month)
            WHERE id = ?4 AND item_type = 'bill' AND (?1 IS NULL OR kind IN ('set', 'resume')))",
                   {nullable(patch.amount), bound_value(patch.label), nullable(*month), id,
                    std::int64_t{patch.label.given()}});
      },
      [&] { return get_entry(db, id); });
}

namespace {

// Deleting a base 'set' can leave the terminator after it with nothing to
// end; that terminator goes too, unless an earlier 'set' still runs up to it.
WriteResult<void> delete_entry_rows(const sqlite::Connection& db, std::int64_t id) {
  struct Deleted {
    std::int64_t bill;
    std::string month;
    bool removes_amount;  // a live base entry that is not a terminator
  };
  std::optional<Deleted> deleted;
  // The row is read before it is deleted; an unknown id leaves `deleted` empty and the delete
  // touches nothing, so it is no error.
  auto found = first_row(db,
                         "SELECT item_id, effective_month, kind = 'resume', sandbox_session_id, one_month "
                         "FROM amount_changes WHERE id = ?1 AND item_type = 'bill'",
                         {id}, [&](Cols& c) {
                           const std::int64_t bill = c.integer(0);
                           std::string month = c.text(1);
                           const bool resume = c.flag(2);
                           const bool sandbox = c.opt_integer(3).has_value();
                           const bool one_month = c.flag(4);
                           // Only a live base 'set' can leave a terminator with nothing to end;
                           // deleting overrides, terminators or sandbox rows stops after the
                           // delete.
                           deleted = Deleted{bill, std::move(month), !resume && !sandbox && !one_month};
                         });
  if (!found) return std::unexpected(database_error(found.error()));
  if (auto r = run(db, "DELETE FROM amount_changes WHERE id = ?1 AND item_type = 'bill'", {id}); !r) return r;
  if (!deleted || !deleted->removes_amount) return {};

  std::optional<std::int64_t> terminator;
  // Only the very next live base entry matters; if it is a 'set', no terminator is orphaned.
  auto next = first_row(db, R"(
        SELECT id, kind = 'resume' FROM amount_changes
        WHERE item_type = 'bill' AND item_id = ?1 AND effective_month > ?2 AND sandbox_session_id IS NULL
          AND one_month = 0 AND kind IN ('set', 'resume')
        ORDER BY effective_month ASC LIMIT 1)",
                        {deleted->bill, deleted->month}, [&](Cols& c) {
                          const std::int64_t next_id = c.integer(0);
                          if (c.flag(1)) terminator = next_id;
                        });
  if (!next) return std::unexpected(database_error(next.error()));
  if (!terminator) return {};
  // Run after the delete, this finds what now governs the deleted month. With 'set's at months A
  // and B and a 'resume' at C, deleting B leaves A's 'set' running up to C, so C stays. Deleting
  // the only 'set' before C leaves nothing or a terminator governing, so C goes.
  auto governing = base_entry_at(db, deleted->bill, deleted->month);
  if (!governing) return std::unexpected(governing.error());
  if (*governing && !(*governing)->is_resume) return {};
  return run(db, "DELETE FROM amount_changes WHERE id = ?1", {*terminator});
}


}  // namespace

WriteResult<void> delete_entry(const sqlite::Connection& db, std::int64_t id) {
  // The entry's delete and its terminator's removal commit or fail together.
  return in_transaction(db, [&] { return delete_entry_rows(db, id); });
}

#undef TILLORA_BILL_LAYER

}  // namespace tillora::bill_schedule
