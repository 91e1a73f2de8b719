// A sandbox's stops: an income stream or a bill that ends from a month on
// inside one sandbox only, the live forecast untouched. A stop marker is an
// amount change of kind 'ends' in the sandbox's layer, labelled "Harvest:
// income ends" or "Harvest: expense ends"; it names a live item or one of the
// same sandbox, and an item has at most one marker per sandbox.
#pragma once

#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "rows/statements.h"
#include "sqlite/sqlite.h"

namespace tillora::sandboxes {

// Stops a live or same-sandbox income stream from the month on, inside the
// sandbox only: {cutoff_month, income_stream_id, sandbox_session_id}.
WriteResult<nlohmann::json> set_cutoff(const sqlite::Connection& db, std::int64_t sandbox_id,
                                       std::int64_t stream_id, std::string_view month);
// The same for a bill: {bill_id, sandbox_session_id, stop_month}.
WriteResult<nlohmann::json> set_bill_stop(const sqlite::Connection& db, std::int64_t sandbox_id,
                                          std::int64_t bill_id, std::string_view month);

// Removes the item's stop marker of this sandbox, if any, in a transaction
// of its own; nothing to remove, or no such sandbox, is no error.
WriteResult<void> remove_cutoff(const sqlite::Connection& db, std::int64_t sandbox_id, std::int64_t stream_id);
WriteResult<void> remove_bill_stop(const sqlite::Connection& db, std::int64_t sandbox_id, std::int64_t bill_id);

}  // namespace tillora::sandboxes
