// terrain_load against real track folders: the samples inline and from
// "terrain.png", the light map, the sample digest, and every way a load
// fails leaving nothing loaded.
#include "terrain_test_support.h"

#include "files/digest.h"
#include "files/image.h"
#include "terrain/terrain_files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The smallest surface files a track can load with.
const std::pair<std::string, std::string> kTileinfo{"tileinfo", "texture dirt.png\naddtile\n"};
// One byte per tile, (2^exponent)^2 tiles: exponent 5 gives 1024 zero bytes, every tile surface
// type 0, matching the 32 tiles per side expected below.
std::pair<std::string, std::string> tilemap_for(int exponent)
{
    size_t tiles = size_t(1) << (2 * exponent);
    return {"tilemap", std::string(tiles, '\0')};
}

// Each sample becomes two bytes, low byte first: 0x1234 gives 0x34 then 0x12. The expected digests
// are computed over this byte string.
std::string sample_bytes(const std::vector<uint16_t>& samples)
{
    std::string out;
    for (uint16_t v : samples) {
        out += char(v & 0xFF);
        out += char(v >> 8);
    }
    return out;
}

// A RIPEMD-160 digest is 20 bytes, which is 40 hex digits plus the terminator, so it fits in 41
// chars.
std::string digest_of(const std::string& bytes)
{
    char hex[41];
    ripemd160_hex(bytes.data(), bytes.size(), hex);
    return hex;
}

// Maps 0..65535 linearly onto lowest..highest in double, then rounds once to float: 32768 over
// 0..10 gives about 5.000076.
float height_of(uint16_t v, double lowest, double highest)
{
    return float(lowest + (highest - lowest) * v / 65535.0);
}

class TerrainLoad : public TerrainFileTest {};

TEST_F(TerrainLoad, InlineSamplesWithoutAnImage)
{
    // n = 5: 65 x 65 samples, 1 ft apart, heights 0 to 10.
    std::vector<uint16_t> samples = grid_samples(5, [](int c, int r) { return uint16_t(c * 1009 + r * 7); });
    // Pinning one sample to 0 and one to 65535 makes the range's ends exact; index 65 * 3 + 2 is
    // column 2 of row 3.
    samples[0] = 0;
    samples[65 * 3 + 2] = 65535;
    write_track("t", {{"terrain.hf", hf_inline(5, 1.0f, 0.0f, 10.0f, samples)}, kTileinfo, tilemap_for(5)});

    ASSERT_TRUE(terrain_load("t"));
    ASSERT_NE(g_terrain, nullptr);
    const Terrain& t = *g_terrain;
    EXPECT_EQ(t.size_exponent, 5);
    EXPECT_EQ(t.samples, 65);
    EXPECT_FLOAT_EQ(t.extent, 64.0f);
    EXPECT_FLOAT_EQ(t.spacing, 1.0f);
    EXPECT_FLOAT_EQ(t.inverse_spacing, 1.0f);
    EXPECT_FLOAT_EQ(t.tile_size, 2.0f);
    EXPECT_EQ(t.lowest, 0.0f);
    EXPECT_EQ(t.highest, 10.0f);
    EXPECT_EQ(t.tiles_per_side, 32);
    // A freshly loaded terrain starts with its change counter at zero.
    EXPECT_EQ(t.change_counter, 0);

    EXPECT_EQ(t.heights[65 * 3 + 2], 10.0f) << "65535 is exactly the highest height";
    EXPECT_EQ(t.heights[0], 0.0f) << "0 is exactly the lowest height";
    for (size_t i = 0; i < samples.size(); i++) {
        ASSERT_EQ(t.heights[i], height_of(samples[i], 0.0, 10.0)) << i;
        ASSERT_EQ(t.base_heights[i], t.heights[i]) << i;
        ASSERT_EQ(t.light_map[i], 0) << "no shadows.pgm: fully lit";
    }
    // The digest covers the raw 16-bit samples, not the float heights built from them.
    EXPECT_EQ(std::string(t.sample_digest), digest_of(sample_bytes(samples)));
    EXPECT_NE(log_text().find("Height samples digest " + digest_of(sample_bytes(samples))), std::string::npos);

    // The progress messages must come in this order, and lines() stays empty because no step
    // failed.
    std::vector<std::string> texts = {"Loading terrain", "Loading heights", "Loading shadows", "Loading tileinfo",
                                      "Loading tilemap"};
    EXPECT_EQ(messages.texts(), texts);
    EXPECT_TRUE(messages.lines().empty());
}

