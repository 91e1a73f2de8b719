#include "sqlite/sqlite.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <sqlite3.h>

#include <sys/mman.h>

#include <cmath>
#include <limits>
#include <vector>
#include <filesystem>
#include <optional>
#include <string>

#include "sqlite/testdata/temp_dir.h"

namespace tillora::sqlite {
namespace {

namespace fs = std::filesystem;
using testdata::TempDir;

// Commands on several threads each open their own connection; a count of
// SQLite's memory kept for the whole process would make every allocation of
// every connection take one lock, so none is kept.
TEST(Connection, SQLiteKeepsNoProcessWideCountOfItsMemory) {
  TempDir dir;
  auto conn = Connection::open((dir.path() / "count.db").string(), OpenMode::create);
  ASSERT_TRUE(conn) << conn.error().message;
  ASSERT_TRUE(conn->exec("CREATE TABLE t (x TEXT); INSERT INTO t VALUES (hex(randomblob(5000)));"));
  sqlite3_int64 used = -1, highest = -1;
  ASSERT_EQ(sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &used, &highest, 0), SQLITE_OK);
  EXPECT_EQ(used, 0);
  EXPECT_EQ(highest, 0);
}

TEST(Connection, OpeningAnExistingFileOnlyNeverCreatesIt) {
  TempDir dir;
  for (OpenMode mode : {OpenMode::read_only, OpenMode::read_write}) {
    auto path = (dir.path() / "missing.db").string();
    auto conn = Connection::open(path, mode);
    ASSERT_FALSE(conn);
    EXPECT_EQ(conn.error().message, "unable to open database file: " + path);
    EXPECT_FALSE(fs::exists(path));
  }
  auto created = Connection::open((dir.path() / "new.db").string(), OpenMode::create);
  ASSERT_TRUE(created) << created.error().message;
  EXPECT_TRUE(fs::exists(dir.path() / "new.db"));
}

// A connection hands a released statement out again for the same text:
// rewound, its bindings cleared, its read lock given up, recompiled after a
// change of schema; two users of one text at once get two statements; and a
// statement released after its connection closed is simply finalized.
TEST(Connection, KeepsReleasedStatementsForTheSameText) {
  TempDir dir;
  const auto path = (dir.path() / "kept.db").string();
  auto conn = Connection::open(path, OpenMode::create);
  ASSERT_TRUE(conn) << conn.error().message;
  ASSERT_TRUE(conn->exec("CREATE TABLE t (x); INSERT INTO t VALUES (1), (2), (3);"));
  const std::string query = "SELECT x, ?1 FROM t ORDER BY x";

  sqlite3_stmt* first = nullptr;
  {
    auto st = conn->prepare(query);
    ASSERT_TRUE(st);
    first = st->handle();
    ASSERT_TRUE(st->bind(1, 42));
    ASSERT_TRUE(st->step().value());  // left in the middle, holding a read lock
    auto other = conn->prepare(query);
    ASSERT_TRUE(other);
    EXPECT_NE(other->handle(), first);
  }
  {
    // Another connection can write: the kept statement holds no lock.
    auto writer = Connection::open(path, OpenMode::read_write);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->exec("BEGIN IMMEDIATE; INSERT INTO t VALUES (4); COMMIT;"));
  }
  {
    auto again = conn->prepare(query);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->handle(), first);
    ASSERT_TRUE(again->step().value());
    EXPECT_EQ(again->column_int64(0).value(), 1);  // from the first row again
    EXPECT_EQ(again->column_class(1), StorageClass::Null);  // the old binding is gone
  }
  ASSERT_TRUE(conn->exec("ALTER TABLE t ADD COLUMN y"));
  {
    auto star = conn->prepare("SELECT * FROM t");
    ASSERT_TRUE(star);
  }
  ASSERT_TRUE(conn->exec("ALTER TABLE t ADD COLUMN z"));
  {
    auto star = conn->prepare("SELECT * FROM t");
    ASSERT_TRUE(star);
    ASSERT_TRUE(star->step().value());
    EXPECT_EQ(star->column_count(), 3);
  }

  std::optional<Statement> outliving;
  {
    auto st = conn->prepare(query);
    ASSERT_TRUE(st);
    outliving.emplace(std::move(*st));
    *conn = std::move(*Connection::open(path, OpenMode::read_only));  // the first connection closes
  }
  outliving.reset();
  EXPECT_TRUE(conn->prepare(query));
}

