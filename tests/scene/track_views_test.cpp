// The release's tracks drawn through the whole frame order on a real GL
// context, from above the start and from half-way round the lap: the sky is
// the track's own sky pictures, nothing shows as a bare white surface, and
// the statues and billboards appear where they stand (each frame is drawn
// again without them, and the pixels under their projected places change).
//
// Needs an X server (the suite runs under xvfb-run with SDL_VIDEODRIVER=x11).
#include "../files/file_test_support.h"
#include "../render/gl_test_context.h"
#include "app/detail.h"
#include "app/ground_options.h"
#include "app/settings_defaults.h"
#include "files/folders.h"
#include "files/image.h"
#include "race/lighting.h"
#include "race/reset.h"
#include "race/scenery.h"
#include "race/timing_gates.h"
#include "race/track_list.h"
#include "render/gl_wrapper.h"
#include "render/model.h"
#include "render/shaders.h"
#include "render/texture.h"
#include "scene/scene_assets.h"
#include "scene/scene_hooks.h"
#include "scene/scene_order.h"
#include "scene/terrain_draw.h"
#include "sim/rider.h"
#include "sim/world.h"
#include "terrain/terrain.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 192;

struct View {
    double position[3];
    double yaw;  // 0 looks along -z
};

struct Frame {
    std::vector<unsigned char> rgb;  // bottom row first, as GL reads it
    const unsigned char* at(int x, int y_from_top) const
    {
        return rgb.data() + (size_t(kHeight - 1 - y_from_top) * kWidth + size_t(x)) * 3;
    }
};

class TrackViews : public FileLayerTest {
protected:
    void SetUp() override
    {
        FileLayerTest::SetUp();
        ASSERT_TRUE(video_) << "SDL video: " << SDL_GetError();
        ASSERT_TRUE(open_test_context(kContextKinds[0], "track views", kWidth, &window_, &context_))
            << SDL_GetError();
        SDL_SetWindowSize(window_, kWidth, kHeight);
        ASSERT_TRUE(slgl_init(SDL_GL_GetProcAddress));
        ASSERT_TRUE(slgl_create_programs());
        ASSERT_TRUE(slgl_create_default_textures());
        while (slglGetError() != GL_NO_ERROR) {
        }
        gl_ready_ = true;
        ASSERT_TRUE(sim_world_create());
        g_track = TrackState{};
        setenv("SL_HOME", SL_BUILD_DIR, 1);
        search_folders_reset();
        ASSERT_TRUE(scan_tracks());
        // The ground as a new player's settings draw it.
        settings_set_defaults(defaults_);
        terrain_set_draw_settings(ground_draw_settings(defaults_, compute_detail_values(defaults_)));
        scene_install_hooks();
    }

    void TearDown() override
    {
        scene_assets_forget();
        track_free();
        rider_free_all();
        sim_world_destroy();
        free_tracks();
        terrain_set_draw_settings(TerrainDrawSettings{});
        scene_remove_hooks();
        if (gl_ready_) {
            delete_textures(true);
            delete_models(true);
            slgl_delete_programs();
        }
        close_test_context(&window_, &context_);
        FileLayerTest::TearDown();
    }

    static void SetUpTestSuite() { video_ = start_test_video(); }
    static void TearDownTestSuite() { stop_test_video(&video_); }

    // The track with nobody on it, its pictures and models loaded.
    static bool load(const char* folder)
    {
        int32_t lineup[kRiderSlots] = {};
        ResetRequest request{};
        request.lineup = lineup;
        request.track_folder = folder;
        request.laps = 3;
        return reset_race(request) && scene_assets_missing() == 0;
    }

    SceneEye eye_for(const View& view) const
    {
        const double pitch = -0.12;
        const double forward[3] = {-std::sin(view.yaw) * std::cos(pitch), std::sin(pitch),
                                   -std::cos(view.yaw) * std::cos(pitch)};
        const double back[3] = {-forward[0], -forward[1], -forward[2]};
        const double right[3] = {std::cos(view.yaw), 0, -std::sin(view.yaw)};
        const double up[3] = {back[1] * right[2] - back[2] * right[1], back[2] * right[0] - back[0] * right[2],
                              back[0] * right[1] - back[1] * right[0]};
        return scene_eye(view.position, right, up, back, 75, kWidth, kHeight);
    }

