// The wrapper and the six programs on real GL contexts of the three kinds
// the game runs on: OpenGL 3.1 compatibility, 3.3 core and OpenGL ES 3.0.
// Each test draws through the wrapper and reads pixels back.
//
// Needs an X server (the suite runs under xvfb-run with SDL_VIDEODRIVER=x11).
#include "gl_test_context.h"
#include "log_capture.h"
#include "platform/window.h"
#include "render/gl_wrapper.h"
#include "render/shader_sources.h"
#include "render/shaders.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <dlfcn.h>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kSize = 128;


struct Rgb {
    int r, g, b;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

int byte(float v)
{
    return int(std::lround(v * 255.0f));
}

class RenderContext : public ::testing::TestWithParam<ContextKind> {
protected:
    void SetUp() override
    {
        const ContextKind& kind = GetParam();
        // Mesa's software rasteriser offers its newest version whatever is
        // asked for. Hold it to the oldest each kind of context promises, so
        // the sources are checked against the oldest shading language the
        // game meets: a GL 3.1 context knows only GLSL 1.40.
        ASSERT_TRUE(video_) << "SDL video: " << SDL_GetError();
        ASSERT_TRUE(open_test_context(kind, "render test", kSize, &window_, &context_)) << SDL_GetError();

        log_ = std::make_unique<LogCapture>();
        ASSERT_TRUE(slgl_init(SDL_GL_GetProcAddress));
        ASSERT_TRUE(slgl_version_supported()) << g_slgl.info.version;
        ASSERT_TRUE(slgl_create_programs()) << log_->text();
        ASSERT_TRUE(slgl_create_default_textures());
        slglViewport(0, 0, kSize, kSize);
        slglPixelStorei(GL_PACK_ALIGNMENT, 1);
        slglPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        clear(0, 0, 1);
        ready_ = true;
    }

    void TearDown() override
    {
        if (ready_) {
            EXPECT_EQ(slglGetError(), GLenum(GL_NO_ERROR));
            slgl_delete_programs();
        }
        close_test_context(&window_, &context_);
        log_.reset();
    }

    // One connection to the display for all the tests: opening and closing
    // it for every test is slow and now and then refused by the server.
    static void SetUpTestSuite()
    {
        video_ = start_test_video();
    }
    static void TearDownTestSuite()
    {
        stop_test_video(&video_);
    }

    bool pinned_mesa() const
    {
        return std::string(g_slgl.info.version).find("Mesa") != std::string::npos;
    }

    void clear(float r, float g, float b)
    {
        slglClearColor(r, g, b, 1);
        slglClear(GL_COLOR_BUFFER_BIT);
    }

    // Projection of one unit per pixel, modelview identity.
    void pixel_projection()
    {
        slglMatrixMode(GL_PROJECTION);
        slglLoadIdentity();
        slglOrtho(0, kSize, 0, kSize, -1, 1);
        slglMatrixMode(GL_MODELVIEW);
        slglLoadIdentity();
    }

    static void rect(float x0, float y0, float x1, float y1)
    {
        slglBegin(GL_QUADS);
        slglVertex(x0, y0);
        slglVertex(x1, y0);
        slglVertex(x1, y1);
        slglVertex(x0, y1);
        slglEnd();
    }

    static GLuint make_texture(int width, int height, GLint internal_format, GLenum format,
                               GLenum type, const void* data, GLint filter = GL_NEAREST)
    {
        GLuint texture = 0;
        slglGenTextures(1, &texture);
        slglBindTexture(GL_TEXTURE_2D, texture);
        slglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        slglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        slglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        slglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        slglTexImage2D(GL_TEXTURE_2D, 0, internal_format, width, height, 0, format, type, data);
        slglBindTexture(GL_TEXTURE_2D, 0);
        return texture;
    }

    static GLuint rgba_texture(int width, int height, const std::vector<unsigned char>& rgba)
    {
        return make_texture(width, height, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }

    static void bind_unit(int unit, GLuint texture)
    {
        slglActiveTexture(GL_TEXTURE0 + unit);
        slglBindTexture(GL_TEXTURE_2D, texture);
        slglActiveTexture(GL_TEXTURE0);
    }

    static Rgb pixel(int x, int y)
    {
        unsigned char p[4] = {};
        slglReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2]};
    }

