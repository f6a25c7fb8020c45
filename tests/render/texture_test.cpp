// The texture loader on real GL contexts of the three kinds the game runs
// on (OpenGL 3.1 compatibility, 3.3 core, OpenGL ES 3.0). Uploaded levels
// are read back through a framebuffer, sizes come from the GL where it can
// tell (desktop GL) and from the loader's records everywhere.
//
// Needs an X server (the suite runs under xvfb-run with SDL_VIDEODRIVER=x11).
#include "gl_test_context.h"
#include "texture_test_support.h"

#include "platform/window.h"
#include "render/gl_wrapper.h"
#include "render/shaders.h"
#include "render/texture.h"
#include "render/texture_mip.h"

#include <SDL.h>
#include <png.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>

namespace {


// Nearest-neighbour resampling: each output texel copies the source texel at (x * image.width /
// width, y * image.height / height), using integer division. For example, taking 100 wide down to
// 64, output column 63 reads source column 63 * 100 / 64 = 98. The tests require the loader's top
// level to match this byte for byte.
Pixels resampled(const Pixels& image, int width, int height)
{
    // Data starts empty and grows by `channels` bytes per texel, with y in the outer loop, so rows
    // land top to bottom in the usual row-major order.
    Pixels out{width, height, image.channels, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = image.at(x * image.width / width, y * image.height / height);
            out.data.insert(out.data.end(), p, p + image.channels);
        }
    return out;
}

// Runs every test once per context kind. The folder fixture supplies the files and the log, and
// this class adds a window and GL context around each test, plus helpers that read sizes and
// texels back from the GL.
class TextureLoaderGl : public TextureFolderTest,
                        public ::testing::WithParamInterface<ContextKind> {
protected:
    // The order matters: the folder fixture first, then the context, then the function pointers
    // loaded through SDL. A failing ASSERT returns from SetUp early, which leaves ready_ false.
    void SetUp() override
    {
        TextureFolderTest::SetUp();
        const ContextKind& kind = GetParam();
        ASSERT_TRUE(video_) << "SDL video: " << SDL_GetError();
        ASSERT_TRUE(open_test_context(kind, "texture test", 64, &window_, &context_)) << SDL_GetError();
        ASSERT_TRUE(slgl_init(SDL_GL_GetProcAddress));
        ASSERT_TRUE(slgl_ready());
        ready_ = true;
    }

    // The GL error check runs only when SetUp got as far as loading the functions. It catches any
    // error a test left pending. Shader programs are deleted only by tests that created them.
    void TearDown() override
    {
        if (ready_) {
            EXPECT_EQ(slglGetError(), GLenum(GL_NO_ERROR));
            if (programs_)
                slgl_delete_programs();
        }
        // Textures go while their context still exists.
        TextureFolderTest::TearDown();
        // The context closes last, after the folder fixture has released its textures.
        close_test_context(&window_, &context_);
    }

    // The video subsystem is started once for the whole suite and shared by every context kind.
    static void SetUpTestSuite()
    {
        video_ = start_test_video();
    }
    static void TearDownTestSuite()
    {
        stop_test_video(&video_);
    }

    static bool desktop() { return !g_slgl.info.es; }

    // A level's size as the GL reports it (desktop GL only).
    static void gl_size(uint32_t id, int level, int* width, int* height)
    {
        // Binds the texture only for the two queries and leaves GL_TEXTURE_2D unbound afterwards.
        slglBindTexture(GL_TEXTURE_2D, id);
        slglGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, width);
        slglGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, height);
        slglBindTexture(GL_TEXTURE_2D, 0);
    }

    // The record's top level, checked against the GL where it can tell.
    void expect_size(uint32_t id, int width, int height)
    {
        // ASSERT_NE returns only from this helper, so the caller carries on after a missing
        // record.
        const TextureRecord* record = texture_record(id);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->width, width);
        EXPECT_EQ(record->height, height);
        // On desktop GL the last level must report 1x1. For a 64x32 top level that means the
        // record counts seven levels: widths 64 down to 1, with heights stopping at 1 along the
        // way.
        if (desktop()) {
            int w = 0, h = 0;
            gl_size(id, 0, &w, &h);
            EXPECT_EQ(w, width);
            EXPECT_EQ(h, height);
            gl_size(id, record->levels - 1, &w, &h);
            EXPECT_EQ(w, 1);
            EXPECT_EQ(h, 1);
        }
    }

    // A level of a texture as RGBA bytes, read through a framebuffer.
    static std::vector<uint8_t> read_level(uint32_t id, int level, int width, int height)
    {
        // Attaching the level as the colour buffer of a temporary framebuffer lets glReadPixels
        // read texture contents on ES as well, since ES has no texture read-back call.
        GLuint framebuffer = 0;
        slglGenFramebuffers(1, &framebuffer);
        slglBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        slglFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, id, level);
        EXPECT_EQ(slglCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        // Three-channel textures come back with alpha 255. That is why the tests widen their
        // expected pixels to four channels before comparing.
        std::vector<uint8_t> rgba(size_t(width) * height * 4);
        // A pack alignment of 1 keeps rows tightly packed, matching the width * height * 4 buffer.
        slglPixelStorei(GL_PACK_ALIGNMENT, 1);
        slglReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        // Restores the default framebuffer before deleting the temporary one, so later draws and
        // reads go to the window.
        slglBindFramebuffer(GL_FRAMEBUFFER, 0);
        slglDeleteFramebuffers(1, &framebuffer);
        return rgba;
    }

    // Reads the whole level and slices out one RGBA texel. For x = 3, y = 3 on a 4-wide level,
    // that is bytes 60 to 63.
    static std::vector<uint8_t> texel(uint32_t id, int level, int x, int y, int width, int height)
    {
        std::vector<uint8_t> all = read_level(id, level, width, height);
        return {all.begin() + (size_t(y) * width + x) * 4,
                all.begin() + (size_t(y) * width + x) * 4 + 4};
    }

    // Wraps the C-string API of the loader.
    uint32_t load(const std::string& name) { return load_texture(name.c_str()); }

    // Static and set in SetUpTestSuite, so every instance sees whether video started.
    static bool video_;
    bool ready_ = false;
    // Set by tests that call slgl_create_programs, so that TearDown deletes the programs again.
    bool programs_ = false;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
};