// A moved-from connection has no handle: it answers with an error instead of
// reaching SQLite (or its statement cache) through a null pointer.
TEST(Connection, AMovedFromConnectionAnswersAnError) {
  TempDir dir;
  auto conn = Connection::open((dir.path() / "moved.db").string(), OpenMode::create);
  ASSERT_TRUE(conn) << conn.error().message;
  Connection taken = std::move(*conn);
  auto st = conn->prepare("SELECT 1");
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().code, SQLITE_MISUSE);
  auto ran = conn->exec("SELECT 1");
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error().code, SQLITE_MISUSE);
  EXPECT_TRUE(taken.prepare("SELECT 1"));
}

// SQLite takes a statement's length as an int: a text past it is refused
// whole, never cut to what an int keeps. The text is reserved address space
// that is never touched, so the test costs no memory.
TEST(Connection, SqlLongerThanSqliteTakesIsRefused) {
  TempDir dir;
  auto conn = Connection::open((dir.path() / "long.db").string(), OpenMode::create);
  ASSERT_TRUE(conn) << conn.error().message;
  const std::size_t size = std::size_t(std::numeric_limits<int>::max()) + 2;
  void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(text, MAP_FAILED);
  const std::string_view sql(static_cast<const char*>(text), size);
  auto st = conn->prepare(sql);
  auto ran = conn->exec(sql);
  munmap(text, size);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().code, SQLITE_TOOBIG);
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error().code, SQLITE_TOOBIG);
}

