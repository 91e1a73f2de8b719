#include "db-writer/enum_check.h"

#include <fmt/format.h>

#include <algorithm>

namespace tillora {

WriteResult<void> check_one_of(std::string_view field, std::string_view value,
                               std::span<const std::string_view> allowed) {
  if (std::ranges::find(allowed, value) != allowed.end()) return {};
  std::string list;
  for (std::string_view a : allowed) {
    if (!list.empty()) list += ", ";
    list += fmt::format("\"{}\"", a);
  }
  return std::unexpected(WriteError::invalid(fmt::format("{} must be one of [{}]", field, list)));
}

}  // namespace tillora
