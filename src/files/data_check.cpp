#include "files/data_check.h"

#include "files/digest.h"
#include "files/folders.h"
#include "platform/log.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr size_t kDigestedBytes = 1048576;
constexpr size_t kPiece = 256;
constexpr int kDigestBytes = 20;

// Reads 40 hex digits, a pair to a byte. False on anything else.
bool parse_digest(const char* hex, unsigned char (&bytes)[kDigestBytes])
{
    for (int i = 0; i < kDigestBytes; i++) {
        int high = hex_digit_value(hex[2 * i]);
        int low = high < 0 ? -1 : hex_digit_value(hex[2 * i + 1]);
        if (low < 0)
            return false;
        bytes[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return hex[2 * kDigestBytes] == '\0';
}

// Digest of the first MiB of the file at `path`; false when it cannot be
// opened.
bool digest_head(const std::string& path, char (&hex)[41])
{
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return false;
    Ripemd160 context;
    ripemd160_begin(context);
    unsigned char piece[kPiece];
    size_t total = 0;
    while (total < kDigestedBytes) {
        size_t got = fread(piece, 1, kPiece, file);
        if (got == 0)
            break;
        ripemd160_add(context, piece, got);
        total += got;
    }
    fclose(file);
    ripemd160_end(context, hex);
    return true;
}

}  // namespace

bool game_data_check(const char* expected_digest_hex)
{
    const char* home = search_folder(0);
    if (home) {
        make_folders(home);
        // As the first log call this names the log file, unless the
        // environment already does.
        koru_log("KORU_LOGFILE=%slastlog.txt", home);
    }

    unsigned char expected[kDigestBytes];
    if (!expected_digest_hex || !parse_digest(expected_digest_hex, expected))
        return false;
    for (int i = 0; const char* folder = search_folder(i); i++) {
        char hex[41];
        unsigned char found[kDigestBytes];
        if (digest_head(std::string(folder) + "zzzz.saf", hex) && parse_digest(hex, found) &&
            std::equal(found, found + kDigestBytes, expected))
            return true;
    }
    return false;
}
