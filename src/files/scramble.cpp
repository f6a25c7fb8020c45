/*
 * Builds and reads the scrambled container described in scramble.h. scramble_buffer produces a
 * whole container in memory, while a ScrambledReader checks the header from a FILE and deciphers
 * the contents as they are read in order. Both sides use apply_keystream, which XORs each byte
 * with a keystream made eight bytes at a time by next_block. The byte's offset within the plain
 * data decides which keystream byte it gets.
 */
#include "files/scramble.h"

#include "files/alloc.h"

#include <cstring>

namespace {

const unsigned char kMagic[8] = {'S', 'L', 'S', 'C', 'R', 'A', 'M', '1'};

// block holds the eight keystream bytes for the current 8-byte group of plain offsets.
struct Keystream {
    uint64_t state;
    unsigned char block[8];
};

void next_block(Keystream& keys)
{
    keys.state += 0x9E3779B97F4A7C15ull;
    uint64_t z = keys.state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    for (int i = 0; i < 8; i++)
        keys.block[i] = static_cast<unsigned char>(z >> (8 * i));
}

// XORs `size` bytes that start at plain offset `offset` with the keystream.
void apply_keystream(Keystream& keys, uint64_t offset, unsigned char* data, size_t size)
{
    for (size_t i = 0; i < size; i++, offset++) {
        // A block is made only when an offset crosses an 8-byte boundary, so a call may resume
        // mid-block: reading 5 bytes then 5 uses block 0 for offsets 0-7 and makes block 1 at
        // offset 8.
        if (offset % 8 == 0)
            next_block(keys);
        data[i] ^= keys.block[offset % 8];
    }
}

uint32_t read_u32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t read_u64(const unsigned char* p)
{
    return uint64_t(read_u32(p)) | uint64_t(read_u32(p + 4)) << 32;
}

void write_le(unsigned char* p, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; i++)
        p[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

struct ScrambledReader {
    FILE* file;
    uint32_t plain_length;
    uint32_t delivered;
    Keystream keys;
};

ScrambledReader* scrambled_reader_open(FILE* file, uint64_t available)
{
    if (!file || available < kScrambleHeaderSize)
        return nullptr;
    unsigned char header[kScrambleHeaderSize];
    if (fread(header, 1, sizeof header, file) != sizeof header)
        return nullptr;
    if (memcmp(header, kMagic, sizeof kMagic) != 0)
        return nullptr;
    uint32_t plain_length = read_u32(header + 8);
    // The subtraction cannot underflow because available was already checked against the header
    // size.
    if (plain_length > available - kScrambleHeaderSize)
        return nullptr;
    auto* reader = static_cast<ScrambledReader*>(mem_alloc(sizeof(ScrambledReader)));
    if (!reader)
        return nullptr;
    reader->file = file;
    reader->plain_length = plain_length;
    reader->delivered = 0;
    // block starts zeroed; the first read, at offset 0, makes block 0 before any byte is used.
    reader->keys.state = read_u64(header + 12);
    memset(reader->keys.block, 0, sizeof reader->keys.block);
    return reader;
}

size_t scrambled_reader_read(ScrambledReader* reader, void* out, size_t size)
{
    if (!reader)
        return 0;
    size_t remaining = reader->plain_length - reader->delivered;
    if (size > remaining)
        size = remaining;
    if (size == 0)
        return 0;
    auto* bytes = static_cast<unsigned char*>(out);
    size_t got = fread(bytes, 1, size, reader->file);
    // Only the bytes actually read are deciphered, and delivered grows by that count, so the next
    // call resumes at the matching keystream offset.
    apply_keystream(reader->keys, reader->delivered, bytes, got);
    reader->delivered += uint32_t(got);
    return got;
}

uint32_t scrambled_reader_plain_length(const ScrambledReader* reader)
{
    return reader ? reader->plain_length : 0;
}

void scrambled_reader_close(ScrambledReader* reader)
{
    mem_free(reader);
}

bool scramble_buffer(const void* plain, size_t size, uint64_t key, std::vector<unsigned char>& container)
{
    // A null plain pointer is accepted only when size is zero.
    if (size > UINT32_MAX || (size > 0 && !plain))
        return false;
    container.assign(kScrambleHeaderSize + size, 0);
    memcpy(container.data(), kMagic, sizeof kMagic);
    write_le(container.data() + 8, size, 4);
    write_le(container.data() + 12, key, 8);
    if (size > 0)
        memcpy(container.data() + kScrambleHeaderSize, plain, size);
    // This is a fresh keystream seeded with the same key as the header, so a reader regenerates
    // the same bytes.
    Keystream keys{key, {}};
    apply_keystream(keys, 0, container.data() + kScrambleHeaderSize, size);
    return true;
}