TEST_F(TerrainLoad, AHugeRangeKeepsEveryHeightBetweenTheLowestAndTheHighest)
{
    // Lowest near the float limit and highest 5: in double the 5 is lost
    // against the lowest, and 65535 would come out as 0 below the range.
    std::vector<uint16_t> samples = grid_samples(1, [](int c, int r) { return uint16_t(c == r ? 65535 : 30000); });
    write_track("t", {{"terrain.hf", hf_inline(1, 4.0f, 2.6e38f, 5.0f, samples)}, kTileinfo, tilemap_for(1)});
    ASSERT_TRUE(terrain_load("t"));
    const Terrain& t = *g_terrain;
    // The header gives a lowest larger than its highest, so the bounds here run from 5 up to
    // 2.6e38.
    for (size_t i = 0; i < samples.size(); i++) {
        EXPECT_GE(t.heights[i], 5.0f) << i;
        EXPECT_LE(t.heights[i], 2.6e38f) << i;
    }
    EXPECT_EQ(t.heights[0], 5.0f) << "65535 is the highest height, whatever the range";
}

TEST_F(TerrainLoad, ImageSmallerThanTheGridRepeatsItsLastRowAndColumn)
{
    // A 33 x 33 "terrain.png" for a 65 x 65 grid, heights -5 to 15.
    std::vector<uint16_t> image(33 * 33);
    for (int r = 0; r < 33; r++)
        for (int c = 0; c < 33; c++)
            image[size_t(r * 33 + c)] = uint16_t(c * 1000 + r * 11);
    // A header with no samples after it makes the loader take the samples from terrain.png.
    write_track("t", {{"terrain.hf", hf_header(5, 2.0f, -5.0f, 15.0f)}, kTileinfo, tilemap_for(5)});
    ASSERT_TRUE(image_write_png((data + "t/terrain.png").c_str(), image.data(), 33, 33, 1, 16));

    ASSERT_TRUE(terrain_load("t"));
    const Terrain& t = *g_terrain;
    // Clamping both indices to 32 means every row and column past the image repeats its last one.
    std::vector<uint16_t> expected = grid_samples(5, [&image](int c, int r) {
        return image[size_t(std::min(r, 32) * 33 + std::min(c, 32))];
    });
    for (int r = 0; r < 65; r++)
        for (int c = 0; c < 65; c++)
            ASSERT_EQ(t.heights[r * 65 + c], height_of(expected[size_t(r * 65 + c)], -5.0, 15.0)) << c << ", " << r;
    EXPECT_EQ(std::string(t.sample_digest), digest_of(sample_bytes(expected)));
}

TEST_F(TerrainLoad, NoImageOrABadOneGivesFlatGroundAtTheLowestHeight)
{
    // The empty string writes no image at all; the other writes a file that does not decode. Both
    // must load with every sample 0, and so 25 heights of 3 and a digest over 50 zero bytes.
    for (const char* image : {"", "not a picture"}) {
        SCOPED_TRACE(image);
        write_track("t", {{"terrain.hf", hf_header(1, 1.0f, 3.0f, 7.0f)}, kTileinfo, tilemap_for(1)});
        if (*image)
            write_file(data + "t/terrain.png", image);
        ASSERT_TRUE(terrain_load("t"));
        for (int i = 0; i < 25; i++)
            EXPECT_EQ(g_terrain->heights[i], 3.0f);
        EXPECT_EQ(std::string(g_terrain->sample_digest), digest_of(std::string(50, '\0')));
        // Frees the terrain so the next pass loads from nothing.
        terrain_free();
    }
}

TEST_F(TerrainLoad, ShadowsAreKeptInverted)
{
    // Visibility runs from 0 to 240 in steps of 10, and the light map holds 255 minus it: 30 is
    // kept as 225.
    std::vector<uint8_t> visibility(25);
    for (size_t i = 0; i < visibility.size(); i++)
        visibility[i] = uint8_t(i * 10);
    write_track("t", {{"terrain.hf", hf_inline(1, 1.0f, 0.0f, 1.0f, std::vector<uint16_t>(25, 0))},
                      {"shadows.pgm", pgm(5, 5, visibility)}, kTileinfo, tilemap_for(1)});
    ASSERT_TRUE(terrain_load("t"));
    for (size_t i = 0; i < visibility.size(); i++)
        EXPECT_EQ(g_terrain->light_map[i], 255 - visibility[i]) << i;
}

// One track that must fail to load, with the message lines it must give and, optionally, a log
// line.
struct FailureCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> messages;
    const char* logged;  // a line the log must hold, or null
};

