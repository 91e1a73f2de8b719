#include "database/backup.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "database/file_checks.h"
#include "database/private_files.h"
#include "rows/row_reader.h"

namespace tillora {
namespace {

using Kind = BackupFailure::Kind;

std::unexpected<BackupFailure> failed(Kind kind, std::string reason) {
  return std::unexpected(BackupFailure{kind, std::move(reason)});
}

// A failure of SQLite while the source is read.
std::unexpected<BackupFailure> source_failed(const sqlite::Error& e) {
  const int primary = e.code & 0xff;
  return failed(primary == SQLITE_BUSY || primary == SQLITE_LOCKED ? Kind::busy : Kind::unreadable_source, e.message);
}

std::unexpected<BackupFailure> not_written(const FileSystemError& e) {
  return failed(Kind::not_written, fmt::format("{}: {}", e.path, e.reason()));
}

// The one text a query answers (its bytes as stored, NULL as ""), or its error.
sqlite::Result<std::string> single_text(const sqlite::Connection& db, const char* sql) {
  std::string text;
  auto row = first_row(db, sql, {}, [&](Cols& c) { text = c.stored_bytes(0).value_or(""); });
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::unexpected(sqlite::Error{SQLITE_ERROR, fmt::format("{} gave no answer", sql)});
  return text;
}

// What a copy must share with its source: the stored version and the schema.
struct Shape {
  std::int64_t version = 0;
  std::string schema;
  bool operator==(const Shape&) const = default;
};

// Reads a database's shape after checking that it reads whole.
sqlite::Result<Shape> readable_shape(const sqlite::Connection& db) {
  if (auto whole = check_reads_whole(db); !whole) return std::unexpected(whole.error());
  auto version = single_text(db, "PRAGMA user_version");
  if (!version) return std::unexpected(version.error());
  auto schema = single_text(db, "SELECT coalesce(group_concat(type || ' ' || name || ' ' || coalesce(sql, ''), ';'), '') "
                                "FROM (SELECT * FROM sqlite_master ORDER BY type, name)");
  if (!schema) return std::unexpected(schema.error());
  return Shape{std::stoll(*version), std::move(*schema)};
}

// Holds the database's read lock from the first read until it goes out of scope.
class ReadTransaction {
 public:
  explicit ReadTransaction(const sqlite::Connection& db) : db_(db) {}
  sqlite::Result<void> begin() {
    auto r = db_.exec("BEGIN");
    open_ = r.has_value();
    return r;
  }
  ~ReadTransaction() {
    if (open_) (void)db_.exec("ROLLBACK");
  }

 private:
  const sqlite::Connection& db_;
  bool open_ = false;
};

// Hands the main database file's bytes, in order, to `take` (a chunk at a
// time; it answers false to stop), read through SQLite's own handle of the
// file. The caller holds the read lock.
std::expected<void, BackupFailure> read_database_bytes(const sqlite::Connection& db,
                                                       const std::function<bool(std::string_view)>& take) {
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || file == nullptr ||
      file->pMethods == nullptr)
    return failed(Kind::unreadable_source, "the database file is not open");
  sqlite3_int64 size = 0;
  if (int rc = file->pMethods->xFileSize(file, &size); rc != SQLITE_OK)
    return failed(Kind::unreadable_source, sqlite3_errstr(rc));
  std::vector<char> buffer(1 << 16);
  for (sqlite3_int64 offset = 0; offset < size;) {
    const int n = int(std::min<sqlite3_int64>(sqlite3_int64(buffer.size()), size - offset));
    if (int rc = file->pMethods->xRead(file, buffer.data(), n, offset); rc != SQLITE_OK)
      return failed(Kind::unreadable_source, sqlite3_errstr(rc));
    if (!take(std::string_view(buffer.data(), std::size_t(n)))) break;
    offset += n;
  }
  return {};
}

// Writes the database's bytes to `fd` and flushes them to the disk.
std::expected<void, BackupFailure> copy_database_bytes(const sqlite::Connection& db, int fd,
                                                       const std::string& partial) {
  int write_error = 0;
  auto read = read_database_bytes(db, [&](std::string_view chunk) {
    for (std::size_t written = 0; written < chunk.size();) {
      const ssize_t w = ::write(fd, chunk.data() + written, chunk.size() - written);
      if (w < 0) {
        if (errno == EINTR) continue;
        write_error = errno;
        return false;
      }
      written += std::size_t(w);
    }
    return true;
  });
  if (!read) return read;
  if (write_error != 0) return not_written({partial, write_error});
  if (::fsync(fd) != 0) return not_written({partial, errno});
  return {};
}

enum class Entry { none, file, other };

Entry entry_at(const std::string& path) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0) return Entry::none;
  return S_ISREG(st.st_mode) ? Entry::file : Entry::other;
}

