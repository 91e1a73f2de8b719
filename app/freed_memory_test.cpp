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

// A thread other than the first keeps a heap of its own (callers at once
// do not wait on one heap), and that heap too serves a long answer's buffer
// without mapping it apart and keeps it once freed: the thread's next
// command reuses it instead of asking the system again.
TEST(FreedMemory, AnotherThreadKeepsWhatItFreedForItsNextCommand) {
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
  std::thread other([&] {
    const std::size_t mapped = mallinfo2().hblkhd;
    kept_pointer = std::malloc(kSize);
    ASSERT_NE(kept_pointer, nullptr);
    std::memset(kept_pointer, 1, kSize);
    EXPECT_EQ(mallinfo2().hblkhd, mapped) << "mapped on its own";
    std::free(kept_pointer);
    const std::size_t held = mallinfo2().arena;
    for (int i = 0; i < 3; ++i) use_and_free();
    EXPECT_EQ(mallinfo2().arena, held) << "the thread's next commands asked the system for more";
    EXPECT_GE(mallinfo2().fordblks, kSize) << "given back to the system";
  });
  other.join();
#endif
}

}  // namespace
}  // namespace tillora
