// The body keys of the operation table (app/command_table.h) for the record
// commands, taken from each record's field declaration, so a record's keys
// are written once.
#pragma once

#include "app/command_table.h"
#include "db-writer/row_steps.h"

#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace tillora {

BodyKind body_kind_of(ColumnKind kind);

// A create's body: every updatable field, those named `required` refused
// when absent; any other may be null (stored as empty or its default).
std::vector<BodyKey> create_body_keys(std::span<const KeyColumn> fields,
                                      std::initializer_list<std::string_view> required);

// An update's body: every updatable field, none required; null empties a
// field of an optional kind and is refused for any other.
std::vector<BodyKey> update_body_keys(std::span<const KeyColumn> fields);

// `keys` followed by `more`.
std::vector<BodyKey> with_keys(std::vector<BodyKey> keys, std::initializer_list<BodyKey> more);
// `first` followed by `keys`: a key the command checks before the record's
// own (the call's check refuses the first missing key in the declared order).
std::vector<BodyKey> with_keys_first(std::initializer_list<BodyKey> first, std::vector<BodyKey> keys);

}  // namespace tillora
