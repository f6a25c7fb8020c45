// Images in memory and mip chains, with no GL at all: this program never
// initialises the GL wrapper, so it also sees the loader refuse uploads.
#include "texture_test_support.h"

#include "files/alloc.h"
#include "files/image.h"
#include "files/image_decode.h"
#include "render/texture.h"
#include "render/texture_mip.h"

#include <png.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Copies the first width × height × channels bytes of the pixel buffer, so whole images compare
// with one EXPECT_EQ.
std::vector<uint8_t> bytes_of(const Image& image)
{
    return {image.pixels, image.pixels + size_t(image.width) * image.height * image.channels};
}

// Adds nothing to TextureFolderTest; it only gives these tests their own suite name.
class TextureLoaderImages : public TextureFolderTest { };

TEST_F(TextureLoaderImages, EveryGoodFileLoadsAsRgbaAndRgb)
{
    // A good file may need several files on disk, so every entry in file.files is written before
    // loading by name.
    for (const GoodFile& file : good_files()) {
        SCOPED_TRACE(file.name);
        for (const auto& [relative, contents] : file.files)
            put(relative, contents);
        // Both loaders must give the same texels, converted by with_channels to four or three
        // channels.
        for (int channels : {4, 3}) {
            Image image{};
            bool loaded = channels == 4 ? image_load_rgba(file.name.c_str(), &image)
                                        : image_load_rgb(file.name.c_str(), &image);
            ASSERT_TRUE(loaded) << log_text();
            EXPECT_EQ(image.width, file.expected.width);
            EXPECT_EQ(image.height, file.expected.height);
            EXPECT_EQ(image.channels, channels);
            EXPECT_EQ(bytes_of(image), with_channels(file.expected, channels).data);
            image_free(&image);
            // image_free must also null the pointer, not just release it.
            EXPECT_EQ(image.pixels, nullptr);
        }
    }
}

TEST_F(TextureLoaderImages, BrokenFilesFailWithTheirOwnLine)
{
    for (const BrokenFile& file : broken_files()) {
        SCOPED_TRACE(file.name);
        for (const auto& [relative, contents] : file.files)
            put(relative, contents);
        Image image{};
        // Counting the message before and after shows this file logged it exactly once, even when
        // an earlier broken file used the same message.
        const int before = log_count(file.message);
        EXPECT_FALSE(image_load_rgba(file.name.c_str(), &image));
        EXPECT_EQ(image.pixels, nullptr);
        EXPECT_EQ(log_count(file.message), before + 1) << log_text();
    }
    Image image{};
    // A name with no file behind it fails as well, here through the RGB loader.
    EXPECT_FALSE(image_load_rgb("@bad/not_there.png", &image));
}

TEST_F(TextureLoaderImages, PredictorUsesLeftAboveAndTheClampedPlane)
{
    // Channel 0 clamps at 0 (0 + 0 - 200), channel 1 at 255 (255 + 255 - 0),
    // and every sum wraps modulo 256.
    const unsigned char stored[] = {200, 0, 1, 56, 255, 0, 56, 255, 0, 7, 3, 0};
    // Header "R6 2 2", one separator byte, then 12 stored bytes for 2 × 2 texels of three
    // channels.
    std::string file =
        "R6 2 2\n" + std::string(reinterpret_cast<const char*>(stored), sizeof stored);
    Image image{};
    ASSERT_TRUE(decode_predictive_memory(file.data(), file.size(), &image));
    // Texel (1,0) predicts from its left: 200 + 56 wraps to 0, 0 + 255 = 255, 1 + 0 = 1. Texel
    // (1,1) predicts left + above − upper-left, clamped: 0 + 0 − 200 clamps to 0 and + 7 gives 7;
    // 255 + 255 − 0 clamps to 255 and + 3 wraps to 2.
    EXPECT_EQ(bytes_of(image), (std::vector<uint8_t>{200, 0, 1, 0, 255, 1, 0, 255, 1, 7, 2, 1}));
    image_free(&image);

    // The separator is exactly one byte, even a space before a newline.
    std::string spaced = "R7 1 1 \n" + std::string("\x01\x02\x03\x04", 4);
    // The space is the separator, so the newline is already pixel data: the four-channel 1 × 1
    // image takes '\n', 1, 2 and 3, and the trailing 4 is not read.
    ASSERT_TRUE(decode_predictive_memory(spaced.data(), spaced.size(), &image));
    EXPECT_EQ(bytes_of(image), (std::vector<uint8_t>{'\n', 1, 2, 3}));
    image_free(&image);
}

