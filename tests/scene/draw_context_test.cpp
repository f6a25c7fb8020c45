// The ground drawn on real GL contexts (OpenGL 3.1 compatibility, 3.3 core
// and OpenGL ES 3.0) and read back: a small terrain built in memory, four
// surface types with solid-colour textures and a tile map painting them.
// The ground is lit by ambient light only, so every ground pixel shows its
// surface colour exactly.
//
// Needs an X server (the suite runs under xvfb-run with SDL_VIDEODRIVER=x11).
#include "../render/gl_test_context.h"
#include "../render/log_capture.h"
#include "../terrain/draw_support.h"
#include "platform/window.h"
#include "render/gl_wrapper.h"
#include "render/shaders.h"
#include "scene/terrain_blocks.h"
#include "scene/terrain_draw.h"
#include "scene/terrain_draw_state.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 128;


struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

const Rgb kSky = {51, 102, 204};
const Rgb kRed = {255, 0, 0};
const Rgb kGreen = {0, 255, 0};
const Rgb kBlue = {0, 0, 255};
const Rgb kYellow = {255, 255, 0};
const Rgb kSurfaceColours[4] = {kRed, kGreen, kBlue, kYellow};

const TerrainLight kAmbientOnly = {
    {0.3f, 0.9f, 0.3f}, {1, 1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0};

class TerrainDrawContext : public ::testing::TestWithParam<ContextKind> {
protected:
    void SetUp() override
    {
        const ContextKind& kind = GetParam();
        ASSERT_TRUE(video_) << "SDL video: " << SDL_GetError();
        ASSERT_TRUE(open_test_context(kind, "terrain test", kSize, &window_, &context_)) << SDL_GetError();

        log_ = std::make_unique<LogCapture>();
        ASSERT_TRUE(slgl_init(SDL_GL_GetProcAddress));
        ASSERT_TRUE(slgl_version_supported()) << g_slgl.info.version;
        ASSERT_TRUE(slgl_create_programs()) << log_->text();
        ASSERT_TRUE(slgl_create_default_textures());
        // The wrapper leaves behind any error its set-up met (the extension
        // string of a core context); the tests start from a clean slate.
        while (slglGetError() != GL_NO_ERROR) {
        }
        slglViewport(0, 0, kSize, kSize);
        slglPixelStorei(GL_PACK_ALIGNMENT, 1);
        terrain_set_wireframe(false);
        ready_ = true;
    }

    void TearDown() override
    {
        if (ready_) {
            terrain_render_free();
            if (!textures_.empty())
                slglDeleteTextures(GLsizei(textures_.size()), textures_.data());
            EXPECT_EQ(slglGetError(), GLenum(GL_NO_ERROR));
            slgl_delete_programs();
        }
        close_test_context(&window_, &context_);
        log_.reset();
    }

    static void SetUpTestSuite()
    {
        video_ = start_test_video();
    }
    static void TearDownTestSuite()
    {
        stop_test_video(&video_);
    }

    // A solid-colour texture of 2 x 2 texels, as a surface type's texture.
    GLuint solid_texture(const Rgb& c)
    {
        unsigned char rgba[16];
        for (int i = 0; i < 4; ++i) {
            rgba[4 * i] = static_cast<unsigned char>(c.r);
            rgba[4 * i + 1] = static_cast<unsigned char>(c.g);
            rgba[4 * i + 2] = static_cast<unsigned char>(c.b);
            rgba[4 * i + 3] = 255;
        }
        GLuint texture = 0;
        slglGenTextures(1, &texture);
        slglBindTexture(GL_TEXTURE_2D, texture);
        slglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        slglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        slglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        slglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        slglTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        slglBindTexture(GL_TEXTURE_2D, 0);
        textures_.push_back(texture);
        return texture;
    }

    // The four surface types on a terrain of 64 x 64 ft (n = 5, spacing 1,
    // 32 x 32 tiles of 2 ft): red in the north-west quarter, green
    // north-east, blue south-west, yellow south-east, and one blue tile at
    // tile (5, 3) inside the red quarter.
    template <typename F>
    void make_fixture(F height, int exponent = 5)
    {
        grid_.make(exponent, 64.0f / float(2 << exponent), height);
        grid_.add_surfaces(4);
        for (int i = 0; i < 4; ++i)
            grid_.surfaces[size_t(i)].texture = solid_texture(kSurfaceColours[i]);
        int tiles = grid_.terrain.tiles_per_side;
        for (int r = 0; r < tiles; ++r)
            for (int c = 0; c < tiles; ++c)
                grid_.tiles[size_t(r * tiles + c)] =
                    uint8_t((c >= tiles / 2 ? 1 : 0) + (r >= tiles / 2 ? 2 : 0));
        if (tiles == 32)
            grid_.tiles[3 * 32 + 5] = 2;
    }

    static TerrainDrawSettings settings()
    {
        // 8 x 8 mesh cells, every level, 128 texels, the whole pyramid in
        // one frame.
        return TerrainDrawSettings{2, 15, 128, 16, true, nullptr, 0, 0, 0};
    }

    // Straight down onto the whole terrain: world x across the window,
    // world z down it, two pixels a foot.
    static void look_down()
    {
        slglMatrixMode(GL_PROJECTION);
        slglLoadIdentity();
        slglOrtho(0, 64, -64, 0, -200, 200);
        slglMatrixMode(GL_MODELVIEW);
        slglLoadIdentity();
        slglRotate(90, 1, 0, 0);
    }

    // Standing at (40, 5, 62) and looking north (-z), level, 90 degrees.
    static void look_north()
    {
        slglMatrixMode(GL_PROJECTION);
        slglLoadIdentity();
        slglFrustum(-1, 1, -1, 1, 1, 500);
        slglMatrixMode(GL_MODELVIEW);
        slglLoadIdentity();
        slglTranslate(-40, -5, -62);
    }

    void frame()
    {
        slglClearColor(0.2f, 0.4f, 0.8f, 1);
        slglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        slglEnable(GL_CULL_FACE);  // the ground must face up
        terrain_draw(grid_.terrain, kAmbientOnly);
        slglDisable(GL_CULL_FACE);
        slglFinish();
    }

    static Rgb pixel(int x, int y)
    {
        unsigned char p[4] = {};
        slglReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2]};
    }

    static void expect_pixel(int x, int y, Rgb want, int tolerance = 2)
    {
        Rgb got = pixel(x, y);
        EXPECT_TRUE(std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
                    std::abs(got.b - want.b) <= tolerance)
            << "pixel (" << x << ", " << y << ") is " << got << ", expected " << want;
    }

    // Window pixel over world (x, z) in the view from above.
    static void expect_ground(float x, float z, Rgb want)
    {
        expect_pixel(int(x * 2), int((64 - z) * 2), want);
    }

    static int count_pixels(Rgb colour)
    {
        std::vector<unsigned char> rgba(kSize * kSize * 4);
        slglReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        int count = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            count += Rgb{rgba[i], rgba[i + 1], rgba[i + 2]} == colour;
        return count;
    }

    static bool video_;
    bool ready_ = false;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::unique_ptr<LogCapture> log_;
    std::vector<GLuint> textures_;
    DrawGrid grid_;
};

