// Allocation wrappers, the allocation checker and the process's memory and
// priority requests.
//
// With SL_CHECK_ALLOC set to a number above 0 (read on the first call), every
// live allocation is recorded with a serial number so leaks and bad frees can
// be traced: freed blocks are zero-filled, unknown blocks are reported and
// not freed, and mem_report() lists what is still live at exit.
#pragma once
#include <cstddef>

void* mem_alloc(size_t size);
void* mem_calloc(size_t count, size_t size);
void* mem_realloc(void* block, size_t size);
void mem_free(void* block);

// For allocations that must not fail: on failure the out-of-memory stop runs
// (the registered stop hook closes audio and window, a box titled "Error"
// says "Out of virtual memory") and the process exits with status 1.
void* mem_alloc_or_stop(size_t size);
// The hook run by the out-of-memory stop before the message box, so that the
// layers that own the audio output and the window can close them.
void mem_set_stop_hook(void (*hook)());

// With the checker on, writes "address:serial" for every live allocation to
// standard error.
void mem_report();
// Number of allocations the checker holds (0 when it is off).
size_t mem_checked_count();

// After a track load: asks to keep the process resident and raises its
// priority a little. Logs what it did.
void raise_working_set();
