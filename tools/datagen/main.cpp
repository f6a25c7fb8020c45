// sl_datagen <output folder>
//
// Makes the game's base data release: "<output folder>/zzzz.saf" holding every
// file the game reads as "@name"; "<output folder>/generated/
// base_archive_digest.h" with the digest that the start-up data check expects;
// and "<output folder>/generated/fixed_files_digests.h" with the digests of
// the stock collision shapes that the fixed-file check accepts. The output is
// byte-identical on every run and machine.
#include "archive.h"
#include "bike_models.h"
#include "bike_textures.h"
#include "billboard_pictures.h"
#include "fonts.h"
#include "props.h"
#include "rider_models.h"
#include "rider_textures.h"
#include "series.h"
#include "shapes.h"
#include "sky.h"
#include "textures.h"
#include "track_build.h"
#include "track_hillside.h"
#include "track_stadium.h"

#include "files/digest.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// The start-up check digests this much of the base archive.
static const size_t kCheckedPrefix = 1048576;

// Every member, in a fixed order: the shared textures, the collision
// shapes, the rider's models, pictures and number fonts, each track, then
// the points series over the tracks.
static bool assemble(Archive& archive)
{
    if (!add_bike_models(archive) || !add_bike_textures(archive))
        return false;
    return add_shared_textures(archive) && add_stock_shapes(archive) && add_rider_models(archive) &&
           add_rider_textures(archive) && add_digit_fonts(archive) && add_flare_pictures(archive) && add_props(archive) &&
           add_billboard_pictures(archive) && add_track(archive, hillside_description()) &&
           add_track(archive, stadium_description()) && add_series(archive);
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

// The fixed-file check digests the seven shapes joined in their order. A
// player whose tools turned the line ends into "\r\n" or "\r" still has the
// very same shapes, since they parse the same, so those forms count too.
static std::string fixed_files_header()
{
    const char* const line_ends[] = {"\n", "\r\n", "\r"};
    std::string header = "// Written by sl_datagen: the digests of the stock collision shapes, the\n"
                         "// seven fixed files joined in the order the start-up check reads them,\n"
                         "// as shipped (\"\\n\" line ends), with \"\\r\\n\" and with \"\\r\" line ends.\n"
                         "#pragma once\n"
                         "\n"
                         "constexpr const char* kFixedFileDigests[3] = {\n";
    std::vector<StockShapeFile> shapes = stock_shapes();
    for (const char* line_end : line_ends) {
        std::string joined;
        for (const StockShapeFile& shape : shapes)
            joined += with_line_ends(shape.text, line_end);
        char hex[41];
        ripemd160_hex(joined.data(), joined.size(), hex);
        header += "    \"" + std::string(hex) + "\",\n";
    }
    return header + "};\n";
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
    if (!write_file_if_changed(folder + "generated/fixed_files_digests.h", bytes_of(fixed_files_header())))
        return 1;
    return 0;
}
