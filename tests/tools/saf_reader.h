// A strict reader of ".saf" archives for checking generated data.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// One archive member: its name and size come from its header line, and its offset is the absolute
// byte position in the file, worked out only after the whole header is read.
struct SafMember {
    std::string name;
    size_t offset = 0;
    size_t size = 0;
};

// Members in header order; header_size counts the bytes up to and including the newline of the "-"
// line; when error is set, members may hold only the lines read so far.
struct SafArchive {
    std::vector<SafMember> members;
    size_t header_size = 0;
    std::string error;  // empty when the archive is well formed
};

// Reads in 64 KiB chunks; a file that cannot be opened gives an empty vector, which read_saf then
// reports as a header without a "-" line.
inline std::vector<unsigned char> read_whole_file(const std::string& path)
{
    std::vector<unsigned char> bytes;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    unsigned char buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    fclose(file);
    return bytes;
}

// Header lines of decimal digits, one blank and a name; a "-" line; then the
// members back to back, which must end exactly at the end of the file.
inline SafArchive read_saf(const std::vector<unsigned char>& bytes)
{
    SafArchive archive;
    size_t at = 0;
    std::vector<size_t> sizes;
    for (;;) {
        size_t end = at;
        while (end < bytes.size() && bytes[end] != '\n')
            end++;
        if (end == bytes.size()) {
            archive.error = "header ends without a \"-\" line";
            return archive;
        }
        // The length here includes the newline, so a line may hold at most 1022 characters before
        // it.
        if (end + 1 - at > 1023) {
            archive.error = "header line longer than 1023 bytes";
            return archive;
        }
        std::string line(bytes.begin() + long(at), bytes.begin() + long(end));
        at = end + 1;
        if (line == "-")
            break;
        size_t digits = 0;
        size_t size = 0;
        while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') {
            size = size * 10 + size_t(line[digits] - '0');
            digits++;
        }
        // Needs one to ten digits, a space right after them and a non-empty name: "12 a.txt" gives
        // size 12 and name "a.txt", while "12 " fails because 2 + 1 >= 3.
        if (digits == 0 || digits > 10 || digits + 1 >= line.size() || line[digits] != ' ') {
            archive.error = "bad header line '" + line + "'";
            return archive;
        }
        SafMember member;
        member.name = line.substr(digits + 1);
        member.size = size;
        archive.members.push_back(member);
    }
    archive.header_size = at;
    // Members sit back to back after the header: with a 10-byte header and sizes 5 and 3, the
    // offsets are 10 and 15, and the file must be exactly 18 bytes.
    for (SafMember& member : archive.members) {
        member.offset = at;
        at += member.size;
    }
    if (at != bytes.size())
        archive.error = "members end at " + std::to_string(at) + ", file size " + std::to_string(bytes.size());
    return archive;
}

// A linear search where the first member with the name wins; the pointer lives as long as the
// archive's members vector.
inline const SafMember* find_member(const SafArchive& archive, const std::string& name)
{
    for (const SafMember& member : archive.members)
        if (member.name == name)
            return &member;
    return nullptr;
}
