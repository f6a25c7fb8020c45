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

// For tests: later writes stop after `bytes` bytes with ENOSPC, as on a full
// disk; -1 writes everything again.
void file_replace_fail_after(long bytes);
