/*
 * Builds a sorted table once: every regular file in the search folders and every member of the
 * ".saf" archives among them, answering lookups by binary search. file_index_build lists the
 * folders recursively and sorts, reads each archive found among those loose rows, sorts again,
 * then collects the distinct names. All of it lives in g_index; the lookups report nothing until
 * it is built. Each row owns one string, the loose file's path or the member's name, and
 * file_index_free releases them all.
 */
#include "files/file_index.h"

#include "files/alloc.h"
#include "files/archive.h"
#include "files/folders.h"
#include "platform/log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

// First capacity of the row array; it doubles on each later growth: 16, 32, 64 and so on.
constexpr int kInitialRows = 16;

FileIndex g_index{};
void (*g_progress)() = nullptr;
// Returned when the name list could not be allocated, so callers still get a null-terminated list.
const char* const kNoNames[] = {nullptr};

void tick()
{
    if (g_progress)
        g_progress();
}

int fold(unsigned char c)
{
    // Only ASCII A to Z are folded; bytes from 128 up compare as they are.
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

}  // namespace

int file_name_compare(const char* a, const char* b)
{
    for (;; a++, b++) {
        int ca = fold(static_cast<unsigned char>(*a));
        int cb = fold(static_cast<unsigned char>(*b));
        // Stops at the first difference or at the shared terminator. "Abc" against "abd" gives 'c'
        // - 'd' = -1, and a name that is a prefix of another sorts first because its 0 is below
        // any other byte.
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

namespace {

bool row_before(const IndexEntry& a, const IndexEntry& b)
{
    int order = file_name_compare(a.relative, b.relative);
    // Among equal names the lower rank comes first, so lower_bound in file_index_find lands on the
    // winning row.
    return order != 0 ? order < 0 : a.rank < b.rank;
}

char* copy_string(const char* text, size_t length)
{
    auto* copy = static_cast<char*>(mem_alloc(length + 1));
    if (copy) {
        memcpy(copy, text, length);
        copy[length] = '\0';
    }
    return copy;
}

// Appends a row that owns `owned`. False (and `owned` freed) when the array
// cannot grow.
bool add_row(char* owned, const char* container, const char* relative, int64_t offset, int64_t size, int rank)
{
    if (!owned)
        return false;
    if (g_index.count == g_index.capacity) {
        int capacity = g_index.capacity ? g_index.capacity * 2 : kInitialRows;
        auto* rows = static_cast<IndexEntry*>(mem_realloc(g_index.rows, sizeof(IndexEntry) * size_t(capacity)));
        // When growth fails the old array stays valid; only the new string is dropped.
        if (!rows) {
            mem_free(owned);
            return false;
        }
        g_index.rows = rows;
        g_index.capacity = capacity;
    }
    // A size above INT32_MAX is stored as INT32_MAX.
    g_index.rows[g_index.count++] =
        IndexEntry{owned, container, relative, int32_t(offset), int32_t(std::min<int64_t>(size, INT32_MAX)), rank};
    return true;
}

// Rows for every regular file under `directory` (a path ending in '/').
// `open_folders` holds the folders being listed, so that a symbolic link back
// up the tree is not followed round for ever. False when memory ran out.
bool list_folder(const std::string& directory, size_t root_length, int rank,
                 std::vector<std::pair<dev_t, ino_t>>& open_folders)
{
    DIR* dir = opendir(directory.c_str());
    // A folder that cannot be opened is passed over and does not count as running out of memory.
    if (!dir)
        return true;
    tick();
    bool ok = true;
    std::string path;
    while (const dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
            continue;
        path = directory + entry->d_name;
        struct stat info;
        // stat follows symbolic links, so a link to a folder is listed as a folder and a broken
        // link is skipped.
        if (stat(path.c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            // A folder is identified by device and inode, so it is recognised even when a link
            // reaches it by another path.
            std::pair<dev_t, ino_t> id{info.st_dev, info.st_ino};
            if (std::find(open_folders.begin(), open_folders.end(), id) != open_folders.end())
                continue;
            open_folders.push_back(id);
            ok = list_folder(path + "/", root_length, rank, open_folders);
            open_folders.pop_back();
        } else if (S_ISREG(info.st_mode)) {
            // Devices, pipes and sockets are never data.
            char* full = copy_string(path.c_str(), path.size());
            // The full path is both the owned string and the container. The key points into it
            // past the search folder, so folder "/d/" and file "/d/a/b.png" give the key
            // "a/b.png".
            ok = add_row(full, full, full ? full + root_length : nullptr, 0, info.st_size, rank);
        }
        if (!ok)
            break;
    }
    closedir(dir);
    return ok;
}

bool ends_with_saf(const char* name)
{
    size_t length = strlen(name);
    // The name must be longer than the suffix, so a bare ".saf" is not taken; the suffix compare
    // ignores case, so "X.SAF" counts.
    return length > 4 && file_name_compare(name + length - 4, ".saf") == 0;
}

// One line for an archive that ends before its last members do, naming
// them, so that a player whose download broke off can tell which files are
// missing. A long list is cut after the first few names.
void log_cut_off(const char* path, const std::vector<std::string>& names)
{
    constexpr size_t kNamed = 8;
    std::string list;
    for (size_t i = 0; i < names.size() && i < kNamed; i++)
        list.append(i ? ", " : "").append(names[i]);
    if (names.size() > kNamed)
        list += ", and " + std::to_string(names.size() - kNamed) + " more";
    koru_log("Archive %s ends early; left out: %s\n", path, list.c_str());
}

// Adds a row per member of the archive at `path` that the file holds whole;
// a malformed header adds none. False when memory ran out.
bool add_archive(const char* path, int rank)
{
    tick();
    FILE* file = fopen(path, "rb");
    if (!file)
        return true;
    std::vector<ArchiveMember> members;
    std::vector<std::string> cut_off;
    bool good = archive_read_header(file, members, &cut_off);
    fclose(file);
    if (!good)
        return true;
    if (!cut_off.empty())
        log_cut_off(path, cut_off);
    for (const ArchiveMember& member : members) {
        char* name = copy_string(member.name.c_str(), member.name.size());
        // `path` is the loose row's own string, a separate allocation, so it stays valid while
        // add_row reallocates the row array.
        if (!add_row(name, path, name, member.offset, member.size, rank))
            return false;
    }
    return true;
}

bool build_name_list()
{
    // One slot per row plus the terminator covers the case where every name is distinct.
    auto* names = static_cast<const char**>(mem_alloc(sizeof(const char*) * size_t(g_index.count + 1)));
    if (!names)
        return false;
    int kept = 0;
    for (int i = 0; i < g_index.count; i++) {
        const char* name = g_index.rows[i].relative;
        // Sorted rows keep equal names together, so only the first of each run, the lowest rank,
        // gives the spelling kept.
        if (kept == 0 || file_name_compare(names[kept - 1], name) != 0)
            names[kept++] = name;
    }
    names[kept] = nullptr;
    g_index.names = names;
    return true;
}

void sort_rows()
{
    // Stable, so rows equal in both name and rank keep the order in which they were listed.
    std::stable_sort(g_index.rows, g_index.rows + g_index.count, row_before);
}

}  // namespace

const char* const* file_index_build()
{
    if (g_index.built)
        return g_index.names ? g_index.names : kNoNames;
    // Set before any work, so a build that runs out of memory is not retried and the partial index
    // stays.
    g_index.built = true;

    koru_log("Listing directories\n");
    bool memory_ok = true;
    int folder_count = 0;
    for (; const char* folder = search_folder(folder_count); folder_count++) {
        std::vector<std::pair<dev_t, ino_t>> open_folders;
        struct stat info;
        // The root goes on the open list too, so a link back to it is not followed.
        if (stat(folder, &info) == 0)
            open_folders.push_back({info.st_dev, info.st_ino});
        // Once memory runs out, the loop only counts folders, so archive ranks still start after
        // all of them.
        if (memory_ok)
            memory_ok = list_folder(folder, strlen(folder), folder_count, open_folders);
    }
    // Sorting first means archives are read, and so ranked, in the order of their names.
    sort_rows();

    koru_log("Listing archives\n");
    // Archives rank after the folders, in the order of their names.
    int rank = folder_count;
    // Only rows from the folders are scanned; members added below are never opened as archives,
    // even when their names end in ".saf".
    int loose_count = g_index.count;
    for (int i = 0; i < loose_count && memory_ok; i++) {
        if (!ends_with_saf(g_index.rows[i].relative))
            continue;
        memory_ok = add_archive(g_index.rows[i].container, rank);
        // Every archive takes a rank, even one that adds no rows.
        rank++;
    }
    // Sorting again merges the archive members in among the loose files by name and rank.
    sort_rows();

    koru_log("Creating file list\n");
    build_name_list();
    koru_log("File index complete\n");
    return g_index.names ? g_index.names : kNoNames;
}

int file_index_find(const char* name)
{
    if (!g_index.built || !name)
        return -1;
    IndexEntry* end = g_index.rows + g_index.count;
    // The comparison ignores rank, so lower_bound returns the first row of the name, which
    // row_before made the lowest rank.
    IndexEntry* row = std::lower_bound(g_index.rows, end, name, [](const IndexEntry& entry, const char* key) {
        return file_name_compare(entry.relative, key) < 0;
    });
    if (row == end || file_name_compare(row->relative, name) != 0)
        return -1;
    return int(row - g_index.rows);
}

bool file_index_exists(const char* name)
{
    return file_index_find(name) >= 0;
}

const IndexEntry* file_index_entry(int i)
{
    if (!g_index.built || i < 0 || i >= g_index.count)
        return nullptr;
    return &g_index.rows[i];
}

int file_index_count()
{
    return g_index.built ? g_index.count : 0;
}

bool file_index_describe(int i, char* buffer, size_t size)
{
    const IndexEntry* entry = file_index_entry(i);
    if (!entry)
        return false;
    // A null or zero-size buffer only tests that row i exists.
    if (buffer && size > 0)
        snprintf(buffer, size, "%s -> %s", entry->relative, entry->container);
    return true;
}

void file_index_set_progress(void (*tick)())
{
    g_progress = tick;
}

void file_index_free()
{
    // container and relative point into the owned strings, so freeing `owned` once per row
    // releases every string.
    for (int i = 0; i < g_index.count; i++)
        mem_free(g_index.rows[i].owned);
    mem_free(g_index.rows);
    mem_free(g_index.names);
    // This also clears `built`, so the next file_index_build lists everything again.
    g_index = FileIndex{};
}
