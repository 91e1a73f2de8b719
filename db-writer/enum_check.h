// Checks of stored enumeration texts and the binding of optional request
// values, shared by the record modules.
//
// An enumeration value is accepted only when it equals one of the allowed
// texts byte for byte (case matters, nothing is trimmed). A refusal reads
// "<field> must be one of [\"a\", \"b\", ...]", the allowed texts in their
// order, each in double quotes, separated by a comma and a blank.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "rows/statements.h"
#include "sqlite/sqlite.h"

namespace tillora {

// `key` is the stored key the refusal is about when `field` names it in
// words ("bill frequency"); by default `field` is that key.
WriteResult<void> check_one_of(std::string_view field, std::string_view value,
                               std::span<const std::string_view> allowed, std::string_view key = {});

// An optional request value as a bound parameter: absent binds NULL.
template <class T>
sqlite::Value nullable(const std::optional<T>& v) {
  if (v) return sqlite::Value(*v);
  return sqlite::Value(nullptr);
}

}  // namespace tillora
