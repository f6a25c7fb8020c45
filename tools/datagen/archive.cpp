/*
 * Builds an archive in memory and writes it out. The format is one "size name" header line per
 * member, then a "-" line, then every member's data concatenated in the order the members were
 * added. archive_add vets each name, refuses duplicates that differ only in ASCII case, and
 * refuses any growth past the size limits. archive_serialise then lays out the bytes. The write
 * helpers replace the target file in one step, and write_file_if_changed leaves it untouched when
 * its bytes already match.
 */
#include "archive.h"

#include "files/replace_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

// Sizes and offsets are read back as 32-bit signed integers.
static const size_t kArchiveLimit = 0x7FFFFFFF;
// The limit covers the whole header line: the size digits, the space, the name and the newline.
static const size_t kHeaderLineLimit = 1023;

// Only ASCII letters are folded; every other byte must match exactly. For example, "Ground/A.png"
// matches "ground/a.png".
static bool same_name_folded(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

static std::string header_line(const PackedMember& member)
{
    // For example, a 5000-byte member named "roost.png" gives "5000 roost.png\n", which is 15
    // bytes.
    return std::to_string(member.data.size()) + " " + member.name + "\n";
}

static size_t archive_size(const Archive& archive)
{
    // This counts exactly the bytes archive_serialise emits, so it serves both the limit check and
    // the reserve.
    size_t total = 2;  // "-\n"
    for (const PackedMember& member : archive.members)
        total += header_line(member).size() + member.data.size();
    return total;
}

bool archive_add(Archive& archive, const std::string& name, Bytes data)
{
    if (name.empty() || name.find('\n') != std::string::npos || name.find('\r') != std::string::npos ||
        name[0] == '/' || name.find("//") != std::string::npos) {
        fprintf(stderr, "sl_datagen: bad member name '%s'\n", name.c_str());
        // On any refusal, a message goes to stderr and the archive is left unchanged.
        return false;
    }
    for (const PackedMember& member : archive.members) {
        if (same_name_folded(member.name, name)) {
            fprintf(stderr, "sl_datagen: member '%s' added twice\n", name.c_str());
            return false;
        }
    }
    PackedMember member{name, std::move(data)};
    size_t line = header_line(member).size();
    if (line > kHeaderLineLimit) {
        fprintf(stderr, "sl_datagen: member name '%s' too long\n", name.c_str());
        return false;
    }
    // The check uses the current size plus this member's line and data, so an accepted member
    // never pushes the total past the limit.
    if (archive_size(archive) + line + member.data.size() > kArchiveLimit) {
        fprintf(stderr, "sl_datagen: archive would exceed 2 GiB at '%s'\n", name.c_str());
        return false;
    }
    archive.members.push_back(std::move(member));
    return true;
}

Bytes archive_serialise(const Archive& archive)
{
    Bytes out;
    out.reserve(archive_size(archive));
    for (const PackedMember& member : archive.members) {
        std::string line = header_line(member);
        out.insert(out.end(), line.begin(), line.end());
    }
    out.push_back('-');
    out.push_back('\n');
    // Data follows in header order, so a member's offset is the header length plus the sizes of
    // all members listed before it.
    for (const PackedMember& member : archive.members)
        out.insert(out.end(), member.data.begin(), member.data.end());
    return out;
}

bool write_file_atomically(const std::string& path, const Bytes& bytes)
{
    int error = 0;
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (file_replace(path, text, &error) == ReplaceResult::done)
        return true;
    // file_replace fills error with a code that strerror turns into text.
    fprintf(stderr, "sl_datagen: can't write '%s': %s\n", path.c_str(), strerror(error));
    return false;
}

bool write_file_if_changed(const std::string& path, const Bytes& bytes)
{
    // A missing file, or a read error, falls through to a full write.
    FILE* file = fopen(path.c_str(), "rb");
    if (file) {
        Bytes old;
        unsigned char buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
            old.insert(old.end(), buffer, buffer + got);
        bool failed = ferror(file) != 0;
        fclose(file);
        // Identical contents return true without rewriting the file.
        if (!failed && old == bytes)
            return true;
    }
    return write_file_atomically(path, bytes);
}

Bytes bytes_of(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}
