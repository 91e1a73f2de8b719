#include "db-writer/present_fields.h"

#include <fmt/format.h>

#include <string>

namespace tillora {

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

WriteResult<void> update_patch_fields(const sqlite::Connection& db, std::string_view table,
                                      std::span<const KeyColumn> fields, const RowPatch& patch, std::int64_t id) {
  std::string sets;
  std::vector<sqlite::Value> params;
  for (const KeyColumn& f : updatable(fields)) {
    if (!sets.empty()) sets += ", ";
    if (const sqlite::Value* v = patch.find(f.key)) {
      params.push_back(*v);
      sets += fmt::format("{} = ?{}", f.column_name(), params.size());
    } else {
      sets += fmt::format("{0} = {0}", f.column_name());
    }
  }
  params.emplace_back(id);
  // Only the program's own fixed column and table names enter the text.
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