    static std::vector<unsigned char> frame()
    {
        std::vector<unsigned char> rgba(kSize * kSize * 4);
        slglReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

    static void expect_pixel(int x, int y, Rgb want, int tolerance = 2)
    {
        Rgb got = pixel(x, y);
        EXPECT_TRUE(std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
                    std::abs(got.b - want.b) <= tolerance)
            << "pixel (" << x << ", " << y << ") is " << got << ", expected " << want;
    }

    static bool video_;
    bool ready_ = false;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::unique_ptr<LogCapture> log_;
};

bool RenderContext::video_ = false;

const Rgb kBlue = {0, 0, 255};

TEST_P(RenderContext, AllSixProgramsCompileAndLink)
{
    const ContextKind& kind = GetParam();
    EXPECT_EQ(g_slgl.info.es, kind.profile == SDL_GL_CONTEXT_PROFILE_ES);
    EXPECT_TRUE(g_slgl.info.major > kind.major ||
                (g_slgl.info.major == kind.major && g_slgl.info.minor >= kind.minor))
        << g_slgl.info.version;

    std::vector<std::string> creating;
    for (const std::string& line : log_->lines()) {
        if (line.rfind("Creating ", 0) == 0)
            creating.push_back(line);
        EXPECT_EQ(line.find("error"), std::string::npos) << log_->text();
    }
    EXPECT_EQ(creating, (std::vector<std::string>{
                            "Creating \"unlit\" shader", "Creating \"norm_env\" shader",
                            "Creating \"norm_spec_lit\" shader",
                            "Creating \"terrain_normals\" shader", "Creating \"terrain\" shader",
                            "Creating \"tilemap\" shader"}));
    for (int slot = 1; slot < kProgramSlotCount; ++slot)
        EXPECT_NE(g_slgl.slots[slot].program, 0u) << kProgramSources[slot].name;

    // Which version line each kind compiled with.
    std::string text = slgl_shader_text(kProgramSources[kProgramTerrain].fragment);
    const char* expected = kind.profile == SDL_GL_CONTEXT_PROFILE_ES ? "#version 300 es\n"
                           : g_slgl.info.glsl_major == 1 && g_slgl.info.glsl_minor < 50
                               ? "#version 140\n"
                               : "#version 150\n";
    EXPECT_EQ(text.rfind(expected, 0), 0u) << text.substr(0, 40);
    if (pinned_mesa()) {
        if (kind.profile == SDL_GL_CONTEXT_PROFILE_COMPATIBILITY) {
            EXPECT_EQ(g_slgl.info.glsl_minor, 40) << "the 3.1 shading language was not held";
        }
        if (kind.profile == SDL_GL_CONTEXT_PROFILE_ES) {
            EXPECT_EQ(g_slgl.info.minor, 0) << g_slgl.info.version;
        }
    }
}

TEST_P(RenderContext, FrameThroughTheMatrixStack)
{
    slglUseProgram(kProgramUnlit);
    slglBindTexture(GL_TEXTURE_2D, g_slgl.white_texture);
    pixel_projection();
    slglColor(1, 0, 0, 1);
    rect(16, 16, 48, 40);

    // A quarter turn about (80, 80): the 20 x 10 rectangle stands up to the
    // left of the pivot, covering x 70..80 and y 80..100.
    slglPushMatrix();
    slglTranslate(80, 80, 0);
    slglRotate(90, 0, 0, 1);
    slglColor(0, 1, 0, 1);
    rect(0, 0, 20, 10);
    slglPopMatrix();

    // Back at the identity after the pop.
    slglColor(1, 1, 0, 1);
    rect(100, 10, 110, 20);

    const Rgb red = {255, 0, 0}, green = {0, 255, 0}, yellow = {255, 255, 0};
    expect_pixel(16, 16, red);
    expect_pixel(47, 39, red);
    expect_pixel(30, 30, red);
    expect_pixel(48, 30, kBlue);
    expect_pixel(30, 40, kBlue);
    expect_pixel(15, 20, kBlue);
    expect_pixel(70, 80, green);
    expect_pixel(79, 99, green);
    expect_pixel(75, 90, green);
    expect_pixel(81, 90, kBlue);
    expect_pixel(69, 90, kBlue);
    expect_pixel(90, 85, kBlue);  // where the rectangle would be unturned
    expect_pixel(105, 15, yellow);
    expect_pixel(99, 15, kBlue);
}

TEST_P(RenderContext, BatchOverflowStillDrawsEveryQuad)
{
    // A 64 x 64 grid of 2 x 2 pixel cells, 16,384 vertices or more: at least
    // two full batches. Once as one quads primitive that has to be split,
    // once as separate triangle pairs that get moved to fresh batches.
    auto colour = [](int i, int j, int pass) {
        return Rgb{(i * 37 + pass * 101) % 256, (j * 91) % 256, ((i + j) % 2) * 255};
    };
    slglUseProgram(kProgramUnlit);
    slglBindTexture(GL_TEXTURE_2D, g_slgl.white_texture);
    pixel_projection();
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "one quads primitive" : "separate triangles");
        clear(0, 0, 0);
        if (pass == 0)
            slglBegin(GL_QUADS);
        for (int j = 0; j < 64; ++j) {
            for (int i = 0; i < 64; ++i) {
                Rgb c = colour(i, j, pass);
                slglColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1);
                float x = float(i * 2), y = float(j * 2);
                if (pass == 0) {
                    slglVertex(x, y);
                    slglVertex(x + 2, y);
                    slglVertex(x + 2, y + 2);
                    slglVertex(x, y + 2);
                } else {
                    slglBegin(GL_TRIANGLES);
                    slglVertex(x, y);
                    slglVertex(x + 2, y);
                    slglVertex(x + 2, y + 2);
                    slglVertex(x, y);
                    slglVertex(x + 2, y + 2);
                    slglVertex(x, y + 2);
                    slglEnd();
                }
            }
        }
        if (pass == 0)
            slglEnd();
        std::vector<unsigned char> rgba = frame();
        int wrong = 0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                Rgb want = colour(x / 2, y / 2, pass);
                const unsigned char* p = &rgba[size_t(y * kSize + x) * 4];
                if (std::abs(p[0] - want.r) > 1 || std::abs(p[1] - want.g) > 1 ||
                    std::abs(p[2] - want.b) > 1) {
                    if (++wrong <= 5)
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is "
                                      << Rgb{p[0], p[1], p[2]} << ", expected " << want;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_P(RenderContext, UnlitAppliesTextureMatrixAndFog)
{
    // Left texel red, right texel green.
    GLuint two = rgba_texture(2, 1, {255, 0, 0, 255, 0, 255, 0, 255});
    slglUseProgram(kProgramUnlit);
    slglBindTexture(GL_TEXTURE_2D, two);
    pixel_projection();
    slglColor(1, 1, 1, 1);
    slglTexCoord(0.25f, 0.5f);
    rect(0, 0, 32, 32);
    // Half a texture to the right through the texture matrix.
    slglMatrixMode(GL_TEXTURE);
    slglTranslate(0.5f, 0, 0);
    slglMatrixMode(GL_MODELVIEW);
    rect(32, 0, 64, 32);
    slglMatrixMode(GL_TEXTURE);
    slglLoadIdentity();
    slglMatrixMode(GL_MODELVIEW);
    expect_pixel(16, 16, {255, 0, 0});
    expect_pixel(48, 16, {0, 255, 0});

    // Fog: density 0 leaves the colour alone; with density 2 ln 2 at window
    // depth 0.5 (z = 0 in this projection) the factor is one half.
    slglBindTexture(GL_TEXTURE_2D, g_slgl.white_texture);
    slglSetFogColor(0, 0, 1);
    slglSetFogDensity(0);
    slglColor(1, 0, 0, 1);
    rect(0, 64, 32, 96);
    slglSetFogDensity(2.0f * std::log(2.0f));
    rect(32, 64, 64, 96);
    slglSetFogDensity(0);
    expect_pixel(16, 80, {255, 0, 0});
    expect_pixel(48, 80, {128, 0, 128});
    slglDeleteTextures(1, &two);
}

// Generic vertex attributes stand in for the model arrays: the batch only
// carries position, colour and texture coordinate.
void model_attributes(float w0, float w1, float b0, float b1)
{
    slglVertexAttrib4f(kAttribNormal, 0, 0, 1, 0);
    slglVertexAttrib4f(kAttribTangent, 1, 0, 0, 0);
    slglVertexAttrib4f(kAttribWeights, w0, w1, 0, 0);
    slglVertexAttrib4f(kAttribBones, b0, b1, 0, 0);
}

TEST_P(RenderContext, NormSpecLitLightsSkinsAndAlphaTests)
{
    slglUseProgram(kProgramNormSpecLit);
    bind_unit(0, g_slgl.white_texture);
    bind_unit(1, g_slgl.flat_normal_texture);
    bind_unit(2, g_slgl.black_texture);
    pixel_projection();
    model_attributes(1, 0, 0, 0);
    slglSetLightPosition(0, 0, 1);
    slglSetDiffuse(0, 0, 0);
    slglSetSpecularColor(1, 1, 1);
    slglSetShininess(8);
    slglSetFogDensity(0);
    slglSetBones(0, nullptr, nullptr, nullptr);

    // Alpha below 0.75 is discarded, 0.75 is drawn.
    slglSetAmbient(0.2f, 0.4f, 0.6f, 0.74f);
    rect(10, 10, 30, 30);
    slglSetAmbient(0.2f, 0.4f, 0.6f, 0.75f);
    rect(40, 10, 60, 30);
    expect_pixel(20, 20, kBlue);
    expect_pixel(50, 20, {51, 102, 153});

    // Diffuse light along the (flat) normal adds in full.
    slglSetAmbient(0.1f, 0.2f, 0.3f, 1);
    slglSetDiffuse(0.5f, 0.25f, 0.125f);
    rect(70, 10, 90, 30);
    expect_pixel(80, 20, {byte(0.6f), byte(0.45f), byte(0.425f)});
    slglSetDiffuse(0, 0, 0);

    // One bone: a quarter turn and a move to (50, 40); the 10 x 5 rectangle
    // lands on x 45..50, y 40..50.
    const float centre[3] = {0, 0, 0}, moved[3] = {50, 40, 0};
    const float quarter_turn[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};  // column-major
    slglSetBones(1, centre, moved, quarter_turn);
    rect(0, 0, 10, 5);
    // Two bones half and half: one still, one moved 40 to the right.
    const float centres[6] = {0, 0, 0, 0, 0, 0}, translations[6] = {0, 0, 0, 40, 0, 0};
    const float identities[18] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    model_attributes(0.5f, 0.5f, 0, 1);
    slglSetBones(2, centres, translations, identities);
    rect(80, 80, 90, 90);
    slglSetBones(0, nullptr, nullptr, nullptr);

    const Rgb ambient = {byte(0.1f), byte(0.2f), byte(0.3f)};
    expect_pixel(47, 45, ambient);
    expect_pixel(52, 42, kBlue);
    expect_pixel(5, 2, kBlue);
    expect_pixel(105, 85, ambient);
    expect_pixel(85, 85, kBlue);
}

TEST_P(RenderContext, NormEnvLooksUpThePolarEnvironmentMap)
{
    // 64 x 64 map: an orange disc of radius 0.1 around the centre (straight
    // up), blue elsewhere, edge circle (straight down) included.
    std::vector<unsigned char> map(64 * 64 * 4);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            float dx = (x + 0.5f) / 64 - 0.5f, dy = (y + 0.5f) / 64 - 0.5f;
            bool disc = dx * dx + dy * dy < 0.01f;
            unsigned char* p = &map[size_t(y * 64 + x) * 4];
            p[0] = disc ? 255 : 0;
            p[1] = disc ? 128 : 64;
            p[2] = disc ? 0 : 255;
            p[3] = 255;
        }
    }
    GLuint environment = rgba_texture(64, 64, map);
    const Rgb orange = {255, 128, 0}, sky = {0, 64, 255};

    struct Case {
        const char* what;
        float rows[9];  // turns the eye-space reflection of the view ray
        Rgb centre;
        Rgb edge;
    };
    // The view ray at the centre reflects straight back (+z in eye space);
    // near the window edge it leans 45 degrees, a radius of 1/8.
    const Case cases[] = {
        {"towards straight up", {1, 0, 0, 0, 0, -1, 0, 1, 0}, orange, sky},
        {"towards straight down", {1, 0, 0, 0, 0, 1, 0, -1, 0}, sky, sky},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear(0, 0, 0);
        slglSetEnvMatrix(c.rows);
        slglUseProgram(kProgramNormEnv);
        bind_unit(0, environment);
        bind_unit(1, g_slgl.flat_normal_texture);
        slglSetSpecularColor(1, 1, 1);
        slglSetBones(0, nullptr, nullptr, nullptr);
        model_attributes(1, 0, 0, 0);
        slglMatrixMode(GL_PROJECTION);
        slglLoadIdentity();
        slglOrtho(-1, 1, -1, 1, 0.5, 2);
        slglMatrixMode(GL_MODELVIEW);
        slglLoadIdentity();
        slglBegin(GL_QUADS);
        slglVertex(-1, -1, -1);
        slglVertex(1, -1, -1);
        slglVertex(1, 1, -1);
        slglVertex(-1, 1, -1);
        slglEnd();
        expect_pixel(64, 64, c.centre);
        expect_pixel(127, 64, c.edge);
    }
    slglDeleteTextures(1, &environment);
}

