// The picture writer and the procedural textures.
#include "datagen/png_encode.h"
#include "datagen/noise.h"
#include "datagen/surfaces.h"
#include "datagen/textures.h"
#include "png_reader.h"
#include "saf_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// How much a texture jumps where it wraps around, against how much it
// changes between neighbouring strips inside: strips 4 texels wide, so the
// per-texel grain averages out and what is left is the texture's shape.
// Near 1 for a seamless texture; well above for one that is not.
double seam_ratio(const DecodedPng& png, bool across)
{
    // A strip is 4 texels. length runs along the direction being tested (the width when across),
    // and rows counts the lines perpendicular to it.
    const int strip = 4;
    int length = across ? png.width : png.height;
    int rows = across ? png.height : png.width;
    // Averages 4 consecutive texels of one channel on one line, starting at start. The index wraps
    // modulo length, so a strip may continue past the edge onto the far side.
    auto strip_mean = [&](int start, int line, int channel) {
        double sum = 0.0;
        for (int k = 0; k < strip; k++) {
            int along = (start + k) % length;
            int x = across ? along : line, y = across ? line : along;
            // Samples are interleaved and row-major: (y * width + x) * channels + channel.
            sum += png.samples[(size_t(y) * size_t(png.width) + size_t(x)) * size_t(png.channels) + size_t(channel)];
        }
        return sum / strip;
    };
    // Sums, over every line and the first three channels (alpha is left out), how much the strip
    // starting at boundary differs from the strip ending just before it. For boundary 0, the other
    // strip is the last one, at length - 4, so this measures the wrap.
    auto jump = [&](int boundary) {
        double total = 0.0;
        for (int line = 0; line < rows; line++)
            for (int channel = 0; channel < png.channels && channel < 3; channel++)
                total += std::fabs(strip_mean(boundary, line, channel) - strip_mean((boundary - strip + length) % length, line, channel));
        return total;
    };
    double inside = 0.0;
    int boundaries = 0;
    // Inside boundaries run from 8 up to length - 8 in steps of 4. A 128-texel side gives 29 of
    // them, and their mean jump is the yardstick.
    for (int b = strip * 2; b + strip <= length - strip; b += strip) {
        inside += jump(b);
        boundaries++;
    }
    return jump(0) / (inside / boundaries);
}

DecodedPng decoded(const Picture& picture)
{
    // Sends the picture through the PNG writer and the reader, so the tests see what a file would
    // hold.
    return decode_png(picture_png(picture));
}

bool power_of_two(int v)
{
    // v & (v - 1) clears the lowest set bit. For example, 64 & 63 is 0, but 96 & 95 is 64.
    return v > 0 && (v & (v - 1)) == 0;
}

}  // namespace

TEST(tools_textures, PngRoundTripsEveryLayout)
{
    // A fixed seed gives the same samples on every run, each kept within the range of its bit
    // depth.
    Rng rng = rng_seeded(99);
    for (int channels = 1; channels <= 4; channels++) {
        for (int depth : {8, 16}) {
            int width = 37, height = 23;
            std::vector<uint16_t> samples(size_t(width) * height * channels);
            for (size_t i = 0; i < samples.size(); i++)
                samples[i] = uint16_t(rng_next(rng) % (depth == 8 ? 256u : 65536u));
            // The odd 37 by 23 size is checked at every channel count from 1 to 4 and at both 8
            // and 16 bits.
            DecodedPng png = decode_png(png_encode(samples, width, height, channels, depth));
            ASSERT_EQ(png.error, "") << channels << " channels, " << depth << " bits";
            EXPECT_EQ(png.width, width);
            EXPECT_EQ(png.height, height);
            EXPECT_EQ(png.channels, channels);
            EXPECT_EQ(png.bit_depth, depth);
            EXPECT_TRUE(png.samples == samples) << channels << " channels, " << depth << " bits";
        }
    }
}

