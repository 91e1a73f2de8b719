/*
 * Holds a patch as an ordered list of key and value pairs searched linearly, and turns it into an
 * UPDATE that writes only the fields whose values differ from the stored row. changed_fields asks
 * SQLite, in one SELECT of IS comparisons, which given fields already match. update_patch_fields
 * then builds the SET list from what remains, and update_patch_row places that between an
 * existence check and a read-back.
 */
#include "db-writer/present_fields.h"

#include "rows/row_reader.h"

#include <fmt/format.h>

#include <string>
#include <vector>

namespace tillora {

// A repeated key overwrites its value in place, so each key appears once and keeps its first
// position.
void RowPatch::put(std::string_view key, sqlite::Value value) {
  for (auto& [k, v] : fields_) {
    if (k == key) {
      v = std::move(value);
      return;
    }
  }
  fields_.emplace_back(std::string(key), std::move(value));
}

const sqlite::Value* RowPatch::find(std::string_view key) const {
  for (const auto& [k, v] : fields_)
    if (k == key) return &v;
  return nullptr;
}

bool RowPatch::cleared(std::string_view key) const {
  const auto* v = find(key);
  return v != nullptr && std::holds_alternative<std::nullptr_t>(*v);
}

std::optional<double> RowPatch::real(std::string_view key) const {
  const auto* v = find(key);
  if (v == nullptr) return std::nullopt;
  if (const auto* d = std::get_if<double>(v)) return *d;
  // An integer reads as a real (900 becomes 900.0), but a real never reads as an integer.
  if (const auto* i = std::get_if<std::int64_t>(v)) return static_cast<double>(*i);
  return std::nullopt;
}

std::optional<std::int64_t> RowPatch::integer(std::string_view key) const {
  const auto* v = find(key);
  if (v == nullptr) return std::nullopt;
  if (const auto* i = std::get_if<std::int64_t>(v)) return *i;
  return std::nullopt;
}

std::optional<std::string> RowPatch::text(std::string_view key) const {
  const auto* v = find(key);
  if (v == nullptr) return std::nullopt;
  if (const auto* t = std::get_if<std::string>(v)) return *t;
  return std::nullopt;
}

WriteResult<RowPatch> changed_fields(const sqlite::Connection& db, std::string_view table,
                                     std::span<const KeyColumn> fields, const RowPatch& patch, std::int64_t id) {
  std::vector<const KeyColumn*> given;
  std::string same;
  std::vector<sqlite::Value> params;
  // Only declared updatable fields are compared, so a given key that is not declared never reaches
  // the SQL.
  for (const KeyColumn& f : updatable(fields)) {
    const sqlite::Value* v = patch.find(f.key);
    if (v == nullptr) continue;
    given.push_back(&f);
    params.push_back(*v);
    // IS compares under the column's own affinity, as the stored value was
    // written, and holds NULL equal to NULL.
    same += fmt::format("{}({} IS ?{})", same.empty() ? "" : ", ", f.column_name(), params.size());
  }
  RowPatch changed;
  // With nothing given, no SELECT runs and an empty patch comes back.
  if (given.empty()) return changed;
  params.emplace_back(id);
  // Only the program's own fixed column and table names enter the text.
  const std::string sql = fmt::format("SELECT {} FROM {} WHERE id = ?{}", same, table, params.size());
  // Every entry starts false, so a missing row, which never calls the callback, reports every
  // given field as changed.
  std::vector<bool> equal(given.size(), false);
  auto read = first_row(db, sql, params, [&](Cols& c) {
    for (std::size_t i = 0; i < given.size(); ++i) equal[i] = c.integer(static_cast<int>(i)) != 0;
  });
  if (!read) return std::unexpected(database_error(read.error()));
  for (std::size_t i = 0; i < given.size(); ++i)
    if (!equal[i]) changed.put(given[i]->key, *patch.find(given[i]->key));
  return changed;
}

WriteResult<void> update_patch_fields(const sqlite::Connection& db, std::string_view table,
                                      std::span<const KeyColumn> fields, const RowPatch& patch, std::int64_t id) {
  auto changed = changed_fields(db, table, fields, patch, id);
  if (!changed) return std::unexpected(changed.error());
  // Nothing differs from what is stored: no statement runs, so the row and
  // its update triggers (updated_at) stay as they are.
  if (changed->empty()) return {};
  std::string sets;
  std::vector<sqlite::Value> params;
  // The loop walks the declaration, not the patch, so SET columns follow the declaration order.
  // With amount and ends changed it builds "UPDATE t SET amount = ?1, ends = ?2 WHERE id = ?3".
  for (const KeyColumn& f : updatable(fields)) {
    const sqlite::Value* v = changed->find(f.key);
    if (v == nullptr) continue;
    params.push_back(*v);
    sets += fmt::format("{}{} = ?{}", sets.empty() ? "" : ", ", f.column_name(), params.size());
  }
  params.emplace_back(id);
  const std::string sql = fmt::format("UPDATE {} SET {} WHERE id = ?{}", table, sets, params.size());
  return run(db, sql, params);
}

WriteResult<nlohmann::json> update_patch_row(const sqlite::Connection& db, std::int64_t id,
                                             std::string_view exists_sql, std::string_view entity,
                                             std::string_view table, std::span<const KeyColumn> fields,
                                             const RowPatch& patch, RowGetter get) {
  return change_existing_row(
      db, id, exists_sql, entity, [&] { return update_patch_fields(db, table, fields, patch, id); },
      [&] { return get(db, id); });
}

}  // namespace tillora
