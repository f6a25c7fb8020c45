// terrain_save: what each file holds, the baked shading worked out by hand,
// the round trip through a second load, and the stop at a file that cannot
// be written.
#include "terrain_test_support.h"

#include "files/alloc.h"
#include "files/image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

const std::pair<std::string, std::string> kTileinfo{"tileinfo", "texture a.png\naddtile\ntexture b.png\naddtile\n"};

class TerrainSave : public TerrainFileTest {
protected:
    // n = 1: 5 x 5 samples 2 ft apart, every height 0 as loaded.
    void load_flat()
    {
        write_track("t", {{"terrain.hf", hf_inline(1, 2.0f, 0.0f, 1.0f, std::vector<uint16_t>(25, 0))}, kTileinfo,
                          {"tilemap", std::string("\x00\x01\x01\x00", 4)}});
        ASSERT_TRUE(terrain_load("t"));
    }

    // A sun straight above, red at full strength and green at half.
    ShadingLight overhead() const { return ShadingLight{{0, 1, 0}, {1, 0.5f, 0}, {0, 0, 0}}; }
};

TEST_F(TerrainSave, FilesHoldTheHeightsShadingAndTiles)
{
    load_flat();
    Terrain& t = *g_terrain;
    // A slope rising 1 ft per sample (0.5 per ft) along x, plus one sample
    // in full shadow.
    for (int r = 0; r < 5; r++)
        for (int c = 0; c < 5; c++)
            t.heights[r * 5 + c] = float(c) - 1.0f;
    t.light_map[2 * 5 + 2] = 255;

    ASSERT_TRUE(terrain_save("t", overhead()));
    EXPECT_TRUE(messages.lines().empty());
    EXPECT_EQ(t.lowest, -1.0f);
    EXPECT_EQ(t.highest, 3.0f);

    // Written to the home folder, where '@' names are written.
    EXPECT_EQ(read_file(home + "t/terrain.hf"), "1 2.000000 -1.000000 3.000000\n");

    int width = 0, height = 0;
    uint16_t* samples = nullptr;
    ASSERT_TRUE(image_load_grey16((home + "t/terrain.png").c_str(), &width, &height, &samples));
    ASSERT_EQ(width, 5);
    ASSERT_EQ(height, 5);
    const uint16_t columns[5] = {0, 16384, 32768, 49151, 65535};  // round(c / 4 * 65535)
    for (int i = 0; i < 25; i++)
        EXPECT_EQ(samples[i], columns[i % 5]) << i;
    mem_free(samples);

    // The slope's normal: across the middle hx = (1 - -1) x 4 = 8 against
    // s^2 = 16, so the light is 16 / sqrt(256 + 64) = 0.894; at the edges
    // the clamped neighbour halves the difference: 16 / sqrt(256 + 16) =
    // 0.970. Times 255 / 2: red 114 and 123, green half of that.
    std::optional<std::string> shading = read_file(home + "t/shading.ppm");
    ASSERT_TRUE(shading);
    std::string header = "P6\n5 5\n255\n";
    ASSERT_EQ(shading->size(), header.size() + 75);
    EXPECT_EQ(shading->substr(0, header.size()), header);
    auto pixel = [&](int c, int r) {
        const unsigned char* p =
            reinterpret_cast<const unsigned char*>(shading->data()) + header.size() + size_t(r * 5 + c) * 3;
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(pixel(0, 0), (std::vector<int>{123, 61, 0}));
    EXPECT_EQ(pixel(1, 3), (std::vector<int>{114, 57, 0}));
    EXPECT_EQ(pixel(4, 4), (std::vector<int>{123, 61, 0}));
    EXPECT_EQ(pixel(2, 2), (std::vector<int>{0, 0, 0})) << "full shadow";
    EXPECT_EQ(read_file(home + "t/shadingx2.ppm"), shading);

    EXPECT_EQ(read_file(home + "t/tilemap"), std::string("\x00\x01\x01\x00", 4));
    EXPECT_NE(log_text().find("'decals' not written"), std::string::npos);

    // Loading again reads the saved header and image, within the 16 bits.
    ASSERT_TRUE(terrain_load("t"));
    EXPECT_EQ(g_terrain->lowest, -1.0f);
    EXPECT_EQ(g_terrain->highest, 3.0f);
    for (int i = 0; i < 25; i++)
        EXPECT_NEAR(g_terrain->heights[i], float(i % 5) - 1.0f, 4.0f / 65535.0f) << i;
}

TEST_F(TerrainSave, AmbientAndSunFromTheSide)
{
    load_flat();
    // Flat ground lit from the side gets no sun, only the ambient light:
    // 0.2 x 127.5 = 25.5.
    ShadingLight side{{1, 0, 0}, {1, 1, 1}, {0.2f, 0.4f, 2.0f}};
    ASSERT_TRUE(terrain_save("t", side));
    std::optional<std::string> shading = read_file(home + "t/shading.ppm");
    ASSERT_TRUE(shading);
    EXPECT_EQ(shading->substr(11, 3), std::string("\x19\x33\xFF", 3)) << "25, 51 and 255 (clamped)";
    // A flat ground has no range: the image is all zeros.
    int width = 0, height = 0;
    uint16_t* samples = nullptr;
    ASSERT_TRUE(image_load_grey16((home + "t/terrain.png").c_str(), &width, &height, &samples));
    for (int i = 0; i < width * height; i++)
        EXPECT_EQ(samples[i], 0);
    mem_free(samples);
}

TEST_F(TerrainSave, AFileThatCannotBeWrittenStopsTheSave)
{
    // A folder where the file should be, in both folders an '@' name can be
    // written to, makes the file impossible to create.
    const char* files[] = {"terrain.hf", "terrain.png", "shading.ppm", "shadingx2.ppm", "tilemap"};
    for (size_t i = 0; i < std::size(files); i++) {
        SCOPED_TRACE(files[i]);
        std::filesystem::remove_all(data + "t");
        std::filesystem::remove_all(home + "t");
        load_flat();
        std::filesystem::remove(data + "t/" + files[i]);
        std::filesystem::create_directories(data + "t/" + files[i]);
        std::filesystem::create_directories(home + "t/" + files[i]);
        messages.clear();
        EXPECT_FALSE(terrain_save("t", overhead()));
        EXPECT_EQ(messages.lines(), std::vector<std::string>{std::string("Can't open '") + files[i] + "'"});
        for (size_t later = i + 1; later < std::size(files); later++)
            EXPECT_FALSE(std::filesystem::exists(home + "t/" + files[later])) << files[later];
        terrain_free();
    }
}

}  // namespace
