// The update of one row from a patch: a column whose field is given is set
// (to its value, or to NULL where the field can empty it) and every other
// one left as it is. Every update goes by its record's field declaration
// (RowPatch, update_patch_fields): the command layer fills the patch from a
// body by the same declaration (app/body_patch.h `body_patch`), or a
// store module from a typed patch of its own (settings, charts).
#pragma once

#include "db-writer/row_steps.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tillora {

// The given fields of one update, by field key: a value sets the column, a
// NULL empties it, and a key not given leaves it. The command layer fills it
// from a record's field declaration (which refuses NULL for a required field).
class RowPatch {
 public:
  // Gives the field `key`, replacing an earlier value.
  void put(std::string_view key, sqlite::Value value);
  // Gives the field `key` when `value` holds one; none leaves it not given.
  template <class T>
  void put_given(std::string_view key, const std::optional<T>& value) {
    if (value) put(key, *value);
  }
  // The given value, or nullptr when the field is not given.
  const sqlite::Value* find(std::string_view key) const;
  bool given(std::string_view key) const { return find(key) != nullptr; }
  bool empty() const { return fields_.empty(); }
  // Given as NULL.
  bool cleared(std::string_view key) const;
  // The value set, when it is of that kind (an integer counts as a real).
  std::optional<double> real(std::string_view key) const;
  std::optional<std::int64_t> integer(std::string_view key) const;
  std::optional<std::string> text(std::string_view key) const;

 private:
  std::vector<std::pair<std::string, sqlite::Value>> fields_;
};

// The given fields of `patch` whose value differs from what row `id` of
// `table` holds (NULL equal to NULL, numbers compared as the column stores
// them); a row that is not there leaves every given field in.
WriteResult<RowPatch> changed_fields(const sqlite::Connection& db, std::string_view table,
                                     std::span<const KeyColumn> fields, const RowPatch& patch, std::int64_t id);

// "UPDATE <table> SET <column> = ?i, ... WHERE id = ?n" over the updatable
// fields of `fields` that `patch` gives with a value other than the stored
// one (NULL empties a column). When none differs, nothing runs: an update
// that changes nothing writes nothing, and `updated_at` keeps its date. A
// given key that `fields` does not declare updatable is ignored.
WriteResult<void> update_patch_fields(const sqlite::Connection& db, std::string_view table,
                                      std::span<const KeyColumn> fields, const RowPatch& patch, std::int64_t id);

// The change of an existing row by its patch: the existence check, the
// update, then the row read back by `get`, in one transaction.
WriteResult<nlohmann::json> update_patch_row(const sqlite::Connection& db, std::int64_t id,
                                             std::string_view exists_sql, std::string_view entity,
                                             std::string_view table, std::span<const KeyColumn> fields,
                                             const RowPatch& patch, RowGetter get);

}  // namespace tillora
