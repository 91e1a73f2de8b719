// Files and folders that only their owner may read: the data file, its
// backups and the folders that hold them hold a household's finances, so they
// are made 0600 and 0700 whatever the process's file-creation mask says.
#pragma once

#include <expected>
#include <string>

namespace tillora {

inline constexpr unsigned kPrivateFileMode = 0600;
inline constexpr unsigned kPrivateFolderMode = 0700;

// Why a file-system step failed: the path it failed on and errno.
struct FileSystemError {
  std::string path;
  int error = 0;

  std::string reason() const;  // the system's text for `error`
};

// Creates `folder` and every missing folder above it, each 0700; folders that
// already exist are left as they are.
std::expected<void, FileSystemError> create_private_folders(const std::string& folder);

// Creates `path` as a new empty file 0600 (failing when anything is already
// named there) and returns its open descriptor, write-only.
std::expected<int, FileSystemError> create_private_file(const std::string& path);

// Narrows the process's file-creation mask to the owner (077), for what
// others make on its behalf: a library's folders and files, and those of the
// helper processes it starts, which inherit the mask.
void keep_new_files_private();

// Flushes a folder's entries (a rename or a new name in it) to the disk.
void sync_folder(const std::string& folder);

enum class MoveResult { moved, target_exists, failed };

// Moves `from` to `to` without ever replacing anything named `to` (a file, a
// folder, a symbolic link even to nothing); `error` is set to errno when the
// move did not happen. `from` stays when it was not moved.
MoveResult move_no_replace(const std::string& from, const std::string& to, int& error);

}  // namespace tillora