TEST_F(TextureLoaderImages, PgmReadsBinaryAndAsciiGrey)
{
    Pixels grey = noise_image(7, 3, 1, 50);
    // pgm_file writes the same grey texels as binary or ASCII PGM; both must read back unchanged.
    put("hf/binary.pgm", pgm_file(grey, false));
    put("hf/ascii.pgm", pgm_file(grey, true));
    for (const char* name : {"@hf/binary.pgm", "@hf/ascii.pgm"}) {
        Image image{};
        ASSERT_TRUE(image_load_pgm(name, &image)) << name << log_text();
        EXPECT_EQ(image.channels, 1);
        EXPECT_EQ(image.width, 7);
        EXPECT_EQ(image.height, 3);
        EXPECT_EQ(bytes_of(image), grey.data);
        image_free(&image);
    }
    struct Bad {
        const char* contents;
        const char* message;
    };
    // A non-numeric width, a header without its maximum value, and a colour "P6" magic each fail
    // with their own message.
    const Bad bad[] = {
        {"P5\n# comment\nwide 3 255\n", "Can't get PGM dimensions"},
        {"P5 4 4\n", "Can't parse PGM header"},
        {"P6 1 1 255\nabc", "Can't parse PGM header"},
    };
    for (const Bad& b : bad) {
        put("hf/bad.pgm", b.contents);
        Image image{};
        const int before = log_count(b.message);
        EXPECT_FALSE(image_load_pgm("@hf/bad.pgm", &image)) << b.contents;
        EXPECT_EQ(log_count(b.message), before + 1) << b.contents << log_text();
    }
}

TEST_F(TextureLoaderImages, Grey16KeepsSixteenBitsAndWidensEightBitOnes)
{
    struct Case {
        const char* relative;
        int colour_type;
        int depth;
    };
    const Case cases[] = {
        {"t/grey16.png", PNG_COLOR_TYPE_GRAY, 16},
        {"t/grey_alpha16.png", PNG_COLOR_TYPE_GRAY_ALPHA, 16},
        {"t/grey8.png", PNG_COLOR_TYPE_GRAY, 8},
        {"t/grey4.png", PNG_COLOR_TYPE_GRAY, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative);
        PngLayout layout;
        layout.width = 5;
        layout.height = 3;
        layout.colour_type = c.colour_type;
        layout.bit_depth = c.depth;
        // Grey-plus-alpha PNGs store two samples per texel; only the grey one is expected back.
        const int per_texel = c.colour_type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
        std::vector<uint16_t> expected;
        for (int i = 0; i < 15 * per_texel; ++i) {
            // A spread of values kept inside the bit depth, e.g. 0 to 15 for four bits.
            uint16_t v = uint16_t((i * 40503u + 7) % (1u << c.depth));
            layout.samples.push_back(v);
            if (i % per_texel == 0)
                expected.push_back(c.depth == 16 ? v
                                                 : uint16_t(v * 255 / ((1 << c.depth) - 1) * 257));
        }
        put(c.relative, png_file(layout));
        int width = 0, height = 0;
        uint16_t* samples = nullptr;
        ASSERT_TRUE(
            image_load_grey16(("@" + std::string(c.relative)).c_str(), &width, &height, &samples));
        EXPECT_EQ(width, 5);
        EXPECT_EQ(height, 3);
        EXPECT_EQ(std::vector<uint16_t>(samples, samples + 15), expected);
        mem_free(samples);
    }
    put("t/colour.png", png_of(noise_image(2, 2, 3)));
    int width = 0, height = 0;
    uint16_t* samples = nullptr;
    // A colour PNG is refused, leaves samples null and logs one line naming the file.
    EXPECT_FALSE(image_load_grey16("@t/colour.png", &width, &height, &samples));
    EXPECT_EQ(samples, nullptr);
    EXPECT_EQ(log_count("Can't read @t/colour.png: not a greyscale image"), 1) << log_text();
}

