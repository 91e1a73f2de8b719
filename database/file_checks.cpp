#include "database/file_checks.h"

#include <sqlite3.h>

#include <algorithm>
#include <string>

#include "rows/row_reader.h"

namespace tillora {

sqlite::Result<void> check_reads_whole(const sqlite::Connection& db) {
  std::string finding;
  auto row = first_row(db, "PRAGMA quick_check", {}, [&](Cols& c) { finding = c.stored_bytes(0).value_or(""); });
  if (!row) return std::unexpected(row.error());
  if (*row && finding == "ok") return {};
  // One line, for the log and the words a person reads.
  std::replace(finding.begin(), finding.end(), '\n', ' ');
  return std::unexpected(sqlite::Error{SQLITE_CORRUPT, "quick check: " + finding});
}

sqlite::Result<FileContent> file_content(const sqlite::Connection& db) {
  // accounts and bills: every version since the first has them, and no
  // migration or repair can run without them.
  std::int64_t entries = 0;
  std::int64_t ours = 0;
  auto row = first_row(db,
                       "SELECT count(*), count(*) FILTER (WHERE type = 'table' AND name IN ('accounts', 'bills')) "
                       "FROM sqlite_master",
                       {}, [&](Cols& c) {
                         entries = c.integer(0);
                         ours = c.integer(1);
                       });
  if (!row) return std::unexpected(row.error());
  if (entries == 0) return FileContent::blank;
  return ours == 2 ? FileContent::tillora : FileContent::foreign;
}

std::string_view content_reason(FileContent content) {
  switch (content) {
    case FileContent::blank: return "it holds nothing";
    case FileContent::foreign: return "it lacks the accounts and bills tables every Tillora data file has";
    case FileContent::tillora: break;
  }
  return "";
}

}  // namespace tillora
