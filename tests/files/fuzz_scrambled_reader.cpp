// Fuzzes scrambled streams: the input after its first byte is a ".scram"
// file (or, with the low bit of the first byte set, a ".gz.scram" file).
// Whatever a plain container delivers must scramble back to the input.
#include "files/scramble.h"
#include "files/stream_internal.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr size_t kOutputLimit = 1 << 22;

void check(bool condition)
{
    if (!condition)
        abort();
}

uint64_t read_u64(const uint8_t* p)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; i--)
        value = value << 8 | p[i];
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    bool compressed = data[0] & 1;
    bool as_member = data[0] & 2;
    data++;
    size--;
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file)
        return 0;
    DataStream* stream = stream_attach(file, 0, as_member ? int32_t(size) : -1, int64_t(size), compressed, true);
    if (!stream)
        return 0;
    check(stream_is_scrambled(stream));
    check(!stream_seek(stream, 0));
    std::string out;
    char block[4096];
    for (size_t got; out.size() < kOutputLimit && (got = stream_read(stream, block, sizeof block)) > 0;)
        out.append(block, got);
    stream_close(stream);
    if (compressed)
        return 0;

    // A plain container delivers exactly its recorded length, and
    // scrambling that again with the same key gives back the input.
    check(size >= kScrambleHeaderSize);
    uint32_t plain_length = uint32_t(data[8]) | uint32_t(data[9]) << 8 | uint32_t(data[10]) << 16 |
                            uint32_t(data[11]) << 24;
    check(out.size() == plain_length);
    std::vector<unsigned char> again;
    check(scramble_buffer(out.data(), out.size(), read_u64(data + 12), again));
    check(again.size() <= size && memcmp(again.data(), data, again.size()) == 0);
    return 0;
}