std::vector<FailureCase> failure_cases()
{
    // A valid 5 x 5 header with zero samples; one case cuts its last byte to test a short read.
    std::string good_hf = hf_inline(1, 1.0f, 0.0f, 1.0f, std::vector<uint16_t>(25, 0));
    auto tiles = tilemap_for(1);
    // In each case exactly one thing is wrong. The wrong-size shadows give no message line at all,
    // only the logged one, yet the load still fails. With no tileinfo, the message names
    // texturelist, the file tried next.
    return {
        {"no terrain.hf", {kTileinfo, tiles}, {"Can't open '@t/terrain.hf'"}, nullptr},
        {"three header values", {{"terrain.hf", "1 1 0\n:"}, kTileinfo, tiles},
         {"Bad height field parameters", "Error reading heights"}, nullptr},
        {"no header at all", {{"terrain.hf", "heights"}, kTileinfo, tiles},
         {"Bad height field parameters", "Error reading heights"}, nullptr},
        {"a grid too big to hold", {{"terrain.hf", "12 1 0 1\n"}, kTileinfo, tiles},
         {"Bad height field parameters", "Error reading heights"}, nullptr},
        {"no spacing", {{"terrain.hf", "1 0 0 1\n"}, kTileinfo, tiles},
         {"Bad height field parameters", "Error reading heights"}, nullptr},
        {"samples cut short", {{"terrain.hf", good_hf.substr(0, good_hf.size() - 1)}, kTileinfo, tiles},
         {"Error reading heights"}, nullptr},
        {"shadows of the wrong size", {{"terrain.hf", good_hf}, {"shadows.pgm", pgm(3, 3, std::vector<uint8_t>(9))},
                                       kTileinfo, tiles},
         {}, "Bad shadow dimensions (3x3)\n"},
        {"shadows that do not read", {{"terrain.hf", good_hf}, {"shadows.pgm", "P5\nnonsense"}, kTileinfo, tiles},
         {"Error reading shadows"}, nullptr},
        {"neither tileinfo nor texturelist", {{"terrain.hf", good_hf}, tiles}, {"Can't open '@t/texturelist'"}, nullptr},
        {"no tilemap", {{"terrain.hf", good_hf}, kTileinfo}, {"Can't open '@t/tilemap'"}, nullptr},
    };
}

TEST_F(TerrainLoad, EveryFailureLeavesNothingLoaded)
{
    // A good track first, so each failure also has a loaded terrain to lose.
    write_track("good", {{"terrain.hf", hf_inline(1, 1.0f, 0.0f, 1.0f, std::vector<uint16_t>(25, 0))}, kTileinfo,
                         tilemap_for(1)});
    // Each case loads the good track first, so the null g_terrain checked below shows that a
    // failed load also drops whatever was loaded before it.
    for (const FailureCase& c : failure_cases()) {
        SCOPED_TRACE(c.what);
        // Clears the previous case's folder, so no file (such as a shadows.pgm) is left over into
        // this one.
        std::filesystem::remove_all(data + "t");
        write_track("t", c.files);
        ASSERT_TRUE(terrain_load("good"));
        // Clearing after the good load leaves only the failing load's lines to compare.
        messages.clear();
        EXPECT_FALSE(terrain_load("t"));
        EXPECT_EQ(g_terrain, nullptr);
        EXPECT_EQ(messages.lines(), c.messages);
        if (c.logged) {
            EXPECT_NE(log_text().find(c.logged), std::string::npos);
        }
    }
}

TEST_F(TerrainLoad, TexturelistStandsInForTileinfo)
{
    // Two texturelist lines give two surface types, and each texture name comes back prefixed with
    // '@'. The tilemap bytes 7 and 0xC8, both past the last type, come back as 1, the last type.
    write_track("t", {{"terrain.hf", hf_inline(1, 1.0f, 0.0f, 1.0f, std::vector<uint16_t>(25, 0))},
                      {"texturelist", "0.5 4 12 mud.png\ngrass.png\n"},
                      {"tilemap", std::string("\x00\x01\x07\xC8", 4)}});
    ASSERT_TRUE(terrain_load("t"));
    ASSERT_EQ(g_terrain->surface_count, 2);
    EXPECT_STREQ(g_terrain->surfaces[0].texture_name, "@mud.png");
    EXPECT_EQ(std::vector<uint8_t>(g_terrain->tile_map, g_terrain->tile_map + 4), (std::vector<uint8_t>{0, 1, 1, 1}));
}

}  // namespace