TEST_P(RenderContext, TilemapPicksAtlasCellsByTileNumber)
{
    // 8 x 8 atlas of 8 x 8 texel cells; cell (column c, row r) is
    // (32c, 32r, 200).
    std::vector<unsigned char> atlas(64 * 64 * 4);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            unsigned char* p = &atlas[size_t(y * 64 + x) * 4];
            p[0] = (unsigned char)(x / 8 * 32);
            p[1] = (unsigned char)(y / 8 * 32);
            p[2] = 200;
            p[3] = 255;
        }
    }
    GLuint atlas_texture = rgba_texture(64, 64, atlas);
    const unsigned char tiles[4] = {9, 3, 58, 17};  // tiles (0,0), (1,0), (0,1), (1,1)
    GLuint tilemap = make_texture(2, 2, GL_R8, GL_RED, GL_UNSIGNED_BYTE, tiles);

    slglUseProgram(kProgramTilemap);
    bind_unit(0, atlas_texture);
    bind_unit(1, tilemap);
    slglSetTilemap(1.0f, 0.5f, 0.125f);
    // The ground plane (x, z) seen from above: z runs up the window, four
    // units across it, so a tile (two units) is 64 pixels.
    slglMatrixMode(GL_PROJECTION);
    slglLoadIdentity();
    slglOrtho(0, 4, 0, 4, -1, 1);
    slglMatrixMode(GL_MODELVIEW);
    slglLoadIdentity();
    slglRotate(-90, 1, 0, 0);
    slglBegin(GL_QUADS);
    slglVertex(0, 0, 0);
    slglVertex(4, 0, 0);
    slglVertex(4, 0, 4);
    slglVertex(0, 0, 4);
    slglEnd();

    expect_pixel(32, 32, {32, 32, 200});   // 9: column 1, row 1
    expect_pixel(96, 32, {96, 0, 200});    // 3: column 3, row 0
    expect_pixel(32, 96, {64, 224, 200});  // 58: column 2, row 7
    expect_pixel(96, 96, {32, 64, 200});   // 17: column 1, row 2
    expect_pixel(5, 60, {32, 32, 200});
    GLuint textures[2] = {atlas_texture, tilemap};
    slglDeleteTextures(2, textures);
}

