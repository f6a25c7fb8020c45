#include "files/alloc.h"

#include "platform/log.h"
#include "platform/message_box.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr size_t kCheckLimit = 0x100000;  // live allocations the checker can hold

struct CheckedBlock {
    void* address;
    int serial;
    size_t size;
};

struct AllocState {
    int mode = -1;  // -1 not read yet, 0 off, 1 checking
    CheckedBlock* table = nullptr;
    size_t count = 0;
    int next_serial = 0;
    void (*stop_hook)() = nullptr;
};

AllocState g_alloc;

bool checking()
{
    if (g_alloc.mode < 0) {
        const char* env = getenv("SL_CHECK_ALLOC");
        g_alloc.mode = env && atoi(env) > 0 ? 1 : 0;
        if (g_alloc.mode) {
            g_alloc.table = static_cast<CheckedBlock*>(malloc(kCheckLimit * sizeof(CheckedBlock)));
            if (!g_alloc.table)
                g_alloc.mode = 0;
        }
    }
    return g_alloc.mode == 1;
}

void record(void* block, size_t size)
{
    if (g_alloc.count >= kCheckLimit) {
        fprintf(stderr, "Too many allocations to check!\n");
        g_alloc.mode = 0;
        return;
    }
    g_alloc.table[g_alloc.count++] = CheckedBlock{block, g_alloc.next_serial++, size};
}

// Index of a recorded block, searched from the newest; -1 when unknown.
long find_recorded(void* block)
{
    for (size_t i = g_alloc.count; i-- > 0;)
        if (g_alloc.table[i].address == block)
            return long(i);
    return -1;
}

void forget(size_t i)
{
    memmove(&g_alloc.table[i], &g_alloc.table[i + 1], (g_alloc.count - i - 1) * sizeof(CheckedBlock));
    g_alloc.count--;
}

}  // namespace

void* mem_alloc(size_t size)
{
    void* block = malloc(size);
    if (block && checking())
        record(block, size);
    return block;
}

void* mem_calloc(size_t count, size_t size)
{
    void* block = calloc(count, size);
    if (block && checking())
        record(block, count * size);
    return block;
}

void* mem_realloc(void* block, size_t size)
{
    if (!block)
        return mem_alloc(size);
    if (!checking())
        return realloc(block, size);
    long i = find_recorded(block);
    if (i < 0) {
        fprintf(stderr, "Allocation not found for %p!\n", block);
        return nullptr;
    }
    void* moved = realloc(block, size);
    if (!moved)
        return nullptr;  // the old block stays valid and recorded
    forget(size_t(i));
    record(moved, size);
    return moved;
}

void mem_free(void* block)
{
    if (!block)
        return;
    if (!checking()) {
        free(block);
        return;
    }
    long i = find_recorded(block);
    if (i < 0) {
        fprintf(stderr, "Allocation not found for %p!\n", block);
        return;
    }
    memset(block, 0, g_alloc.table[i].size);
    forget(size_t(i));
    free(block);
}

void mem_set_stop_hook(void (*hook)())
{
    g_alloc.stop_hook = hook;
}

void* mem_alloc_or_stop(size_t size)
{
    void* block = mem_alloc(size);
    if (block)
        return block;
    if (g_alloc.stop_hook)
        g_alloc.stop_hook();
    koru_message_box("Error", "Out of virtual memory");
    exit(1);
}

void mem_report()
{
    if (!checking())
        return;
    // Standard error, like the checker's other messages: the report runs at
    // exit after the log has been closed.
    for (size_t i = 0; i < g_alloc.count; i++)
        fprintf(stderr, "%p:%d\n", g_alloc.table[i].address, g_alloc.table[i].serial);
}

size_t mem_checked_count()
{
    return checking() ? g_alloc.count : 0;
}

void raise_working_set()
{
    long pages = sysconf(_SC_PHYS_PAGES);
    long page_size = sysconf(_SC_PAGESIZE);
    uint64_t physical = pages > 0 && page_size > 0 ? uint64_t(pages) * uint64_t(page_size) : 0;
    if (physical < 0x4000000u) {
        koru_log("Working set left alone - less than 64 MB physical memory\n");
        return;
    }
    uint64_t max = (physical < 0x80000000u ? physical : 0x80000000u) - 0x2000000u;
    uint64_t min = max < 0x40000000u ? max : 0x40000000u;
    koru_log("Setting working set range to %u - %u\n", unsigned(min), unsigned(max));
    // Linux keeps a process's pages resident without being asked; there is
    // no working-set quota to raise, so the request is always granted.
    koru_log("Working set successfully updated\n");
    // A mild boost: enough to win against background jobs, not enough to
    // starve the X server or the audio thread. Unprivileged users cannot go
    // below their current nice value, which is then reported as a failure.
    errno = 0;
    int current = getpriority(PRIO_PROCESS, 0);
    if (errno == 0 && current <= -5) {
        koru_log("Priority successfully set to high\n");
        return;
    }
    if (setpriority(PRIO_PROCESS, 0, -5) == 0)
        koru_log("Priority successfully set to high\n");
    else
        koru_log("Priority set failed\n");
}
