#include "app/bootstrap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string_view>

#include <fmt/format.h>

#include "database/open_rw.h"
#include "database/private_files.h"
#include "schema/schema.h"
#include "sqlite/sqlite.h"

namespace tillora {
namespace {

namespace fs = std::filesystem;

// Whether the file system reports anything at `path`, following symbolic links.
bool something_at(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::path(path), ec) && !ec;
}

void remove_quietly(const std::string& path) { std::remove(path.c_str()); }

std::string folder_of(const std::string& path) {
  const fs::path parent = fs::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

// A file as it stood when it was found blank: it is replaced only if it is
// still that same file, unchanged.
struct FileSnapshot {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec modified{};

  static std::optional<FileSnapshot> of(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileSnapshot{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
  }
  bool operator==(const FileSnapshot& o) const {
    return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec;
  }
};

std::string creation_batch() {
  return fmt::format("BEGIN;\n{}\n{}\n{}\n{}\nPRAGMA user_version = {};\nCOMMIT;", FRESH_SCHEMA_SQL,
                     AMOUNT_CHANGES_SQL, AMOUNT_CHANGES_TRIGGERS_SQL, MONTH_INDEXES_SQL, SCHEMA_VERSION);
}

bool is_permission_error(int error) { return error == EACCES || error == EPERM || error == EROFS; }

struct CreationError {
  bool not_writable = false;  // a folder could not be made or written
  Error error;
  std::string where;  // the folder
  std::string cause;
};

std::unexpected<CreationError> creation_failed(bool not_writable, Error error, std::string where, std::string cause) {
  return std::unexpected(CreationError{not_writable, std::move(error), std::move(where), std::move(cause)});
}

// Builds the fresh file and moves it to `path`. With `blank`, the blank file
// found there is replaced, if it is still that file; otherwise nothing that
// is at the path is ever replaced.
std::expected<void, CreationError> create_fresh(const std::string& path, std::optional<FileSnapshot> blank) {
  if (!blank && something_at(path)) return {};

  if (!fs::path(path).parent_path().empty()) {
    const std::string parent = fs::path(path).parent_path().string();
    if (auto made = create_private_folders(parent); !made)
      return creation_failed(
          true, invalid_error(fmt::format("could not create the folder {} ({})", parent, made.error().reason())),
          made.error().path, made.error().reason());
  }

  const std::string temp = creating_path(path);
  remove_quietly(temp);  // left by an earlier failed creation
  // Made by us first, so the file is private from its first byte; SQLite
  // gives its journal the same permissions.
  auto fd = create_private_file(temp);
  if (!fd)
    return creation_failed(
        is_permission_error(fd.error().error),
        database_error(fmt::format("unable to open database file: {} ({})", temp, fd.error().reason())),
        folder_of(path), fd.error().reason());
  ::close(*fd);
  {
    auto db = sqlite::Connection::open(temp, sqlite::OpenMode::create);
    if (!db) return creation_failed(false, database_error(db.error()), folder_of(path), db.error().message);
    // On failure the connection closes with the batch's transaction open,
    // which rolls it back; the temporary file stays for the next start.
    if (auto r = db->exec(creation_batch()); !r)
      return creation_failed(false, database_error(r.error()), folder_of(path), r.error().message);
  }

  if (blank) {
    // The blank file is replaced in one step, and only while it is unchanged.
    if (FileSnapshot::of(path) == blank) {
      if (std::rename(temp.c_str(), path.c_str()) == 0) {
        sync_folder(folder_of(path));
        return {};
      }
      const int error = errno;
      return creation_failed(
          is_permission_error(error),
          invalid_error(fmt::format("could not move the new database into {} ({})", path, std::strerror(error))),
          folder_of(path), std::strerror(error));
    }
    remove_quietly(temp);  // written to meanwhile: keep what is there
    return {};
  }
  if (something_at(path)) {
    remove_quietly(temp);
    return {};
  }
  int error = 0;
  switch (move_no_replace(temp, path, error)) {
    case MoveResult::moved:
      sync_folder(folder_of(path));
      return {};
    case MoveResult::target_exists:  // a file appeared meanwhile: keep it
      remove_quietly(temp);
      return {};
    case MoveResult::failed:
      break;
  }
  return creation_failed(
      is_permission_error(error),
      invalid_error(fmt::format("could not move the new database into {} ({})", path, std::strerror(error))),
      folder_of(path), std::strerror(error));
}

// ---- the words a person reads ----------------------------------------------

// A problem as the log tells it (what happened) and as the window shows it.
StartupOutcome tell(std::ostream& err, std::string_view what_happened, StartupOutcome outcome) {
  err << what_happened << '\n';
  return outcome;
}

enum class Place { folder, file };

StartupOutcome not_writable(Place place, const std::string& where, const std::string& cause) {
  return {StartupProblem::not_writable,
          fmt::format("Tillora cannot write to {} {} ({}), so nothing you enter could be saved. Make sure your user "
                      "account may write there (or set TILLORA_DB to a data file in a folder you can write), then "
                      "choose Try again.",
                      place == Place::folder ? "its data folder" : "the data file", where, cause)};
}

StartupOutcome tell_not_writable(std::ostream& err, Place place, const std::string& where, const std::string& cause) {
  return tell(err,
              fmt::format("the data {} {} cannot be written ({})", place == Place::folder ? "folder" : "file", where,
                          cause),
              not_writable(place, where, cause));
}

std::string backup_hint(const std::string& path) {
  const std::string name = fs::path(path).filename().string();
  // SQLite plays a journal left by an unfinished write back into whatever
  // file bears the data file's name: left beside a copy put in its place, the
  // damaged file's journal would damage the copy.
  const std::string move_away = fmt::format(
      "move the damaged file elsewhere together with {}-journal if it is there (it belongs to the damaged file and "
      "would damage the copy)",
      path);
  for (int n = 0; n <= kOlderBackupsKept; ++n) {
    const std::string backup = backup_slot_path(path, n);
    if (FileSnapshot::of(backup))
      return fmt::format("To go back to your last backup, quit Tillora, {}, copy {} in its place under the name {}, "
                         "and start Tillora again.",
                         move_away, backup, name);
  }
  return fmt::format("If you have a copy of it, quit Tillora, {}, and put the copy in its place; to start afresh "
                     "instead, move the two elsewhere and start Tillora again.",
                     move_away);
}

// The most of a finding the window shows.
constexpr std::size_t kFindingShown = 160;

// `text` cut to at most `most` characters at a blank, marked as cut.
std::string shortened(std::string_view text, std::size_t most) {
  if (text.size() <= most) return std::string(text);
  std::string_view kept = text.substr(0, most);
  if (const auto blank = kept.rfind(' '); blank != std::string_view::npos && blank > most / 2) kept = kept.substr(0, blank);
  return fmt::format("{} …", kept);
}

// What the opening found, as the log and the window tell it.
StartupOutcome outcome_of(const OpeningError& e, const std::string& path, std::ostream& err) {
  const std::string failed_migration =
      "startup migration failed (will retry on first write): " + error_detail(e.error);
  switch (e.problem) {
    case OpeningProblem::busy:
      return tell(err, failed_migration, {StartupProblem::passing, {}});
    case OpeningProblem::newer_file:
      return tell(err, failed_migration,
                  {StartupProblem::newer_file,
                   fmt::format("The data file {} was saved by a newer version of Tillora, which this version cannot "
                               "read ({}). Nothing in it was changed. Install the newer version of Tillora to open it.",
                               path, e.cause)});
    case OpeningProblem::damaged_file:
      // What to do comes first; what SQLite's check found (a line per damaged
      // cell, over a thousand characters for one bad page) follows, cut short.
      return tell(err, fmt::format("the data file {} is damaged: {}", path, e.cause),
                  {StartupProblem::damaged_file,
                   fmt::format("The data file {} is damaged: it cannot be read as a database. Tillora left it as it "
                               "is. {} (What was found: {})",
                               path, backup_hint(path), shortened(e.cause, kFindingShown))});
    case OpeningProblem::foreign_file:
      return tell(err, fmt::format("the data file {} is not a Tillora data file: {}", path, e.cause),
                  {StartupProblem::foreign_file,
                   fmt::format("The file {} is a database, but not a Tillora data file ({}). Tillora left it as it is, "
                               "with no change and no copy. If TILLORA_DB names the wrong file, set it to your Tillora "
                               "data file and start Tillora again; to start afresh here, move this file elsewhere and "
                               "choose Try again.",
                               path, e.cause)});
    case OpeningProblem::not_writable:
      return tell_not_writable(err, Place::file, path, e.cause);
    case OpeningProblem::backup_not_writable:
      return tell(err, failed_migration,
                  {StartupProblem::backup_not_writable,
                   fmt::format("The data file {} needs updating to this version of Tillora, which saves a copy of it "
                               "first, but the copy could not be written to {} ({}). Nothing was changed. Free up disk "
                               "space or make that folder writable, then choose Try again.",
                               path, pre_migration_backup_path(path), e.cause)});
    case OpeningProblem::blank_file:
    case OpeningProblem::other:
      break;
  }
  return tell(err, failed_migration, {StartupProblem::other, {}});
}

// A data file that SQLite could open but not write (it would fall back to
// reading), or a folder where it cannot make its journal.
std::optional<StartupOutcome> unwritable(const std::string& path, std::ostream& err) {
  const std::string folder = folder_of(path);
  if (::access(folder.c_str(), W_OK | X_OK) != 0)
    return tell_not_writable(err, Place::folder, folder, std::strerror(errno));
  if (::access(path.c_str(), R_OK | W_OK) != 0)
    return tell_not_writable(err, Place::file, path, std::strerror(errno));
  return std::nullopt;
}

StartupOutcome report_creation(const CreationError& e, std::ostream& err) {
  err << "first-run database creation failed: " << error_detail(e.error) << '\n';
  if (e.not_writable) return not_writable(Place::folder, e.where, e.cause);
  return {StartupProblem::other, {}};
}

// The data file's name taken by a symbolic link that leads to no file (its
// target missing, or a loop): a fresh file there could stand in for the one
// the link was meant for, on a drive not connected now, say.
std::optional<StartupOutcome> link_to_nothing(const std::string& path, std::ostream& err) {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(path, ec)) || something_at(path)) return std::nullopt;
  const std::string target = fs::read_symlink(path, ec).string();
  return tell(err, fmt::format("the data file {} is a symbolic link to {}, where there is no file", path, target),
              {StartupProblem::dangling_link,
               fmt::format("The data file {} is a link to {}, where there is no file. Tillora made no new file there, "
                           "so the one the link was meant for is not replaced. If it is on a drive or in a folder that "
                           "is not there now, connect it; if it was moved, point the link at it; to start afresh, "
                           "remove the link. Then choose Try again.",
                           path, target)});
}

// Something other than a file where the data file belongs: a folder, or a
// device, pipe or socket, which SQLite could block on or misread.
std::optional<StartupOutcome> not_a_file(const std::string& path, std::ostream& err) {
  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (ec || fs::is_regular_file(status)) return std::nullopt;
  const bool folder = fs::is_directory(status);
  const std::string_view what = folder ? "a folder" : "not a file";
  return tell(err, fmt::format("the data file {} is {}", path, what),
              {StartupProblem::foreign_file,
               fmt::format("In place of the data file {} there is {}, which Tillora cannot use. Tillora left it as it "
                           "is. Move it elsewhere (or set TILLORA_DB to your data file and start Tillora again), then "
                           "choose Try again.",
                           path, folder ? "a folder" : "something that is not a file")});
}

// A journal beside a data file that is not there, or holds no byte: what is
// left of an unfinished change to a file since moved away or emptied. SQLite
// plays a journal back into whatever file bears the data file's name, so a
// new file made there would take the old file's pages and be damaged; beside
// an empty file it deletes the journal, and with it what could mend the file
// it belongs to. Nothing is made or opened until it is moved.
std::optional<StartupOutcome> stray_journal(const std::string& path, std::string_view state, std::ostream& err) {
  const std::string journal = path + "-journal";
  struct stat st{};
  if (::lstat(journal.c_str(), &st) != 0) return std::nullopt;
  return tell(err, fmt::format("the data file {} {}, but its journal {} is there", path, state, journal),
              {StartupProblem::stray_journal,
               fmt::format("The data file {} {}, but its journal {} is still there: what is left of an unfinished "
                           "change to a data file that was moved away or emptied. Tillora made no new file, since "
                           "that journal would be played into it and damage it. If you moved your data file, put it "
                           "back as {} (its journal mends it) and choose Try again; to start afresh, move {} "
                           "elsewhere, then choose Try again.",
                           path, state, journal, path, journal)});
}

}  // namespace

