// The CPU side of one frame's scene with the scenery full in view: 400
// billboards of six pictures, 36 statues and 40 riders, through the whole
// frame order (the ground has its own benchmark), with the GL replaced by
// the counting stand-in so that the software rasteriser's time is not in
// the figure. Run with the grouping off (lookahead 1) and on (8); the
// counters give GL calls, draw calls and texture binds per frame, and the
// billboards' own binds. The models and pictures come from the build
// folder's release. Run by hand: build/tests/scene/scene_bench.
//
// BM_TrackStart is the same frame at the start of each release track with
// everything the track has (its ground, sky, statues and billboards) and 40
// riders lined up behind the gate, seen from above the field down the start
// straight.
#include "../render/fake_gl.h"
#include "../sim/sim_test_support.h"
#include "app/detail.h"
#include "app/ground_options.h"
#include "app/settings_defaults.h"
#include "race/reset.h"
#include "race/scenery.h"
#include "render/gl_wrapper.h"
#include "render/model.h"
#include "render/model_draw.h"
#include "render/shaders.h"
#include "render/texture.h"
#include "scene/scene_assets.h"
#include "scene/scene_hooks.h"
#include "scene/terrain_draw.h"
#include "scene/scene_order.h"
#include "sim/bike_body.h"
#include "sim/bike_table.h"
#include "sim/rider.h"
#include "sim/world.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

constexpr int32_t kRiders = 40;
constexpr int32_t kBillboards = 400;
constexpr int32_t kStatues = 36;

// Draw calls counted on their way to the stand-in.
int64_t g_draw_calls = 0;
void (*g_draw_arrays)(GLenum, GLint, GLsizei) = nullptr;
void (*g_draw_elements)(GLenum, GLsizei, GLenum, const void*) = nullptr;
void (*g_draw_range)(GLenum, GLuint, GLuint, GLsizei, GLenum, const void*) = nullptr;

void counted_draw_arrays(GLenum a, GLint b, GLsizei c)
{
    g_draw_calls++;
    g_draw_arrays(a, b, c);
}
void counted_draw_elements(GLenum a, GLsizei b, GLenum c, const void* d)
{
    g_draw_calls++;
    g_draw_elements(a, b, c, d);
}
void counted_draw_range(GLenum a, GLuint b, GLuint c, GLsizei d, GLenum e, const void* f)
{
    g_draw_calls++;
    g_draw_range(a, b, c, d, e, f);
}

void* counting_lookup(const char* name)
{
    void* real = fake_gl_get_proc(name);
    if (!std::strcmp(name, "glDrawArrays")) {
        g_draw_arrays = reinterpret_cast<decltype(g_draw_arrays)>(real);
        return reinterpret_cast<void*>(counted_draw_arrays);
    }
    if (!std::strcmp(name, "glDrawElements")) {
        g_draw_elements = reinterpret_cast<decltype(g_draw_elements)>(real);
        return reinterpret_cast<void*>(counted_draw_elements);
    }
    if (!std::strcmp(name, "glDrawRangeElements")) {
        g_draw_range = reinterpret_cast<decltype(g_draw_range)>(real);
        return reinterpret_cast<void*>(counted_draw_range);
    }
    return real;
}

int32_t load_model_handle(const char* name)
{
    return model_handle(load_model(name));
}

uint32_t no_texture(const char*)
{
    return 0;
}

// Draws the frame for every iteration and reports the GL calls, draw calls,
// texture binds (all and the billboards') per frame and what was drawn.
// With a terrain, each frame's update walks its quadtree first, as the
// game's does.
void measure_frames(benchmark::State& state, const SceneEye& eye, Terrain* terrain,
                    const SceneSettings& settings)
{
    const SceneRiders riders{-1, 0, -1, false};
    fake_gl.counting_only = true;
    int64_t calls = 0, draws = 0, binds = 0, billboard_binds = 0, frames = 0;
    for (auto _ : state) {
        int64_t before = fake_gl.call_count, draws_before = g_draw_calls;
        slgl_begin_frame_stats();
        model_counters_reset();
        if (terrain)
            terrain_update(*terrain, 0);
        scene_frame_draw(eye, terrain, settings, riders, nullptr);
        slgl_flush_queue();
        calls += fake_gl.call_count - before;
        draws += g_draw_calls - draws_before;
        binds += g_slgl.stats.texture_changes;
        billboard_binds += g_scene_stats.billboard_binds;
        frames++;
    }
    state.counters["gl_calls"] = double(calls) / double(frames);
    state.counters["draw_calls"] = double(draws) / double(frames);
    state.counters["texture_binds"] = double(binds) / double(frames);
    state.counters["billboard_binds"] = double(billboard_binds) / double(frames);
    state.counters["billboards"] = double(g_scene_stats.billboards);
    state.counters["statues"] = double(g_scene_stats.statues);
    state.counters["riders"] = double(g_scene_stats.riders);
}

