#include "app/startup_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tillora {
namespace {

TEST(StartupGate, StartReturnsAtOnceAndCommandsWaitForTheBootstrap) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::mutex m;
  std::vector<std::string> events;
  auto log = [&](std::string e) {
    std::lock_guard lock(m);
    events.push_back(std::move(e));
  };
  StartupGate gate([&] {
    if (released.wait_for(std::chrono::seconds(20)) != std::future_status::ready) log("never released");
    log("bootstrap done");
    return StartupOutcome{};
  });
  gate.start();  // on the window's thread: must not wait for the bootstrap
  std::atomic<bool> calling = false;
  auto command = std::async(std::launch::async, [&] {
    calling = true;
    auto refusal = gate.admit();
    log("admitted");
    return refusal;
  });
  while (!calling) std::this_thread::yield();
  release.set_value();
  EXPECT_FALSE(command.get().has_value());
  gate.finish();
  EXPECT_EQ(events, (std::vector<std::string>{"bootstrap done", "admitted"}));
}

TEST(StartupGate, ALastingProblemRefusesCommandsUntilABootstrapRunAgainSucceeds) {
  // The first call may arrive while the first bootstrap runs or after it ended.
  for (const bool first_bootstrap_ended : {false, true}) {
    SCOPED_TRACE(first_bootstrap_ended ? "first call after the start ended" : "first call during the start");
    int runs = 0;
    std::vector<StartupOutcome> outcomes = {
        {StartupProblem::damaged_file, "The data file x is damaged"},
        {StartupProblem::damaged_file, "The data file x is damaged"},
        {StartupProblem::none, ""},
    };
    StartupGate gate([&] { return outcomes.at(std::size_t(runs++)); });
    if (first_bootstrap_ended) {
      gate.start();
      gate.finish();
    }
    // The first call is answered with what the start found.
    auto refusal = gate.admit();
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(*refusal, (Error{ErrorCode::data_file_damaged, "The data file x is damaged"}));
    EXPECT_EQ(runs, 1);
    // Each later call ("Try again") looks again first.
    EXPECT_TRUE(gate.admit().has_value());
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(gate.admit().has_value()) << "once the problem is mended, commands run";
    EXPECT_FALSE(gate.admit().has_value());
    EXPECT_EQ(runs, 3);
  }
}

TEST(StartupGate, OtherOutcomesHoldNoCommandAndAreNotRunAgain) {
  struct Case {
    StartupProblem problem;
    bool refused;
  } cases[] = {
      {StartupProblem::passing, false},
      {StartupProblem::other, false},
      {StartupProblem::unresolved_path, true},  // only a restart can change it
  };
  for (const auto& c : cases) {
    int runs = 0;
    StartupGate gate([&] {
      ++runs;
      return StartupOutcome{c.problem, "words"};
    });
    for (int i = 0; i < 3; ++i) EXPECT_EQ(gate.admit().has_value(), c.refused) << int(c.problem);
    EXPECT_EQ(runs, 1) << int(c.problem);
  }
}

// A start-up that throws (a fault of ours) neither ends the process nor
// leaves the commands waiting: each is refused while it fails, and the next
// call runs it again, on the first start's thread and on a caller's alike.
TEST(StartupGate, AStartUpThatThrowsIsRefusedAndRunAgain) {
  int runs = 0;
  StartupGate gate([&]() -> StartupOutcome {
    switch (runs++) {
      case 0: throw std::runtime_error("out of file handles");
      case 1: return {StartupProblem::damaged_file, "The data file x is damaged"};
      case 2: throw std::runtime_error("out of memory");
      default: return {};
    }
  });
  gate.start();
  auto admit = [&] {
    // A gate that hung would never answer: fail the test instead of waiting for ever.
    auto call = std::async(std::launch::async, [&] { return gate.admit(); });
    if (call.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      ADD_FAILURE() << "a command waited for ever";
      std::abort();
    }
    return call.get();
  };
  auto first = admit();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->code, ErrorCode::internal);
  EXPECT_EQ(first->message, "the start-up failed: out of file handles");
  EXPECT_EQ(answered_code(first->code), "error") << "the page retries it";
  EXPECT_EQ(admit()->code, ErrorCode::data_file_damaged);
  EXPECT_EQ(admit()->message, "the start-up failed: out of memory");
  EXPECT_FALSE(admit().has_value());
  EXPECT_EQ(runs, 4);
}

// start(), admit() and finish() come from different threads (the window's
// hook, the commands' workers, the end of the process); finish() waits for
// the first start whichever comes first. Run under ThreadSanitizer too.
TEST(StartupGate, FinishMeetsStartFromAnotherThread) {
  for (int round = 0; round < 50; ++round) {
    std::atomic<bool> bootstrapped = false;
    StartupGate gate([&] {
      bootstrapped = true;
      return StartupOutcome{};
    });
    std::atomic<bool> go = false;
    std::thread hook([&] {
      while (!go) std::this_thread::yield();
      gate.start();
    });
    std::thread command([&] {
      while (!go) std::this_thread::yield();
      EXPECT_FALSE(gate.admit().has_value());
      EXPECT_TRUE(bootstrapped);
    });
    go = true;
    gate.finish();
    hook.join();
    command.join();
    gate.finish();
    EXPECT_TRUE(bootstrapped);
  }
}

}  // namespace
}  // namespace tillora
