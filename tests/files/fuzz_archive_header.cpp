// Fuzzes the archive header reader with the input as a whole ".saf" file,
// then reads every member it accepts through a stream and checks the bytes
// against the input. A header whose last members run past the end keeps the
// members before them; those must still read back whole.
#include "files/archive.h"
#include "files/stream_internal.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

FILE* open_input(const uint8_t* data, size_t size)
{
    return fmemopen(const_cast<uint8_t*>(data), size, "rb");
}

void check(bool condition)
{
    if (!condition)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    FILE* file = open_input(data, size);
    if (!file)
        return 0;
    std::vector<ArchiveMember> members;
    std::vector<std::string> cut_off;
    bool good = archive_read_header(file, members, &cut_off);
    fclose(file);
    if (!good) {
        check(members.empty() && cut_off.empty());
        return 0;
    }
    // Members cut off by the end of the file are named, never half kept.
    for (const std::string& name : cut_off)
        check(!name.empty() && name.find("//") == std::string::npos);
    // The kept members lie one after the other from the end of the header
    // ("-\n" at least) and all fit the input.
    size_t next = members.empty() ? 0 : size_t(members[0].offset);
    check(members.empty() || next >= 2);
    for (const ArchiveMember& member : members) {
        check(!member.name.empty() && member.name.find("//") == std::string::npos);
        check(member.offset >= 0 && member.size >= 0);
        check(size_t(member.offset) == next);
        next = size_t(member.offset) + size_t(member.size);
        check(next <= size);

        FILE* member_file = open_input(data, size);
        if (!member_file || fseeko(member_file, member.offset, SEEK_SET) != 0) {
            if (member_file)
                fclose(member_file);
            continue;
        }
        DataStream* stream = stream_attach(member_file, member.offset, member.size, member.size, false, false);
        check(stream != nullptr);
        std::string contents(size_t(member.size) + 16, '\0');
        size_t got = stream_read(stream, contents.data(), contents.size());
        check(got == size_t(member.size));
        check(memcmp(contents.data(), data + member.offset, got) == 0);
        check(stream_getc(stream) == -1);
        if (member.size > 0) {
            check(stream_seek(stream, member.size - 1));
            check(stream_getc(stream) == data[member.offset + member.size - 1]);
        }
        check(!stream_seek(stream, member.size));
        stream_close(stream);
    }
    return 0;
}