void BM_SceneFrame(benchmark::State& state)
{
    const int32_t lookahead = int32_t(state.range(0));
    TestDataFolder data(SL_BUILD_DIR);
    fake_gl_reset();
    if (!slgl_init(counting_lookup) || !slgl_create_programs() || !slgl_create_default_textures()) {
        state.SkipWithError("the GL stand-in did not start");
        return;
    }
    bike_set_asset_loaders(BikeAssetLoaders{load_model_handle, no_texture, nullptr, nullptr});
    TestGround ground;
    ground_plane(ground, 8, 4.0f, 0.0f, 0, 0);
    if (!sim_world_create()) {
        state.SkipWithError("no physics world");
        return;
    }
    int32_t bike = bike_lookup("yz250f(2017)");
    for (int32_t slot = 0; slot < kRiders; slot++) {
        RiderSlot* r = rider_create(slot, kRiderRobot, bike, RiderIdentity{});
        if (!r) {
            state.SkipWithError("a rider could not be made");
            return;
        }
        rider_place(*r, ground.terrain, 5.0 * (slot % 8) - 20.0, -30.0 - 8.0 * (slot / 8), 0.0);
    }
    for (int32_t tic = 0; tic < 64; tic++)
        sim_tic(ground.terrain, tic);

    // Trees and banners: six pictures scattered over a wide field ahead.
    scenery_reset();
    const char* pictures[6] = {"@125sx-red.png",  "@125sx-blue.png",  "@125sx-green.png",
                               "@250sx-red.png",  "@250sx-blue.png",  "@250sx-green.png"};
    std::mt19937 random(11);
    std::uniform_real_distribution<float> across(-300, 300), ahead(-600, -20);
    for (int32_t i = 0; i < kBillboards; i++)
        add_billboard(nullptr, across(random), 0, ahead(random), 6, 0.8f, pictures[random() % 6]);
    const char* models[3] = {"@125sx_frame.rg", "@125sx_swingarm.rg", "@250sx_frame.rg"};
    for (int32_t i = 0; i < kStatues; i++)
        add_statue(nullptr, across(random) * 0.3f, 0, ahead(random) * 0.3f - 10, 1.0f, models[i % 3],
                   pictures[i % 6], "null");
    texture_next_generation();
    int32_t missing = scene_assets_load_track();
    if (missing)
        state.SkipWithError("a scenery picture or model is missing from the release");

    const double position[3] = {0, 15, 20}, right[3] = {1, 0, 0}, up[3] = {0, 1, 0}, back[3] = {0, 0, 1};
    SceneEye eye = scene_eye(position, right, up, back, 90, 1280, 1024);
    SceneSettings settings{};
    settings.reflections = true;
    settings.lens_flares = false;
    settings.ghost_fade_distance = 10;
    settings.model_detail = 70;
    settings.lod_scale = 0.6f;
    settings.lod_bias = 0;
    settings.billboard_lookahead = lookahead;

    measure_frames(state, eye, nullptr, settings);

    scene_assets_forget();
    scenery_reset();
    rider_free_all();
    sim_world_destroy();
    delete_models(true);
    delete_textures(true);
    bike_set_asset_loaders(BikeAssetLoaders{});
}
BENCHMARK(BM_SceneFrame)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

void BM_TrackStart(benchmark::State& state)
{
    const char* track = state.range(0) == 0 ? "hillside" : "stadium";
    const int32_t lookahead = int32_t(state.range(1));
    TestDataFolder data(SL_BUILD_DIR);
    fake_gl_reset();
    if (!slgl_init(counting_lookup) || !slgl_create_programs() || !slgl_create_default_textures()) {
        state.SkipWithError("the GL stand-in did not start");
        return;
    }
    scene_install_hooks();
    // The ground drawn as a new player's settings draw it.
    static Settings defaults;
    settings_set_defaults(defaults);
    terrain_set_draw_settings(ground_draw_settings(defaults, compute_detail_values(defaults)));
    bike_set_asset_loaders(BikeAssetLoaders{load_model_handle, no_texture, nullptr, nullptr});
    if (!sim_world_create()) {
        state.SkipWithError("no physics world");
        return;
    }
    int32_t lineup[kRiderSlots] = {};
    lineup[0] = kLineupLocal;
    for (int32_t slot = 1; slot < kRiders; slot++)
        lineup[slot] = kLineupRobot;
    ResetRequest request{};
    request.lineup = lineup;
    request.laps = 3;
    request.track_folder = track;
    if (!reset_race(request)) {
        state.SkipWithError("the track did not load");
        return;
    }
    if (scene_assets_missing() != 0)
        state.SkipWithError("a scenery picture or model is missing from the release");

    // The free camera the reset placed over the field, a little higher and
    // pitched down, looking the way the riders face (yaw 0 looks along -z).
    const double yaw = g_track.camera_yaw, pitch = -0.2;
    const double forward[3] = {-std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch)};
    const double back[3] = {-forward[0], -forward[1], -forward[2]};
    const double right[3] = {std::cos(yaw), 0, -std::sin(yaw)};
    const double up[3] = {back[1] * right[2] - back[2] * right[1], back[2] * right[0] - back[0] * right[2],
                          back[0] * right[1] - back[1] * right[0]};
    const double position[3] = {g_track.camera_position[0], g_track.camera_position[1] + 10.0,
                                g_track.camera_position[2]};
    SceneEye eye = scene_eye(position, right, up, back, 90, 1280, 1024);
    SceneSettings settings{};
    settings.reflections = true;
    settings.lens_flares = false;  // their read-back is the GL's time, not ours
    settings.ghost_fade_distance = 10;
    settings.model_detail = float(defaults.model_detail.value);
    DetailValues detail = compute_detail_values(defaults);
    settings.lod_scale = detail.lod_scale;
    settings.lod_bias = detail.lod_bias;
    settings.billboard_lookahead = lookahead;
    measure_frames(state, eye, g_terrain, settings);

    scene_assets_forget();
    track_free();
    rider_free_all();
    sim_world_destroy();
    scene_remove_hooks();
    delete_models(true);
    delete_textures(true);
    bike_set_asset_loaders(BikeAssetLoaders{});
    terrain_set_draw_settings(TerrainDrawSettings{});
}
BENCHMARK(BM_TrackStart)->Args({0, 1})->Args({0, 8})->Args({0, 64})->Args({1, 1})->Args({1, 8})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
