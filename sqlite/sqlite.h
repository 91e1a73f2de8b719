// Thin RAII layer over the SQLite C API, shared by the read and write sides.
//
// Usage:
//   auto conn = sqlite::Connection::open(path, sqlite::OpenMode::read_only);
//   if (!conn) return std::unexpected(conn.error());
//   auto st = conn->prepare("SELECT id, label FROM bills WHERE id = ?1");
//   if (!st) ...;
//   if (auto b = st->bind(1, bill_id); !b) ...;
//   while (true) {
//     auto row = st->step();            // true: a row is ready; false: done
//     if (!row) ...;                    // the error, message included
//     if (!*row) break;
//     auto id = st->column_int64(0);    // expected<int64_t, Error>
//     auto label = st->column_optional_text(1);
//   }
//   conn->exec("BEGIN IMMEDIATE; ...; COMMIT;");  // multi-statement batch
//
// Rules kept here, once for everyone:
// - Every opening treats the path as a plain file name: a relative path that
//   would read as a URI ("file:...") is opened as "./file:...", so reading,
//   writing, creating and backing up name the same file. The one URI made here
//   is the immutable opening's, built from the absolute path with every byte
//   a URI would read otherwise escaped. A path with a zero byte is refused; so is a single-threaded
//   SQLite. Extended result codes are on, and a connection waits up to
//   5,000 ms for a lock another connection holds (trying every millisecond,
//   so that no waiter is starved by newer ones).
// - The typed column readers accept only the storage classes that the type
//   allows (a real column also takes an INTEGER); anything else is an Error
//   "Invalid column type {Null|Integer|Real|Text|Blob} at index: {i}, name: {n}".
//   Text readers also refuse bytes that are not valid UTF-8.
// - Statements and connections are released by their destructors.
// - A connection keeps the statements it prepared: `prepare` of a text it
//   prepared before hands out that statement again once its last user has
//   released it (which rewinds it and clears its bindings), so a connection
//   that lives on parses each statement once. Statements are still prepared
//   anew when the schema changes (SQLite does that by itself). The kept
//   statements are guarded by their own lock, so `prepare` (const, as every
//   reader holds a const connection) and a statement released on another
//   thread never race on them.
// - A connection and the statements it handed out serve one command at a
//   time: SQLite keeps one transaction per connection, so two threads on one
//   connection would share it. The connection pool is what holds this (it
//   lends a connection to one command and takes it back only when that
//   command is done); nothing here shares a connection otherwise. So a
//   connection is opened without SQLite's own lock around each of its calls
//   (SQLITE_OPEN_NOMUTEX; the library's shared state keeps its locks): taken
//   and released for every column of every row, that lock cost a long list
//   a fifth of its time.
// - A connection that was moved from answers `prepare` and `exec` with an
//   error (SQLITE_MISUSE), and SQL text longer than SQLite's int length is
//   refused (SQLITE_TOOBIG) rather than cut.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace tillora::sqlite {

// A database error: SQLite's (extended) result code and its message, or a
// failure of this layer (wrong column type, parameter count) with the nearest
// SQLite code.
struct Error {
  int code = 0;
  std::string message;
};

template <class T>
using Result = std::expected<T, Error>;

// A value bound to a parameter, each with its own type.
using Value = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

enum class OpenMode {
  read_only,   // existing file only
  read_write,  // existing file only
  create,      // read-write, creates the file when missing
  // Read-only, of a file no program changes while it is open (a copy just
  // written): no lock is taken and nothing is made beside it, not even a
  // write-ahead file's "-wal" and "-shm" for a copy of a file in that mode.
  read_only_immutable,
};

// The storage class of a column value in the current row.
enum class StorageClass { Null, Integer, Real, Text, Blob };
std::string_view storage_class_name(StorageClass c);

// Whether the bytes form valid UTF-8.
bool is_valid_utf8(std::string_view s);

class Statement;
class StatementCache;

