/*
 * Turns a record's updatable field declarations into the BodyKey lists that bodies are checked
 * against, one shape for creates and one for updates, with helpers to put extra keys after or
 * before them.
 */
#include "app/body_keys.h"

#include <algorithm>

namespace tillora {

BodyKind body_kind_of(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::integer:
    case ColumnKind::optional_integer: return BodyKind::integer;
    case ColumnKind::real:
    case ColumnKind::optional_real: return BodyKind::number;
    case ColumnKind::text:
    case ColumnKind::optional_text: return BodyKind::text;
  }
  // Reached only for a kind the switch does not name, which falls back to text.
  return BodyKind::text;
}

std::vector<BodyKey> create_body_keys(std::span<const KeyColumn> fields,
                                      std::initializer_list<std::string_view> required) {
  std::vector<BodyKey> out;
  for (const KeyColumn& f : updatable(fields)) {
    const bool needed = std::find(required.begin(), required.end(), std::string_view(f.body_key())) != required.end();
    // A key named in required may not be null; every other create key may.
    out.push_back(BodyKey{f.body_key(), body_kind_of(f.kind), needed, !needed});
  }
  return out;
}

std::vector<BodyKey> update_body_keys(std::span<const KeyColumn> fields) {
  std::vector<BodyKey> out;
  for (const KeyColumn& f : updatable(fields))
    out.push_back(BodyKey{f.body_key(), body_kind_of(f.kind), false, f.optional()});
  return out;
}

std::vector<BodyKey> with_keys(std::vector<BodyKey> keys, std::initializer_list<BodyKey> more) {
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

std::vector<BodyKey> with_keys_first(std::initializer_list<BodyKey> first, std::vector<BodyKey> keys) {
  keys.insert(keys.begin(), first.begin(), first.end());
  return keys;
}

}  // namespace tillora
