// The readers that fill the engine's forecast model from the stored rows.
//
// Each reader prepares a fresh statement on the connection it is given, reads
// every row, and returns its result or the first error; nothing is written
// and nothing kept between calls. Rows of layered tables are the live rows
// (sandbox_session_id NULL) plus, when a sandbox id is given, that sandbox's
// rows. Readers whose records hold months read all rows first and parse the
// months afterwards, so a column of the wrong kind is reported before a bad
// month.
//
// Files that no write has migrated yet are read as they stand: without the
// amount_changes table the older income_adjustments and bill_amount_schedule
// tables are read instead, and without a raise_month column every raise month
// is absent. Whether a table or column is missing is asked of the schema; a
// failure to ask is an error, never a reason to read the older tables.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error.h"
#include "sqlite/sqlite.h"
#include "engine/model.h"

namespace tillora {

template <class T>
using Loaded = std::expected<T, Error>;

// Opens `path` read-only, checks the schema version, runs load_inputs and closes.
Loaded<ProjectionInputs> load_projection_inputs(const std::string& path, Month start, const MonthRange& run,
                                                std::optional<Id> sandbox_id);

// The settings' projection_end_year (lowest settings id), read on a read-only
// opening of its own; 2069 when there is no settings row.
Loaded<std::int32_t> read_projection_end_year(const std::string& path);
// The same on an open connection.
Loaded<std::int32_t> read_projection_end_year(const sqlite::Connection& conn);

// What the month checklist reads of the live model on the forecast's own
// pass, so that nothing is read twice: each bill's lock (Bill::is_locked)
// with the bill, and each tick's row id, into `tick_ids`, with the ticks.
// `months`, when given, are the only months the model will be run over or
// shown for: amount changes after them and one-time items planned outside
// them, which none of those months reads, are left unread (see
// load_amount_changes and load_one_time_income).
struct ChecklistReads {
  std::optional<MonthRange> months;
  std::map<EventCompletion, Id>& tick_ids;
};

// Fills every field of ProjectionInputs; `month` selects the envelope spending
// totals. `run` holds the months the model will be run over or shown for:
// only their ticks are read (load_ticks), so the cost of a read does not grow
// with the file's history.
Loaded<ProjectionInputs> load_inputs(const sqlite::Connection& conn, Month month, const MonthRange& run,
                                     std::optional<Id> sandbox_id, const ChecklistReads* checklist = nullptr);

Loaded<std::map<Id, Account>> load_accounts(const sqlite::Connection& conn);
Loaded<std::map<Id, Scenario>> load_scenarios(const sqlite::Connection& conn);
// The lowest id among the scenarios marked as baseline.
Loaded<Id> find_baseline_scenario(const std::map<Id, Scenario>& scenarios);
Loaded<std::vector<IncomeStream>> load_income_streams(const sqlite::Connection& conn, std::optional<Id> sandbox_id);
// `item_type` is "income" or "bill", as stored in amount_changes.item_type.
// With `through`, a change whose month is written in full ("YYYY-MM-DD") and
// falls after `through` is not read; every other row is, so a month whose
// stored text might not order as its date is still read and judged.
Loaded<AmountChanges> load_amount_changes(const sqlite::Connection& conn, std::string_view item_type,
                                          std::optional<Id> sandbox_id, std::optional<Month> through = std::nullopt);
Loaded<std::vector<ScenarioSwitch>> load_scenario_switches(const sqlite::Connection& conn,
                                                           std::optional<Id> sandbox_id);
// With `with_locks`, each bill's is_locked is read too (as not 0); without,
// the column is not read at all and every bill reads unlocked.
Loaded<std::vector<Bill>> load_bills(const sqlite::Connection& conn, std::optional<Id> sandbox_id,
                                     bool with_locks = false);
Loaded<MonthlyOverrides> load_monthly_overrides(const sqlite::Connection& conn);
// The stored ticks, read in one pass: every completion's key, and what each
// bill tick kept it paid. A file from before the figure had a column of its
// own holds it in the bill's schedule, and gives it as its upgrade would
// (db-loader/kept_figures.h; reads never upgrade a file). With `ids`, each key's row id is kept there
// too; a key stored twice (its month written in two forms) keeps the row of
// the later text, and its figure that of the earlier.
// Only the ticks that may lie within `months` are read, through the index by
// their month's text (idx_event_completions_month_text): a month written in
// full ("YYYY-MM-DD") outside them is left unread, one written in any other
// form is read and judged, as with load_amount_changes' bound.
struct StoredTicks {
  std::set<EventCompletion> completions;
  TickFigures figures;
};
Loaded<StoredTicks> load_ticks(const sqlite::Connection& conn, const MonthRange& months,
                               std::map<EventCompletion, Id>* ids = nullptr);
// With `months`, an item planned for a month written in full and outside
// them is not read (as with load_amount_changes' bound).
Loaded<std::vector<OneTimeIncome>> load_one_time_income(const sqlite::Connection& conn, std::optional<Id> sandbox_id,
                                                        std::optional<MonthRange> months = std::nullopt);
Loaded<std::vector<OneTimeExpense>> load_one_time_expenses(const sqlite::Connection& conn,
                                                           std::optional<Id> sandbox_id,
                                                           std::optional<MonthRange> months = std::nullopt);
Loaded<std::vector<OneTimeTransfer>> load_one_time_transfers(const sqlite::Connection& conn,
                                                             std::optional<Id> sandbox_id,
                                                             std::optional<MonthRange> months = std::nullopt);
Loaded<std::optional<Id>> load_default_account_id(const sqlite::Connection& conn);
// Per bill, the sum of its spending entries stored under the month's key "YYYY-MM-01".
Loaded<std::map<Id, double>> load_spending_totals(const sqlite::Connection& conn, Month month);

// "raise_month" when `table` has that column, else "NULL" (selected in its place).
Loaded<std::string> raise_month_column(const sqlite::Connection& conn, std::string_view table);

Loaded<std::optional<Month>> parse_optional_month(const std::optional<std::string_view>& text);

}  // namespace tillora
