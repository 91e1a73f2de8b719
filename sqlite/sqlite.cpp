#include "sqlite/sqlite.h"

#include <sqlite3.h>

#include <filesystem>

#include <fmt/format.h>

#include <chrono>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace tillora::sqlite {

namespace {

constexpr auto kBusyTimeout = std::chrono::milliseconds(5000);

// How a connection waits for a lock another connection holds: it tries again
// every millisecond for up to kBusyTimeout, then gives up (SQLITE_BUSY).
// SQLite's own busy timeout sleeps longer and longer between tries (up to
// 100 ms), so under steady contention the connection that has waited longest
// tries least often and can lose the lock to newer waiters until its time is
// up; trying at an even pace keeps every waiter's chance the same.
// A connection is used by one thread at a time, and a thread waits for one
// lock at a time, so the start of the wait is kept per thread.
int wait_for_lock(void*, int tries) {
  thread_local std::chrono::steady_clock::time_point started;
  const auto now = std::chrono::steady_clock::now();
  if (tries == 0) started = now;
  if (now - started >= kBusyTimeout) return 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return 1;
}

// SQLite's mutex allocator hands out this fixed non-pointer when the library
// was configured single-threaded at run time; the threadsafe() flag alone only
// reports how it was compiled.
constexpr std::uintptr_t kSingleThreadMutexMagic = 8;

bool runs_single_threaded() {
  if (sqlite3_threadsafe() == 0) return true;
  sqlite3_mutex* m = sqlite3_mutex_alloc(SQLITE_MUTEX_FAST);
  bool single = reinterpret_cast<std::uintptr_t>(m) == kSingleThreadMutexMagic;
  sqlite3_mutex_free(m);
  return single;
}

Error error_of(sqlite3* db) {
  if (db == nullptr) return Error{SQLITE_NOMEM, "out of memory"};
  return Error{sqlite3_extended_errcode(db), sqlite3_errmsg(db)};
}

int flags_of(OpenMode mode) {
  switch (mode) {
    case OpenMode::read_only: return SQLITE_OPEN_READONLY;
    case OpenMode::read_write: return SQLITE_OPEN_READWRITE;
    case OpenMode::create: return SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    case OpenMode::read_only_immutable: return SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
  }
  return SQLITE_OPEN_READONLY;
}

// "file://" and the absolute path, '%', '?' and '#' escaped (a URI would
// read them as an escape, the query and the fragment), then the flag.
std::string immutable_uri(const std::string& path) {
  std::error_code ec;
  const std::string absolute = std::filesystem::absolute(path, ec).string();
  std::string uri = "file://";
  for (char c : ec ? path : absolute) {
    if (c == '%' || c == '?' || c == '#')
      uri += fmt::format("%{:02X}", unsigned(static_cast<unsigned char>(c)));
    else
      uri += c;
  }
  return uri + "?immutable=1";
}

}  // namespace

std::string_view storage_class_name(StorageClass c) {
  switch (c) {
    case StorageClass::Null: return "Null";
    case StorageClass::Integer: return "Integer";
    case StorageClass::Real: return "Real";
    case StorageClass::Text: return "Text";
    case StorageClass::Blob: return "Blob";
  }
  return "Null";
}

bool is_valid_utf8(std::string_view s) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (i + len > n) return false;
    unsigned char c1 = static_cast<unsigned char>(s[i + 1]);
    if (c1 < lo || c1 > hi) return false;
    for (std::size_t k = 2; k < len; ++k) {
      unsigned char ck = static_cast<unsigned char>(s[i + k]);
      if (ck < 0x80 || ck > 0xBF) return false;
    }
    i += len;
  }
  return true;
}

// ---- Statement cache ----

// The idle statements of one connection, by SQL text. `prepare` is const and
// a statement may be released on another thread than the one that prepared
// it, so the cache guards itself rather than trusting every caller to keep a
// connection on one thread.
class StatementCache {
 public:
  ~StatementCache() { clear(); }

