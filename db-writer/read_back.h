// The read-back of a row just written, by a key list (see row_steps.h).
// Unlike a getter it is no existence check: every failure, a missing row
// ("Query returned no rows") included, is the database's own error. A
// non-finite real becomes null.
#pragma once

#include "db-writer/row_steps.h"

#include <initializer_list>
#include <span>
#include <string_view>

namespace tillora {

WriteResult<nlohmann::json> read_back(const sqlite::Connection& db, std::string_view sql,
                                      std::initializer_list<sqlite::Value> params, std::span<const KeyColumn> keys);

}  // namespace tillora
