#include "db-writer/present_fields.h"

#include <fmt/format.h>

#include <string>

namespace tillora {

WriteResult<void> update_present_fields(const sqlite::Connection& db, std::string_view table,
                                        const std::vector<PatchColumn>& columns, std::int64_t id) {
  std::string sets;
  std::vector<sqlite::Value> params;
  for (const PatchColumn& c : columns) {
    if (!sets.empty()) sets += ", ";
    params.push_back(c.value);
    const std::size_t value_index = params.size();
    if (c.clearable) {
      params.emplace_back(std::int64_t{c.present ? 1 : 0});
      sets += fmt::format("{0} = CASE WHEN ?{1} THEN ?{2} ELSE {0} END", c.column, params.size(), value_index);
    } else {
      sets += fmt::format("{0} = COALESCE(?{1}, {0})", c.column, value_index);
    }
  }
  params.emplace_back(id);
  // Only the program's own fixed column and table names enter the text.
  const std::string sql = fmt::format("UPDATE {} SET {} WHERE id = ?{}", table, sets, params.size());
  return run(db, sql, params);
}

WriteResult<nlohmann::json> update_present_row(const sqlite::Connection& db, std::int64_t id,
                                               std::string_view exists_sql, std::string_view entity,
                                               std::string_view table, const std::vector<PatchColumn>& columns,
                                               RowGetter get) {
  return change_existing_row(
      db, id, exists_sql, entity, [&] { return update_present_fields(db, table, columns, id); },
      [&] { return get(db, id); });
}

}  // namespace tillora