TEST_F(TextureLoaderImages, WrittenPngsReadBack)
{
    // Each channel count from 1 to 4 is written as an 8-bit PNG and read back as RGBA.
    for (int channels = 1; channels <= 4; ++channels) {
        SCOPED_TRACE(channels);
        Pixels image = noise_image(6, 5, channels, 60 + channels);
        ASSERT_TRUE(image_write_png("@shots/out.png", image.data.data(), 6, 5, channels, 8));
        Image back{};
        ASSERT_TRUE(image_load_rgba("@shots/out.png", &back));
        Pixels expected{6, 5, 4, {}};
        for (int i = 0; i < 30; ++i) {
            const uint8_t* p = &image.data[size_t(i) * channels];
            // Grey (one or two channels) fills red, green and blue. Alpha is the second channel of
            // grey-plus-alpha, the fourth of RGBA, and 255 otherwise.
            const bool grey = channels <= 2;
            expected.data.push_back(p[0]);
            expected.data.push_back(grey ? p[0] : p[1]);
            expected.data.push_back(grey ? p[0] : p[2]);
            expected.data.push_back(channels == 2 ? p[1] : channels == 4 ? p[3] : 255);
        }
        EXPECT_EQ(bytes_of(back), expected.data);
        image_free(&back);
    }
    // Writes go to the home folder.
    EXPECT_TRUE(read_file(home + "shots/out.png").has_value());

    std::vector<uint16_t> heights(12);
    // Values 17 to 55017 fill most of the 16-bit range, so both bytes of each sample are
    // exercised.
    for (size_t i = 0; i < heights.size(); ++i)
        heights[i] = uint16_t(i * 5000 + 17);
    ASSERT_TRUE(image_write_png("@shots/heights.png", heights.data(), 4, 3, 1, 16));
    int width = 0, height = 0;
    uint16_t* samples = nullptr;
    ASSERT_TRUE(image_load_grey16("@shots/heights.png", &width, &height, &samples));
    EXPECT_EQ(std::vector<uint16_t>(samples, samples + 12), heights);
    mem_free(samples);

    // Five channels is no PNG layout, so the write fails and logs once.
    EXPECT_FALSE(image_write_png("@shots/bad.png", heights.data(), 4, 3, 5, 8));
    EXPECT_EQ(log_count("Can't write PNG '@shots/bad.png'"), 1);
}

TEST_F(TextureLoaderImages, LinksThatComeBackEndOnWhite)
{
    // "@l/self" points at itself and "@l/a" and "@l/b" point at each other; all three end on this
    // 2 × 2 white image, 12 bytes of 255 as RGB.
    put("colors/white.png", png_of(solid_image(2, 2, 3, {255, 255, 255})));
    put("l/self", "LINK @l/self");
    put("l/a", "LINK @l/b");
    put("l/b", "LINK\n!@l/a\n");
    for (const char* name : {"@l/self", "@l/a", "@l/b"}) {
        Image image{};
        ASSERT_TRUE(image_load_rgb(name, &image)) << name;
        EXPECT_EQ(bytes_of(image), std::vector<uint8_t>(12, 255)) << name;
        image_free(&image);
    }
}

