// The checklist model: the live data of every month, with which bills are
// locked, which items were ticked off (with each tick's row id) and every
// envelope spending entry. Sandbox rows never reach the checklist.
#pragma once

#include <expected>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "errors/error.h"
#include "sqlite/sqlite.h"
#include "engine/model.h"

namespace tillora {

// The checklist beside a forecast of the same file: the live model is read
// once, for both. `load_checklist_rows` reads what only the checklist needs
// (the locks, each tick's row id, the spending entries) into `in`;
// `take_live_model` (engine/this_month.h) then moves in the rest from the forecast's model
// (`load_inputs` without a sandbox), once the forecast is done with it.
std::expected<void, Error> load_checklist_rows(const sqlite::Connection& conn, ThisMonthInputs& in);

// What `month_checklist` needs to show `month`, read once: the rows only the
// checklist reads go into `checklist`, and the answer is the live model over
// the months the checklist reads (`checklist_months`), for its forecast.
std::expected<ProjectionInputs, Error> load_month_model(const sqlite::Connection& conn, ThisMonthInputs& checklist,
                                                        const Month& month, const Month& current_month);

// Live active bills: id -> locked (is_locked not 0).
std::expected<std::map<Id, bool>, Error> load_bill_locks(const sqlite::Connection& conn);
// Completion key -> its event_completions row id; a repeated key keeps the later row.
std::expected<std::map<EventCompletion, Id>, Error> load_completion_ids(const sqlite::Connection& conn);
// (bill id, month) -> that bill's spending entries of the month, in ascending id.
std::expected<std::map<std::pair<Id, Month>, std::vector<SpendingEntry>>, Error> load_spending_entries(
    const sqlite::Connection& conn);

}  // namespace tillora
