// Fuzzes gzip streams: the input after its first byte is a ".gz" file, read
// whole by the kind of read the first byte picks (blocks, bytes, lines or
// formatted reads).
#include "files/stream_internal.h"

#include <cstdint>
#include <cstdlib>

namespace {

constexpr size_t kOutputLimit = 1 << 22;  // stops decompression bombs early

void check(bool condition)
{
    if (!condition)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    uint8_t style = data[0];
    data++;
    size--;
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file)
        return 0;
    // Odd styles read it as an archive member of the whole size, even ones
    // as a loose file.
    int32_t member_size = style & 1 ? int32_t(size) : -1;
    DataStream* stream = stream_attach(file, 0, member_size, int64_t(size), true, false);
    if (!stream)
        return 0;
    check(!stream_seek(stream, 0));
    size_t total = 0;
    switch (style >> 1 & 3) {
    case 0: {
        unsigned char block[3000];
        size_t piece = 1 + style % 1500;
        for (size_t got; total < kOutputLimit && (got = stream_read(stream, block, piece)) > 0;) {
            check(got <= piece);
            total += got;
        }
        break;
    }
    case 1:
        for (int c; total < kOutputLimit && (c = stream_getc(stream)) >= 0;) {
            check(c < 256);
            total++;
        }
        break;
    case 2: {
        char line[200];
        while (total < kOutputLimit && stream_gets(stream, line, sizeof line))
            total += 1;
        break;
    }
    default: {
        int number;
        double real;
        char word[64];
        char set[64];
        for (int i = 0; i < 100000 && total < kOutputLimit; i++) {
            int n = stream_scanf(stream, "%d %lf %63s %63[^\n]%*c", &number, &real, word, set);
            if (n < 0)
                break;
            if (n == 0 && stream_getc(stream) < 0)
                break;
            total++;
        }
        break;
    }
    }
    stream_close(stream);
    return 0;
}
