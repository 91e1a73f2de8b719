// The checklist model: the live data of the months the checklist reads
// (`checklist_months`), with which bills are locked, which items were ticked
// off (with each tick's row id) and every envelope spending entry. Sandbox
// rows never reach the checklist.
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

// What `month_checklist` needs to show `month`, read once: the live model
// over the months the checklist reads (`checklist_months`), for its
// forecast, is the answer, read with what the checklist alone needs of the
// same rows (each bill's lock, each tick's row id: ChecklistReads in
// readers.h); its spending entries go into `checklist`, which then takes the
// model over (`take_live_model`, engine/this_month.h) once the forecast is
// done with it.
std::expected<ProjectionInputs, Error> load_month_model(const sqlite::Connection& conn, ThisMonthInputs& checklist,
                                                        const Month& month, const Month& current_month);

// (bill id, month) -> that bill's spending entries of the month, in ascending id.
std::expected<std::map<std::pair<Id, Month>, std::vector<SpendingEntry>>, Error> load_spending_entries(
    const sqlite::Connection& conn);

}  // namespace tillora
