// The CPU side of drawing 40 riders a frame: their poses and limb solves,
// matrix set-up, the GL wrapper's queue and uniform uploads and every GL
// call, with the GL replaced by the counting stand-in so that the software
// rasteriser's time is not in the figure. The counters give the GL calls,
// draws, triangles and texture binds of one frame. The models and pictures
// come from the build folder's release.
#include "../render/fake_gl.h"
#include "render/gl_wrapper.h"
#include "render/model.h"
#include "render/model_draw.h"
#include "render/shaders.h"
#include "scene/rider_draw.h"
#include "sim/rider.h"
#include "sim/world.h"
#include "../sim/sim_test_support.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t kRiders = 40;

int32_t load_model_handle(const char* name)
{
    return model_handle(load_model(name));
}

uint32_t no_texture(const char*)
{
    return 0;
}

void BM_DrawRiders(benchmark::State& state)
{
    TestDataFolder data(SL_BUILD_DIR);
    fake_gl_reset();
    if (!slgl_init(fake_gl_get_proc) || !slgl_create_programs() || !slgl_create_default_textures()) {
        state.SkipWithError("the GL stand-in did not start");
        return;
    }
    // Pictures are bound as handed out; their decoding is not drawing.
    bike_set_asset_loaders(BikeAssetLoaders{load_model_handle, no_texture, nullptr, nullptr});
    TestGround ground;
    ground_plane(ground, 8, 4.0f, 10.0f, 0, 0);
    if (!sim_world_create()) {
        state.SkipWithError("no physics world");
        return;
    }
    int32_t bike = bike_lookup("yz250f(2017)");
    double middle = ground.terrain.extent * 0.5;
    for (int32_t slot = 0; slot < kRiders; slot++) {
        RiderSlot* r = rider_create(slot, kRiderRobot, bike, RiderIdentity{});
        if (!r) {
            state.SkipWithError("a rider could not be made");
            return;
        }
        rider_place(*r, ground.terrain, middle + 5.0 * (slot % 8), middle + 8.0 * (slot / 8), 0.0);
    }
    for (int32_t tic = 0; tic < 64; tic++)
        sim_tic(ground.terrain, tic);
    ModelScene& scene = g_model_scene;
    scene.camera[0] = float(middle);
    scene.camera[1] = 20.0f;
    scene.camera[2] = float(middle + 60.0);
    scene.lod_scale = 1.0f;
    scene.lod_bias = 0.0f;
    scene.environment_mapping = true;
    g_rider_draw.environment = g_slgl.white_texture;

    fake_gl.counting_only = true;
    int64_t calls = 0, triangles = 0, binds = 0, frames = 0;
    for (auto _ : state) {
        int64_t before = fake_gl.call_count;
        slgl_begin_frame_stats();
        model_counters_reset();
        for (int32_t slot = 0; slot < kRiders; slot++)
            rider_draw(slot, kRiderViewOutside);
        slgl_flush_queue();
        calls += fake_gl.call_count - before;
        triangles += g_model_counters.polygons;
        binds += g_slgl.stats.texture_changes;
        frames++;
    }
    state.counters["gl_calls"] = double(calls) / double(frames);
    state.counters["triangles"] = double(triangles) / double(frames);
    state.counters["texture_binds"] = double(binds) / double(frames);
    state.counters["models_loaded"] = double(g_models.models.size());

    rider_free_all();
    sim_world_destroy();
    delete_models(true);
    bike_set_asset_loaders(BikeAssetLoaders{});
}
BENCHMARK(BM_DrawRiders)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
