#include "app/bootstrap.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include <fmt/format.h>

#include "database/schema.h"
#include "sqlite/sqlite.h"
#include "database/open_rw.h"

namespace tillora {
namespace {

namespace fs = std::filesystem;

// Whether the file system reports anything at `path`, following symbolic links.
bool something_at(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::path(path), ec) && !ec;
}

void remove_quietly(const std::string& path) { std::remove(path.c_str()); }

enum class MoveResult { moved, target_exists, failed };

// Moves `from` to `to` without ever replacing a file at `to`.
MoveResult move_no_replace(const std::string& from, const std::string& to, int& error) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return MoveResult::moved;
  error = errno;
  if (error == EEXIST) return MoveResult::target_exists;
  if (error != EINVAL && error != ENOSYS) return MoveResult::failed;
  // The file system cannot rename without replacing: a hard link fails just
  // the same when the target exists.
  if (link(from.c_str(), to.c_str()) != 0) {
    error = errno;
    return error == EEXIST ? MoveResult::target_exists : MoveResult::failed;
  }
  unlink(from.c_str());
  return MoveResult::moved;
}

std::string creation_batch() {
  return fmt::format("BEGIN;\n{}\n{}\n{}\nPRAGMA user_version = {};\nCOMMIT;", FRESH_SCHEMA_SQL, AMOUNT_CHANGES_SQL,
                     AMOUNT_CHANGES_TRIGGERS_SQL, SCHEMA_VERSION);
}

}  // namespace

std::string creating_path(const std::string& db_path) { return db_path + ".creating"; }

std::expected<void, WriteError> create_fresh_db(const std::string& path) {
  if (something_at(path)) return {};

  const fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) {
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec)
      return std::unexpected(
          WriteError::invalid(fmt::format("could not create the folder {} ({})", parent.string(), ec.message())));
  }

  const std::string temp = creating_path(path);
  remove_quietly(temp);  // left by an earlier failed creation
  {
    auto db = sqlite::Connection::open(temp, sqlite::OpenMode::create);
    if (!db) return std::unexpected(WriteError::sqlite(db.error()));
    // On failure the connection closes with the batch's transaction open,
    // which rolls it back; the temporary file stays for the next start.
    if (auto r = db->exec(creation_batch()); !r) return std::unexpected(WriteError::sqlite(r.error()));
  }

  if (something_at(path)) {
    remove_quietly(temp);
    return {};
  }
  int error = 0;
  switch (move_no_replace(temp, path, error)) {
    case MoveResult::moved:
      return {};
    case MoveResult::target_exists:  // a file appeared meanwhile: keep it
      remove_quietly(temp);
      return {};
    case MoveResult::failed:
      break;
  }
  return std::unexpected(
      WriteError::invalid(fmt::format("could not move the new database into {} ({})", path, std::strerror(error))));
}

void bootstrap_database(const CommandContext& ctx, std::ostream& err) {
  const auto& path = ctx.db_path;
  if (!path) {
    err << "could not resolve the database path: " << path.error() << '\n';
    return;
  }
  if (something_at(*path)) {
    if (auto db = open_rw(*path, ctx.today); !db)
      err << "startup migration failed (will retry on first write): " << write_error_display(db.error()) << '\n';
    return;
  }
  if (auto r = create_fresh_db(*path); !r)
    err << "first-run database creation failed: " << write_error_display(r.error()) << '\n';
}

void bootstrap_database() { bootstrap_database(process_context(), std::cerr); }

}  // namespace tillora
