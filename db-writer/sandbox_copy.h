// A sandbox's copy: a new sandbox holding every row of its source's layer.
// Its amount changes follow the copies of the source's own items, while
// changes of live items keep their ids; everything else owned by an item (a
// bill's month overrides and spending, an item's ticks) goes with the item's
// copy, so the copy projects as its source month by month.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "db-writer/sandboxes.h"

namespace tillora::sandboxes {

// A new sandbox (label, notes and color of the input) holding a copy of every
// row of the source's layer: its streams and bills (every stored column, with
// their month overrides, spending and ticks), its amount changes, one-time
// items (with their ticks), switches and milestones, so the copy projects as
// its source month by month. Charts that show the source stay with it.
// Answers the new sandbox.
WriteResult<nlohmann::json> duplicate_sandbox(const sqlite::Connection& db, std::int64_t source_id,
                                              const SandboxInput& in);

}  // namespace tillora::sandboxes
