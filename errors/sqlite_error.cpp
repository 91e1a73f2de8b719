#include "errors/sqlite_error.h"

#include <sqlite3.h>

namespace tillora {

ErrorRule sqlite_rule(int extended_code) {
  switch (extended_code) {
    case SQLITE_CONSTRAINT_FOREIGNKEY:
      return ErrorRule::missing_reference;
    case SQLITE_CONSTRAINT_CHECK:
      return ErrorRule::not_allowed;
    default:
      break;
  }
  // Every extended busy or locked code shares its primary code's low byte.
  switch (extended_code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ErrorRule::busy;
    default:
      return ErrorRule::none;
  }
}

Error database_error(const sqlite::Error& e) {
  Error out = database_error(e.message);
  out.rule = sqlite_rule(e.code);
  return out;
}

}  // namespace tillora
