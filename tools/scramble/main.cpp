// scramble in out      writes the scrambled container of `in` to `out`
// scramble -d in out   writes the plain contents of the container `in`
//
// Unscrambling goes through the game's own ScrambledReader, so a file that
// comes back intact here reads intact in the game.
#include "files/scramble.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace {

bool read_whole(const char* path, std::vector<unsigned char>& data)
{
    FILE* file = fopen(path, "rb");
    if (!file)
        return false;
    data.clear();
    unsigned char chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0)
        data.insert(data.end(), chunk, chunk + got);
    bool ok = !ferror(file);
    fclose(file);
    return ok;
}

bool write_whole(const char* path, const unsigned char* data, size_t size)
{
    FILE* file = fopen(path, "wb");
    if (!file)
        return false;
    bool ok = fwrite(data, 1, size, file) == size;
    return fclose(file) == 0 && ok;
}

// The key comes from the contents (64-bit FNV-1a), so the same file always
// scrambles to the same bytes and data builds are reproducible.
uint64_t key_for(const std::vector<unsigned char>& data)
{
    uint64_t hash = 0xCBF29CE484222325ull;
    for (unsigned char byte : data) {
        hash ^= byte;
        hash *= 0x100000001B3ull;
    }
    return hash;
}

int scramble(const char* in, const char* out)
{
    std::vector<unsigned char> plain, container;
    if (!read_whole(in, plain)) {
        fprintf(stderr, "scramble: can't read %s: %s\n", in, strerror(errno));
        return 1;
    }
    if (!scramble_buffer(plain.data(), plain.size(), key_for(plain), container)) {
        fprintf(stderr, "scramble: %s is too large\n", in);
        return 1;
    }
    if (!write_whole(out, container.data(), container.size())) {
        fprintf(stderr, "scramble: can't write %s\n", out);
        return 1;
    }
    return 0;
}

int unscramble(const char* in, const char* out)
{
    FILE* file = fopen(in, "rb");
    struct stat info;
    if (!file || fstat(fileno(file), &info) != 0) {
        fprintf(stderr, "scramble: can't read %s: %s\n", in, strerror(errno));
        if (file)
            fclose(file);
        return 1;
    }
    ScrambledReader* reader = scrambled_reader_open(file, uint64_t(info.st_size));
    if (!reader) {
        fprintf(stderr, "scramble: %s is not a scrambled file\n", in);
        fclose(file);
        return 1;
    }
    std::vector<unsigned char> plain(scrambled_reader_plain_length(reader));
    size_t got = scrambled_reader_read(reader, plain.data(), plain.size());
    scrambled_reader_close(reader);
    fclose(file);
    if (got != plain.size()) {
        fprintf(stderr, "scramble: %s is cut short\n", in);
        return 1;
    }
    if (!write_whole(out, plain.data(), plain.size())) {
        fprintf(stderr, "scramble: can't write %s\n", out);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && strcmp(argv[1], "-d") != 0)
        return scramble(argv[1], argv[2]);
    if (argc == 4 && strcmp(argv[1], "-d") == 0)
        return unscramble(argv[2], argv[3]);
    fprintf(stderr, "usage: scramble [-d] in out\n");
    return 2;
}