bool TerrainDrawContext::video_ = false;

TEST_P(TerrainDrawContext, FromAboveEachTileShowsItsSurface)
{
    make_fixture([](int, int) { return 0.0f; });
    ASSERT_TRUE(terrain_render_init(grid_.terrain, settings())) << log_->text();
    ASSERT_TRUE(terrain_render_ready());
    EXPECT_EQ(log_->count("Detail level 0 is 128x128 covering 64x64 height elements"), 1)
        << log_->text();
    EXPECT_EQ(log_->count("Detail level 1 is 128x128 covering 64x64 height elements"), 1);
    EXPECT_EQ(log_->count("Detail level 2 is 128x128 covering 64x64 height elements"), 0);

    look_down();
    frame();
    TerrainDrawStats stats = terrain_draw_stats();
    EXPECT_EQ(stats.patches, 1);         // flat: the root alone
    EXPECT_EQ(stats.triangles, 2 * 8 * 8);
    EXPECT_EQ(stats.sub_blocks, 2 * 16);  // both levels rendered whole

    expect_ground(16, 16, kRed);
    expect_ground(48, 16, kGreen);
    expect_ground(16, 48, kBlue);
    expect_ground(48, 48, kYellow);
    // Either side of the quarter borders, one foot off.
    expect_ground(31, 20, kRed);
    expect_ground(33, 20, kGreen);
    expect_ground(40, 31, kGreen);
    expect_ground(40, 33, kYellow);
    // The lone blue tile covers x 10..12, z 6..8; its neighbours are red.
    expect_ground(11, 7, kBlue);
    expect_ground(9, 7, kRed);
    expect_ground(13, 7, kRed);
    expect_ground(11, 5, kRed);
    expect_ground(11, 9, kRed);
    EXPECT_EQ(count_pixels(kSky), 0);

    // Nothing left to render the next frame.
    frame();
    EXPECT_EQ(terrain_draw_stats().sub_blocks, 0);
    expect_ground(11, 7, kBlue);
}

