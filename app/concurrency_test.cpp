// Concurrent writers through the dispatch, as the desktop shell's worker
// threads and the HTTP server's connections make them: every write waits for
// the others within the busy timeout instead of failing, every acknowledged
// write is in the file afterwards, and a row written by several threads ends
// with the value of the write acknowledged last.
#include "app/cmd_test_db.h"
#include "errors/sqlite_error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace tillora {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int kWriters = 8;
constexpr int kWritesEach = 250;

// How many of a thread's writes are of each kind (k % 4).
int writes_of_kind(int kind) { return (kWritesEach - kind + 3) / 4; }

// One acknowledged write of the shared row: its value and when its call began and ended.
struct SharedWrite {
  std::string notes;
  Clock::time_point began;
  Clock::time_point ended;
};

class ConcurrentWriters : public testing::CommandDbTest {
 protected:
  std::int64_t account(std::string_view name) {
    return ok("create_account", {{"body", {{"name", name}, {"type", "checking"}, {"current_balance", 0}}}})["id"]
        .get<std::int64_t>();
  }
};

TEST_F(ConcurrentWriters, EveryAcknowledgedWriteLandsAndTheLastOneWins) {
  const std::int64_t shared = account("Shared");
  std::vector<std::int64_t> own;
  for (int i = 0; i < kWriters; ++i) own.push_back(account(fmt::format("Own {}", i)));

  std::mutex mutex;
  std::vector<std::string> failures;
  std::vector<SharedWrite> shared_writes;
  auto record_failure = [&](std::string_view what, const Answer& a) {
    std::lock_guard lock(mutex);
    failures.push_back(fmt::format("{}: {}", what, a.message()));
  };

  std::atomic<int> writers_left = kWriters;
  std::atomic<int> projections = 0;
  std::thread reader([&] {
    while (writers_left > 0) {
      Answer a = dispatch("project", {{"req", {{"start_month", "2026-01"}, {"end_month", "2027-12"}}}});
      if (!a.ok()) record_failure("project", a);
      ++projections;
    }
  });

  std::vector<std::thread> writers;
  for (int i = 0; i < kWriters; ++i) {
    writers.emplace_back([&, i] {
      for (int k = 0; k < kWritesEach; ++k) {
        const std::string tag = fmt::format("t{}-{}", i, k);
        switch (k % 4) {
          case 0: {  // the same row as every other thread
            const auto began = Clock::now();
            Answer a = dispatch("update_account", {{"accountId", shared}, {"body", {{"notes", tag}}}});
            const auto ended = Clock::now();
            if (!a.ok()) {
              record_failure(tag, a);
            } else {
              std::lock_guard lock(mutex);
              shared_writes.push_back({tag, began, ended});
            }
            break;
          }
          case 1: {  // a row of this thread's own
            Answer a = dispatch("update_account", {{"accountId", own[i]}, {"body", {{"notes", tag}}}});
            if (!a.ok()) record_failure(tag, a);
            break;
          }
          case 2: {  // a new row
            Answer a = dispatch("create_bill", {{"body", {{"label", tag}, {"default_amount", k}, {"start_month", "2026-01"}}}});
            if (!a.ok()) record_failure(tag, a);
            break;
          }
          case 3: {  // another column of this thread's row
            Answer a = dispatch("update_balance", {{"accountId", own[i]}, {"body", {{"current_balance", k}}}});
            if (!a.ok()) record_failure(tag, a);
            break;
          }
        }
      }
      --writers_left;
    });
  }
  for (auto& w : writers) w.join();
  reader.join();

  ASSERT_THAT(failures, ::testing::IsEmpty());
  EXPECT_GT(projections.load(), 0);

  // Every new row, each once.
  EXPECT_EQ(count("bills"), kWriters * writes_of_kind(2));
  for (int i = 0; i < kWriters; ++i)
    for (int k = 2; k < kWritesEach; k += 4)
      EXPECT_EQ(count("bills", fmt::format("label = 't{}-{}' AND default_amount = {}", i, k, k)), 1) << i << " " << k;

  // A thread's own row holds its last write of each column.
  auto last_of_kind = [](int kind) {
    int k = kWritesEach - 1;
    while (k % 4 != kind) --k;
    return k;
  };
  const json accounts = ok("list_accounts");
  for (int i = 0; i < kWriters; ++i) {
    for (const json& a : accounts) {
      if (a["id"] != own[i]) continue;
      EXPECT_EQ(a["notes"], fmt::format("t{}-{}", i, last_of_kind(1)));
      EXPECT_EQ(a["current_balance"], double(last_of_kind(3)));
    }
  }

  // The shared row holds an acknowledged write that no other acknowledged
  // write could have followed: none began after it had been answered.
  ASSERT_EQ(shared_writes.size(), std::size_t(kWriters * writes_of_kind(0)));
  std::string final_notes;
  for (const json& a : accounts)
    if (a["id"] == shared) final_notes = a["notes"].get<std::string>();
  auto last = std::ranges::find(shared_writes, final_notes, &SharedWrite::notes);
  ASSERT_NE(last, shared_writes.end()) << final_notes << " is no acknowledged write";
  for (const SharedWrite& w : shared_writes)
    EXPECT_FALSE(w.began > last->ended) << w.notes << " began after " << last->notes << " was answered, yet "
                                        << last->notes << " is the stored value";

  EXPECT_EQ(testing::scalar(db, "SELECT COUNT(*) FROM pragma_integrity_check WHERE integrity_check <> 'ok'"), 0);
}

// A write that waits out the whole lock wait behind another program's hold
// on the file is refused in plain words, under its own code, and writes
// nothing.
TEST_F(ConcurrentWriters, AWriteRefusedAfterTheLockWaitSaysTheFileIsBusy) {
  ASSERT_TRUE(db.exec("BEGIN IMMEDIATE"));
  Answer a = dispatch("create_account", {{"body", {{"name", "Waiting"}, {"type", "checking"}}}});
  ASSERT_TRUE(db.exec("ROLLBACK"));
  ASSERT_FALSE(a.ok()) << a.value.dump();
  EXPECT_EQ(a.value["code"], "data_file_busy") << a.value.dump();
  EXPECT_EQ(a.value["rule"], "busy");
  EXPECT_EQ(a.message(), "create_account: " + std::string(kDataFileBusy));
  EXPECT_THAT(a.message(), ::testing::Not(::testing::HasSubstr("sqlite")));
  EXPECT_EQ(count("accounts", "name = 'Waiting'"), 0);
}

}  // namespace
}  // namespace tillora
