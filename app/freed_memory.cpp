#include "app/freed_memory.h"

#include <malloc.h>

namespace tillora {

void keep_freed_memory_for_reuse() {
  // Either limit also fixes the other, which the C library would otherwise
  // move as buffers come and go, so both are set; a refusal leaves the
  // defaults, which work.
  constexpr int kMiB = 1024 * 1024;
  (void)mallopt(M_MMAP_THRESHOLD, 32 * kMiB);
  (void)mallopt(M_TRIM_THRESHOLD, 64 * kMiB);
  // Commands run on whichever thread is free (a thread per connection in the
  // server, a small pool in the window), and a thread that finds the heap in
  // use would open a heap of its own: what the last command freed would then
  // sit out of reach while the next builds the same again beside it. One
  // heap keeps the kept memory one store, whichever thread asks.
  (void)mallopt(M_ARENA_MAX, 1);
}

}  // namespace tillora
