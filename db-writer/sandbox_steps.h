// The steps the sandbox writers share (db-writer/sandboxes.cpp,
// sandbox_stops.cpp, sandbox_copy.cpp): a write inside one sandbox as one
// transaction, and an item's owner check.
#pragma once

#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "db-writer/sandboxes.h"
#include "rows/transaction.h"

namespace tillora::sandboxes {

// Requires a row for (?1 = item id, ?2 = sandbox id); any failure reads as the
// item's not-found text.
WriteResult<void> require_item(const sqlite::Connection& db, std::string_view sql, std::int64_t item_id,
                               std::int64_t sandbox_id, std::string_view entity);

// The sandbox check, `write`, the read-back and the commit, in one transaction.
template <class Write, class ReadBack>
WriteResult<nlohmann::json> in_sandbox(const sqlite::Connection& db, std::int64_t sandbox_id, Write write,
                                       ReadBack read_back) {
  auto tx = Transaction::begin(db);
  if (!tx) return std::unexpected(tx.error());
  if (auto s = get_sandbox(db, sandbox_id); !s) return std::unexpected(s.error());
  if (auto w = write(); !w) return std::unexpected(w.error());
  auto row = read_back();
  if (!row) return row;
  if (auto c = tx->commit(); !c) return std::unexpected(c.error());
  return row;
}

}  // namespace tillora::sandboxes
