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
  // Another process kept the file locked for the whole lock wait: nothing
  // is wrong with the request or the file, so the person is told so in
  // words of their own, under a code the page can act on.
  Error out = (e.code & 0xff) == SQLITE_BUSY ? Error{ErrorCode::data_file_busy, std::string(kDataFileBusy)}
                                             : database_error(e.message);
  out.rule = sqlite_rule(e.code);
  return out;
}

}  // namespace tillora
