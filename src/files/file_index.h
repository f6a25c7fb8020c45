// The file index: every file in the search folders and every member of the
// ".saf" archives found there, sorted by name without regard to letter case,
// so that an '@' name is one binary search away and the rest of the game can
// enumerate data (tracks are the names ending in "/terrain.hf", demos those
// under "demos/", and so on).
//
// Each row has a source rank: 0 for the home folder, 1 for the data folder,
// then one per archive in the order of the archives' names. Among rows with
// the same name the lowest rank wins, so a loose file overrides an archive
// member and archives override each other in a fixed order.
#pragma once

#include <cstddef>
#include <cstdint>

struct IndexEntry {
    char* owned;            // the allocation this row frees
    const char* container;  // file to open: the loose file or the archive
    const char* relative;   // lookup key, relative to its folder or archive
    int32_t offset;         // first byte of the contents in `container`
    int32_t size;           // bytes of contents
    int32_t rank;           // source rank, see above
};

struct FileIndex {
    IndexEntry* rows;  // sorted by relative name (case folded), then rank
    int count;
    int capacity;
    const char** names;  // distinct names, lowest rank's spelling, null-ended
    bool built;
};

// Builds the index on the first call (logging each stage) and returns the
// null-terminated list of distinct names; later calls return the same list.
// The index never changes afterwards: files created later are still found by
// stream_open through the folders, but are not listed until the next run.
const char* const* file_index_build();

// The index's order of names: strcmp with every byte folded to lower case.
int file_name_compare(const char* a, const char* b);

// Row of the first (lowest-rank) entry named `name`, letter case ignored;
// -1 when there is none or the index is not built.
int file_index_find(const char* name);
bool file_index_exists(const char* name);
// Row i, or null when out of range or the index is not built.
const IndexEntry* file_index_entry(int i);
int file_index_count();

// Writes "<relative name> -> <container path>" for row i, cut to fit the
// buffer. False when the index is not built or i is out of range.
bool file_index_describe(int i, char* buffer, size_t size);

// Called once per folder listed and once per archive read while the index
// is built, so a loading screen can show progress. Null (the default) for
// none.
void file_index_set_progress(void (*tick)());

// Frees the rows, their strings and the name list; the next build starts
// afresh. search_folders_reset() calls it.
void file_index_free();
