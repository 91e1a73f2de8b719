#include "app/freed_memory.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace tillora {
namespace {

void* volatile kept_pointer = nullptr;  // so the compiler keeps the buffer

// A buffer of many MiB, as a forecast's text over decades, comes from the
// heap and stays there once freed, ready for the next command, instead of
// being mapped for itself and unmapped again.
TEST(FreedMemory, ALongAnswersBufferIsKeptForTheNextCommand) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer brings its own allocator";
#else
  keep_freed_memory_for_reuse();
  constexpr std::size_t kSize = 16 * 1024 * 1024;
  const struct mallinfo2 before = mallinfo2();
  kept_pointer = std::malloc(kSize);
  ASSERT_NE(kept_pointer, nullptr);
  std::memset(kept_pointer, 1, kSize);
  EXPECT_EQ(mallinfo2().hblkhd, before.hblkhd) << "mapped on its own";
  std::free(kept_pointer);
  EXPECT_GE(mallinfo2().fordblks, kSize) << "given back to the system";
#endif
}

// What one thread freed serves the next command on another thread: kept
// memory is not kept once for each thread that ever ran a command. Measured
// in a process of its own, started afresh, as a program's main starts: heaps
// that threads of earlier tests opened would otherwise decide the figure.
TEST(FreedMemory, AnotherThreadReusesWhatOneFreed) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer brings its own allocator";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto measure = [] {
    keep_freed_memory_for_reuse();
    constexpr std::size_t kSize = 16 * 1024 * 1024;
    auto use_and_free = [] {
      kept_pointer = std::malloc(kSize);
      if (kept_pointer == nullptr) std::_Exit(2);
      std::memset(kept_pointer, 1, kSize);
      std::free(kept_pointer);
    };
    use_and_free();
    const std::size_t held = mallinfo2().arena;
    // This thread stays in the heap it used while the other asks for its own.
    std::thread other(use_and_free);
    other.join();
    const std::size_t after = mallinfo2().arena;
    std::fprintf(stderr, "heap %zu bytes before the other thread, %zu after\n", held, after);
    std::_Exit(after < held + kSize ? 0 : 1);
  };
  EXPECT_EXIT(measure(), ::testing::ExitedWithCode(0), "") << "the other thread built a heap of its own";
#endif
}

}  // namespace
}  // namespace tillora