TEST_P(TerrainDrawContext, RenderingThePyramidLeavesTheCallersState)
{
    make_fixture([](int, int) { return 0.0f; });
    slglViewport(8, 4, 100, 90);
    slglClearColor(0.25f, 0.5f, 0.75f, 1);
    slglEnable(GL_BLEND);
    slglDisable(GL_DEPTH_TEST);
    ASSERT_TRUE(terrain_render_init(grid_.terrain, settings()));
    GLint viewport[4] = {};
    slglGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{8, 4, 100, 90}));
    GLint framebuffer = -1, blend = 0, depth = 1;
    slglGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    slglGetIntegerv(GL_BLEND, &blend);
    slglGetIntegerv(GL_DEPTH_TEST, &depth);
    EXPECT_EQ(framebuffer, 0);
    EXPECT_EQ(blend, 1);
    EXPECT_EQ(depth, 0);
    slglViewport(0, 0, kSize, kSize);
    slglClear(GL_COLOR_BUFFER_BIT);
    expect_pixel(5, 5, Rgb{64, 128, 191});

    look_down();
    slgl_flush_queue();
    Mat4 modelview = g_slgl.stacks[kStackModelview][g_slgl.depth[kStackModelview]];
    int depths[kMatrixStackCount];
    for (int k = 0; k < kMatrixStackCount; ++k)
        depths[k] = g_slgl.depth[k];
    terrain_draw(grid_.terrain, kAmbientOnly);
    EXPECT_EQ(terrain_draw_stats().sub_blocks, 32);
    slgl_flush_queue();
    for (int k = 0; k < kMatrixStackCount; ++k)
        EXPECT_EQ(g_slgl.depth[k], depths[k]) << "stack " << k;
    EXPECT_EQ(g_slgl.current_stack, kStackModelview);
    Mat4 after = g_slgl.stacks[kStackModelview][g_slgl.depth[kStackModelview]];
    EXPECT_TRUE(std::equal(modelview.m, modelview.m + 16, after.m));
    slglGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, kSize, kSize}));
    slglGetIntegerv(GL_BLEND, &blend);
    slglGetIntegerv(GL_DEPTH_TEST, &depth);
    EXPECT_EQ(blend, 0);
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(g_slgl.active_unit, 0);
    EXPECT_EQ(g_slgl.current_slot, kProgramTerrain);
}

TEST_P(TerrainDrawContext, SkyAboveTheHorizonGroundBelow)
{
    make_fixture([](int, int) { return 0.0f; });
    ASSERT_TRUE(terrain_render_init(grid_.terrain, settings()));
    look_north();
    frame();
    // Column 64 looks along x = 40, the eastern half.
    expect_pixel(64, 120, kSky);
    expect_pixel(64, 70, kSky);
    expect_pixel(64, 66, kSky);
    expect_pixel(64, 56, kGreen);   // 43 ft out: z = 19
    expect_pixel(64, 44, kYellow);  // 16 ft out: z = 46
    expect_pixel(64, 2, kYellow);   // at the feet
    // Left of the view reaches x below 32 at z 46: blue.
    expect_pixel(2, 44, kBlue);
}

TEST_P(TerrainDrawContext, RaisedGroundShowsOnceItsBlockIsSent)
{
    make_fixture([](int, int) { return 0.0f; });
    ASSERT_TRUE(terrain_render_init(grid_.terrain, settings()));
    look_north();
    frame();
    expect_pixel(64, 80, kSky);

    // A wall 50 ft high across rows 20 to 24.
    for (int r = 20; r <= 24; ++r)
        for (int c = 0; c <= 64; ++c)
            grid_.at(c, r) = 50.0f;
    grid_.update_range();
    terrain_mark_dirty(0, 20, 64, 24);
    frame();
    expect_pixel(64, 80, kSky);  // not sent yet

    terrain_update(grid_.terrain, terrain_resync_blocks(0, false));
    EXPECT_EQ(terrain_draw_stats().uploads, 1);
    EXPECT_GT(terrain_draw_stats().nodes, 0);
    frame();
    expect_pixel(64, 80, kGreen);   // the wall's face at z = 20
    expect_pixel(64, 120, kGreen);  // it rises out of the view
    EXPECT_GT(terrain_draw_stats().patches, 1);

    terrain_update(grid_.terrain, 1);
    EXPECT_EQ(terrain_draw_stats().uploads, 0);
}