  // An idle statement of this text, or null.
  sqlite3_stmt* take(std::string_view sql) {
    std::lock_guard lock(mutex_);
    auto found = idle_.find(sql);
    if (found == idle_.end() || found->second.empty()) return nullptr;
    sqlite3_stmt* stmt = found->second.back();
    found->second.pop_back();
    --count_;
    return stmt;
  }

  // Keeps a released statement, rewound and unbound; past the bound (texts
  // made on the fly could otherwise pile up) it is finalized instead.
  void give_back(std::string sql, sqlite3_stmt* stmt) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    std::lock_guard lock(mutex_);
    if (closed_ || count_ >= kMaxKept) {
      sqlite3_finalize(stmt);
      return;
    }
    idle_[std::move(sql)].push_back(stmt);
    ++count_;
  }

  // Finalizes every idle statement; later ones are finalized when released.
  void clear() {
    std::lock_guard lock(mutex_);
    for (auto& [sql, stmts] : idle_)
      for (sqlite3_stmt* stmt : stmts) sqlite3_finalize(stmt);
    idle_.clear();
    count_ = 0;
    closed_ = true;
  }

 private:
  static constexpr std::size_t kMaxKept = 256;
  std::mutex mutex_;
  std::map<std::string, std::vector<sqlite3_stmt*>, std::less<>> idle_;
  std::size_t count_ = 0;
  bool closed_ = false;
};

// ---- Connection ----

Result<Connection> Connection::open(const std::string& path, OpenMode mode) {
  if (auto nul = path.find('\0'); nul != std::string::npos)
    return std::unexpected(Error{SQLITE_MISUSE, fmt::format("nul byte found in provided data at position: {}", nul)});
  // SQLite counts every allocation it makes under one process-wide lock
  // unless told not to; nothing here reads those counts, and with a command
  // on each of several threads that lock is where they wait on each other.
  // It can only be said before SQLite starts, so the first opening says it.
  [[maybe_unused]] static const int memstatus_off = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  if (runs_single_threaded())
    return std::unexpected(Error{SQLITE_MISUSE, "SQLite was compiled or configured for single-threaded use only"});

  // This SQLite may be built to read "file:" names as URIs even without the
  // URI flag; "./" keeps such a relative name a plain file name.
  std::string file = mode == OpenMode::read_only_immutable ? immutable_uri(path)
                     : path.starts_with("file:")          ? "./" + path
                                                          : path;

  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, flags_of(mode) | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    Error e = error_of(db);
    e.message = fmt::format("{}: {}", e.message, path);
    sqlite3_close_v2(db);
    return std::unexpected(std::move(e));
  }
  Connection conn(db);
  sqlite3_extended_result_codes(db, 1);
  if (sqlite3_busy_handler(db, wait_for_lock, nullptr) != SQLITE_OK) return std::unexpected(error_of(db));
  // This SQLite is not built with foreign keys on by default; every connection
  // enforces them.
  if (auto fk = conn.exec("PRAGMA foreign_keys = ON"); !fk) return std::unexpected(fk.error());
  return conn;
}

Connection::Connection(sqlite3* db) : db_(db), cache_(std::make_shared<StatementCache>()) {}

Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), cache_(std::move(other.cache_)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    close();
    db_ = std::exchange(other.db_, nullptr);
    cache_ = std::move(other.cache_);
  }
  return *this;
}

Connection::~Connection() { close(); }

void Connection::close() {
  if (cache_) cache_->clear();
  cache_.reset();
  // A statement still out keeps the handle open until it is finalized.
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

namespace {
// A connection moved from or closed has no handle left to work on.
Error closed_connection() { return Error{SQLITE_MISUSE, "the database connection is closed"}; }

// SQLite takes a statement's length as an int; a longer text would be cut.
Result<int> sql_length(std::size_t size) {
  if (size > std::size_t(std::numeric_limits<int>::max()))
    return std::unexpected(Error{SQLITE_TOOBIG, fmt::format("SQL text of {} bytes is too long", size)});
  return int(size);
}
}  // namespace

Result<Statement> Connection::prepare(std::string_view sql) const {
  if (db_ == nullptr) return std::unexpected(closed_connection());
  auto length = sql_length(sql.size());
  if (!length) return std::unexpected(length.error());
  if (sqlite3_stmt* kept = cache_->take(sql)) return Statement(db_, kept, cache_, std::string(sql));
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql.data(), *length, SQLITE_PREPARE_PERSISTENT, &stmt,
                              nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return std::unexpected(error_of(db_));
  }
  if (stmt == nullptr) return std::unexpected(Error{SQLITE_MISUSE, "empty SQL statement"});
  return Statement(db_, stmt, cache_, std::string(sql));
}

