// The one-program-at-a-time hold on an older file's backup and upgrade.
//
// Two programs starting on the same older file (two servers, a window and a
// server, two windows) must not both back it up and shift the backup slots,
// nor both upgrade it. The hold is an exclusive flock(2) on a lock file
// beside the data file, "<db>.upgrade-lock", taken before the backup and
// kept until the upgrade has committed:
// - a lock file rather than a transaction: the backup checkpoints a
//   write-ahead file and reads the data file outside any write transaction,
//   and the upgrade runs its own; no single SQLite transaction spans them,
//   and in write-ahead mode even an exclusive one lets other readers in;
// - a lock file of its own rather than the data file: closing any second
//   descriptor of the data file would drop every POSIX lock SQLite holds on
//   it, and flock's locks are the kernel's, released when the process ends
//   however it ends, so a killed upgrade never leaves the file held;
// - the holder removes the lock file while it still holds it; a program that
//   was waiting on the removed file finds it gone once it gets the lock, and
//   tries again on the name, so two holders never hold two different files.
// Only an older file takes the hold; a current file is opened without it.
#pragma once

#include <expected>
#include <string>

#include "database/private_files.h"

namespace tillora {

// "<db>.upgrade-lock".
std::string upgrade_lock_path(const std::string& db_path);

class UpgradeHold {
 public:
  // Waits until no other program holds the file's upgrade, then holds it.
  static std::expected<UpgradeHold, FileSystemError> take(const std::string& db_path);

  UpgradeHold(UpgradeHold&& other) noexcept;
  UpgradeHold& operator=(UpgradeHold&&) = delete;
  UpgradeHold(const UpgradeHold&) = delete;
  UpgradeHold& operator=(const UpgradeHold&) = delete;
  ~UpgradeHold();

 private:
  UpgradeHold(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_ = -1;
  std::string path_;
};

}  // namespace tillora
