// How a process that runs commands keeps the memory they free.
#pragma once

namespace tillora {

// Keeps memory a command frees for the next command instead of handing it
// straight back to the system. Every command builds its model, its answer
// and their lists afresh (a month's checklist at a thousand bills is a few
// MiB, a forecast over decades tens of MiB). By default the C library maps
// each buffer of 128 KiB and more on its own and gives back all but a few
// hundred KiB of what is freed, raising both limits only as larger buffers
// come and go; so the next command faults every page in again, and on a
// virtual machine those faults cost more than the command's own work. The
// limits are set at once where the library would raise them at most:
// buffers of up to 32 MiB come from the heap, and up to 64 MiB of free
// memory stays at its top. Threads keep the C library's heaps of their own,
// so callers at once do not wait on one another; each heap keeps what its
// thread freed for that thread's next command. Call once, early, from the
// program's main, before any thread starts.
void keep_freed_memory_for_reuse();

}  // namespace tillora
