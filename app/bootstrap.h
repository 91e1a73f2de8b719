// Preparing the database once at start-up, and holding the window's commands
// until it is done.
//
// When a file is at the path it is opened read-write, which brings an older
// file up to the current schema; otherwise a fresh database is built under
// "<db>.creating" and moved into place only when complete, never over a file
// that appeared meanwhile. A file with nothing in it (0 bytes, or a database
// without a single table) is set up the same way, in its place. The data
// folders are made 0700 and the new file 0600.
//
// Nothing here stops the start-up: each problem is one line on standard
// error, and the outcome says whether it lasts. A lasting problem (a newer
// or damaged file, a folder or file that cannot be written, a backup that
// cannot be written, no known place for the data) stays until the person
// acts, so its outcome carries plain words saying what happened and what to
// do; a passing one (a lock another program held) is left to the commands'
// own openings, which the page retries.
#pragma once

#include "errors/error.h"

#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>

#include "app/api_error.h"
#include "app/context.h"
#include "errors/sqlite_error.h"

namespace tillora {

enum class StartupProblem {
  none,
  passing,              // another program held the file: the commands' openings meet it, if it stays
  other,                // reported; the commands meet it themselves (a failed migration is retried by a write)
  unresolved_path,      // lasting: where the data lives is unknown (only a restart can change that)
  newer_file,           // lasting
  damaged_file,         // lasting
  not_writable,         // lasting: the data folder or the data file cannot be written
  backup_not_writable,  // lasting: an older file that must be backed up before it is updated
};

struct StartupOutcome {
  StartupProblem problem = StartupProblem::none;
  std::string message;  // for a lasting problem: what happened, where, and what to do

  bool lasting() const;
};

// The error code the page receives for a lasting problem: "data_path_unknown",
// "data_file_newer", "data_file_damaged", "data_not_writable",
// "backup_not_writable"; "error" for the others.
std::string_view startup_problem_code(StartupProblem problem);
ErrorCode startup_error_code(StartupProblem problem);

// Prepares the database in process_context() (the path from db_path(), today
// from the clock); reports to std::cerr.
StartupOutcome bootstrap_database();

// The same in the caller's context (the path resolver's result and today, the
// date an older file's migration counts from), reporting to `err`.
StartupOutcome bootstrap_database(const CommandContext& ctx, std::ostream& err);

// Creates a fresh database at schema version 6 with its seed rows at `path`
// (folders included), unless something is already there.
std::expected<void, Error> create_fresh_db(const std::string& path);

// "<db>.creating": where a fresh database is built.
std::string creating_path(const std::string& db_path);

// Runs the start-up bootstrap off the window's thread and holds every command
// until it is done: the window paints at once, and the page's first calls
// wait for the database instead of racing it.
//
// After a lasting problem each command is refused with it, and the next
// command to come runs the bootstrap again first (the page's "Try again"),
// once for all the calls that arrive while it runs.
class StartupGate {
 public:
  using Bootstrap = std::function<StartupOutcome()>;
  explicit StartupGate(Bootstrap bootstrap);
  ~StartupGate();  // waits for a bootstrap still running
  StartupGate(const StartupGate&) = delete;
  StartupGate& operator=(const StartupGate&) = delete;

  // Starts the first bootstrap on a thread of its own and returns at once.
  void start();
  // Waits until the start-up is done; nothing when commands may run, or the
  // lasting problem's error (code and plain words) to answer with.
  std::optional<Error> admit();
  // Waits for a bootstrap still running (before the process ends).
  void finish();

 private:
  Bootstrap bootstrap_;
  std::thread first_;
  std::mutex mutex_;
  std::condition_variable done_;
  bool running_ = false;
  std::uint64_t runs_ = 0;  // bootstraps completed
  StartupOutcome outcome_;
  bool outcome_told_ = false;  // a caller has been answered with outcome_
};

}  // namespace tillora
