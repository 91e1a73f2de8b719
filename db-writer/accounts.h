// Reading one account back as a RowObject.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "sqlite/sqlite.h"
#include "db-writer/store.h"

namespace tillora::accounts {

// The account's row (active or not); any failure is "account <id> not found".
WriteResult<nlohmann::json> get_account(const sqlite::Connection& db, std::int64_t id);

// The account's type text; the database error passes through
// ("Query returned no rows" for a missing account).
WriteResult<std::string> get_account_type(const sqlite::Connection& db, std::int64_t id);

}  // namespace tillora::accounts
