// The typed input of a column that an update can leave, empty or set.
#pragma once

#include "sqlite/sqlite.h"

#include <utility>

namespace tillora {

template <class T>
struct Clearable {
  enum class Action { leave, clear, set };
  Action action = Action::leave;
  T value{};

  static Clearable leave() { return {}; }
  static Clearable clear() { return {Action::clear, T{}}; }
  static Clearable set(T v) { return {Action::set, std::move(v)}; }

  bool operator==(const Clearable&) const = default;

  // The field was given: the column is to be emptied or set.
  bool given() const { return action != Action::leave; }
};

// The value a given field binds to its column: the value when set, NULL when
// cleared (or left).
template <class T>
sqlite::Value bound_value(const Clearable<T>& c) {
  if (c.action == Clearable<T>::Action::set) return c.value;
  return nullptr;
}

}  // namespace tillora
