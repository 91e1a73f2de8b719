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

// The main database file as SQLite's own handle reads it (a second
// descriptor, once closed, would drop every lock the process holds on it).
// The caller holds the read lock.
struct DatabaseFile {
  sqlite3_file* file = nullptr;
  sqlite3_int64 size = 0;

  std::expected<void, BackupFailure> read(char* out, int n, sqlite3_int64 offset) const {
    if (int rc = file->pMethods->xRead(file, out, n, offset); rc != SQLITE_OK)
      return failed(Kind::unreadable_source, sqlite3_errstr(rc));
    return {};
  }
};

std::expected<DatabaseFile, BackupFailure> database_file(const sqlite::Connection& db) {
  DatabaseFile f;
  if (sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &f.file) != SQLITE_OK ||
      f.file == nullptr || f.file->pMethods == nullptr)
    return failed(Kind::unreadable_source, "the database file is not open");
  if (int rc = f.file->pMethods->xFileSize(f.file, &f.size); rc != SQLITE_OK)
    return failed(Kind::unreadable_source, sqlite3_errstr(rc));
  return f;
}

// Hands the main database file's bytes, in order, to `take` (a chunk at a
// time; it answers false to stop).
std::expected<void, BackupFailure> read_database_bytes(const sqlite::Connection& db,
                                                       const std::function<bool(std::string_view)>& take) {
  auto file = database_file(db);
  if (!file) return std::unexpected(file.error());
  std::vector<char> buffer(1 << 16);
  for (sqlite3_int64 offset = 0; offset < file->size;) {
    const int n = int(std::min<sqlite3_int64>(sqlite3_int64(buffer.size()), file->size - offset));
    if (auto r = file->read(buffer.data(), n, offset); !r) return r;
    if (!take(std::string_view(buffer.data(), std::size_t(n)))) break;
    offset += n;
  }
  return {};
}

std::uint32_t big_endian(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return std::uint32_t(u[0]) << 24 | std::uint32_t(u[1]) << 16 | std::uint32_t(u[2]) << 8 | u[3];
}

// The file's pages and which of them, 1 first, are leaves of its free list.
// Those hold nothing, and SQLite writes into such a page without keeping its
// old bytes in the journal: a commit cut short and played back from its
// journal leaves the file's database as it was, but these pages with new
// bytes. An unreadable list (the file was read whole a moment ago, so never
// expected) marks none, and every byte counts.
struct Pages {
  std::size_t size = std::size_t(1) << 16;  // as a unit of comparison when the header is not read
  std::vector<bool> free_leaf;              // empty: none
  bool is_free_leaf(std::size_t page) const { return page < free_leaf.size() && free_leaf[page]; }
};

std::expected<Pages, BackupFailure> pages_of(const DatabaseFile& file) {
  Pages result;
  char header[100];
  if (file.size < sqlite3_int64(sizeof header)) return result;
  if (auto r = file.read(header, sizeof header, 0); !r) return std::unexpected(r.error());
  const unsigned raw_size = unsigned(static_cast<unsigned char>(header[16])) << 8 | static_cast<unsigned char>(header[17]);
  const std::size_t page_size = raw_size == 1 ? 65536 : raw_size;
  if (page_size < 512 || (page_size & (page_size - 1)) != 0) return result;
  result.size = page_size;
  const std::size_t pages = std::size_t(file.size) / page_size;
  std::vector<bool> leaf(pages + 1, false);
  std::vector<char> trunk(page_size);
  std::uint32_t next = big_endian(header + 32);
  for (std::size_t seen = 0; next != 0; ++seen) {
    if (next > pages || seen > pages) return result;  // a list that leaves the file or loops
    if (auto r = file.read(trunk.data(), int(page_size), sqlite3_int64(next - 1) * sqlite3_int64(page_size)); !r)
      return std::unexpected(r.error());
    const std::uint32_t leaves = big_endian(trunk.data() + 4);
    if (leaves > page_size / 4 - 2) return result;
    for (std::uint32_t i = 0; i < leaves; ++i) {
      const std::uint32_t page = big_endian(trunk.data() + 8 + 4 * i);
      if (page == 0 || page > pages) return result;
      leaf[page] = true;
    }
    next = big_endian(trunk.data());
  }
  result.free_leaf = std::move(leaf);
  return result;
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

// Whether the file at `path` holds the database as it stands: the same
// bytes in every page but the free list's leaves (whose bytes a commit
// played back from its journal does not restore). So a start after an
// upgrade killed inside its commit finds the backup it took already kept.
std::expected<bool, BackupFailure> file_holds_database(const sqlite::Connection& db, const std::string& path) {
  if (entry_at(path) != Entry::file) return false;
  auto source = database_file(db);
  if (!source) return std::unexpected(source.error());
  std::error_code ec;
  if (std::filesystem::file_size(path, ec) != std::uintmax_t(source->size) || ec) return false;
  auto pages = pages_of(*source);
  if (!pages) return std::unexpected(pages.error());
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::vector<char> ours(pages->size), theirs(pages->size);
  std::size_t page = 1;
  for (sqlite3_int64 offset = 0; offset < source->size; offset += sqlite3_int64(pages->size), ++page) {
    const int n = int(std::min<sqlite3_int64>(sqlite3_int64(pages->size), source->size - offset));
    file.read(theirs.data(), n);
    if (file.gcount() != n) return false;
    if (pages->is_free_leaf(page)) continue;
    if (auto r = source->read(ours.data(), n, offset); !r) return std::unexpected(r.error());
    if (std::memcmp(ours.data(), theirs.data(), std::size_t(n)) != 0) return false;
  }
  return true;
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
  // What an earlier version's check of its copy left beside that name.
  for (const char* suffix : {"-wal", "-shm"}) (void)::unlink((partial + suffix).c_str());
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
    // Opened as a file nothing changes: a copy of a file in write-ahead mode
    // is in that mode too, and a plain opening would leave its "-wal" and
    // "-shm" beside the copy's temporary name for good.
    auto copy = sqlite::Connection::open(partial, sqlite::OpenMode::read_only_immutable);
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