bool TextureLoaderGl::video_ = false;

TEST_P(TextureLoaderGl, EveryGoodFileUploadsItsPixels)
{
    // `memory` sums the expected chain bytes of each distinct record. `records` holds the record
    // count before each load, to tell whether that load added one.
    size_t memory = 0;
    int records = 0;
    for (const GoodFile& file : good_files()) {
        SCOPED_TRACE(file.name);
        for (const auto& [relative, contents] : file.files)
            put(relative, contents);
        uint32_t id = load(file.name);
        ASSERT_NE(id, 0u) << log_text();
        const TextureRecord* record = texture_record(id);
        ASSERT_NE(record, nullptr);
        // Sizes round down to a power of two, as 100x60 becomes 64x32 in the resampling test
        // below.
        const int width = power_of_two_floor(file.expected.width);
        const int height = power_of_two_floor(file.expected.height);
        expect_size(id, width, height);
        EXPECT_EQ(record->channels, file.expected.channels);
        EXPECT_EQ(record->levels, mip_level_count(width, height));
        EXPECT_EQ(read_level(id, 0, width, height),
                  with_channels(resampled(file.expected, width, height), 4).data);
        // The second level is the mean of the first's blocks.
        if (file.expected.channels == 3 && width > 1 && height > 1) {
            Pixels top = resampled(file.expected, width, height);
            std::vector<uint8_t> next = texel(id, 1, 0, 0, width / 2, height / 2);
            for (int c = 0; c < 3; ++c) {
                int sum = top.at(0, 0)[c] + top.at(1, 0)[c] + top.at(0, 1)[c] + top.at(1, 1)[c];
                EXPECT_EQ(next[c], sum >> 2) << "channel " << c;
            }
        }
        // A second load of the same name must hit the cache and return the same id.
        EXPECT_EQ(load(file.name), id);
        // A link to a texture loaded before adds nothing.
        if (g_textures.record_count > records)
            memory += mip_chain_bytes(width, height, file.expected.channels);
        records = g_textures.record_count;
    }
    // The loader's counter must equal the chains of distinct records only, with nothing counted
    // twice for repeated loads or links.
    EXPECT_EQ(texture_memory(), memory);
    EXPECT_EQ(log_count("Warning: Non power of 2 texture '@tex/rgb8.png'"), 1);
    EXPECT_EQ(log_count("Warning: Non power of 2 texture '@tex/rgba8.png'"), 0);
}

TEST_P(TextureLoaderGl, BrokenFilesLoadNothing)
{
    // Each broken file must add exactly one line with its own message, return 0 and leave no
    // record behind.
    for (const BrokenFile& file : broken_files()) {
        SCOPED_TRACE(file.name);
        for (const auto& [relative, contents] : file.files)
            put(relative, contents);
        const int before = log_count(file.message);
        EXPECT_EQ(load(file.name), 0u);
        EXPECT_EQ(log_count(file.message), before + 1) << log_text();
    }
    EXPECT_EQ(g_textures.record_count, 0);
    EXPECT_EQ(texture_memory(), 0u);
    // Missing files are silent unless the verbose flag is set.
    EXPECT_EQ(load("@bad/absent.png"), 0u);
    EXPECT_FALSE(log_contains("absent"));
    // The fields are filled as reduction level, compression mode, frame limit and the verbose
    // flag, the same order the other tests use.
    texture_set_options(TextureOptions{0, 0, kDefaultAnimFrameLimit, true});
    EXPECT_EQ(load("@bad/absent.png"), 0u);
    EXPECT_EQ(log_count("Can't open texture \"@bad/absent.png\""), 1);
}

