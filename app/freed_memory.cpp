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
  // The number of heaps is left to the C library: commands run on whichever
  // thread is free (a thread per connection in the server, a small pool in
  // the window), and with one heap for every thread they waited on each
  // other at every allocation. Each thread's heap keeps what its commands
  // free for its next command.
}

}  // namespace tillora
