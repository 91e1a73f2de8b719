// The update of one row from a patch: a column whose value is present is
// set and every other one left as it is; a column the patch can empty is
// set, to its value or to NULL, whenever its field is present.
#pragma once

#include "db-writer/row_steps.h"

#include <string_view>
#include <vector>

namespace tillora {

struct PatchColumn {
  std::string_view column;  // the program's own fixed name, never input
  sqlite::Value value;      // NULL leaves the column (unless `clearable`)
  bool clearable = false;   // the field can empty the column
  bool present = false;     // with `clearable`: the field was given
};

// Runs "UPDATE <table> SET <column> = COALESCE(?i, <column>), ... WHERE id = ?n"
// (a clearable column: "CASE WHEN ?flag THEN ?i ELSE <column> END") with the
// columns' values and the id. The statement runs even when no field is
// present, so the table's update triggers still fire.
WriteResult<void> update_present_fields(const sqlite::Connection& db, std::string_view table,
                                        const std::vector<PatchColumn>& columns, std::int64_t id);

// The same as the change of an existing row (change_existing_row): the
// existence check, the update of the present fields, then the row read back
// by `get`.
WriteResult<nlohmann::json> update_present_row(const sqlite::Connection& db, std::int64_t id,
                                               std::string_view exists_sql, std::string_view entity,
                                               std::string_view table, const std::vector<PatchColumn>& columns,
                                               RowGetter get);

}  // namespace tillora