TEST_P(TextureLoaderGl, NonPowerOfTwoImagesAreResampledDown)
{
    // 100x60 rounds down to 64x32 and is resampled nearest-neighbour, with one warning naming the
    // file.
    Pixels odd = noise_image(100, 60, 3, 5);
    put("np/odd.png", png_of(odd));
    uint32_t id = load("@np/odd.png");
    ASSERT_NE(id, 0u);
    expect_size(id, 64, 32);
    EXPECT_EQ(read_level(id, 0, 64, 32), with_channels(resampled(odd, 64, 32), 4).data);
    EXPECT_EQ(log_count("Warning: Non power of 2 texture '@np/odd.png'"), 1) << log_text();
}

TEST_P(TextureLoaderGl, UniformImagesLoseTheirRedundantLevels)
{
    // A single colour at 512x512 is stored as 16x16, so levels 16, 8, 4, 2 and 1 give five. Memory
    // is charged for the 16x16 chain only, and the log records the original size.
    put("u/flat.png", png_of(solid_image(512, 512, 3, {40, 90, 200})));
    uint32_t id = load("@u/flat.png");
    ASSERT_NE(id, 0u);
    expect_size(id, 16, 16);
    EXPECT_EQ(texture_record(id)->levels, 5);
    EXPECT_EQ(texel(id, 0, 7, 7, 16, 16), (std::vector<uint8_t>{40, 90, 200, 255}));
    EXPECT_EQ(log_count("@u/flat.png reduced to 16x16 (originally 512x512)"), 1) << log_text();
    EXPECT_EQ(texture_memory(), mip_chain_bytes(16, 16, 3));
}

