#include "db-writer/stored_month.h"

#include <fmt/format.h>

namespace tillora {

namespace {
Error end_before_start() {
  return rule_error(ErrorCode::invalid, ErrorRule::too_early, "end_month",
                    "end month cannot be before the start month");
}
}  // namespace

WriteResult<std::string> normalize_month(std::string_view text, std::string_view key) {
  auto m = normalize_month_text(text);
  if (!m) return std::unexpected(rule_error(ErrorCode::invalid, ErrorRule::bad_month, std::string(key), m.error()));
  return std::move(*m);
}

WriteResult<std::optional<std::string>> normalize_optional_month(const std::optional<std::string>& text,
                                                                 std::string_view key) {
  if (!text) return std::optional<std::string>{};
  auto m = normalize_month(*text, key);
  if (!m) return std::unexpected(m.error());
  return std::optional<std::string>{std::move(*m)};
}

WriteResult<MonthSpan> normalize_span(const std::string& start, const std::optional<std::string>& end) {
  auto s = normalize_month(start, "start_month");
  if (!s) return std::unexpected(s.error());
  auto e = normalize_optional_month(end, "end_month");
  if (!e) return std::unexpected(e.error());
  if (*e && **e < *s) return std::unexpected(end_before_start());
  return MonthSpan{std::move(*s), std::move(*e)};
}

WriteResult<void> normalize_patch_month(RowPatch& patch, std::string_view key) {
  auto text = patch.text(key);
  if (!text) return {};
  auto m = normalize_month(*text, key);
  if (!m) return std::unexpected(m.error());
  patch.put(key, std::move(*m));
  return {};
}

WriteResult<void> check_stored_span(const sqlite::Connection& db, std::string_view table, std::int64_t id) {
  // Only the program's own table names enter the text.
  auto before = query_int64(
      db, fmt::format("SELECT COUNT(*) FROM {} WHERE id = ?1 AND end_month IS NOT NULL AND end_month < start_month", table),
      {id});
  if (!before) return std::unexpected(before.error());
  if (*before != 0) return std::unexpected(end_before_start());
  return {};
}

}  // namespace tillora
