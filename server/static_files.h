// The built page's files as the server serves them.
//
// A request path names the file the HTTP library would open (the folder
// joined with the path, index.html for a path ending in "/"); it is served
// only when that file's real path, every symbolic link resolved, lies inside
// the folder's own real path. Each served file is compressed once per
// encoding and kept, keyed by that real path, so the spellings of one path
// ("/assets/./x.js", "/assets/x.js") share an entry, and the entries kept
// never pass kCompressedFilesBytes together.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tillora::server {

class StaticFolder {
 public:
  // The folder as given (the library's mount); none when it is not a folder.
  static std::optional<StaticFolder> open(const std::string& dir);

  const std::string& dir() const { return dir_; }

  enum class Place { none, outside, inside };
  struct Found {
    Place place = Place::none;
    std::filesystem::path real;  // when inside
  };
  // The regular file `request_path` names: none when there is none (the
  // request is then a command's), outside when it resolves out of the folder.
  Found find(std::string_view request_path) const;

 private:
  StaticFolder(std::string dir, std::filesystem::path root) : dir_(std::move(dir)), root_(std::move(root)) {}
  std::string dir_;
  std::filesystem::path root_;
};

// What the compressed copies of the page's files may hold at once, sources
// and encodings together.
inline constexpr std::size_t kCompressedFilesBytes = 16 * 1024 * 1024;

enum class Encoding { gzip, brotli };

class CompressedFiles {
 public:
  explicit CompressedFiles(std::size_t limit = kCompressedFilesBytes) : limit_(limit) {}

  // `source` (the bytes of `file` as read now) in `encoding`: the kept copy
  // when it was made from the same bytes, else made now and kept, the least
  // recently used copies giving way to it; none when encoding fails.
  std::optional<std::string> encoded(const std::filesystem::path& file, Encoding encoding, const std::string& source);

  std::size_t bytes() const;
  std::size_t entries() const;

 private:
  struct Copy {
    std::string source;
    std::string encoded;
    std::uint64_t used = 0;
  };
  using Key = std::pair<std::string, Encoding>;

  std::size_t limit_;
  mutable std::mutex mutex_;
  std::map<Key, Copy> copies_;
  std::size_t bytes_ = 0;
  std::uint64_t clock_ = 0;
};

// Byte ranges as the HTTP library holds them: (first, last), -1 for a bound
// left open ("500-", "-500").
using ByteRanges = std::vector<std::pair<ssize_t, ssize_t>>;

enum class RangeFit { partial, whole, unsatisfiable };

// Fits `ranges` to a body of `size` bytes: each satisfiable range becomes
// closed and within the body, the rest are dropped. Unsatisfiable when none
// is left; whole (send the body as it is) when the ranges together ask for
// more bytes than the body has, so no Range multiplies an answer.
RangeFit fit_ranges(ByteRanges& ranges, std::size_t size);

}  // namespace tillora::server