TEST_P(TerrainDrawContext, ResyncRateTwoSendsFourBlocksAFrame)
{
    make_fixture([](int, int) { return 0.0f; }, 8);  // 513 samples: 4 x 4 blocks
    ASSERT_TRUE(terrain_render_init(grid_.terrain, settings()));
    terrain_update(grid_.terrain, 1);
    EXPECT_EQ(terrain_draw_stats().uploads, 0);  // all sent at load

    terrain_mark_dirty(0, 0, 512, 512);
    int budget = terrain_resync_blocks(2, false);
    for (int f = 0; f < 4; ++f) {
        terrain_update(grid_.terrain, budget);
        EXPECT_EQ(terrain_draw_stats().uploads, 4) << "frame " << f;
    }
    terrain_update(grid_.terrain, budget);
    EXPECT_EQ(terrain_draw_stats().uploads, 0);

    // In the editor everything goes at once.
    terrain_mark_dirty(0, 0, 512, 512);
    terrain_update(grid_.terrain, terrain_resync_blocks(2, true));
    EXPECT_EQ(terrain_draw_stats().uploads, 16);
}

TEST_P(TerrainDrawContext, BumpyGroundHasNoCracksBetweenPatches)
{
    // Bumps in two places; elsewhere flat, so patches of many depths meet.
    make_fixture([](int c, int r) {
        if (c >= 8 && c < 20 && r >= 36 && r < 50)
            return float((c * 7 + r * 3) % 5);
        if (c == 50 && r == 10)
            return 3.0f;
        return 0.0f;
    });
    ASSERT_TRUE(terrain_render_init(grid_.terrain, settings()));
    look_down();
    frame();
    EXPECT_GT(terrain_draw_stats().patches, 10);
    EXPECT_EQ(count_pixels(kSky), 0);
    expect_ground(48, 16, kGreen);
    expect_ground(16, 24, kRed);

    // Seen low from the south the mesh must still be closed.
    look_north();
    frame();
    expect_pixel(64, 2, kYellow);
}

TEST_P(TerrainDrawContext, WireframeDrawsLinesOnly)
{
    make_fixture([](int, int) { return 0.0f; });
    ASSERT_TRUE(terrain_render_init(grid_.terrain, settings()));
    look_down();
    EXPECT_TRUE(terrain_toggle_wireframe());
    frame();
    int sky = count_pixels(kSky);
    EXPECT_GT(sky, kSize * kSize / 2);
    EXPECT_LT(sky, kSize * kSize - 500);
    EXPECT_EQ(terrain_draw_stats().triangles, 2 * 8 * 8);
    EXPECT_FALSE(terrain_toggle_wireframe());
    frame();
    EXPECT_EQ(count_pixels(kSky), 0);
}

TEST_P(TerrainDrawContext, PaintedTilesShowAfterTheGroundIsMarked)
{
    make_fixture([](int, int) { return 0.0f; });
    ASSERT_TRUE(terrain_render_init(grid_.terrain, settings()));
    look_down();
    frame();
    expect_ground(21, 21, kRed);
    grid_.tiles[10 * 32 + 10] = 3;  // x 20..22, z 20..22
    terrain_mark_ground_changed(grid_.terrain, 20, 20, 22, 22, true);
    frame();
    EXPECT_GT(terrain_draw_stats().sub_blocks, 0);
    expect_ground(21, 21, kYellow);
    expect_ground(23, 21, kRed);
}

TEST_P(TerrainDrawContext, PlaceholderShowsUntilTheGroundIsRendered)
{
    make_fixture([](int, int) { return 0.0f; });
    TerrainDrawSettings s = settings();
    s.sub_blocks_per_frame = 1;
    ASSERT_TRUE(terrain_render_init(grid_.terrain, s));
    look_down();
    frame();
    // One sub-block of each level a frame, nearest the camera (at the
    // origin) first: the north-west sixteenth is ground, the far corner
    // still the white placeholder.
    EXPECT_EQ(terrain_draw_stats().sub_blocks, 2);
    expect_ground(5, 5, kRed);
    expect_ground(61, 61, Rgb{255, 255, 255});
    for (int f = 0; f < 15; ++f)
        frame();
    expect_ground(61, 61, kYellow);
}

