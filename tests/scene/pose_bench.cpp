// The drawn pose of a start line of 40 bikes, all of it each iteration: the
// cost a frame pays for the riders' limbs, lean and heads. The bikes stand
// settled on flat ground, one in four leaning on a foot put down, so both
// reachable and capped limbs are timed.
#include "scene/rider_pose.h"
#include "sim/rider.h"
#include "sim/world.h"
#include "../sim/sim_test_support.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t kRiders = 40;

void BM_RiderPose40(benchmark::State& state)
{
    TestDataFolder data(SL_BUILD_DIR);
    TestGround ground;
    if (!sim_world_create()) {
        state.SkipWithError("no world");
        return;
    }
    ode_messages_catch();
    ground_plane(ground, 7, 4.0f, 10.0f, 0, 0);
    int32_t cr125 = bike_lookup("cr125");
    double middle = ground.terrain.extent * 0.5;
    for (int32_t slot = 0; slot < kRiders; slot++) {
        RiderSlot* r = rider_create(slot, kRiderRobot, cr125, RiderIdentity{});
        if (!r) {
            state.SkipWithError("could not make the riders");
            rider_free_all();
            sim_world_destroy();
            return;
        }
        rider_place(*r, ground.terrain, middle + 5.0 * (slot - kRiders / 2), middle, 0.0);
        r->controls.throttle = float(slot % 5) * 0.25f;
    }
    for (int32_t tic = 0; tic < 32; tic++)
        sim_tic(ground.terrain, tic);
    // A dabbing foot far out to the side: out of the leg's reach.
    for (int32_t slot = 0; slot < kRiders; slot += 4)
        g_riders[slot]->state.foot[0].position[0] -= 3.0;

    static RiderPose poses[kRiders];
    for (auto _ : state) {
        for (int32_t slot = 0; slot < kRiders; slot++)
            rider_pose_compute(*g_riders[slot], poses[slot]);
        benchmark::ClobberMemory();
    }
    state.counters["per_rider"] = benchmark::Counter(double(state.iterations()) * kRiders,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    rider_free_all();
    sim_world_destroy();
}

}  // namespace

BENCHMARK(BM_RiderPose40)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
