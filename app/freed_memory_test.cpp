#include "app/freed_memory.h"

#include <gtest/gtest.h>

#include <malloc.h>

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
// memory is not kept once for each thread that ever ran a command.
TEST(FreedMemory, AnotherThreadReusesWhatOneFreed) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer brings its own allocator";
#else
  keep_freed_memory_for_reuse();
  constexpr std::size_t kSize = 16 * 1024 * 1024;
  auto use_and_free = [] {
    kept_pointer = std::malloc(kSize);
    ASSERT_NE(kept_pointer, nullptr);
    std::memset(kept_pointer, 1, kSize);
    std::free(kept_pointer);
  };
  use_and_free();
  const std::size_t held = mallinfo2().arena;
  // This thread stays in the heap it used while the other asks for its own.
  std::thread other(use_and_free);
  other.join();
  EXPECT_LT(mallinfo2().arena, held + kSize) << "the other thread built a heap of its own";
#endif
}

}  // namespace
}  // namespace tillora
