// Building ".saf" archives: a text header of "<size> <name>\n" lines closed by
// "-\n", then every member's bytes in header order with no padding.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

struct PackedMember {
    std::string name;  // relative name, '/' between folders, as the game opens it after '@'
    Bytes data;
};

struct Archive {
    std::vector<PackedMember> members;  // in the order they are stored
};

// Appends a member. Refuses (false, with a line on stderr) names the game's
// file index could not hold or would confuse: empty, with a line break,
// starting with '/', containing "//" (which the index folds into one '/'), a
// duplicate under case folding, or a header line longer than 1,023 bytes; and
// anything that would push the archive past 2 GiB.
bool archive_add(Archive& archive, const std::string& name, Bytes data);

// The complete archive file.
Bytes archive_serialise(const Archive& archive);

// Writes bytes to path through a temporary file in the same folder and a
// rename, so a reader never sees a half-written file. False on any failure,
// after removing the temporary file.
bool write_file_atomically(const std::string& path, const Bytes& bytes);

// Like write_file_atomically, but leaves an identical existing file untouched
// so that its timestamp does not trigger needless rebuilds.
bool write_file_if_changed(const std::string& path, const Bytes& bytes);

Bytes bytes_of(const std::string& text);
