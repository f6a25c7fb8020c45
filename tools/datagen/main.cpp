// sl_datagen <output folder>
//
// Makes the game's base data release: "<output folder>/zzzz.saf" holding every
// file the game reads as "@name", and "<output folder>/generated/
// base_archive_digest.h" with the digest that the start-up data check expects.
// The output is byte-identical on every run and machine.
#include "archive.h"
#include "textures.h"
#include "track_build.h"
#include "track_hillside.h"

#include "files/digest.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

// The start-up check digests this much of the base archive.
static const size_t kCheckedPrefix = 1048576;

// Every member, in a fixed order: the shared textures, then each track.
static bool assemble(Archive& archive)
{
    return add_shared_textures(archive) && add_track(archive, hillside_description());
}

static std::string digest_header(const Bytes& release)
{
    char hex[41];
    ripemd160_hex(release.data(), release.size() < kCheckedPrefix ? release.size() : kCheckedPrefix, hex);
    return "// Written by sl_datagen: the digest of the first MiB of the base archive\n"
           "// \"zzzz.saf\" this build ships with, which the start-up data check expects.\n"
           "#pragma once\n"
           "\n"
           "constexpr char kBaseArchiveDigest[] = \"" +
           std::string(hex) + "\";\n";
}

int main(int argc, char** argv)
{
    if (argc != 2 || argv[1][0] == '\0') {
        fprintf(stderr, "usage: sl_datagen <output folder>\n");
        return 2;
    }
    std::string folder = argv[1];
    if (folder.back() != '/')
        folder += '/';

    Archive archive;
    if (!assemble(archive))
        return 1;
    Bytes release = archive_serialise(archive);

    std::error_code error;
    std::filesystem::create_directories(folder + "generated", error);
    if (error) {
        fprintf(stderr, "sl_datagen: can't create '%sgenerated': %s\n", folder.c_str(), error.message().c_str());
        return 1;
    }
    if (!write_file_atomically(folder + "zzzz.saf", release))
        return 1;
    if (!write_file_if_changed(folder + "generated/base_archive_digest.h", bytes_of(digest_header(release))))
        return 1;
    return 0;
}
