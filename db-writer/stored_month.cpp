#include "db-writer/stored_month.h"

namespace tillora {

WriteResult<std::string> normalize_month(std::string_view text) {
  auto m = normalize_month_text(text);
  if (!m) return std::unexpected(WriteError::invalid(m.error()));
  return std::move(*m);
}

WriteResult<std::optional<std::string>> normalize_optional_month(const std::optional<std::string>& text) {
  if (!text) return std::optional<std::string>{};
  auto m = normalize_month(*text);
  if (!m) return std::unexpected(m.error());
  return std::optional<std::string>{std::move(*m)};
}

WriteResult<Clearable<std::string>> normalize_clearable_month(const Clearable<std::string>& month) {
  if (month.action != Clearable<std::string>::Action::set) return month;
  auto m = normalize_month(month.value);
  if (!m) return std::unexpected(m.error());
  return Clearable<std::string>::set(std::move(*m));
}

WriteResult<MonthSpan> normalize_span(const std::string& start, const std::optional<std::string>& end) {
  auto s = normalize_month(start);
  if (!s) return std::unexpected(s.error());
  auto e = normalize_optional_month(end);
  if (!e) return std::unexpected(e.error());
  return MonthSpan{std::move(*s), std::move(*e)};
}

}  // namespace tillora
