// ".saf" archives: many data files in one, behind a plain-text header.
//
//   <size> <name>\n      one line per member, size in decimal
//   ...
//   -\n                  end of the header
//   <contents>           each member's bytes in header order, no padding
//
// The first member starts right after the "-" line; each next one where the
// previous one ends. A header line is at most 1,023 bytes with its line feed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct ArchiveMember {
    std::string name;  // '/' between folders, runs of '/' collapsed
    int32_t offset;    // first byte in the archive file
    int32_t size;
};

// Reads the header of the archive in `file`, which must be at its start.
// A header is malformed, and gives false with no members, when a line lacks
// its line feed (too long, a NUL byte, or the file ends first), a size does
// not parse or is negative, the separator after the size is not a blank or
// a name is empty. Members that would run past the end of the file or past
// 2 GiB (an archive cut short by a failed copy or download) are left out of
// `members` and their names go to `cut_off` when it is given; the members
// before them are good and are kept.
bool archive_read_header(FILE* file, std::vector<ArchiveMember>& members,
                         std::vector<std::string>* cut_off = nullptr);
