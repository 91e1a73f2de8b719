/*
 * Runs a query and hands each row to a callback through a Cols reader, stopping at the first
 * prepare, bind, step or column-read failure.
 */
#include "db-loader/row_reader.h"

namespace tillora {

std::expected<void, LoadError> each_row(const sqlite::Connection& conn, std::string_view sql,
                                        const std::vector<sqlite::Value>& params,
                                        const std::function<void(Cols&)>& on_row) {
  auto st = conn.prepare(sql);
  if (!st) return std::unexpected(LoadError::sqlite(st.error()));
  // Parameters bind in order, starting at 1.
  int index = 1;
  for (const auto& p : params)
    if (auto b = st->bind(index++, p); !b) return std::unexpected(LoadError::sqlite(b.error()));
  while (true) {
    auto row = st->step();
    if (!row) return std::unexpected(LoadError::sqlite(row.error()));
    if (!*row) return {};
    // A new Cols is made for each row, so its recorded error reflects only the callback that just
    // ran.
    Cols cols(*st);
    on_row(cols);
    if (cols.error()) return std::unexpected(LoadError::sqlite(*cols.error()));
  }
}

}  // namespace tillora
