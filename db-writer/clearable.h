// The typed input of a column that an update can leave, empty or set.
#pragma once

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
};

}  // namespace tillora
