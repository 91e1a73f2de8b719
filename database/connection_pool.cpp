#include "database/connection_pool.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <utility>

namespace tillora {

std::optional<FileIdentity> file_identity(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

PooledConnection::PooledConnection(sqlite::Connection conn, ConnectionPool* pool, std::string path, PoolMode mode,
                                   std::optional<FileIdentity> file)
    : sqlite::Connection(std::move(conn)), pool_(pool), path_(std::move(path)), mode_(mode), file_(file) {}

PooledConnection::PooledConnection(PooledConnection&& other) noexcept
    : sqlite::Connection(std::move(other)),
      pool_(other.pool_),
      path_(std::move(other.path_)),
      mode_(other.mode_),
      file_(std::exchange(other.file_, std::nullopt)) {}

PooledConnection::~PooledConnection() {
  if (handle() == nullptr || !file_) return;  // moved from, or not to be kept: closes as usual
  // A transaction left open would hold its locks into the next command. A
  // read-only connection's can only have read, so it is ended here; any other
  // is closed, which rolls it back.
  if (!sqlite3_get_autocommit(handle()) && (mode_ != PoolMode::read_only || !exec("ROLLBACK"))) return;
  pool_->give_back(sqlite::Connection(std::move(*this)), std::move(path_), mode_, *file_);
}

std::optional<PooledConnection> ConnectionPool::take(const std::string& path, PoolMode mode) {
  const std::optional<FileIdentity> now = file_identity(path);
  std::list<Idle> stale;  // closed outside the lock
  std::optional<PooledConnection> found;
  {
    std::lock_guard lock(mutex_);
    leave_parents_connections();
    for (auto it = idle_.begin(); it != idle_.end();) {
      if (it->path != path) {
        ++it;
        continue;
      }
      if (!now || it->file != *now) {
        auto next = std::next(it);
        stale.splice(stale.end(), idle_, it);
        it = next;
        continue;
      }
      if (it->mode == mode && !found) {
        found.emplace(PooledConnection(std::move(it->conn), this, path, mode, it->file));
        it = idle_.erase(it);
        continue;
      }
      ++it;
    }
  }
  return found;
}

PooledConnection ConnectionPool::lend(sqlite::Connection conn, const std::string& path, PoolMode mode,
                                      std::optional<FileIdentity> before) {
  const std::optional<FileIdentity> after = file_identity(path);
  const bool same_file = before && after && *before == *after;
  return PooledConnection(std::move(conn), this, path, mode, same_file ? before : std::nullopt);
}

void ConnectionPool::give_back(sqlite::Connection conn, std::string path, PoolMode mode, FileIdentity file) {
  std::list<Idle> evicted;  // closed outside the lock
  std::lock_guard lock(mutex_);
  leave_parents_connections();
  idle_.push_front(Idle{std::move(conn), std::move(path), mode, file});
  while (idle_.size() > max_idle_) evicted.splice(evicted.end(), idle_, std::prev(idle_.end()));
}

void ConnectionPool::leave_parents_connections() {
  if (owner_ == getpid()) return;
  // Deliberately never freed: closing them here would act on the parent's files.
  new std::list<Idle>(std::move(idle_));
  idle_.clear();
  owner_ = getpid();
}

void ConnectionPool::clear() {
  std::list<Idle> closing;
  std::lock_guard lock(mutex_);
  leave_parents_connections();
  closing.swap(idle_);
}

std::size_t ConnectionPool::idle_count() const {
  std::lock_guard lock(mutex_);
  return owner_ == getpid() ? idle_.size() : 0;
}

}  // namespace tillora
