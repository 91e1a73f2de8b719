#include "app/body_patch.h"

#include "app/json_kinds.h"

#include <optional>

namespace tillora {
namespace {

// The value of a field's own kind, or none.
std::optional<sqlite::Value> field_value(const nlohmann::json& v, ColumnKind kind) {
  switch (kind) {
    case ColumnKind::integer:
    case ColumnKind::optional_integer:
      if (auto i = json_int64(v)) return sqlite::Value(*i);
      return std::nullopt;
    case ColumnKind::real:
    case ColumnKind::optional_real:
      if (v.is_number()) return sqlite::Value(v.get<double>());
      return std::nullopt;
    case ColumnKind::text:
    case ColumnKind::optional_text:
      if (v.is_string()) return sqlite::Value(v.get<std::string>());
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

RowPatch body_patch(const nlohmann::json& body, std::span<const KeyColumn> fields) {
  RowPatch patch;
  for (const KeyColumn& f : updatable(fields)) {
    const nlohmann::json* v = body_value(body, f.body_key());
    if (v == nullptr) continue;
    // Only null empties a field: a value of another kind is no request to
    // change it, and must not cost the person a stored reference.
    if (v->is_null()) {
      if (f.optional()) patch.put(f.key, sqlite::Value(nullptr));
      continue;
    }
    if (auto value = field_value(*v, f.kind)) patch.put(f.key, std::move(*value));
  }
  return patch;
}

}  // namespace tillora