TEST_P(TextureLoaderGl, ReductionLevelShrinksLargeTexturesUnlessTheNameSaysNot)
{
    // Reduction level 2, with the other options at their defaults.
    texture_set_options(TextureOptions{2, 0, kDefaultAnimFrameLimit, false});
    put("r/256.png", png_of(noise_image(256, 256, 3, 1)));
    put("r/1024.png", png_of(noise_image(1024, 1024, 3, 2)));
    put("r/keep.png", png_of(noise_image(1024, 1024, 3, 3)));
    put("r/wide.png", png_of(noise_image(1024, 128, 3, 4)));
    struct Case {
        const char* name;
        int width, height;
    };
    // The expected sizes with reduction 2: the 256 square halves to 128 and the 1024 square drops
    // to 256. The 1024x128 image and the name starting with "!" keep their full size.
    const Case cases[] = {
        {"@r/256.png", 128, 128},
        {"@r/1024.png", 256, 256},
        {"!@r/keep.png", 1024, 1024},
        {"@r/wide.png", 1024, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t id = load(c.name);
        ASSERT_NE(id, 0u);
        expect_size(id, c.width, c.height);
    }
    // "!" is not part of the cached name.
    EXPECT_STREQ(texture_name(load("@r/keep.png")), "@r/keep.png");
    // Four records, not five: the plain load of keep.png found the texture already stored under
    // the name without "!".
    EXPECT_EQ(g_textures.record_count, 4);
}

TEST_P(TextureLoaderGl, CaseMismatchReturnsTheCachedTexture)
{
    // The name lookup ignores case and returns the stored texture.
    put("c/Mixed.png", png_of(noise_image(4, 4, 3)));
    uint32_t id = load("@c/Mixed.png");
    ASSERT_NE(id, 0u);
    EXPECT_EQ(load("@c/mixed.png"), id);
    EXPECT_EQ(log_count("Warning: case mismatch on '@c/mixed.png'"), 1);
    EXPECT_EQ(load("@c/Mixed.png"), id);
    // The case warning is logged once. Loading again with the exact case adds nothing.
    EXPECT_EQ(log_count("Warning: case mismatch on '@c/mixed.png'"), 1);
    EXPECT_EQ(g_textures.record_count, 1);
}

TEST_P(TextureLoaderGl, LinksBecomeAliases)
{
    put("colors/white.png", png_of(solid_image(2, 2, 3, {255, 255, 255})));
    // A link file holds "LINK", a space or tab, and a target name. A trailing newline is allowed.
    // This one points at itself.
    put("l/self.png", "LINK @l/self.png\n");
    put("l/real.png", png_of(noise_image(8, 8, 4, 9)));
    put("l/to_real.png", "LINK\t@l/real.png");
    put("l/to_nothing.png", "LINK @l/nothing.png");

    uint32_t white = load("@l/self.png");
    ASSERT_NE(white, 0u);
    // The self-link ends at the white texture, which is put in place above.
    EXPECT_STREQ(texture_name(white), "@colors/white.png");
    EXPECT_EQ(texel(white, 0, 1, 1, 2, 2), (std::vector<uint8_t>{255, 255, 255, 255}));

    uint32_t real = load("@l/to_real.png");
    ASSERT_NE(real, 0u);
    EXPECT_STREQ(texture_name(real), "@l/real.png");
    EXPECT_EQ(load("@l/real.png"), real);
    EXPECT_EQ(load("@l/to_real.png"), real);
    EXPECT_EQ(load("@l/self.png"), white);

    // A link to a file that does not exist loads nothing, but it still counts as an alias.
    EXPECT_EQ(load("@l/to_nothing.png"), 0u);
    // Three aliases, but only the white and the real texture became records. Each alias stores the
    // name it resolved to, so the self-link's target reads "@colors/white.png".
    ASSERT_EQ(g_textures.alias_count, 3);
    EXPECT_STREQ(g_textures.aliases[0].name, "@l/self.png");
    EXPECT_STREQ(g_textures.aliases[0].target, "@colors/white.png");
    EXPECT_STREQ(g_textures.aliases[1].target, "@l/real.png");
    EXPECT_STREQ(g_textures.aliases[2].target, "@l/nothing.png");
    EXPECT_EQ(g_textures.record_count, 2);
}

// A square of size x size in one colour, encoded with predictive_file, to use as an animation
// frame.
std::string solid_r6(uint8_t r, uint8_t g, uint8_t b, int size = 4)
{
    return predictive_file(solid_image(size, size, 3, {r, g, b}));
}

TEST_P(TextureLoaderGl, AnimationsStepThroughTheirSequence)
{
    const std::vector<std::string> images = {solid_r6(255, 0, 0), solid_r6(0, 255, 0),
                                             solid_r6(0, 0, 255)};
    // Both sequences show images 0, 1, 2 at 10 per frame. One loops and the other stops at its
    // last frame.
    put("a/loop.seq", seq_file(10, true, {0, 1, 2}, images));
    put("a/once.seq", seq_file(10, false, {0, 1, 2}, images));
    uint32_t loop = load("@a/loop.seq");
    uint32_t once = load("@a/once.seq");
    ASSERT_NE(loop, 0u);
    ASSERT_NE(once, 0u);
    const std::vector<uint8_t> colours[3] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    texture_anim_restart(loop, 1000);
    texture_anim_restart(once, 1000);
    struct Step {
        int time;
        int loop_image;
        int once_image;
    };
    // Restarted at 1000: time 900 is before the start and shows frame 0. 1015 is frame 1 and 1025
    // is frame 2. At 1030, frame 3 wraps to 0 when looping and stays at 2 otherwise. 1045 is frame
    // 4, which is 1 when looping.
    const Step steps[] = {{900, 0, 0}, {1015, 1, 1}, {1025, 2, 2}, {1030, 0, 2}, {1045, 1, 2}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.time);
        texture_anim_update(step.time);
        EXPECT_EQ(texture_animation(loop)->current, step.loop_image);
        EXPECT_EQ(texture_animation(once)->current, step.once_image);
        // Level 2 of a 4x4 texture is its 1x1 level.
        EXPECT_EQ(texel(loop, 0, 3, 3, 4, 4), colours[step.loop_image]);
        // Every level is replaced, down to 1 x 1.
        EXPECT_EQ(texel(once, 2, 0, 0, 1, 1), colours[step.once_image]);
    }
    // While paused, an update leaves the frame where 1045 put it. A restart at the update's own
    // time returns to frame 0.
    texture_anim_pause(loop);
    texture_anim_update(1055);
    EXPECT_EQ(texture_animation(loop)->current, 1);
    texture_anim_restart(loop, 1055);
    texture_anim_update(1055);
    EXPECT_EQ(texture_animation(loop)->current, 0);
    // An id that is not an animation gives null.
    EXPECT_EQ(texture_animation(12345), nullptr);
}

TEST_P(TextureLoaderGl, AnimationFramesAreCutToTheFrameLimit)
{
    // With a limit of 16384 texels, two 256x256 frames are cut to 128x128 (128 * 128 = 16384).
    texture_set_options(TextureOptions{0, 0, 16384, false});
    // The sequence order is {1, 0}, so the first frame shown is image 1, which is the (4, 5, 6)
    // square.
    put("a/big.seq", seq_file(4, true, {1, 0}, {solid_r6(1, 2, 3, 256), solid_r6(4, 5, 6, 256)}));
    uint32_t id = load("@a/big.seq");
    ASSERT_NE(id, 0u);
    expect_size(id, 128, 128);
    EXPECT_EQ(texel(id, 0, 5, 5, 128, 128), (std::vector<uint8_t>{4, 5, 6, 255}));
    // The stored frames are cut too, not just the uploaded level.
    EXPECT_EQ(texture_animation(id)->images[0].width, 128);
}

