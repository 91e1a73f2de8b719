#include "database/upgrade_hold.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace tillora {

std::string upgrade_lock_path(const std::string& db_path) { return db_path + ".upgrade-lock"; }

std::expected<UpgradeHold, FileSystemError> UpgradeHold::take(const std::string& db_path) {
  const std::string path = upgrade_lock_path(db_path);
  for (;;) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kPrivateFileMode);
    if (fd < 0) return std::unexpected(FileSystemError{path, errno});
    int locked;
    while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
      const int error = errno;
      ::close(fd);
      return std::unexpected(FileSystemError{path, error});
    }
    // The holder before us removed the file we waited on: the name may now
    // be another file, which is the one to hold.
    struct stat held{}, named{};
    if (::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino)
      return UpgradeHold(fd, path);
    ::close(fd);
  }
}

UpgradeHold::UpgradeHold(UpgradeHold&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

UpgradeHold::~UpgradeHold() {
  if (fd_ < 0) return;
  // Removed while still held, so no program can take a lock on it that
  // another, arriving later on a new file of the name, would not see.
  ::unlink(path_.c_str());
  ::close(fd_);
}

}  // namespace tillora