TEST_F(TextureLoaderImages, KeptImagesAreSharedAndGoWithTheirGeneration)
{
    Pixels rgb = noise_image(3, 2, 3, 70);
    put("k/a.ppm", ppm_file(rgb, false));
    put("k/b.ppm", ppm_file(rgb, true));
    texture_set_options(TextureOptions{0, 0, kDefaultAnimFrameLimit, true});
    // Loaded before the first texture_next_generation, this image outlives later generations,
    // while the one loaded after it is deleted once its generation passes.
    const Image* start_up = load_kept_image("@k/a.ppm", 4);
    ASSERT_NE(start_up, nullptr);
    EXPECT_EQ(bytes_of(*start_up), with_channels(rgb, 4).data);
    texture_next_generation();
    const Image* track = load_kept_image("@k/b.ppm", 3);
    ASSERT_NE(track, nullptr);
    // The same name and channel count give back the same pointer, so kept images are shared rather
    // than loaded again.
    EXPECT_EQ(load_kept_image("@k/b.ppm", 3), track);
    EXPECT_EQ(load_kept_image("@k/missing.ppm", 3), nullptr);
    EXPECT_EQ(log_count("Can't open image \"@k/missing.ppm\""), 1);

    texture_next_generation();
    // Only "@k/b.ppm" goes, leaving one kept image, the start-up one.
    delete_textures(false);
    EXPECT_EQ(log_count("deleting image @k/b.ppm"), 1) << log_text();
    EXPECT_EQ(log_count("deleting image @k/a.ppm"), 0);
    ASSERT_EQ(g_textures.image_count, 1);
    EXPECT_STREQ(g_textures.images[0].name, "@k/a.ppm");
}

TEST_F(TextureLoaderImages, TexturesAreRefusedWithoutGl)
{
    put("t/a.r6", predictive_file(noise_image(4, 4, 3, 80)));
    // With no GL wrapper set up, loading still decodes the file, then refuses the upload, keeps no
    // record and counts no memory; the message gives the 4x4 size.
    EXPECT_EQ(load_texture("@t/a.r6"), 0u);
    EXPECT_EQ(log_count("Can't create a 4x4 texture: no GL context"), 1) << log_text();
    EXPECT_EQ(g_textures.record_count, 0);
    EXPECT_EQ(texture_memory(), 0u);
    const unsigned char texel[3] = {1, 2, 3};
    EXPECT_EQ(create_texture(texel, 1, 1, 3, kTextureNoMipmaps), 0u);
    EXPECT_EQ(log_count("Can't create a 1x1 texture: no GL context"), 1);
}

// --- Mip chains --------------------------------------------------------------

TEST(TextureLoaderMips, SizesHalveDownToOneByOne)
{
    // 8 × 2 halves to 4 × 1, 2 × 1 and 1 × 1, which makes four levels and 16 + 4 + 2 + 1 texels of
    // three bytes each.
    EXPECT_EQ(mip_level_count(1, 1), 1);
    EXPECT_EQ(mip_level_count(8, 2), 4);
    EXPECT_EQ(mip_chain_bytes(8, 2, 3), size_t(3 * (16 + 4 + 2 + 1)));
    EXPECT_EQ(power_of_two_floor(100), 64);
    EXPECT_EQ(power_of_two_floor(64), 64);
    EXPECT_EQ(power_of_two_floor(1), 1);
    EXPECT_TRUE(is_power_of_two(1));
    EXPECT_FALSE(is_power_of_two(96));
}

// One 2 x 2 RGBA block down to its single texel.
std::vector<uint8_t> reduce_block(const std::vector<uint8_t>& block, bool max_alpha)
{
    // The chain holds the 16-byte 2 × 2 level followed by the 4-byte 1 × 1 level, which is
    // returned.
    std::vector<uint8_t> chain(mip_chain_bytes(2, 2, 4));
    std::copy(block.begin(), block.end(), chain.begin());
    mip_build_chain(chain.data(), 2, 2, 4, max_alpha);
    return {chain.begin() + 16, chain.end()};
}