Result<void> Connection::exec(std::string_view sql) const {
  if (db_ == nullptr) return std::unexpected(closed_connection());
  if (auto length = sql_length(sql.size()); !length) return std::unexpected(length.error());
  const char* tail = sql.data();
  const char* end = sql.data() + sql.size();
  while (tail < end) {
    sqlite3_stmt* raw = nullptr;
    const char* next = nullptr;
    int rc = sqlite3_prepare_v2(db_, tail, int(end - tail), &raw, &next);
    if (rc != SQLITE_OK) {
      sqlite3_finalize(raw);
      return std::unexpected(error_of(db_));
    }
    tail = next;
    if (raw == nullptr) continue;  // only blanks or comments remained
    Statement st(db_, raw);
    if (auto r = st.run(); !r) return r;
  }
  return {};
}

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }

std::int64_t Connection::changes() const { return sqlite3_changes64(db_); }

// ---- Statement ----

Statement::Statement(sqlite3* db, sqlite3_stmt* stmt, std::shared_ptr<StatementCache> cache, std::string sql)
    : db_(db), stmt_(stmt), cache_(std::move(cache)), sql_(std::move(sql)) {}

Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      stmt_(std::exchange(other.stmt_, nullptr)),
      cache_(std::move(other.cache_)),
      sql_(std::move(other.sql_)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    release();
    db_ = std::exchange(other.db_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
    cache_ = std::move(other.cache_);
    sql_ = std::move(other.sql_);
  }
  return *this;
}

Statement::~Statement() { release(); }

void Statement::release() {
  if (stmt_ == nullptr) return;
  if (cache_)
    cache_->give_back(std::move(sql_), stmt_);
  else
    sqlite3_finalize(stmt_);
  stmt_ = nullptr;
  cache_.reset();
}

Error Statement::error_here() const { return error_of(db_); }

namespace {
Result<void> check_bind(int rc, sqlite3* db) {
  if (rc == SQLITE_OK) return {};
  return std::unexpected(error_of(db));
}
}  // namespace

Result<void> Statement::bind(int index, std::int64_t v) { return check_bind(sqlite3_bind_int64(stmt_, index, v), db_); }

Result<void> Statement::bind(int index, double v) { return check_bind(sqlite3_bind_double(stmt_, index, v), db_); }

Result<void> Statement::bind(int index, std::string_view v) {
  return check_bind(sqlite3_bind_text64(stmt_, index, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8), db_);
}

Result<void> Statement::bind(int index, std::nullptr_t) { return check_bind(sqlite3_bind_null(stmt_, index), db_); }

Result<void> Statement::bind(int index, const Value& v) {
  return std::visit([&](const auto& x) -> Result<void> {
    using T = std::decay_t<decltype(x)>;
    if constexpr (std::is_same_v<T, std::string>)
      return bind(index, std::string_view(x));
    else
      return bind(index, x);
  }, v);
}

int Statement::parameter_count() const { return sqlite3_bind_parameter_count(stmt_); }

Result<bool> Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return std::unexpected(error_here());
}

Result<void> Statement::run() {
  while (true) {
    auto r = step();
    if (!r) return std::unexpected(r.error());
    if (!*r) return {};
  }
}

Result<void> Statement::reset() {
  if (sqlite3_reset(stmt_) != SQLITE_OK) return std::unexpected(error_here());
  return {};
}

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

std::string Statement::column_name(int i) const {
  const char* n = sqlite3_column_name(stmt_, i);
  return n ? n : "";
}

StorageClass Statement::column_class(int i) const {
  switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_INTEGER: return StorageClass::Integer;
    case SQLITE_FLOAT: return StorageClass::Real;
    case SQLITE_TEXT: return StorageClass::Text;
    case SQLITE_BLOB: return StorageClass::Blob;
    default: return StorageClass::Null;
  }
}