TEST_P(TextureLoaderGl, AlphaWeightedMipsAndTheirInfoKey)
{
    // Alphas 0, 0, 0, 255: the next level takes its colour from the opaque
    // texel alone.
    Pixels block{2, 2, 4, {255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 30, 60, 90, 255}};
    put("w/mean.png", png_of(block));
    put("w/max.png", png_of(block));
    put("w/max.png.info", "[mip_max_alpha]\n");
    uint32_t mean = load("@w/mean.png");
    uint32_t max = load("@w/max.png");
    ASSERT_NE(mean, 0u);
    ASSERT_NE(max, 0u);
    // Alpha averages to 255 / 4 = 63 with integer division, while the colour comes from the opaque
    // texel.
    EXPECT_EQ(texel(mean, 1, 0, 0, 1, 1), (std::vector<uint8_t>{30, 60, 90, 63}));
    // The info key makes the next level take the largest alpha of its block instead.
    EXPECT_EQ(texel(max, 1, 0, 0, 1, 1), (std::vector<uint8_t>{30, 60, 90, 255}));
    EXPECT_EQ(texture_info(mean), nullptr);
    // The side file's text comes back unchanged as the texture's info. A file without any info
    // gives null.
    EXPECT_STREQ(texture_info(max), "[mip_max_alpha]\n");
}

TEST_P(TextureLoaderGl, InfoTextGathersTextChunksAndTheSideFile)
{
    put("i/text.png",
        png_of(noise_image(4, 4, 3),
               {{"Comment", "before the image"}, {"Note", "after it", true, true}}));
    put("i/text.png.info", "from the side file");
    uint32_t id = load("@i/text.png");
    ASSERT_NE(id, 0u);
    ASSERT_NE(texture_info(id), nullptr);
    // Text from chunks placed before and after the image comes first, in file order, joined by
    // newlines, followed by the side file.
    EXPECT_STREQ(texture_info(id), "before the image\nafter it\nfrom the side file");
    // Id 0 has neither info nor name.
    EXPECT_EQ(texture_info(0), nullptr);
    EXPECT_EQ(texture_name(0), nullptr);
}

TEST_P(TextureLoaderGl, CustomMipChainsUploadTheirOwnLevels)
{
    // An 8x12 layout: the 8x8 top level fills rows 0 to 7. Below it sit the 4x4 level at (0, 8),
    // the 2x2 level at (4, 8) and the 1x1 level at (4, 10). Only the green byte is set, with a
    // different value for each level.
    Pixels layout = solid_image(8, 12, 3, {0, 0, 0});
    auto fill = [&](int x0, int y0, int w, int h, uint8_t v) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                layout.data[(size_t(y) * 8 + x) * 3 + 1] = v;
    };
    fill(0, 0, 8, 8, 10);
    fill(0, 8, 4, 4, 20);
    fill(4, 8, 2, 2, 30);
    fill(4, 10, 1, 1, 40);
    put("m/custom.png", png_of(layout, {{"Comment", "[mip_custom]"}}));
    uint32_t id = load("@m/custom.png");
    ASSERT_NE(id, 0u);
    expect_size(id, 8, 8);
    EXPECT_EQ(texel(id, 1, 3, 3, 4, 4), (std::vector<uint8_t>{0, 20, 0, 255}));
    EXPECT_EQ(texel(id, 2, 1, 1, 2, 2), (std::vector<uint8_t>{0, 30, 0, 255}));
    EXPECT_EQ(texel(id, 3, 0, 0, 1, 1), (std::vector<uint8_t>{0, 40, 0, 255}));
    // A height of 12 is the top level plus the mip rows, so no non-power-of-two warning is
    // expected.
    EXPECT_EQ(log_count("Warning: Non power of 2 texture '@m/custom.png'"), 0);

    // Height 10 cannot hold an 8-wide chain. The file still loads as a plain 8x8 texture, with a
    // warning.
    put("m/bad.png", png_of(noise_image(8, 10, 3), {{"Comment", "[mip_custom]"}}));
    uint32_t bad = load("@m/bad.png");
    ASSERT_NE(bad, 0u);
    expect_size(bad, 8, 8);
    EXPECT_EQ(log_count("Warning: Invalid height for custom MIP map in '@m/bad.png'"), 1);
}