TEST(TextureLoaderMips, ColourIsWeightedByAlpha)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
        bool max_alpha;
        std::vector<uint8_t> expected;
    };
    // Worked numbers: in the first case alpha is 255 / 4 = 63.75, cut to 63, and colour comes from
    // the only texel with alpha. Opaque blocks give (0 + 100 + 200 + 101) / 4 = 100.25, cut to
    // 100. In the last case red is 100 × 50 / 200 = 25, green is 100 × 150 / 200 = 75, and alpha
    // is (50 + 150) / 4 = 50.
    const Case cases[] = {
        {"one opaque texel gives its colour",
         {0, 0, 0, 0, 90, 90, 90, 0, 255, 255, 255, 0, 200, 100, 40, 255},
         false,
         {200, 100, 40, 63}},
        {"and with the largest alpha",
         {0, 0, 0, 0, 90, 90, 90, 0, 255, 255, 255, 0, 200, 100, 40, 255},
         true,
         {200, 100, 40, 255}},
        {"opaque blocks take the plain mean",
         {0, 0, 0, 255, 100, 10, 1, 255, 200, 20, 2, 255, 101, 11, 3, 255},
         false,
         {100, 10, 1, 255}},
        {"transparent blocks take the plain mean",
         {0, 0, 0, 0, 100, 10, 1, 0, 200, 20, 2, 0, 101, 11, 3, 0},
         false,
         {100, 10, 1, 0}},
        {"partly transparent texels count by their alpha",
         {100, 0, 0, 50, 0, 100, 0, 150, 0, 0, 0, 0, 0, 0, 0, 0},
         false,
         {25, 75, 0, 50}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reduce_block(c.block, c.max_alpha), c.expected) << c.what;
}

TEST(TextureLoaderMips, ThinImagesAveragePairs)
{
    // 1 x 4 grey-ish RGB column: pairs, shifted by one.
    std::vector<uint8_t> chain(mip_chain_bytes(1, 4, 3));
    // 10 and 21 average to 15 and 30 and 41 to 35 (35.5 cut); the last level then averages 15 and
    // 35 to 25.
    const uint8_t column[12] = {10, 0, 0, 21, 0, 0, 30, 0, 0, 41, 0, 0};
    std::copy(column, column + 12, chain.begin());
    mip_build_chain(chain.data(), 1, 4, 3, false);
    EXPECT_EQ(std::vector<uint8_t>(chain.begin() + 12, chain.end()),
              (std::vector<uint8_t>{15, 0, 0, 35, 0, 0, 25, 0, 0}));
}

TEST(TextureLoaderMips, NonPowerOfTwoSidesResampleToThePowerBelow)
{
    Pixels source = noise_image(100, 60, 3, 90);
    Image image{100, 60, 3, static_cast<unsigned char*>(mem_alloc(source.data.size()))};
    memcpy(image.pixels, source.data.data(), source.data.size());
    // 100 × 60 resamples to 64 × 32 by nearest texel: x 63 reads source column 63 × 100 / 64 = 98.
    ASSERT_TRUE(mip_make_chain(&image, false));
    ASSERT_EQ(image.width, 64);
    ASSERT_EQ(image.height, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            const uint8_t* want = source.at(x * 100 / 64, y * 60 / 32);
            ASSERT_EQ(0, memcmp(image.pixels + (y * 64 + x) * 3, want, 3)) << x << "," << y;
        }
    }
    image_free(&image);
}

TEST(TextureLoaderMips, DetailTestDropsLevelsAHalfSizeReproduces)
{
    struct Case {
        const char* what;
        Pixels image;
        int dropped;
    };
    Pixels ramp{64, 64, 3, {}};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ramp.data.insert(ramp.data.end(), {uint8_t(x * 4), uint8_t(y * 4), 9});
    // Checkerboards: every texel is off the half-size prediction by half
    // the step between the two values.
    auto checkers = [](int step) {
        Pixels board{64, 64, 3, {}};
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                board.data.insert(board.data.end(), 3, uint8_t((x + y) % 2 ? 100 + step : 100));
        return board;
    };
    // A checker step of 8 puts every texel 4 off and drops two levels, while a step of 10 puts
    // them 5 off and keeps all. A uniform 512 × 512 drops five levels, 512 down to 32, leaving 16
    // × 16. A uniform 64 × 32 drops two, leaving 16 × 8.
    const Case cases[] = {
        {"4 off everywhere is close enough", checkers(8), 2},
        {"5 off everywhere keeps the level", checkers(10), 0},
        {"uniform 512 x 512 goes down to 16 x 16", solid_image(512, 512, 4, {10, 20, 30, 40}), 5},
        {"uniform 64 x 32 stops after dropping 32 x 16", solid_image(64, 32, 3, {1, 2, 3}), 2},
        {"16 x 16 is never tested", solid_image(16, 16, 3, {1, 2, 3}), 0},
        {"noise keeps every level", noise_image(64, 64, 3), 0},
        {"a smooth ramp loses its top levels", ramp, 2},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> chain(
            mip_chain_bytes(c.image.width, c.image.height, c.image.channels));
        std::copy(c.image.data.begin(), c.image.data.end(), chain.begin());
        // The chain is built first because the detail test judges levels against the half-size
        // levels below them.
        mip_build_chain(chain.data(), c.image.width, c.image.height, c.image.channels, false);
        EXPECT_EQ(mip_detail_drop(chain.data(), c.image.width, c.image.height, c.image.channels),
                  c.dropped)
            << c.what;
    }
}