// Statements of one connection prepared and released on several threads at
// once (a const connection shared by readers) leave its kept statements whole.
TEST(Connection, KeptStatementsSurviveThreadsPreparingAndReleasing) {
  TempDir dir;
  auto conn = Connection::open((dir.path() / "threads.db").string(), OpenMode::create);
  ASSERT_TRUE(conn) << conn.error().message;
  const Connection& shared = *conn;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&shared, &failures, t] {
      for (int i = 0; i < 100000; ++i) {
        auto st = shared.prepare(i % 2 == 0 ? "SELECT 1" : (t % 2 == 0 ? "SELECT 2" : "SELECT 3"));
        if (!st) ++failures;
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  auto st = shared.prepare("SELECT 2");
  ASSERT_TRUE(st);
  ASSERT_TRUE(st->step().value());
  EXPECT_EQ(st->column_int64(0).value(), 2);
}

TEST(Connection, PathWithZeroByteIsRefused) {
  std::string path = "/tmp/abc";
  path.push_back('\0');
  path += "def.db";
  auto conn = Connection::open(path, OpenMode::create);
  ASSERT_FALSE(conn);
  EXPECT_EQ(conn.error().message, "nul byte found in provided data at position: 8");
}

// A name that reads like a URI must still name the plain file of that name,
// in every mode, so the read side, the write side and a backup agree.
TEST(Connection, UriLikeNameIsAPlainFileName) {
  TempDir dir;
  auto old = fs::current_path();
  fs::current_path(dir.path());
  {
    auto created = Connection::open("file:plain.db?mode=memory", OpenMode::create);
    ASSERT_TRUE(created) << created.error().message;
    ASSERT_TRUE(created->exec("CREATE TABLE t (x); INSERT INTO t VALUES (7);"));
  }
  EXPECT_TRUE(fs::exists(dir.path() / "file:plain.db?mode=memory"));
  EXPECT_FALSE(fs::exists(dir.path() / "plain.db"));
  {
    auto ro = Connection::open("file:plain.db?mode=memory", OpenMode::read_only);
    ASSERT_TRUE(ro) << ro.error().message;
    auto st = ro->prepare("SELECT x FROM t");
    ASSERT_TRUE(st);
    ASSERT_TRUE(st->step().value());
    EXPECT_EQ(st->column_int64(0).value(), 7);
  }
  fs::current_path(old);
}

// The immutable opening reads the file its name names, whatever a URI would
// make of its characters, and leaves nothing beside it, a write-ahead file's
// "-wal" and "-shm" included.
TEST(Connection, AnImmutableOpeningReadsTheNamedFileAndMakesNothingBesideIt) {
  TempDir dir;
  for (const std::string name : {"plain.db", "a%20b.db", "what?immutable=0.db", "hash#tag.db", "file:x.db?mode=memory"}) {
    SCOPED_TRACE(name);
    const fs::path path = dir.path() / name;
    {
      auto made = Connection::open(path.string(), OpenMode::create);
      ASSERT_TRUE(made) << made.error().message;
      ASSERT_TRUE(made->exec("PRAGMA journal_mode = WAL; CREATE TABLE t (x); INSERT INTO t VALUES (7);"));
    }
    ASSERT_FALSE(fs::exists(path.string() + "-wal"));
    auto ro = Connection::open(path.string(), OpenMode::read_only_immutable);
    ASSERT_TRUE(ro) << ro.error().message;
    auto st = ro->prepare("SELECT x FROM t");
    ASSERT_TRUE(st) << st.error().message;
    ASSERT_TRUE(st->step().value());
    EXPECT_EQ(st->column_int64(0).value(), 7);
    EXPECT_FALSE(fs::exists(path.string() + "-wal"));
    EXPECT_FALSE(fs::exists(path.string() + "-shm"));
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 5);
}

TEST(Connection, AWriterWaitsForAnotherWritersLock) {
  TempDir dir;
  const std::string path = (dir.path() / "w.db").string();
  auto holder = Connection::open(path, OpenMode::create);
  ASSERT_TRUE(holder);
  ASSERT_TRUE(holder->exec("CREATE TABLE t (x); BEGIN IMMEDIATE; INSERT INTO t VALUES (1);"));
  auto other = Connection::open(path, OpenMode::read_write);
  ASSERT_TRUE(other);
  std::atomic<bool> trying = false;
  Result<void> waited = std::unexpected(Error{0, "not run"});
  std::thread writer([&] {
    trying = true;
    waited = other->exec("BEGIN IMMEDIATE; INSERT INTO t VALUES (2); COMMIT;");
  });
  while (!trying) std::this_thread::yield();
  // Some time for the other writer to find the lock taken; the commit then
  // frees it while the writer waits.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(holder->exec("COMMIT"));
  writer.join();
  ASSERT_TRUE(waited) << waited.error().message;
  auto n = holder->prepare("SELECT COUNT(*) FROM t");
  ASSERT_TRUE(n && n->step().value());
  EXPECT_EQ(n->column_int64(0).value(), 2);
}

TEST(Connection, SettingsOfEveryConnection) {
  TempDir dir;
  auto conn = Connection::open((dir.path() / "s.db").string(), OpenMode::create);
  ASSERT_TRUE(conn);
  auto fk = conn->prepare("PRAGMA foreign_keys");
  ASSERT_TRUE(fk && fk->step().value());
  EXPECT_EQ(fk->column_int64(0).value(), 1);
  // Extended result codes: a UNIQUE violation reports its extended code.
  ASSERT_TRUE(conn->exec("CREATE TABLE u (x UNIQUE); INSERT INTO u VALUES (1);"));
  auto dup = conn->exec("INSERT INTO u VALUES (1)");
  ASSERT_FALSE(dup);
  EXPECT_EQ(dup.error().code, SQLITE_CONSTRAINT_UNIQUE);
  EXPECT_EQ(dup.error().message, "UNIQUE constraint failed: u.x");
}

// SQLite can be put into single-thread mode only before its first use, so the
// check runs in a freshly started copy of this program.
TEST(Connection, SingleThreadedLibraryIsRefused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        sqlite3_shutdown();
        if (sqlite3_config(SQLITE_CONFIG_SINGLETHREAD) != SQLITE_OK) std::exit(2);
        sqlite3_initialize();
        auto conn = Connection::open(":memory:", OpenMode::create);
        bool refused = !conn && conn.error().message == "SQLite was compiled or configured for single-threaded use only";
        std::exit(refused ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Connection, ExecRunsEveryStatementAndStopsAtTheFirstError) {
  auto conn = Connection::open(":memory:", OpenMode::create);
  ASSERT_TRUE(conn);
  ASSERT_TRUE(conn->exec("CREATE TABLE t (x); -- comment\n INSERT INTO t VALUES (1); INSERT INTO t VALUES (2);"));
  auto bad = conn->exec("INSERT INTO t VALUES (3); INSERT INTO nowhere VALUES (4); INSERT INTO t VALUES (5);");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "no such table: nowhere");
  auto st = conn->prepare("SELECT group_concat(x) FROM t");
  ASSERT_TRUE(st && st->step().value());
  EXPECT_EQ(st->column_text(0).value(), "1,2,3");
}

TEST(Statement, BindsEachKindAndReadsByStorageClass) {
  auto conn = Connection::open(":memory:", OpenMode::create);
  ASSERT_TRUE(conn);
  auto st = conn->prepare("SELECT ?1, ?2, ?3, ?4, ?5, ?6");
  ASSERT_TRUE(st);
  EXPECT_EQ(st->parameter_count(), 6);
  ASSERT_TRUE(st->bind(1, std::int64_t{9007199254740993}));
  ASSERT_TRUE(st->bind(2, 2.5));
  ASSERT_TRUE(st->bind(3, std::string_view("héllo")));
  ASSERT_TRUE(st->bind(4, nullptr));
  ASSERT_TRUE(st->bind(5, std::optional<std::int64_t>{}));
  ASSERT_TRUE(st->bind(6, Value{std::string("v")}));
  ASSERT_TRUE(st->step().value());
  EXPECT_EQ(st->column_int64(0).value(), 9007199254740993);
  EXPECT_EQ(st->column_double(0).value(), 9007199254740992.0);  // an integer is converted
  EXPECT_EQ(st->column_double(1).value(), 2.5);
  EXPECT_EQ(st->column_text(2).value(), "héllo");
  EXPECT_EQ(st->column_optional_int64(3).value(), std::nullopt);
  EXPECT_EQ(st->column_optional_text(4).value(), std::nullopt);
  EXPECT_EQ(st->column_text(5).value(), "v");
  EXPECT_FALSE(st->step().value());
}

TEST(Statement, WrongStorageClassNamesKindIndexAndColumn) {
  auto conn = Connection::open(":memory:", OpenMode::create);
  ASSERT_TRUE(conn);
  auto st = conn->prepare("SELECT 1.5 AS r, NULL AS n, 'x' AS t, x'00' AS b, 3 AS i, CAST(x'ff' AS TEXT) AS bad");
  ASSERT_TRUE(st && st->step().value());
  // The error of one typed read, or "" when it succeeded.
  using Reader = std::string (*)(const Statement&, int);
  struct Case {
    Reader read;
    int index;
    const char* message;
  };
  constexpr Reader as_int = [](const Statement& s, int i) { auto r = s.column_int64(i); return r ? std::string() : r.error().message; };
  constexpr Reader as_real = [](const Statement& s, int i) { auto r = s.column_double(i); return r ? std::string() : r.error().message; };
  constexpr Reader as_text = [](const Statement& s, int i) { auto r = s.column_text(i); return r ? std::string() : r.error().message; };
  constexpr Reader as_opt_int = [](const Statement& s, int i) {
    auto r = s.column_optional_int64(i);
    return r ? std::string() : r.error().message;
  };
  const Case cases[] = {
      {as_int, 0, "Invalid column type Real at index: 0, name: r"},
      {as_int, 1, "Invalid column type Null at index: 1, name: n"},
      {as_real, 2, "Invalid column type Text at index: 2, name: t"},
      {as_text, 3, "Invalid column type Blob at index: 3, name: b"},
      {as_text, 4, "Invalid column type Integer at index: 4, name: i"},
      {as_opt_int, 2, "Invalid column type Text at index: 2, name: t"},
      {as_text, 5, "invalid UTF-8 text at index: 5, name: bad"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.read(*st, c.index), c.message);
  }
  EXPECT_FALSE(st->column_int64(6));  // past the last column
}

TEST(Utf8, Validation) {
  const std::pair<std::string, bool> cases[] = {
      {"plain", true},          {"\xC3\xA9", true},         {"\xE2\x82\xAC", true},  {"\xF0\x9F\x92\xB0", true},
      {"\xC3", false},          {"\xC0\xAF", false},        {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false},
      {"\xE0\x80\xAF", false},  {"a\xFF", false},
  };
  for (const auto& [text, ok] : cases) EXPECT_EQ(is_valid_utf8(text), ok) << text;
}

}  // namespace
}  // namespace tillora::sqlite
