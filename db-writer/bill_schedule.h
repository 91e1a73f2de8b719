// A bill's amount schedule: its `amount_changes` rows of item type 'bill' in
// the bill's own layer (live rows for a live bill, the sandbox's rows for a
// sandbox's bill, so a sandbox's schedule goes and is copied with it).
//
// A base entry (one_month 0) holds from its month until the next base entry:
// a 'set' with its amount, a 'resume' (the terminator) with the bill's own
// default amount. A month override (one_month 1, always a 'set' here) holds
// for its own month only. Within its layer a bill has at most one entry per
// (month, one_month): every write here is an upsert on that key, so a later
// write replaces an entry in place (its id and created_at stay).
//
// What a ticked payment paid is the tick's own (completions::tick_bill) and
// never a row here.
//
// `insert_entry` and `set_month_override` are entry points with their own
// transaction; every other function is a helper that runs inside its
// caller's transaction and never begins, commits or rolls back. Month texts
// passed to the helpers are stored "YYYY-MM-01" texts and compare as text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "db-writer/clearable.h"
#include "rows/statements.h"
#include "sqlite/sqlite.h"

namespace tillora::bill_schedule {

// Who wrote an entry (the `source` column).
enum class ScheduleSource { User, Prune, Statement, System };
std::string_view source_text(ScheduleSource s);

struct BillScheduleInput {
  std::int64_t bill_id = 0;
  std::string effective_month;    // any form normalize_month accepts
  std::optional<double> amount;   // none asks insert_entry for a terminator
  std::optional<std::string> label;
  // A base entry only: the one-month entry of the same month goes in the same
  // transaction, so "from this month on" holds for the month itself too.
  bool replace_month_override = false;
};

// The base entry that governs a month.
struct BaseEntry {
  bool is_resume = false;
  std::string source;
  std::optional<double> value;  // read for a 'set' only
};

// The user's base entry ('set' with amount and label, or a 'resume' with
// neither), and with `replace_month_override` the removal of that month's
// one-month entry. The bill must exist ("bill <id> not found"): ids are
// handed out in sequence, so an orphan entry would attach itself to a later bill.
WriteResult<nlohmann::json> insert_entry(const sqlite::Connection& db, const BillScheduleInput& in);

// The user's one-month 'set' (the input must carry an amount); base entries
// of the same month are left alone. The bill must exist, as above.
WriteResult<nlohmann::json> set_month_override(const sqlite::Connection& db, const BillScheduleInput& in);

// ---- helpers (caller's transaction) ---------------------------------------

// Writes, or replaces, the entry at (month, one_month).
WriteResult<void> upsert_entry(const sqlite::Connection& db, std::int64_t bill_id, std::string_view month,
                               std::optional<double> amount, const std::optional<std::string>& label,
                               ScheduleSource source, bool one_month);

// The entry's id in the bill's own layer; no row is the database error "Query returned no rows".
WriteResult<std::int64_t> find_entry_id(const sqlite::Connection& db, std::int64_t bill_id, std::string_view month,
                                        bool one_month);

// The entry (any layer, either flag) as {id, bill_id, effective_month,
// amount (null for a 'resume'), label, created_at, one_month}; any failure is
// The invalid error "bill schedule entry <id> not found" (rule not_found).
WriteResult<nlohmann::json> get_entry(const sqlite::Connection& db, std::int64_t entry_id);

// The latest live base 'set' or 'resume' at or before the month, if any.
WriteResult<std::optional<BaseEntry>> base_entry_at(const sqlite::Connection& db, std::int64_t bill_id,
                                                    std::string_view month);

// Removes the month override of the bill's own layer at exactly the month
// (none is no error).
WriteResult<void> delete_month_override(const sqlite::Connection& db, std::int64_t bill_id, std::string_view month);

// Whether a live base entry of any kind stands at exactly the month.
WriteResult<bool> base_entry_exists(const sqlite::Connection& db, std::int64_t bill_id, std::string_view month);

// A wipe of the bill's live schedule from the month on: every 'set' and
// 'resume' that the person, a statement or a Prune plan wrote there goes;
// the system's own markers stay, and nothing is written in their place, so
// a row of the person's from before the month governs on. `count_wipe_from`
// counts what the wipe removes, leaving out the plan's rows when
// `plan_goes_first` (its removal takes them, clear_prune_entries_from).
WriteResult<std::int64_t> count_wipe_from(const sqlite::Connection& db, std::int64_t bill_id, std::string_view month,
                                          bool plan_goes_first);
WriteResult<void> wipe_from(const sqlite::Connection& db, std::int64_t bill_id, std::string_view month);

// How many live "prune" rows of any bill clear_prune_entries_from deletes from the month on.
WriteResult<std::int64_t> count_prune_entries_from(const sqlite::Connection& db, std::string_view month);

// Removes a Prune plan from the month on, leaving each bill as if the plan
// had never run from then: every "prune" entry from the month on goes, and an
// earlier "prune" base 'set' becomes one-month entries for the months it
// governed (but a month that has an entry of its own), so the past keeps what
// the plan paid and the entries before it govern again. Entries of other
// sources stay, and nothing of the system's is written.
WriteResult<void> clear_prune_entries_from(const sqlite::Connection& db, std::string_view month);

// What the user's update of an entry changes: each field that is present; an
// amount makes the entry a user's 'set'. The label may also be emptied.
struct EntryPatch {
  std::optional<double> amount;
  Clearable<std::string> label;
  std::optional<std::string> effective_month;  // a request month
};

// Only a base entry ('set' or 'resume') of the bill's own layer is the user's
// to change: a month override, a sandbox's row of a live bill or another kind
// of change answers as "bill schedule entry <id> not found", instead of
// reporting success for a row that was left alone. Answers the entry.
WriteResult<nlohmann::json> update_entry(const sqlite::Connection& db, std::int64_t id, const EntryPatch& patch);

// Deletes the entry in a transaction of its own (no such entry is no error).
// Deleting a base 'set' can leave the terminator after it with nothing to
// end; that terminator goes too, unless an earlier 'set' still runs up to it.
WriteResult<void> delete_entry(const sqlite::Connection& db, std::int64_t id);

}  // namespace tillora::bill_schedule