TEST(TextureLoaderMips, ReductionAndFrameLimitDropTopLevels)
{
    EXPECT_EQ(mip_reduction_drop(256, 256, 2), 1);
    EXPECT_EQ(mip_reduction_drop(1024, 1024, 2), 2);
    EXPECT_EQ(mip_reduction_drop(1024, 1024, 0), 0);
    EXPECT_EQ(mip_reduction_drop(1024, 128, 5), 0);
    EXPECT_EQ(mip_reduction_drop(512, 256, 10), 1);
    EXPECT_EQ(mip_frame_limit_drop(1024, 1024, 262144), 1);
    EXPECT_EQ(mip_frame_limit_drop(2048, 1024, 262144), 2);
    EXPECT_EQ(mip_frame_limit_drop(512, 512, 262144), 0);
    EXPECT_EQ(mip_frame_limit_drop(128, 256, 1000), 1);
    EXPECT_EQ(mip_frame_limit_drop(128, 128, 1000), 0);
}

TEST(TextureLoaderMips, CustomChainsUnpackFromTheirLayout)
{
    // 8 x 12: level 0 is the top 8 x 8; level 1 (4 x 4) below it at the
    // left; levels 2 (2 x 2), 3 (1 x 1) in a column right of level 1.
    Pixels layout = solid_image(8, 12, 3, {0, 0, 0});
    // Marks only the red byte of each texel in the rectangle, enough to tell which level a texel
    // came from.
    auto fill = [&](int x0, int y0, int w, int h, uint8_t v) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                layout.data[(size_t(y) * 8 + x) * 3] = v;
    };
    fill(0, 0, 8, 8, 10);
    fill(0, 8, 4, 4, 20);
    fill(4, 8, 2, 2, 30);
    fill(4, 10, 1, 1, 40);
    Image image{8, 12, 3, static_cast<unsigned char*>(mem_alloc(layout.data.size()))};
    memcpy(image.pixels, layout.data.data(), layout.data.size());
    // Unpacking turns the 8 × 12 layout into an 8 × 8 image whose buffer holds the whole chain in
    // order.
    ASSERT_TRUE(mip_unpack_custom(&image));
    EXPECT_EQ(image.width, 8);
    EXPECT_EQ(image.height, 8);
    const uint8_t want[4] = {10, 20, 30, 40};
    for (int level = 0; level < 4; ++level) {
        int w = 0, h = 0;
        // mip_level returns a pointer to the requested level in the chain and sets its size, e.g.
        // 2 × 2 for level 2.
        unsigned char* p = mip_level(image.pixels, 8, 8, 3, level, &w, &h);
        for (int i = 0; i < w * h; ++i)
            EXPECT_EQ(p[i * 3], want[level]) << "level " << level << " texel " << i;
    }
    image_free(&image);

    // An 8-wide chain laid out like this takes 8 + 4 = 12 rows, so a height of 10 is refused and
    // left at 10.
    Image odd{8, 10, 3, static_cast<unsigned char*>(mem_alloc(240))};
    EXPECT_FALSE(mip_unpack_custom(&odd));
    EXPECT_EQ(odd.height, 10);
    image_free(&odd);
}

}  // namespace