    Frame draw(const SceneEye& eye) const
    {
        SceneSettings settings{};
        settings.reflections = true;
        settings.lens_flares = true;
        settings.ghost_fade_distance = 10;
        settings.model_detail = float(defaults_.model_detail.value);
        DetailValues detail = compute_detail_values(defaults_);
        settings.lod_scale = detail.lod_scale;
        settings.lod_bias = detail.lod_bias;
        settings.billboard_lookahead = defaults_.billboard_optimize_lookahead;
        SceneRiders riders{-1, 0, -1, false};
        // The ground's pictures around this view are made before it is drawn.
        terrain_render_complete(*g_terrain, eye.position[0], eye.position[2]);
        terrain_update(*g_terrain, 0);
        slglViewport(0, 0, kWidth, kHeight);
        scene_frame_draw(eye, g_terrain, settings, riders, nullptr);
        slglFinish();
        Frame frame;
        frame.rgb.resize(size_t(kWidth) * kHeight * 3);
        slglPixelStorei(GL_PACK_ALIGNMENT, 1);
        slglReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, frame.rgb.data());
        return frame;
    }

    // Where a world point shows, in pixels from the top left; false when it
    // is behind the eye or off the frame.
    static bool project(const SceneEye& eye, const float p[3], int* x, int* y)
    {
        float q[3] = {p[0] - eye.position[0], p[1] - eye.position[1], p[2] - eye.position[2]};
        float depth = -(q[0] * eye.back[0] + q[1] * eye.back[1] + q[2] * eye.back[2]);
        if (depth < 1.0f)
            return false;
        float sx = (q[0] * eye.right[0] + q[1] * eye.right[1] + q[2] * eye.right[2]) / depth / eye.tan_x;
        float sy = (q[0] * eye.up[0] + q[1] * eye.up[1] + q[2] * eye.up[2]) / depth / eye.tan_y;
        *x = int((sx + 1) * 0.5f * kWidth);
        *y = int((1 - sy) * 0.5f * kHeight);
        return *x >= 2 && *y >= 2 && *x < kWidth - 2 && *y < kHeight - 2;
    }

    // The track's five sky faces' colours, each channel cut to 16 levels.
    static std::set<int> sky_colours()
    {
        std::set<int> colours;
        for (int face = 0; face < 5; face++) {
            Image image{};
            EXPECT_TRUE(image_load_rgb(g_lighting.sky[face], &image)) << g_lighting.sky[face];
            for (int i = 0; i < image.width * image.height; i++) {
                const unsigned char* p = image.pixels + size_t(i) * 3;
                colours.insert((p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4));
            }
            image_free(&image);
        }
        return colours;
    }

    static bool among(const std::set<int>& colours, const unsigned char* p)
    {
        for (int dr = -1; dr <= 1; dr++)
            for (int dg = -1; dg <= 1; dg++)
                for (int db = -1; db <= 1; db++) {
                    int r = (p[0] >> 4) + dr, g = (p[1] >> 4) + dg, b = (p[2] >> 4) + db;
                    if (r >= 0 && g >= 0 && b >= 0 && r < 16 && g < 16 && b < 16 &&
                        colours.count(r << 8 | g << 4 | b))
                        return true;
                }
        return false;
    }

    static bool differs_near(const Frame& a, const Frame& b, int x, int y)
    {
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++) {
                const unsigned char* p = a.at(x + dx, y + dy);
                const unsigned char* q = b.at(x + dx, y + dy);
                if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 12)
                    return true;
            }
        return false;
    }

    // One view: sky, no bare white, and the scenery in view where it stands.
    void check_view(const View& view, const char* what)
    {
        SCOPED_TRACE(what);
        SceneEye eye = eye_for(view);
        Frame full = draw(eye);

        std::set<int> sky = sky_colours();
        int top = 0, from_sky = 0, white = 0, pixels = 0;
        for (int y = 0; y < kHeight; y++)
            for (int x = 0; x < kWidth; x++, pixels++) {
                const unsigned char* p = full.at(x, y);
                // Below the horizon, where the sun's white disc is not.
                white += y > kHeight / 2 && p[0] == 255 && p[1] == 255 && p[2] == 255;
                if (y < kHeight / 8) {
                    top++;
                    from_sky += among(sky, p);
                }
            }
        // The top of the view is sky, bar a tree or a floodlight reaching up.
        EXPECT_GT(from_sky, top * 9 / 10) << "of " << top;
        EXPECT_LT(white, pixels / 400) << "bare white surfaces";

        // The same view without statues, then without billboards.
        struct Kind {
            const char* name;
            bool statues;
        };
        for (Kind kind : {Kind{"statues", true}, Kind{"billboards", false}}) {
            SCOPED_TRACE(kind.name);
            std::vector<float> places;  // x, y, z of each in view, near enough to cover pixels
            if (kind.statues) {
                for (const Statue& s : g_scenery.statues)
                    places.insert(places.end(), {s.position[0], s.position[1] + 1.0f, s.position[2]});
            } else {
                for (const Billboard& b : g_scenery.billboards)
                    if (b.visible && b.picture >= 0)
                        places.insert(places.end(),
                                      {b.position[0], b.position[1] + b.size * 0.5f, b.position[2]});
            }
            std::vector<Statue> statues;
            std::vector<Billboard> billboards;
            if (kind.statues)
                statues.swap(g_scenery.statues);
            else
                billboards.swap(g_scenery.billboards);
            Frame without = draw(eye);
            if (kind.statues)
                statues.swap(g_scenery.statues);
            else
                billboards.swap(g_scenery.billboards);

            int in_view = 0, shown = 0;
            for (size_t i = 0; i + 2 < places.size(); i += 3) {
                const float* p = &places[i];
                int x = 0, y = 0;
                if (!project(eye, p, &x, &y))
                    continue;
                // Only what covers a few pixels: about a foot and a half
                // across at least.
                float q[3] = {p[0] - eye.position[0], p[1] - eye.position[1], p[2] - eye.position[2]};
                float depth = -(q[0] * eye.back[0] + q[1] * eye.back[1] + q[2] * eye.back[2]);
                if (1.5f / depth / eye.tan_x * kWidth * 0.5f < 2.0f)
                    continue;
                in_view++;
                shown += differs_near(full, without, x, y);
            }
            // Some stand behind a rise or another; most show.
            ASSERT_GT(in_view, 0) << "nothing of this kind in view";
            EXPECT_GE(shown * 2, in_view) << shown << " of " << in_view;
        }
    }

    static bool video_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool gl_ready_ = false;
    Settings defaults_{};
};