// A view made whole at load: nothing is left to render in its first frame.
TEST_P(TerrainDrawContext, CompletingTheGroundForAViewLeavesNothingToFillIn)
{
    make_fixture([](int, int) { return 0.0f; });
    TerrainDrawSettings s = settings();
    s.sub_blocks_per_frame = 1;
    ASSERT_TRUE(terrain_render_init(grid_.terrain, s));
    EXPECT_EQ(terrain_render_complete(grid_.terrain, 0, 0), 2 * 16);
    look_down();
    frame();
    EXPECT_EQ(terrain_draw_stats().sub_blocks, 0);
    expect_ground(61, 61, kYellow);
    EXPECT_EQ(count_pixels(Rgb{255, 255, 255}), 0);
    // Another terrain record is not the one made for drawing.
    DrawGrid other = grid_;
    other.terrain.heights = other.heights.data();
    EXPECT_EQ(terrain_render_complete(other.terrain, 0, 0), 0);
    EXPECT_FALSE(terrain_render_made_for(other.terrain));
}

TEST_P(TerrainDrawContext, GroundMipmapsFollowTheSetting)
{
    make_fixture([](int, int) { return 0.0f; });
    for (bool mipmaps : {true, false}) {
        TerrainDrawSettings s = settings();
        s.mipmaps = mipmaps;
        ASSERT_TRUE(terrain_render_init(grid_.terrain, s));
        // The wrapper has no query for it: the test asks GL itself.
        using GetTexParameteriv = void (*)(GLenum, GLenum, GLint*);
        auto get_parameter =
            reinterpret_cast<GetTexParameteriv>(SDL_GL_GetProcAddress("glGetTexParameteriv"));
        ASSERT_NE(get_parameter, nullptr);
        for (int i = 0; i < g_terrain_draw.level_count; ++i) {
            const PyramidLevel& level = g_terrain_draw.levels[i];
            for (uint32_t texture : {level.colour, level.normals, level.specular}) {
                GLint filter = 0;
                slglBindTexture(GL_TEXTURE_2D, texture);
                slgl_flush_queue();
                get_parameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
                EXPECT_EQ(filter, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR) << "level " << i;
            }
        }
        slglBindTexture(GL_TEXTURE_2D, 0);
        look_down();
        frame();
        expect_ground(16, 16, kRed);
    }
}

// With a detail scale the far ground is drawn with fewer patches, and the
// mesh stays closed where coarse ground meets fine.
TEST_P(TerrainDrawContext, CoarserFarGroundHasNoCracks)
{
    make_fixture([](int c, int r) { return float((c * 7 + r * 13) % 5) * 0.3f; });
    ASSERT_TRUE(terrain_render_init(grid_.terrain, settings()));
    look_down();  // the eye at the north-west corner
    frame();
    int exact = terrain_draw_stats().patches;
    TerrainDrawSettings s = settings();
    s.detail_scale = 0.05f;
    s.detail_near = 5.0f;
    s.detail_far = 10.0f;
    ASSERT_TRUE(terrain_render_init(grid_.terrain, s));
    frame();
    EXPECT_LT(terrain_draw_stats().patches, exact);
    EXPECT_EQ(count_pixels(kSky), 0);
    look_north();
    frame();
    expect_pixel(64, 2, kYellow);
}

TEST_P(TerrainDrawContext, TortureTestRerendersEverySubBlockEachFrame)
{
    if (!getenv("SL_TERRAIN_TEXTURE_TORTURE"))
        GTEST_SKIP() << "runs with SL_TERRAIN_TEXTURE_TORTURE set";
    static bool first = true;
    testing::internal::CaptureStderr();
    make_fixture([](int, int) { return 0.0f; });
    ASSERT_TRUE(terrain_render_init(grid_.terrain, settings()));
    std::string err = testing::internal::GetCapturedStderr();
    if (first)
        EXPECT_NE(err.find("Terrain texture torture test enabled!\n"), std::string::npos) << err;
    else
        EXPECT_EQ(err.find("torture"), std::string::npos) << "said more than once";
    first = false;
    look_down();
    for (int f = 0; f < 3; ++f) {
        frame();
        EXPECT_EQ(terrain_draw_stats().sub_blocks, 2 * 16);
    }
    expect_ground(48, 48, kYellow);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TerrainDrawContext, ::testing::ValuesIn(kContextKinds),
                         [](const ::testing::TestParamInfo<ContextKind>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
