#include "database/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace tillora {

std::string FileSystemError::reason() const { return std::strerror(error); }

std::expected<void, FileSystemError> create_private_folders(const std::string& folder) {
  namespace fs = std::filesystem;
  // The missing folders, innermost first, then made outermost first.
  std::vector<fs::path> missing;
  for (fs::path p = fs::path(folder).lexically_normal(); !p.empty(); p = p.parent_path()) {
    struct stat st{};
    if (::stat(p.c_str(), &st) == 0) break;
    if (errno != ENOENT) return std::unexpected(FileSystemError{p.string(), errno});
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), kPrivateFolderMode) != 0) {
      if (errno == EEXIST) continue;  // made meanwhile by someone else: theirs to keep
      return std::unexpected(FileSystemError{it->string(), errno});
    }
    // The creation mask may have taken bits away; add none back beyond 0700.
    if (::chmod(it->c_str(), kPrivateFolderMode) != 0) return std::unexpected(FileSystemError{it->string(), errno});
  }
  struct stat st{};
  if (::stat(folder.c_str(), &st) != 0) return std::unexpected(FileSystemError{folder, errno});
  if (!S_ISDIR(st.st_mode)) return std::unexpected(FileSystemError{folder, ENOTDIR});
  return {};
}

std::expected<int, FileSystemError> create_private_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kPrivateFileMode);
  if (fd < 0) return std::unexpected(FileSystemError{path, errno});
  if (::fchmod(fd, kPrivateFileMode) != 0) {
    const int error = errno;
    ::close(fd);
    ::unlink(path.c_str());
    return std::unexpected(FileSystemError{path, error});
  }
  return fd;
}

void keep_new_files_private() { ::umask(0777 & ~kPrivateFolderMode); }

void sync_folder(const std::string& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // some file systems cannot sync a folder; the rename stands regardless
  ::close(fd);
}

MoveResult move_no_replace(const std::string& from, const std::string& to, int& error) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return MoveResult::moved;
  error = errno;
  if (error == EEXIST) return MoveResult::target_exists;
  if (error != EINVAL && error != ENOSYS) return MoveResult::failed;
  // The file system cannot rename without replacing: a hard link fails just
  // the same when the target exists.
  if (::link(from.c_str(), to.c_str()) != 0) {
    error = errno;
    return error == EEXIST ? MoveResult::target_exists : MoveResult::failed;
  }
  ::unlink(from.c_str());
  return MoveResult::moved;
}

}  // namespace tillora
