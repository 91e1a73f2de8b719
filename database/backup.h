// The copy of the data file saved before a migration changes it.
//
// Invariants:
// - A backup is a byte-for-byte copy of the file as it stood, taken under the
//   database's read lock so no writer changes it mid-copy, and read through
//   SQLite's own handle of the file (a second descriptor, once closed, would
//   drop every lock the process holds on it).
// - The copy is written under "<backup>.partial" (0600), flushed to the disk
//   and read back (it opens, passes a quick check and has the source's
//   user_version and schema) before any earlier backup is moved; an
//   interrupted or failed copy never takes a backup's name.
// - Earlier backups are kept, newest first: "<db>.pre-migration.bak", then
//   ".pre-migration.bak.1" and ".pre-migration.bak.2"; only the oldest of them
//   is dropped when a new one comes, and only when no slot is free. A crash
//   at any moment of the rotation loses no other backup: the renames leave a
//   free slot, which the next rotation fills instead of moving past it.
// - A newest backup that already holds the file's database adds none (a
//   migration tried again), found so before any byte is written: a retry
//   needs no room for a second copy. "Holds" is by content: the same bytes in
//   every page but the free list's leaves, whose bytes a commit played back
//   from its journal does not restore, so a start after an upgrade killed
//   inside its commit finds its backup kept and pushes no older one out.
// - A source that cannot be read as a database, holds nothing at all, or is
//   not one of Tillora's files is never copied: nothing in a backup's place
//   is moved for it.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "sqlite/sqlite.h"

namespace tillora {

// How many backups before the newest are kept.
inline constexpr int kOlderBackupsKept = 2;

// "<db>.pre-migration.bak": the newest backup.
std::string pre_migration_backup_path(const std::string& db_path);
// "<db>.pre-migration.bak.<n>": the n-th older one (1 is the one before the newest).
std::string older_backup_path(const std::string& db_path, int n);
// Slot n of the backups, newest first: 0 is the newest, 1 to
// kOlderBackupsKept the older ones.
std::string backup_slot_path(const std::string& db_path, int n);

struct BackupFailure {
  enum class Kind {
    unreadable_source,  // the data file does not read as a database: it is damaged
    blank_source,       // the data file holds nothing (an empty file): nothing to save
    foreign_source,     // the data file is a database, but not one of Tillora's
    busy,               // another program held the file too long
    not_written,        // the copy could not be written, flushed or moved into place
  };
  Kind kind = Kind::not_written;
  std::string reason;  // the system's or SQLite's text
};

// Saves a backup of the database that `db` has open at `db_path` (whose
// user_version is `version`), keeping the earlier ones as above.
std::expected<void, BackupFailure> write_pre_migration_backup(const sqlite::Connection& db, const std::string& db_path,
                                                              std::int64_t version);

}  // namespace tillora