TEST_P(TextureLoaderGl, CompressionFollowsTheModeAndTheInfoKey)
{
    put("z/plain.png", png_of(noise_image(64, 64, 3, 1)));
    put("z/asks.png", png_of(noise_image(64, 64, 4, 2), {{"Comment", "[compress]"}}));
    put("z/coded.r6", predictive_file(noise_image(64, 64, 3, 3)));
    struct Case {
        int mode;
        bool plain, asks, coded;
    };
    const Case cases[] = {
        {0, false, false, false}, {1, false, true, false}, {2, true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Clears every texture so that each mode loads all three files again.
        delete_textures(true);
        texture_set_options(TextureOptions{0, c.mode, kDefaultAnimFrameLimit, false});
        const std::pair<const char*, bool> loads[] = {
            {"@z/plain.png", c.plain}, {"@z/asks.png", c.asks}, {"@z/coded.r6", c.coded}};
        size_t total = 0;
        for (const auto& [name, compressed] : loads) {
            uint32_t id = load(name);
            ASSERT_NE(id, 0u) << name;
            const TextureRecord* record = texture_record(id);
            EXPECT_EQ((record->flags & kTextureCompress) != 0, compressed) << name;
            // The memory counter takes what the driver says a compressed
            // level takes, and the plain size otherwise.
            size_t expected = 0;
            int w = 64, h = 64;
            for (int level = 0; level < record->levels; ++level) {
                GLint is_compressed = 0, size = 0;
                // Only desktop GL can report compression. On ES, is_compressed stays 0, so the
                // expected bytes are the plain size.
                if (desktop()) {
                    slglBindTexture(GL_TEXTURE_2D, id);
                    slglGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED,
                                               &is_compressed);
                    if (is_compressed)
                        slglGetTexLevelParameteriv(GL_TEXTURE_2D, level,
                                                   GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
                    slglBindTexture(GL_TEXTURE_2D, 0);
                }
                // A level may be compressed only when the record asked for it and the GL is
                // desktop.
                if (!compressed || !desktop()) {
                    EXPECT_FALSE(is_compressed) << name << " level " << level;
                }
                expected += is_compressed ? size_t(size) : size_t(w) * h * record->channels;
                w = mip_next_size(w);
                h = mip_next_size(h);
            }
            EXPECT_EQ(record->bytes, expected) << name;
            total += expected;
        }
        EXPECT_EQ(texture_memory(), total);
    }
}

TEST_P(TextureLoaderGl, GenerationsDecideWhatADeleteFrees)
{
    // Verbose is on for this test, so the deletion log lines checked below are expected.
    texture_set_options(TextureOptions{0, 0, kDefaultAnimFrameLimit, true});
    put("g/start.png", png_of(noise_image(4, 4, 3, 1)));
    put("g/old.png", png_of(noise_image(4, 4, 3, 2)));
    put("g/shared.png", png_of(noise_image(4, 4, 3, 3)));
    put("g/new.png", png_of(noise_image(4, 4, 3, 4)));
    put("g/old.seq", seq_file(5, true, {0}, {solid_r6(9, 9, 9)}));
    put("g/old.ppm", ppm_file(noise_image(2, 2, 3, 5), false));

    uint32_t start = load("@g/start.png");
    // Each call starts a new generation and returns its number. The return values here are 1, then
    // 2.
    EXPECT_EQ(texture_next_generation(), 1);
    uint32_t old = load("@g/old.png");
    uint32_t shared = load("@g/shared.png");
    uint32_t anim = load("@g/old.seq");
    ASSERT_NE(load_kept_image("@g/old.ppm", 3), nullptr);
    EXPECT_EQ(texture_next_generation(), 2);
    uint32_t fresh = load("@g/new.png");
    // Reloading shared.png returns the same id, and the test expects it to survive the partial
    // delete below.
    EXPECT_EQ(load("@g/shared.png"), shared);
    ASSERT_TRUE(start && old && shared && anim && fresh);
    const size_t before = texture_memory();

    // Deleting without "all" frees old.png, the sequence with its animation, and the kept image,
    // all loaded in generation 1 and not used since. start.png, loaded before the first generation
    // call, stays, as do shared.png and new.png.
    delete_textures(false);
    EXPECT_EQ(log_count("deleting tid " + std::to_string(old) + " (@g/old.png)"), 1) << log_text();
    EXPECT_EQ(log_count("deleting tid " + std::to_string(anim) + " (@g/old.seq)"), 1);
    EXPECT_EQ(log_count("deleting image @g/old.ppm"), 1);
    EXPECT_EQ(log_count("deleting anim 0 for tid " + std::to_string(anim)), 1);
    EXPECT_EQ(texture_record(old), nullptr);
    EXPECT_EQ(texture_animation(anim), nullptr);
    EXPECT_NE(texture_record(start), nullptr);
    EXPECT_NE(texture_record(shared), nullptr);
    EXPECT_NE(texture_record(fresh), nullptr);
    // The two freed textures are both 4x4 with three channels: old.png and the sequence's solid
    // frame.
    EXPECT_EQ(texture_memory(), before - 2 * mip_chain_bytes(4, 4, 3));
    EXPECT_EQ(g_textures.image_count, 0);

    // Deleting everything also frees the record array itself.
    delete_textures(true);
    EXPECT_EQ(g_textures.record_count, 0);
    EXPECT_EQ(g_textures.records, nullptr);
    EXPECT_EQ(texture_memory(), 0u);
    EXPECT_EQ(log_count("deleting tid " + std::to_string(start) + " (@g/start.png)"), 1);
}

TEST_P(TextureLoaderGl, CreatedTexturesHonourTheirFlags)
{
    Pixels image = noise_image(4, 2, 3, 7);
    // The buffer holds the whole chain. The top level is copied in first, and mip_build_chain
    // fills the smaller levels in place.
    std::vector<uint8_t> chain(mip_chain_bytes(4, 2, 3));
    std::copy(image.data.begin(), image.data.end(), chain.begin());
    mip_build_chain(chain.data(), 4, 2, 3, false);

    uint32_t flat = create_texture(chain.data(), 4, 2, 3, kTextureNoMipmaps);
    ASSERT_NE(flat, 0u);
    // No mipmaps charges only the top level: 4 * 2 * 3 = 24 bytes.
    EXPECT_EQ(texture_memory(), 24u);
    EXPECT_EQ(read_level(flat, 0, 4, 2), with_channels(image, 4).data);
    uint32_t full = create_texture(chain.data(), 4, 2, 3, 0);
    ASSERT_NE(full, 0u);
    EXPECT_EQ(texture_memory(), 24u + chain.size());
    // The chain for 4x2x3 is 24 + 6 + 3 = 33 bytes, so the 1x1 level begins at byte 30.
    EXPECT_EQ(texel(full, 2, 0, 0, 1, 1),
              std::vector<uint8_t>({chain[30], chain[31], chain[32], 255}));
    // No record: the caller owns these.
    EXPECT_EQ(texture_record(flat), nullptr);
    // Two channels are refused with id 0 and no memory charge.
    EXPECT_EQ(create_texture(chain.data(), 4, 2, 2, 0), 0u);
    // The caller passes back the size it was charged, so the counter returns to 0.
    delete_created_texture(full, chain.size());
    delete_created_texture(flat, 24);
    EXPECT_EQ(texture_memory(), 0u);
}

TEST_P(TextureLoaderGl, RepeatSuffixesAndFlagsChooseTheWrapModes)
{
    ASSERT_TRUE(slgl_create_programs());
    programs_ = true;
    // Red, green on the top row; blue, white below.
    Pixels quad{2, 2, 3, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}};
    for (const char* name :
         {"w/both-repeat.png", "w/h-hrepeat.png", "w/v-vrepeat.png", "w/clamp.png"})
        put(name, png_of(quad));
    struct Case {
        const char* name;
        bool s, t;
    };
    // The suffixes "-repeat", "-hrepeat" and "-vrepeat" pick the wrap flags. No other flag is set,
    // as the exact flags comparison below shows.
    const Case cases[] = {
        {"@w/both-repeat.png", true, true},
        {"@w/h-hrepeat.png", true, false},
        {"@w/v-vrepeat.png", false, true},
        {"@w/clamp.png", false, false},
    };
    // White colour and no fog leave the sampled texel unchanged in the framebuffer.
    slglUseProgram(kProgramUnlit);
    slglViewport(0, 0, 64, 64);
    slglMatrixMode(GL_PROJECTION);
    slglLoadIdentity();
    slglOrtho(0, 64, 0, 64, -1, 1);
    slglMatrixMode(GL_MODELVIEW);
    slglLoadIdentity();
    slglSetFogDensity(0);
    slglColor(1, 1, 1, 1);
    // The texture coordinate is set once before the quad, so every vertex and the centre pixel
    // sample the same point. Coordinates 0.25 and 1.25 fall on texel centres of a 2-texel side, so
    // filtering does not blend neighbours.
    auto sample = [](uint32_t id, float s, float t) {
        slglBindTexture(GL_TEXTURE_2D, id);
        slglTexCoord(s, t);
        slglBegin(GL_QUADS);
        slglVertex(0, 0);
        slglVertex(64, 0);
        slglVertex(64, 64);
        slglVertex(0, 64);
        slglEnd();
        unsigned char p[4] = {};
        slglReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return std::vector<uint8_t>{p[0], p[1], p[2]};
    };
    const std::vector<uint8_t> red = {255, 0, 0}, green = {0, 255, 0}, blue = {0, 0, 255};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t id = load(c.name);
        ASSERT_NE(id, 0u);
        EXPECT_EQ(texture_record(id)->flags,
                  (c.s ? kTextureRepeatS : 0) | (c.t ? kTextureRepeatT : 0));
        // A quarter past the right edge: the left column when wrapping,
        // the right one when clamped. The same downwards.
        EXPECT_EQ(sample(id, 1.25f, 0.25f), c.s ? red : green);
        EXPECT_EQ(sample(id, 0.25f, 1.25f), c.t ? red : blue);
    }
    std::vector<uint8_t> chain(mip_chain_bytes(2, 2, 3));
    std::copy(quad.data.begin(), quad.data.end(), chain.begin());
    mip_build_chain(chain.data(), 2, 2, 3, false);
    // A created texture takes its wrap mode from the flags: s clamps and gives green, while t
    // repeats and gives red.
    uint32_t made = create_texture(chain.data(), 2, 2, 3, kTextureRepeatT);
    EXPECT_EQ(sample(made, 1.25f, 0.25f), green);
    EXPECT_EQ(sample(made, 0.25f, 1.25f), red);
    slglBindTexture(GL_TEXTURE_2D, 0);
    GLuint doomed = made;
    // Created textures have no record, so the test deletes the GL name itself.
    slglDeleteTextures(1, &doomed);
}