TEST(tools_textures, GzipRoundTrips)
{
    // 5004 bytes: a long run of one byte followed by a short distinct tail.
    Bytes data = bytes_of(std::string(5000, 'a') + "tail");
    std::string error;
    std::vector<unsigned char> back = gunzip(gzip_encode(data), error);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(back == data);
}

TEST(tools_textures, GroundTexturesArePowersOfTwoAndTileSeamlessly)
{
    for (const TileType& type : surface_types()) {
        DecodedPng png = decoded(ground_texture(type.material, type.variant));
        ASSERT_EQ(png.error, "") << type.name;
        EXPECT_TRUE(power_of_two(png.width)) << type.name;
        EXPECT_TRUE(power_of_two(png.height)) << type.name;
        // A seamless texture stays below 1.4 in both directions. The next test shows non-wrapping
        // noise going above 2.0.
        EXPECT_LT(seam_ratio(png, true), 1.4) << type.name << " across";
        EXPECT_LT(seam_ratio(png, false), 1.4) << type.name << " down";
    }
}

TEST(tools_textures, SeamMeasureCatchesATextureThatDoesNotWrap)
{
    // The same kind of picture, but from noise that does not repeat.
    Picture picture;
    picture.width = picture.height = 128;
    picture.channels = 3;
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++) {
            double v = 120.0 + 60.0 * fractal_noise(x / 16.0, y / 16.0, 5, 3, 0.5);
            for (int k = 0; k < 3; k++)
                picture.pixels.push_back(static_cast<unsigned char>(v));
        }
    DecodedPng png = decoded(picture);
    ASSERT_EQ(png.error, "");
    EXPECT_GT(seam_ratio(png, true), 2.0);
}

TEST(tools_textures, LooksOfAMaterialDifferButKeepItsColour)
{
    // Each variant's average colour must stay within 8% plus 2 of variant 0's colour, while its
    // pixels differ.
    for (int m = 0; m < kMaterialCount; m++) {
        Material material = Material(m);
        double first[3];
        ground_colour(material, 0, first);
        Picture a = ground_texture(material, 0);
        for (int v = 1; v < material_variants(material); v++) {
            double other[3];
            ground_colour(material, v, other);
            for (int k = 0; k < 3; k++)
                EXPECT_NEAR(other[k], first[k], 0.08 * first[k] + 2.0) << material_name(material) << " look " << v;
            EXPECT_FALSE(ground_texture(material, v).pixels == a.pixels) << material_name(material) << " look " << v;
        }
    }
}

TEST(tools_textures, TheReleaseHoldsTheTexturesTheTracksName)
{
    // Reads the built archive from the build folder.
    std::vector<unsigned char> bytes = read_whole_file(std::string(SL_BUILD_DIR) + "/zzzz.saf");
    SafArchive archive = read_saf(bytes);
    ASSERT_EQ(archive.error, "");
    auto member = [&](const std::string& name) {
        const SafMember* m = find_member(archive, name);
        // Cuts a member's bytes out by its offset and size. A missing name yields an empty vector.
        return m ? std::vector<unsigned char>(bytes.begin() + long(m->offset), bytes.begin() + long(m->offset + m->size))
                 : std::vector<unsigned char>();
    };
    for (const TileType& type : surface_types()) {
        // The texture name, minus its first character, is the member name.
        DecodedPng png = decode_png(member(type.texture.substr(1)));
        ASSERT_EQ(png.error, "") << type.texture;
        EXPECT_TRUE(power_of_two(png.width) && power_of_two(png.height)) << type.texture;
    }
    for (const char* name : {"ground/tread.png", "ground/tread_tnorm.png", "roost.png"}) {
        DecodedPng png = decode_png(member(name));
        ASSERT_EQ(png.error, "") << name;
        EXPECT_EQ(png.channels, 4) << name;
        EXPECT_TRUE(power_of_two(png.width) && power_of_two(png.height)) << name;
    }
}
