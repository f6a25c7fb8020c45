#include "files/archive.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

constexpr int kLineLimit = 1023;  // bytes in a header line, line feed included

// Reads one header line into `line` (NUL-terminated, line feed kept).
// Returns its length, or -1 when it has no line feed within the limit or
// holds a NUL byte.
int read_line(FILE* file, char (&line)[kLineLimit + 1])
{
    int length = 0;
    while (length < kLineLimit) {
        int c = getc(file);
        if (c == EOF || c == 0)
            return -1;
        line[length++] = char(c);
        if (c == '\n') {
            line[length] = '\0';
            return length;
        }
    }
    return -1;
}

std::string collapse_slashes(const char* name, size_t length)
{
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; i++) {
        if (name[i] == '/' && !out.empty() && out.back() == '/')
            continue;
        out.push_back(name[i]);
    }
    return out;
}

int64_t size_of(FILE* file)
{
    if (fseeko(file, 0, SEEK_END) != 0)
        return -1;
    int64_t size = ftello(file);
    if (fseeko(file, 0, SEEK_SET) != 0)
        return -1;
    return size;
}

bool read_members(FILE* file, std::vector<ArchiveMember>& members, std::vector<std::string>* cut_off)
{
    int64_t file_size = size_of(file);
    if (file_size < 0)
        return false;
    int64_t header_size = 0;
    char line[kLineLimit + 1];
    for (;;) {
        int length = read_line(file, line);
        if (length < 0)
            return false;
        header_size += length;
        if (strcmp(line, "-\n") == 0)
            break;
        char* end = nullptr;
        errno = 0;
        long size = strtol(line, &end, 10);
        if (end == line || errno == ERANGE || size < 0 || size > INT32_MAX)
            return false;
        if (*end != ' ' && *end != '\t')
            return false;
        const char* name = end + 1;
        size_t name_length = size_t(line + length - 1 - name);
        if (name_length == 0)
            return false;
        members.push_back(ArchiveMember{collapse_slashes(name, name_length), 0, int32_t(size)});
    }
    // Sizes are trusted only as far as the file reaches. Members lie one
    // after the other, so once one runs past the end every later one does
    // too: the good ones are a prefix.
    int64_t offset = header_size;
    size_t fit = 0;
    for (; fit < members.size(); fit++) {
        ArchiveMember& member = members[fit];
        if (offset + member.size > file_size || offset + member.size > INT32_MAX)
            break;
        member.offset = int32_t(offset);
        offset += member.size;
    }
    if (cut_off)
        for (size_t i = fit; i < members.size(); i++)
            cut_off->push_back(std::move(members[i].name));
    members.resize(fit);
    return true;
}

}  // namespace

bool archive_read_header(FILE* file, std::vector<ArchiveMember>& members, std::vector<std::string>* cut_off)
{
    members.clear();
    if (cut_off)
        cut_off->clear();
    if (!file)
        return false;
    if (read_members(file, members, cut_off))
        return true;
    members.clear();
    if (cut_off)
        cut_off->clear();
    return false;
}
