// Replacing a file whole, so that a crash or a full disk while writing can
// never leave a half-written file where a good one was: the bytes go to a
// new file beside it, reach the disk, and only then take its name.
#pragma once
#include <string>
#include <string_view>

enum class ReplaceResult {
    done,
    cannot_create,  // no new file could be made in the folder: nothing changed
    failed,         // writing, flushing or renaming failed: nothing changed
};

// Puts `bytes` at `path` (the folder must exist). On any failure the old
// file is untouched, the new one is removed, and `error` (when given) holds
// the errno of the failure.
ReplaceResult file_replace(const std::string& path, std::string_view bytes, int* error = nullptr);

// Replaces the data file `name` ("@" and a name data_name_allowed accepts)
// whole, where any write to a data name goes: the home folder, else the data
// folder (a folder that cannot take a new file is passed over; one that
// fails while writing ends the attempt). False when it was not written:
// `tried` then holds the last path tried ("" when there was none) and
// `error` the errno of that failure.
bool data_file_replace(const char* name, std::string_view bytes, std::string* tried, int* error);

// For tests: later writes stop after `bytes` bytes with ENOSPC, as on a full
// disk; -1 writes everything again.
void file_replace_fail_after(long bytes);
