// Steps the model readers and the month checklist's loader share.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <utility>

#include "errors/error.h"
#include "sqlite/sqlite.h"

namespace tillora {

// The sandbox parameter: the id, or NULL (which matches no row) when absent.
inline sqlite::Value sandbox_param(std::optional<std::int64_t> sandbox_id) {
  if (sandbox_id) return *sandbox_id;
  return nullptr;
}

// Moves a reader's result into `field`, or gives back its error.
template <class T>
std::optional<Error> take_into(T& field, std::expected<T, Error>&& r) {
  if (!r) return std::move(r.error());
  field = std::move(*r);
  return std::nullopt;
}

}  // namespace tillora