class Connection {
 public:
  // Opens `path` in `mode` with the settings above. A failure to open reads
  // "{SQLite's message}: {path}".
  static Result<Connection> open(const std::string& path, OpenMode mode);

  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Prepares one statement (trailing text after the first statement is
  // ignored), or hands out the kept one of the same text.
  Result<Statement> prepare(std::string_view sql) const;
  // Runs every statement of a batch, discarding rows; stops at the first error.
  Result<void> exec(std::string_view sql) const;

  std::int64_t last_insert_rowid() const;
  // Rows changed by the most recent INSERT, UPDATE or DELETE.
  std::int64_t changes() const;

  sqlite3* handle() const { return db_; }

 private:
  explicit Connection(sqlite3* db);
  void close();
  sqlite3* db_ = nullptr;
  // Shared with the statements handed out, so one released after its
  // connection is finalized rather than kept.
  std::shared_ptr<StatementCache> cache_;
};

class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameters are numbered from 1.
  Result<void> bind(int index, std::int64_t v);
  Result<void> bind(int index, int v) { return bind(index, std::int64_t{v}); }
  Result<void> bind(int index, double v);
  Result<void> bind(int index, std::string_view v);
  Result<void> bind(int index, const char* v) { return bind(index, std::string_view(v)); }
  Result<void> bind(int index, const std::string& v) { return bind(index, std::string_view(v)); }
  Result<void> bind(int index, std::nullptr_t);
  Result<void> bind(int index, const Value& v);
  template <class T>
  Result<void> bind(int index, const std::optional<T>& v) {
    return v ? bind(index, *v) : bind(index, nullptr);
  }
  int parameter_count() const;

  // Advances to the next row: true when a row is ready, false at the end.
  Result<bool> step();
  // Runs the statement to its end, discarding rows.
  Result<void> run();
  // Rewinds the statement for another run; the bindings stay.
  Result<void> reset();

  int column_count() const;
  std::string column_name(int i) const;
  // The storage class of column i of the current row.
  StorageClass column_class(int i) const;

  // Typed readers of column i of the current row (see the rules above).
  Result<std::int64_t> column_int64(int i) const;          // INTEGER
  Result<double> column_double(int i) const;               // INTEGER or REAL
  Result<std::string> column_text(int i) const;            // TEXT, valid UTF-8
  Result<std::optional<std::int64_t>> column_optional_int64(int i) const;
  Result<std::optional<double>> column_optional_double(int i) const;
  Result<std::optional<std::string>> column_optional_text(int i) const;
  // The text readers' checks, the bytes in place (valid as raw_text_view's).
  Result<std::string_view> column_text_view(int i) const;
  Result<std::optional<std::string_view>> column_optional_text_view(int i) const;
  // Raw access for callers that decide by storage class themselves.
  std::int64_t raw_int64(int i) const;
  double raw_double(int i) const;
  std::string raw_text(int i) const;  // bytes as stored, not checked
  // The same bytes in place, valid until the statement steps or reads column i
  // as another kind.
  std::string_view raw_text_view(int i) const;

  sqlite3_stmt* handle() const { return stmt_; }

 private:
  friend class Connection;
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  Statement(sqlite3* db, sqlite3_stmt* stmt, std::shared_ptr<StatementCache> cache, std::string sql);
  void release();
  Error error_here() const;
  Error column_type_error(int i) const;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  // Where the statement goes back to when released, under its text; none for
  // one that is finalized (the statements of an `exec` batch).
  std::shared_ptr<StatementCache> cache_;
  std::string sql_;
};

// Schema questions, answered from sqlite_master and pragma_table_info (names
// compared as SQLite resolves them, without regard to ASCII case). A failure to
// ask is an error, never a "no".
Result<bool> has_table(const Connection& conn, std::string_view table);
Result<bool> has_column(const Connection& conn, std::string_view table, std::string_view column);

}  // namespace tillora::sqlite