// Whether the file at `path` holds exactly the database's bytes.
std::expected<bool, BackupFailure> file_holds_database(const sqlite::Connection& db, const std::string& path) {
  if (entry_at(path) != Entry::file) return false;
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  bool same = true;
  std::vector<char> theirs;
  auto read = read_database_bytes(db, [&](std::string_view chunk) {
    theirs.resize(chunk.size());
    file.read(theirs.data(), std::streamsize(chunk.size()));
    same = std::size_t(file.gcount()) == chunk.size() && std::memcmp(theirs.data(), chunk.data(), chunk.size()) == 0;
    return same;
  });
  if (!read) return std::unexpected(read.error());
  // The database's bytes ran out: the file must end there too.
  return same && file.peek() == std::ifstream::traits_type::eof();
}

// Frees the newest name: the backups before the first free slot move one
// place older into it, and only when every slot is taken is the oldest
// dropped. The moves go from the older end, each flushed before the next, so
// a crash between two of them leaves a free slot where a backup was to go:
// the next rotation stops there instead of pushing one more out. A backup
// written by an earlier version with wider permissions is narrowed on the way.
std::expected<void, BackupFailure> make_room(const std::string& db_path) {
  int free_slot = kOlderBackupsKept;
  for (int n = 0; n <= kOlderBackupsKept; ++n) {
    const Entry entry = entry_at(backup_slot_path(db_path, n));
    // Something else under a backup's name is not ours to move.
    if (entry == Entry::other) return not_written({backup_slot_path(db_path, n), EEXIST});
    if (entry == Entry::none) {
      free_slot = n;
      break;
    }
  }
  const std::string folder = std::filesystem::path(db_path).parent_path().string();
  for (int n = free_slot; n >= 1; --n) {
    const std::string from = backup_slot_path(db_path, n - 1);
    const std::string to = backup_slot_path(db_path, n);
    (void)::chmod(from.c_str(), kPrivateFileMode);
    if (std::rename(from.c_str(), to.c_str()) != 0) return not_written({to, errno});
    sync_folder(folder);
  }
  return {};
}

}  // namespace

std::string pre_migration_backup_path(const std::string& db_path) { return db_path + ".pre-migration.bak"; }

std::string older_backup_path(const std::string& db_path, int n) {
  return fmt::format("{}.{}", pre_migration_backup_path(db_path), n);
}

std::string backup_slot_path(const std::string& db_path, int n) {
  return n == 0 ? pre_migration_backup_path(db_path) : older_backup_path(db_path, n);
}

std::expected<void, BackupFailure> write_pre_migration_backup(const sqlite::Connection& db, const std::string& db_path,
                                                              std::int64_t version) {
  const std::string backup = pre_migration_backup_path(db_path);
  const std::string partial = backup + ".partial";

  // A database in write-ahead mode keeps recent changes beside the file:
  // they go into the file first, or the copy would lack them.
  if (auto mode = single_text(db, "PRAGMA journal_mode"); mode && *mode == "wal") {
    std::int64_t blocked = 0;
    auto row = first_row(db, "PRAGMA wal_checkpoint(TRUNCATE)", {}, [&](Cols& c) { blocked = c.integer(0); });
    if (!row) return source_failed(row.error());
    if (!*row || blocked != 0) return failed(Kind::busy, "the database is busy");
  }

  ReadTransaction read(db);
  if (auto r = read.begin(); !r) return source_failed(r.error());
  auto source = readable_shape(db);  // also takes the read lock
  if (!source) return source_failed(source.error());
  auto content = file_content(db);
  if (!content) return source_failed(content.error());
  if (*content != FileContent::tillora)
    return failed(*content == FileContent::blank ? Kind::blank_source : Kind::foreign_source,
                  std::string(content_reason(*content)));
  if (source->version != version)
    return failed(Kind::busy, "the database changed while it was being opened");

  // A migration tried again (after a full disk, say) finds its backup
  // already kept: nothing is written, so a disk with no room for a second
  // copy does not stop it.
  auto kept = file_holds_database(db, backup);
  if (!kept) return std::unexpected(kept.error());
  if (*kept) return {};

  if (::unlink(partial.c_str()) != 0 && errno != ENOENT) return not_written({partial, errno});
  auto fd = create_private_file(partial);
  if (!fd) return not_written(fd.error());
  auto copied = copy_database_bytes(db, *fd, partial);
  if (::close(*fd) != 0 && copied) copied = not_written({partial, errno});
  auto discard = [&](std::expected<void, BackupFailure> why) {
    ::unlink(partial.c_str());
    return why;
  };
  if (!copied) return discard(copied);

  {
    auto copy = sqlite::Connection::open(partial, sqlite::OpenMode::read_only);
    if (!copy) return discard(failed(Kind::not_written, copy.error().message));
    auto shape = readable_shape(*copy);
    if (!shape) return discard(failed(Kind::not_written, "the copy does not read back: " + shape.error().message));
    if (*shape != *source) return discard(failed(Kind::not_written, "the copy does not read back as the same database"));
  }

  if (auto r = make_room(db_path); !r) return discard(r);
  if (std::rename(partial.c_str(), backup.c_str()) != 0) return discard(not_written({backup, errno}));
  sync_folder(std::filesystem::path(db_path).parent_path().string());
  return {};
}

}  // namespace tillora
