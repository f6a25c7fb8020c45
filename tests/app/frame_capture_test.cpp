// Video frames as PPM images: the writer on its own, and the read-back from
// real GL contexts of the three kinds the game runs on (under an X server).
#include "app/frame_capture.h"

#include "../platform/display_test_support.h"

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/window.h"
#include "render/gl_wrapper.h"
#include "render/shaders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Ppm {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // top row first
};

std::string contents(FILE* f)
{
    std::string all;
    rewind(f);
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        all.append(buffer, n);
    return all;
}

// Parses consecutive "P6\n<w> <h>\n255\n" images as the game writes them.
std::vector<Ppm> parse_ppms(const std::string& data)
{
    std::vector<Ppm> images;
    size_t at = 0;
    while (at < data.size()) {
        Ppm p;
        int used = 0;
        if (sscanf(data.c_str() + at, "P6\n%d %d\n255\n%n", &p.width, &p.height, &used) != 2 ||
            used == 0)
            break;
        at += size_t(used);
        size_t bytes = size_t(p.width) * size_t(p.height) * 3;
        if (at + bytes > data.size())
            break;
        p.rgb.assign(data.begin() + long(at), data.begin() + long(at + bytes));
        at += bytes;
        images.push_back(p);
    }
    return images;
}

}  // namespace

TEST(app_frame_capture, WritesRgbRowsTopFirst)
{
    // Two rows of three RGBA pixels, the bottom row first as GL reads them.
    const uint8_t bottom_up[] = {
        1, 2, 3, 99,  4, 5, 6, 99,  7, 8, 9, 99,     // bottom row
        10, 11, 12, 99, 13, 14, 15, 99, 16, 17, 18, 99,  // top row
    };
    FILE* f = tmpfile();
    ASSERT_NE(f, nullptr);
    FrameCapture capture;
    ASSERT_TRUE(write_ppm_frame(capture, f, 3, 2, bottom_up));
    ASSERT_TRUE(write_ppm_frame(capture, f, 3, 2, bottom_up));
    std::string data = contents(f);
    fclose(f);
    std::string one = "P6\n3 2\n255\n";
    for (uint8_t b : {10, 11, 12, 13, 14, 15, 16, 17, 18, 1, 2, 3, 4, 5, 6, 7, 8, 9})
        one.push_back(char(b));
    EXPECT_EQ(data, one + one);
    frame_capture_free(capture);
    EXPECT_FALSE(write_ppm_frame(capture, stdout, 0, 2, bottom_up));
}

namespace {

struct Kind {
    const char* name;
    int major;
    int minor;
    KoruGlDialect dialect;
};

const Kind kKinds[] = {
    {"Default31", 3, 1, KORU_GL_CORE},
    {"Core33", 3, 3, KORU_GL_CORE},
    {"Es30", 3, 0, KORU_GL_ES},
};

void PrintTo(const Kind& kind, std::ostream* out)
{
    *out << kind.name;
}

KoruWindow* g_window = nullptr;

void* proc(const char* name)
{
    return koru_gl_proc_address(g_window, name);
}

class app_frame_capture_gl : public ::testing::TestWithParam<Kind> {
protected:
    // Mesa keeps allocations for the life of its driver and frees them by
    // unloading it, which each window's end of video does; pinned, the leak
    // check can name (and skip) the driver's blocks.
    static void SetUpTestSuite() { pin_mesa_drivers(); }

    void SetUp() override
    {
        log_path_ = testing::TempDir() + "frame_capture_log_" + GetParam().name + ".txt";
        setenv("KORU_LOGFILE", log_path_.c_str(), 1);
        koru_log_restart();
        koru_request_gl_version(GetParam().major, GetParam().minor, GetParam().dialect);
        g_window = koru_create_gl_window("Scrubline capture test", kWidth, kHeight, 32, 0, 16, 0, 0);
        ASSERT_NE(g_window, nullptr);
        ASSERT_TRUE(slgl_init(proc));
        ASSERT_TRUE(slgl_create_programs());
        ASSERT_TRUE(slgl_create_default_textures());
    }

    void TearDown() override
    {
        if (g_window) {
            slgl_delete_programs();
            koru_destroy_gl_window(g_window);
        }
        g_window = nullptr;
        koru_request_gl_version(3, 1, KORU_GL_CORE);
        koru_log(nullptr);
        koru_log_restart();
        unsetenv("KORU_LOGFILE");
        remove(log_path_.c_str());
    }

    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;
    std::string log_path_;
};

}  // namespace

TEST_P(app_frame_capture_gl, ReadsTheDrawnFrameBackTopRowFirst)
{
    int width = 0, height = 0;
    // A new window may need a moment before it can be drawn.
    for (int i = 0; i < 200 && !koru_begin_frame(g_window, &width, &height); i++)
        koru_sleep_until(koru_seconds() + 0.01);
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);

    // The title screen's blue below, a white band over the top half.
    slglViewport(0, 0, width, height);
    slglClearColor(0.196078f, 0.6f, 0.8f, 0.0f);
    slglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    slglUseProgram(kProgramUnlit);
    slglActiveTexture(GL_TEXTURE0);
    slglBindTexture(GL_TEXTURE_2D, g_slgl.white_texture);
    slglDisable(GL_DEPTH_TEST);
    slglMatrixMode(GL_PROJECTION);
    slglLoadIdentity();
    slglOrtho(0, width, 0, height, -1, 1);
    slglMatrixMode(GL_MODELVIEW);
    slglLoadIdentity();
    slglBegin(GL_QUADS);
    slglColor(1, 1, 1, 1);
    slglVertex(0, float(height / 2));
    slglVertex(float(width), float(height / 2));
    slglVertex(float(width), float(height));
    slglVertex(0, float(height));
    slglEnd();

    FILE* f = tmpfile();
    ASSERT_NE(f, nullptr);
    FrameCapture capture;
    ASSERT_TRUE(capture_frame(capture, f, width, height));
    koru_end_frame(g_window);
    std::vector<Ppm> images = parse_ppms(contents(f));
    fclose(f);
    frame_capture_free(capture);

    ASSERT_EQ(images.size(), 1u);
    const Ppm& p = images[0];
    EXPECT_EQ(p.width, kWidth);
    EXPECT_EQ(p.height, kHeight);
    auto pixel = [&p](int x, int y) {
        const uint8_t* q = &p.rgb[(size_t(y) * size_t(p.width) + size_t(x)) * 3];
        return std::vector<int>{q[0], q[1], q[2]};
    };
    const std::vector<int> white = {255, 255, 255};
    const std::vector<int> blue = {50, 153, 204};
    for (int x : {0, kWidth / 2, kWidth - 1}) {
        EXPECT_EQ(pixel(x, 0), white) << x;
        EXPECT_EQ(pixel(x, kHeight / 2 - 1), white) << x;
        EXPECT_EQ(pixel(x, kHeight / 2), blue) << x;
        EXPECT_EQ(pixel(x, kHeight - 1), blue) << x;
    }
    EXPECT_EQ(slglGetError(), GLenum(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(ContextKinds, app_frame_capture_gl, testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<Kind>& info) {
                             return std::string(info.param.name);
                         });
