/*
 * Normalises and checks the record store's month texts and reports each failure as a rule error
 * that names the field at fault. normalize_month tags a bad text with rule bad_month and the
 * caller's key. normalize_span refuses an end month before its start before anything is stored,
 * and check_stored_span does the same on the stored row after an update. require_free_change_month
 * refuses to move an amount change onto a month another change of the same item already holds, in
 * words of its own.
 */
#include "db-writer/stored_month.h"

#include <fmt/format.h>

#include "engine/vocabulary.h"
#include "rows/row_reader.h"

namespace tillora {

namespace {
Error end_before_start() {
  return rule_error(ErrorCode::invalid, ErrorRule::too_early, "end_month",
                    "end month cannot be before the start month");
}
}  // namespace

WriteResult<std::string> normalize_month(std::string_view text, std::string_view key) {
  auto m = normalize_month_text(text);
  // The message comes from normalize_month_text; the rule error adds bad_month and the field key,
  // which is empty when the caller gives none.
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
  // Stored months all have the "YYYY-MM-01" form, so comparing the texts orders them by date; for
  // example, "2024-03-01" < "2024-10-01". An end equal to the start passes.
  if (*e && **e < *s) return std::unexpected(end_before_start());
  return MonthSpan{std::move(*s), std::move(*e)};
}

WriteResult<void> normalize_patch_month(RowPatch& patch, std::string_view key) {
  auto text = patch.text(key);
  // An absent month field leaves the patch as it is; a present one is replaced by its normalised
  // text under the same key.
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

WriteResult<void> require_free_change_month(const sqlite::Connection& db, std::int64_t change_id,
                                            std::string_view month) {
  std::optional<std::pair<std::string, std::int64_t>> taken;
  // The self-join pairs the change c with any other change o of the same item, one-month flag and
  // layer. IS matches two NULL sandbox ids where = would not, and o.id != c.id lets a change move
  // onto its own month.
  auto ok = first_row(db, R"(
      SELECT c.item_type, c.item_id FROM amount_changes c
      JOIN amount_changes o ON o.item_type = c.item_type AND o.item_id = c.item_id AND o.one_month = c.one_month
                           AND o.sandbox_session_id IS c.sandbox_session_id AND o.id != c.id
      WHERE c.id = ?1 AND o.effective_month = ?2 LIMIT 1)",
                      {change_id, std::string(month)}, [&](Cols& c) { taken = std::pair{c.text(0), c.integer(1)}; });
  if (!ok) return std::unexpected(database_error(ok.error()));
  if (!taken) return {};
  // Any item type other than bill is worded as an income stream. For example, moving a change of
  // bill 50 onto a taken 2025-04-01 gives "bill 50 already has a schedule entry for 2025-04-01".
  const bool bill = taken->first == item_type::bill;
  return std::unexpected(rule_error(ErrorCode::invalid, ErrorRule::month_taken, "effective_month",
                                    fmt::format("{} {} already has {} for {}", bill ? "bill" : "income_stream",
                                                taken->second, bill ? "a schedule entry" : "an adjustment", month)));
}

}  // namespace tillora