TEST_P(TextureLoaderGl, ScriptsComposeFramesIntoTheTexture)
{
    // Frame 0 opaque red; frame 1 half-transparent blue on its left half,
    // clear on its right.
    Pixels red = solid_image(4, 4, 4, {200, 0, 0, 255});
    Pixels blue = solid_image(4, 4, 4, {0, 0, 250, 128});
    for (int y = 0; y < 4; ++y)
        for (int x = 2; x < 4; ++x)
            blue.data[(size_t(y) * 4 + x) * 4 + 3] = 0;
    put("s/frames.seq", seq_file(10, true, {0, 1}, {predictive_file(red), predictive_file(blue)}));
    uint32_t id = load("@s/frames.seq");
    ASSERT_NE(id, 0u);

    // Pasting or ending fails before a begin, and so does beginning on an id that is not an
    // animation.
    EXPECT_FALSE(texture_anim_paste_custom(id, 0, 0, 0, 0, 0, 1, 1));  // no image yet
    EXPECT_FALSE(texture_anim_end_custom(id));
    EXPECT_FALSE(texture_anim_begin_custom(id + 1000));
    ASSERT_TRUE(texture_anim_begin_custom(id));
    // Red over the cleared image, then blue over the red's lower half,
    // shifted one texel right so its last column falls off the edge.
    EXPECT_TRUE(texture_anim_paste_custom(id, 0, 0, 0, 0, 0, 1, 1));
    EXPECT_TRUE(texture_anim_paste_custom(id, 1, 0, 0.5, 0.25, 0.5, 1, 0.5));
    // These are refused: a frame index past the two frames, and two calls whose rectangle values
    // fall outside what is allowed.
    EXPECT_FALSE(texture_anim_paste_custom(id, 2, 0, 0, 0, 0, 1, 1));
    EXPECT_FALSE(texture_anim_paste_custom(id, 0, 1.0, 0, 0, 0, 1, 1));
    EXPECT_FALSE(texture_anim_paste_custom(id, 0, 0, 0, 0, 0, 0.1, 1));
    ASSERT_TRUE(texture_anim_end_custom(id));

    std::vector<uint8_t> level = read_level(id, 0, 4, 4);
    auto at = [&](int x, int y) {
        return std::vector<uint8_t>(level.begin() + (y * 4 + x) * 4,
                                    level.begin() + (y * 4 + x) * 4 + 4);
    };
    const std::vector<uint8_t> plain = {200, 0, 0, 255};
    // Alpha 128 over opaque red: (s a + d (255 - a)) / 255.
    const std::vector<uint8_t> mixed = {200 * 127 / 255, 0, 250 * 128 / 255, 255};
    EXPECT_EQ(at(0, 0), plain);
    // Column 0 of the lower half stays red, because the shift moves blue's first column to x = 1.
    EXPECT_EQ(at(0, 2), plain);
    EXPECT_EQ(at(1, 2), mixed);
    EXPECT_EQ(at(2, 3), mixed);
    EXPECT_EQ(at(3, 3), plain);  // clear source texels keep the red
    // The upper half keeps only the red paste.
    EXPECT_EQ(at(1, 1), plain);
}

// One instantiation per context kind, each named after that kind's name.
INSTANTIATE_TEST_SUITE_P(Kinds, TextureLoaderGl, ::testing::ValuesIn(kContextKinds),
                         [](const ::testing::TestParamInfo<ContextKind>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
