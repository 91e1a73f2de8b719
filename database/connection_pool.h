// Open connections kept from one command to the next.
//
// Opening a file, reading its schema and preparing every statement anew costs
// more than most commands' own work, so a connection a command is done with
// goes back to a pool, and the next command on the same path and in the same
// mode (on whichever thread) takes it instead of opening the file again; its
// prepared statements come with it (sqlite/sqlite.h).
//
// What the pool keeps to:
// - A connection is kept for the path it was opened on and its mode. It is
//   handed out again only while that path still names the very file it has
//   open: a file replaced on disk (the first-run creation moving a new file
//   into place, a file deleted or copied over) is opened anew, so the next
//   command sees what is on disk. What the opening itself checks (the schema
//   version) is the caller's to check again on a kept connection.
// - A read-write connection comes back with no transaction open, or it is
//   closed instead; a read-only one's read transaction is ended as it comes back.
// - At most a few idle connections are kept, the most recently used first;
//   the oldest are closed.
// - One connection serves one command at a time: `take` removes it from the
//   idle list under the pool's lock, so no second command can be handed it
//   before it is given back. This is the rule a connection's transaction and
//   statements rely on (sqlite/sqlite.h); the pool itself may be used from
//   any thread.
// - A connection never crosses a fork: a child process that finds connections
//   its parent kept leaves them alone (neither used nor closed, as SQLite
//   requires) and opens its own.
#pragma once

#include "sqlite/sqlite.h"

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <string>

namespace tillora {

// Which file a path named when it was looked at: its device and inode.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The file `path` names now (symbolic links followed), or none when there is none.
std::optional<FileIdentity> file_identity(const std::string& path);

enum class PoolMode { read_only, read_write };

class ConnectionPool;

// A connection borrowed from the pool for one command: used as the connection
// itself, and given back to the pool when it goes out of scope.
class PooledConnection : public sqlite::Connection {
 public:
  PooledConnection(PooledConnection&& other) noexcept;
  PooledConnection& operator=(PooledConnection&&) = delete;
  ~PooledConnection();

  // Closes the connection when it is released instead of keeping it.
  void forget() { file_.reset(); }

 private:
  friend class ConnectionPool;
  PooledConnection(sqlite::Connection conn, ConnectionPool* pool, std::string path, PoolMode mode,
                   std::optional<FileIdentity> file);

  ConnectionPool* pool_;
  std::string path_;
  PoolMode mode_;
  std::optional<FileIdentity> file_;  // none: never kept
};

class ConnectionPool {
 public:
  explicit ConnectionPool(std::size_t max_idle = 8) : max_idle_(max_idle) {}
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

  // A kept connection for `path` in `mode` whose file is still the one at
  // `path`, or none. Kept connections of a replaced file are closed.
  std::optional<PooledConnection> take(const std::string& path, PoolMode mode);

  // Lends out a connection just opened on `path`. `before` is the file that
  // `path` named just before the opening; the connection is kept afterwards
  // only when the path still names that file, so a file replaced while it
  // was being opened is never taken for the one it has open.
  PooledConnection lend(sqlite::Connection conn, const std::string& path, PoolMode mode,
                        std::optional<FileIdentity> before);

  // Closes every idle connection.
  void clear();

  std::size_t idle_count() const;

 private:
  friend class PooledConnection;
  void give_back(sqlite::Connection conn, std::string path, PoolMode mode, FileIdentity file);
  // In a child process, abandons what the parent kept. Under the lock.
  void leave_parents_connections();

  struct Idle {
    sqlite::Connection conn;
    std::string path;
    PoolMode mode;
    FileIdentity file;
  };

  const std::size_t max_idle_;
  mutable std::mutex mutex_;
  std::list<Idle> idle_;  // most recently given back first
  pid_t owner_ = getpid();  // the process whose connections idle_ holds
};

}  // namespace tillora