bool TrackViews::video_ = false;

// A view near `from`, turned toward the nearest of the track's own statues
// (not a start gate piece) and at most 40 ft short of it, 9 ft above the
// ground, so that some scenery stands in it at a size that covers pixels.
View toward_scenery(const float from[3])
{
    float best = 1e30f, dx = 0, dz = -1;
    for (size_t i = size_t(g_scenery.first_file_statue); i < g_scenery.statues.size(); i++) {
        const float* p = g_scenery.statues[i].position;
        float x = p[0] - from[0], z = p[2] - from[2];
        if (x * x + z * z < best) {
            best = x * x + z * z;
            dx = x;
            dz = z;
        }
    }
    float distance = std::sqrt(best);
    float move = distance > 40.0f ? (distance - 40.0f) / distance : 0.0f;
    float x = from[0] + dx * move, z = from[2] + dz * move;
    return View{{x, terrain_height(*g_terrain, x, z) + 9.0, z}, std::atan2(-dx, -dz)};
}

TEST_F(TrackViews, EachTrackFromItsStartAndHalfWayRound)
{
    for (const char* track : {"hillside", "stadium"}) {
        SCOPED_TRACE(track);
        ASSERT_TRUE(load(track));
        // Above the first start place and above the checkpoint half-way
        // round the first lap, each turned toward the nearest statue.
        float place[3], heading = 0;
        ASSERT_TRUE(start_position_at_gates(*g_terrain, 0, place, &heading));
        check_view(toward_scenery(place), "start");
        ASSERT_FALSE(g_timing.first_lap.empty());
        int32_t reference = g_timing.first_lap[g_timing.first_lap.size() / 2] % kUncountedReference;
        const Checkpoint& c = g_timing.checkpoints[size_t(reference)];
        float middle[3] = {c.centre[0], terrain_height(*g_terrain, c.centre[0], c.centre[2]), c.centre[2]};
        View half = toward_scenery(middle);
        check_view(half, "half-way");
    }
}

}  // namespace