std::string creating_path(const std::string& db_path) { return db_path + ".creating"; }

StartupOutcome bootstrap_database(const CommandContext& ctx, std::ostream& err) {
  const auto& resolved = ctx.db_path;
  if (!resolved) {
    err << "could not resolve the database path: " << resolved.error() << '\n';
    return {StartupProblem::unresolved_path,
            fmt::format("Tillora could not work out where to keep your data ({}). Set HOME, or set TILLORA_DB to the "
                        "data file's path, then quit and start Tillora again.",
                        resolved.error())};
  }
  const std::string& path = *resolved;
  if (auto problem = link_to_nothing(path, err)) return *problem;
  if (!something_at(path)) {
    if (auto problem = stray_journal(path, "is missing", err)) return *problem;
    if (auto r = create_fresh(path, std::nullopt); !r) return report_creation(r.error(), err);
    return {};
  }
  if (auto problem = not_a_file(path, err)) return *problem;

  const auto found = FileSnapshot::of(path);
  if (found) {
    if (auto problem = unwritable(path, err)) return *problem;
    if (found->size == 0) {
      if (auto problem = stray_journal(path, "is empty", err)) return *problem;
    }
  }
  auto db = open_rw_classified(path, ctx.today, FileCheck::whole_file);
  if (db) return {};
  if (db.error().problem == OpeningProblem::blank_file && found) {
    // Nothing can be lost from a file with nothing in it: it is set up as a
    // new one, in its place.
    if (auto r = create_fresh(path, found); !r) return report_creation(r.error(), err);
    err << "the empty database file " << path << " was set up as a new one\n";
    return {};
  }
  return outcome_of(db.error(), path, err);
}

StartupOutcome bootstrap_database() { return bootstrap_database(process_context(), std::cerr); }

}  // namespace tillora