Error Statement::column_type_error(int i) const {
  if (i < 0 || i >= column_count())
    return Error{SQLITE_RANGE, fmt::format("Invalid column index: {}", i)};
  return Error{SQLITE_MISMATCH, fmt::format("Invalid column type {} at index: {}, name: {}",
                                            storage_class_name(column_class(i)), i, column_name(i))};
}

std::int64_t Statement::raw_int64(int i) const { return sqlite3_column_int64(stmt_, i); }

double Statement::raw_double(int i) const { return sqlite3_column_double(stmt_, i); }

std::string Statement::raw_text(int i) const { return std::string(raw_text_view(i)); }

std::string_view Statement::raw_text_view(int i) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
  int n = sqlite3_column_bytes(stmt_, i);
  return p ? std::string_view(p, static_cast<std::size_t>(n)) : std::string_view();
}

Result<std::int64_t> Statement::column_int64(int i) const {
  if (i < 0 || i >= column_count() || column_class(i) != StorageClass::Integer)
    return std::unexpected(column_type_error(i));
  return raw_int64(i);
}

Result<double> Statement::column_double(int i) const {
  if (i < 0 || i >= column_count()) return std::unexpected(column_type_error(i));
  StorageClass c = column_class(i);
  if (c == StorageClass::Integer) return static_cast<double>(raw_int64(i));
  if (c == StorageClass::Real) return raw_double(i);
  return std::unexpected(column_type_error(i));
}

Result<std::string_view> Statement::column_text_view(int i) const {
  if (i < 0 || i >= column_count() || column_class(i) != StorageClass::Text)
    return std::unexpected(column_type_error(i));
  const std::string_view s = raw_text_view(i);
  if (!is_valid_utf8(s))
    return std::unexpected(Error{SQLITE_MISMATCH, fmt::format("invalid UTF-8 text at index: {}, name: {}", i,
                                                              column_name(i))});
  return s;
}

Result<std::string> Statement::column_text(int i) const {
  auto s = column_text_view(i);
  if (!s) return std::unexpected(std::move(s.error()));
  return std::string(*s);
}

Result<std::optional<std::int64_t>> Statement::column_optional_int64(int i) const {
  if (i >= 0 && i < column_count() && column_class(i) == StorageClass::Null) return std::nullopt;
  return column_int64(i);
}

Result<std::optional<double>> Statement::column_optional_double(int i) const {
  if (i >= 0 && i < column_count() && column_class(i) == StorageClass::Null) return std::nullopt;
  return column_double(i);
}

Result<std::optional<std::string>> Statement::column_optional_text(int i) const {
  if (i >= 0 && i < column_count() && column_class(i) == StorageClass::Null) return std::nullopt;
  return column_text(i);
}

Result<std::optional<std::string_view>> Statement::column_optional_text_view(int i) const {
  if (i >= 0 && i < column_count() && column_class(i) == StorageClass::Null) return std::nullopt;
  return column_text_view(i);
}

// ---- schema questions ----

namespace {
Result<bool> ask_exists(const Connection& conn, std::string_view sql, std::string_view a, std::string_view b) {
  auto st = conn.prepare(sql);
  if (!st) return std::unexpected(st.error());
  if (auto r = st->bind(1, a); !r) return std::unexpected(r.error());
  if (!b.empty())
    if (auto r = st->bind(2, b); !r) return std::unexpected(r.error());
  auto row = st->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::unexpected(Error{SQLITE_ERROR, "Query returned no rows"});
  auto v = st->column_int64(0);
  if (!v) return std::unexpected(v.error());
  return *v != 0;
}
}  // namespace

Result<bool> has_table(const Connection& conn, std::string_view table) {
  return ask_exists(conn,
                    "SELECT EXISTS(SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE)",
                    table, {});
}

Result<bool> has_column(const Connection& conn, std::string_view table, std::string_view column) {
  return ask_exists(conn, "SELECT EXISTS(SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2 COLLATE NOCASE)", table,
                    column);
}

}  // namespace tillora::sqlite
