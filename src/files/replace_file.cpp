/*
 * Replaces a file in one step: file_replace writes the bytes to a new sibling file, flushes it,
 * renames it over the target and then flushes the folder, removing the sibling on any failure.
 * data_file_replace tries file_replace in each search folder in turn. g_fail_after, set by
 * file_replace_fail_after, caps what write_all writes.
 */
#include "files/replace_file.h"

#include "files/folders.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Negative means no cap; a set value stays in force for every later write until it is reset to -1.
long g_fail_after = -1;

// A new, empty file beside `path` that nobody else is writing: the target's
// name with the process and a count appended. -1 when none can be made.
int open_beside(const std::string& path, std::string& temporary)
{
    // The count advances on every attempt and across calls, so a retry after EEXIST tries a new
    // name: pid 42 gives ".42-0.new", then ".42-1.new".
    static unsigned count = 0;
    for (int tries = 0; tries < 100; tries++) {
        char suffix[48];
        snprintf(suffix, sizeof suffix, ".%ld-%u.new", long(getpid()), count++);
        temporary = path + suffix;
        int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // O_EXCL makes open fail with EEXIST instead of reusing a file; any other error ends the
        // search with errno left for the caller.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool write_all(int fd, std::string_view bytes)
{
    size_t limit = bytes.size();
    // With a cap of 3 and 10 bytes, 3 are written and the call then fails with ENOSPC.
    if (g_fail_after >= 0 && size_t(g_fail_after) < limit)
        limit = size_t(g_fail_after);
    size_t done = 0;
    while (done < limit) {
        ssize_t wrote = write(fd, bytes.data() + done, limit - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        // A zero-byte write is treated as a failure, since retrying it could loop forever.
        if (wrote <= 0)
            return false;
        done += size_t(wrote);
    }
    if (limit < bytes.size()) {
        errno = ENOSPC;
        return false;
    }
    return true;
}

// The rename is only as durable as the folder entry that records it.
void sync_folder_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    // "a/b" gives "a/", "/b" gives "/", and a bare name gives ".".
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

}  // namespace

ReplaceResult file_replace(const std::string& path, std::string_view bytes, int* error)
{
    std::string temporary;
    int fd = open_beside(path, temporary);
    if (fd < 0) {
        if (error)
            *error = errno;
        return ReplaceResult::cannot_create;
    }
    bool good = write_all(fd, bytes) && fsync(fd) == 0;
    // errno is taken before close can overwrite it; a close error replaces it only when nothing
    // failed earlier.
    int reason = errno;
    if (close(fd) != 0 && good) {
        good = false;
        reason = errno;
    }
    if (good && rename(temporary.c_str(), path.c_str()) != 0) {
        good = false;
        reason = errno;
    }
    if (!good) {
        unlink(temporary.c_str());
        if (error)
            *error = reason;
        return ReplaceResult::failed;
    }
    sync_folder_of(path);
    return ReplaceResult::done;
}

void file_replace_fail_after(long bytes)
{
    g_fail_after = bytes;
}

bool data_file_replace(const char* name, std::string_view bytes, std::string* tried, int* error)
{
    tried->clear();
    if (!name || name[0] != '@' || name[1] == '\0' || !data_name_allowed(name))
        return false;
    // A cannot_create result records the path and moves on to the next folder; a failed one stops
    // the search.
    for (int i = 0; const char* folder = search_folder(i); i++) {
        std::string path = std::string(folder) + (name + 1);
        make_folders(path.c_str());
        ReplaceResult result = file_replace(path, bytes, error);
        if (result == ReplaceResult::done)
            return true;
        *tried = path;
        if (result == ReplaceResult::failed)
            break;
    }
    return false;
}