TEST_P(RenderContext, TerrainDisplacesAndLightsTheHeightfield)
{
    struct Case {
        const char* what;
        float slope;       // height = slope x sample column
        unsigned char light;  // green of the detail texture
        float sun[3];      // eye space
        Rgb expected;
    };
    const float s = std::sqrt(0.5f);
    const Rgb lit = {byte(0.7f), byte(0.35f), byte(0.5f)};
    const Case cases[] = {
        {"flat, sun overhead", 0, 255, {0, 0, 1}, lit},
        {"flat, in shadow", 0, 0, {0, 0, 1}, {byte(0.2f), byte(0.1f), 0}},
        // Rising one unit per unit along x: the ground normal leans 45
        // degrees towards -x.
        {"slope, sun overhead", 1, 255, {0, 0, 1},
         {byte(0.2f + 0.5f * s), byte(0.1f + 0.25f * s), byte(0.5f * s)}},
        {"slope, sun along its normal", 1, 255, {-s, 0, s}, lit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear(0, 0, 1);
        float heights[16];
        for (int i = 0; i < 16; ++i)
            heights[i] = 1.5f + c.slope * float(i % 4);
        GLuint height_texture =
            make_texture(4, 4, GL_R16F, GL_RED, GL_FLOAT, heights, GL_LINEAR);
        const unsigned char detail_texel[4] = {128, c.light, 128, 255};
        GLuint detail = rgba_texture(1, 1, {detail_texel, detail_texel + 4});

        slglUseProgram(kProgramTerrain);
        bind_unit(0, g_slgl.white_texture);
        bind_unit(1, detail);
        bind_unit(2, g_slgl.black_texture);
        bind_unit(3, height_texture);
        slglSetTerrainSpacing(1);
        slglSetTerrainMesh(0, 0, 1);
        slglSetTerrainTexture(0, 0, 1);
        slglSetHeightsDimInv(0.25f);
        slglSetAmbient(0.2f, 0.1f, 0, 1);
        slglSetDiffuse(0.5f, 0.25f, 0.5f);
        slglSetSpecularColor(1, 1, 1);
        slglSetLightPosition(c.sun[0], c.sun[1], c.sun[2]);
        slglSetFogDensity(0);
        // Looking straight down: world x across, world z down the window.
        slglMatrixMode(GL_PROJECTION);
        slglLoadIdentity();
        slglOrtho(0, 4, -4, 0, -10, 10);
        slglMatrixMode(GL_MODELVIEW);
        slglLoadIdentity();
        slglRotate(90, 1, 0, 0);
        // The mesh covers samples 0..3 in both directions.
        rect(0, 0, 3, 3);
        expect_pixel(48, 80, c.expected, 3);  // world (1.5, 1.5)
        expect_pixel(112, 80, kBlue);         // world x 3.5, off the mesh
        GLuint textures[2] = {height_texture, detail};
        slglDeleteTextures(2, textures);
    }
}

TEST_P(RenderContext, TerrainNormalsTurnsDecalNormalsWithTheTexture)
{
    // Decal normal (0.6, 0.8, 0) stored as (x, z, y); shadow red 64.
    const unsigned char decal_texel[4] = {204, 128, 230, 255};
    GLuint decal = rgba_texture(1, 1, {decal_texel, decal_texel + 4});
    GLuint shadow = rgba_texture(1, 1, {64, 0, 0, 255});
    slglUseProgram(kProgramTerrainNormals);
    bind_unit(0, decal);
    bind_unit(1, shadow);
    pixel_projection();

    // s along the window's x: no turn; the negated x lands in red.
    slglBegin(GL_QUADS);
    slglTexCoord(0, 0);
    slglVertex(0, 0);
    slglTexCoord(1, 0);
    slglVertex(64, 0);
    slglTexCoord(1, 1);
    slglVertex(64, 64);
    slglTexCoord(0, 1);
    slglVertex(0, 64);
    slglEnd();
    // s along the window's y: a quarter turn moves it into blue.
    slglBegin(GL_QUADS);
    slglTexCoord(0, 0);
    slglVertex(64, 0);
    slglTexCoord(0, 1);
    slglVertex(128, 0);
    slglTexCoord(1, 1);
    slglVertex(128, 64);
    slglTexCoord(1, 0);
    slglVertex(64, 64);
    slglEnd();

    const int light = byte(1.0f - 64.0f / 255.0f);
    expect_pixel(32, 32, {51, light, 128}, 3);
    expect_pixel(96, 32, {128, light, 51}, 3);
    GLuint textures[2] = {decal, shadow};
    slglDeleteTextures(2, textures);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RenderContext, ::testing::ValuesIn(kContextKinds),
                         [](const ::testing::TestParamInfo<ContextKind>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
