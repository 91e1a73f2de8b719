// How a process that runs commands keeps the memory they free.
#pragma once

namespace tillora {

// Keeps memory a command frees for the next command instead of handing it
// straight back to the system. Every command builds its model, its answer
// and their lists afresh (a month's checklist at a thousand bills is a few
// MiB); by default the C library gives back all but the last few hundred
// KiB at once and maps buffers of 128 KiB and more on their own, so the next
// command faults every page in again, and on a virtual machine those faults
// cost more than the command's own work. Kept: up to 8 MiB of free memory at
// the top of each heap, and buffers of up to 4 MiB served from the heap.
// Call once, early, from the program's main.
void keep_freed_memory_for_reuse();

}  // namespace tillora
