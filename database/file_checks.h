// What a data file must be before anything is written into it or copied
// from it: a database that reads whole, and one of Tillora's.
#pragma once

#include <string_view>

#include "sqlite/sqlite.h"

namespace tillora {

// Whether every page of every table and index reads (SQLite's quick check,
// which walks the whole file once). A file that does not fails with
// SQLITE_CORRUPT and the check's first finding.
sqlite::Result<void> check_reads_whole(const sqlite::Connection& db);

enum class FileContent {
  blank,    // nothing at all in its schema: nothing in it can be lost
  foreign,  // something, but not the tables every version of Tillora's files has
  tillora,
};

// What the database holds, by its schema alone.
sqlite::Result<FileContent> file_content(const sqlite::Connection& db);

// Why a file of that content cannot be taken as a data file ("" for Tillora's).
std::string_view content_reason(FileContent content);

}  // namespace tillora
