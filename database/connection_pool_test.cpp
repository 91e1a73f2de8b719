#include "database/connection_pool.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "rows/row_reader.h"
#include "schema/testdata/fixtures.h"

namespace tillora {
namespace {

namespace fs = std::filesystem;
using testdata::TempDir;

std::string make_db(const fs::path& path, int value) {
  auto conn = sqlite::Connection::open(path.string(), sqlite::OpenMode::create);
  EXPECT_TRUE(conn) << conn.error().message;
  EXPECT_TRUE(conn->exec("CREATE TABLE t (x); INSERT INTO t VALUES (" + std::to_string(value) + ");"));
  return path.string();
}

// What a command does when it needs a connection: a kept one, or a new one
// lent out to come back.
PooledConnection borrow(ConnectionPool& pool, const std::string& path, PoolMode mode) {
  if (auto kept = pool.take(path, mode)) return std::move(*kept);
  const auto before = file_identity(path);
  auto conn = sqlite::Connection::open(path, mode == PoolMode::read_only ? sqlite::OpenMode::read_only
                                                                         : sqlite::OpenMode::read_write);
  if (!conn) throw std::runtime_error(conn.error().message);
  return pool.lend(std::move(*conn), path, mode, before);
}

std::int64_t value_in(const sqlite::Connection& conn) {
  std::int64_t x = -1;
  if (!first_row(conn, "SELECT x FROM t", {}, [&](Cols& c) { x = c.integer(0); })) return -1;
  return x;
}

TEST(ConnectionPool, AReleasedConnectionServesTheNextUseOfItsPathAndMode) {
  TempDir dir;
  const auto a = make_db(dir.path() / "a.db", 1), b = make_db(dir.path() / "b.db", 2);
  ConnectionPool pool;
  sqlite3* first = nullptr;
  {
    auto conn = borrow(pool, a, PoolMode::read_only);
    first = conn.handle();
    // In use: a second command at the same time gets a connection of its own.
    auto other = borrow(pool, a, PoolMode::read_only);
    EXPECT_NE(other.handle(), first);
  }
  EXPECT_EQ(pool.idle_count(), 2u);
  EXPECT_FALSE(pool.take(b, PoolMode::read_only));
  EXPECT_FALSE(pool.take(a, PoolMode::read_write));
  auto again = pool.take(a, PoolMode::read_only);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->handle(), first);  // the most recently released
  EXPECT_EQ(value_in(*again), 1);
}

// The next command sees the file that is at the path now: one moved into
// place over it, or none at all.
TEST(ConnectionPool, AFileReplacedOnDiskIsOpenedAnew) {
  TempDir dir;
  const auto path = make_db(dir.path() / "live.db", 1);
  ConnectionPool pool;
  { auto conn = borrow(pool, path, PoolMode::read_write); }
  ASSERT_EQ(pool.idle_count(), 1u);

  const auto fresh = make_db(dir.path() / "live.db.creating", 2);
  fs::rename(fresh, path);
  EXPECT_FALSE(pool.take(path, PoolMode::read_write));
  EXPECT_EQ(pool.idle_count(), 0u);  // the stale one is closed
  {
    auto conn = borrow(pool, path, PoolMode::read_write);
    EXPECT_EQ(value_in(conn), 2);
  }

  fs::remove(path);
  EXPECT_FALSE(pool.take(path, PoolMode::read_write));
  EXPECT_EQ(pool.idle_count(), 0u);

  // A file replaced between the look and the opening is not kept either.
  make_db(path, 3);
  const auto before = file_identity(path);
  fs::rename(make_db(dir.path() / "other.db", 4), path);
  {
    auto conn = sqlite::Connection::open(path, sqlite::OpenMode::read_only);
    ASSERT_TRUE(conn);
    auto lent = pool.lend(std::move(*conn), path, PoolMode::read_only, before);
  }
  EXPECT_EQ(pool.idle_count(), 0u);
}

TEST(ConnectionPool, AConnectionLeftInATransactionIsClosedNotKept) {
  TempDir dir;
  const auto path = make_db(dir.path() / "t.db", 1);
  ConnectionPool pool;
  {
    auto conn = borrow(pool, path, PoolMode::read_write);
    ASSERT_TRUE(conn.exec("BEGIN IMMEDIATE; UPDATE t SET x = 9;"));
  }
  EXPECT_EQ(pool.idle_count(), 0u);
  // Its lock went with it, and its change was never committed.
  auto writer = borrow(pool, path, PoolMode::read_write);
  ASSERT_TRUE(writer.exec("BEGIN IMMEDIATE; UPDATE t SET x = x + 1; COMMIT;"));
  EXPECT_EQ(value_in(writer), 2);
}

// A read-only command reads in one transaction that ends as its connection
// goes back: the connection is kept, and its lock does not outlive the
// command, so a writer right after it commits at once.
TEST(ConnectionPool, AReadOnlyConnectionsReadTransactionEndsAsItIsKept) {
  TempDir dir;
  const auto path = make_db(dir.path() / "t.db", 1);
  ConnectionPool pool;
  sqlite3* reader = nullptr;
  {
    auto conn = borrow(pool, path, PoolMode::read_only);
    reader = conn.handle();
    ASSERT_TRUE(conn.exec("BEGIN"));
    EXPECT_EQ(value_in(conn), 1);  // holds the file's shared lock from here
  }
  EXPECT_EQ(pool.idle_count(), 1u);
  auto writer = sqlite::Connection::open(path, sqlite::OpenMode::read_write);
  ASSERT_TRUE(writer);
  ASSERT_EQ(sqlite3_busy_timeout(writer->handle(), 0), SQLITE_OK);
  EXPECT_TRUE(writer->exec("BEGIN IMMEDIATE; UPDATE t SET x = 5; COMMIT;"));
  auto again = pool.take(path, PoolMode::read_only);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->handle(), reader);
  EXPECT_TRUE(sqlite3_get_autocommit(again->handle()));
  EXPECT_EQ(value_in(*again), 5);
}

