/*
 * Refuses a value unless it exactly equals one of the allowed texts, listing all of them, each
 * quoted, in the refusal.
 */
#include "db-writer/enum_check.h"

#include <fmt/format.h>

#include <algorithm>

namespace tillora {

WriteResult<void> check_one_of(std::string_view field, std::string_view value,
                               std::span<const std::string_view> allowed, std::string_view key) {
  if (std::ranges::find(allowed, value) != allowed.end()) return {};
  std::string list;
  for (std::string_view a : allowed) {
    if (!list.empty()) list += ", ";
    list += fmt::format("\"{}\"", a);
  }
  // The error is keyed to `key` when given, otherwise to `field`, while the message always names
  // `field`.
  return std::unexpected(rule_error(ErrorCode::invalid, ErrorRule::not_one_of, std::string(key.empty() ? field : key),
                                    fmt::format("{} must be one of [{}]", field, list)));
}

}  // namespace tillora