TEST(ConnectionPool, KeepsOnlyTheMostRecentlyReleased) {
  TempDir dir;
  ConnectionPool pool(2);
  std::vector<std::string> paths;
  for (int i = 0; i < 3; ++i) paths.push_back(make_db(dir.path() / ("p" + std::to_string(i) + ".db"), i));
  for (const auto& p : paths) auto conn = borrow(pool, p, PoolMode::read_only);
  EXPECT_EQ(pool.idle_count(), 2u);
  EXPECT_FALSE(pool.take(paths[0], PoolMode::read_only));
  EXPECT_TRUE(pool.take(paths[2], PoolMode::read_only));
  pool.clear();
  EXPECT_EQ(pool.idle_count(), 0u);
}

// A child process never takes a connection its parent kept: it opens its own,
// and the parent's stays the parent's.
TEST(ConnectionPool, AForkedChildOpensItsOwn) {
  TempDir dir;
  const auto path = make_db(dir.path() / "forked.db", 5);
  ConnectionPool pool;
  sqlite3* parents = nullptr;
  {
    auto conn = borrow(pool, path, PoolMode::read_write);
    parents = conn.handle();
  }
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    int status = 0;
    if (pool.idle_count() != 0 || pool.take(path, PoolMode::read_write)) status = 1;
    {
      auto own = borrow(pool, path, PoolMode::read_write);
      if (own.handle() == parents || !own.exec("BEGIN IMMEDIATE; UPDATE t SET x = 6; COMMIT;")) status = 2;
    }
    if (pool.idle_count() != 1) status = 3;
    _exit(status);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  auto again = pool.take(path, PoolMode::read_write);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->handle(), parents);
  EXPECT_EQ(value_in(*again), 6);
}

// Threads borrowing and releasing at once never hold the same connection at
// the same time, and each connection they get works.
TEST(ConnectionPool, ThreadsNeverShareAConnection) {
  TempDir dir;
  const auto path = make_db(dir.path() / "shared.db", 7);
  ConnectionPool pool(4);
  std::mutex mutex;
  std::set<sqlite3*> in_use;
  std::atomic<int> failures = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        auto conn = borrow(pool, path, PoolMode::read_only);
        {
          std::lock_guard lock(mutex);
          if (!in_use.insert(conn.handle()).second) ++failures;
        }
        if (value_in(conn) != 7) ++failures;
        std::lock_guard lock(mutex);
        in_use.erase(conn.handle());
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures, 0);
  EXPECT_LE(pool.idle_count(), 4u);
}

}  // namespace
}  // namespace tillora
