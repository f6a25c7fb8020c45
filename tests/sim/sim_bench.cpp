// Timings of one tyre's ground contact, and of one tic of the bike simulation with a start line of 1, 10, 40
// and 160 bikes standing 5 ft apart on flat ground, next to the bare world
// step over the same bodies and joints with no contacts, so that the share
// of a tic spent on our own collision and control work shows. The stock
// shapes come from the build folder's release when it has them.
#include "sim/rider.h"
#include "sim/world.h"
#include "sim_test_support.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// 513 x 513 samples 4 ft apart: room for 160 bikes in a line.
constexpr int kGroundExponent = 8;
constexpr float kGroundSpacing = 4.0f;
constexpr double kStartSpacing = 5.0;
// Without balance the bikes would topple and slide; every so many tics
// (outside the timed part) they are stood up again and left to settle.
constexpr int32_t kTicsBetweenPlacing = 128;
constexpr int32_t kSettleTics = 64;

struct StartLine {
    TestGround ground;
    int32_t count = 0;
    int32_t tic = 0;
};

void place_all(StartLine& line)
{
    double middle = line.ground.terrain.extent * 0.5;
    double first = middle - kStartSpacing * (line.count - 1) * 0.5;
    for (int32_t slot = 0; slot < line.count; slot++)
        rider_place(*g_riders[slot], line.ground.terrain, first + kStartSpacing * slot, middle, 0.0);
    for (int32_t i = 0; i < kSettleTics; i++)
        sim_tic(line.ground.terrain, line.tic++);
}

bool start(StartLine& line, int32_t count)
{
    if (!sim_world_create())
        return false;
    ode_messages_catch();
    ground_plane(line.ground, kGroundExponent, kGroundSpacing, 10.0f, 0, 0);
    line.count = count;
    int32_t cr125 = bike_lookup("cr125");
    for (int32_t slot = 0; slot < count; slot++)
        if (!rider_create(slot, kRiderRobot, cr125, RiderIdentity{}))
            return false;
    place_all(line);
    return true;
}

void finish()
{
    rider_free_all();
    sim_world_destroy();
}

void BM_SimTic(benchmark::State& state)
{
    TestDataFolder data(SL_BUILD_DIR);
    StartLine line;
    if (!start(line, int32_t(state.range(0)))) {
        state.SkipWithError("could not build the start line");
        finish();
        return;
    }
    bool shapes = stock_shapes_loaded(*g_riders[0]);
    int32_t since = 0;
    for (auto _ : state) {
        if (since == kTicsBetweenPlacing) {
            state.PauseTiming();
            place_all(line);
            since = 0;
            state.ResumeTiming();
        }
        sim_tic(line.ground.terrain, line.tic++);
        since++;
    }
    state.counters["bikes"] = double(line.count);
    state.counters["per_bike"] =
        benchmark::Counter(double(state.iterations()) * line.count, benchmark::Counter::kIsRate |
                                                                         benchmark::Counter::kInvert);
    // A solver failure would make the tic cheaper and wrong; show it.
    state.counters["ode_messages"] = double(ode_message_count());
    state.SetLabel(shapes ? "stock shapes" : "no part shapes (not in the release)");
    finish();
}

void BM_BareWorldStep(benchmark::State& state)
{
    TestDataFolder data(SL_BUILD_DIR);
    StartLine line;
    if (!start(line, int32_t(state.range(0)))) {
        state.SkipWithError("could not build the start line");
        finish();
        return;
    }
    int32_t since = 0;
    for (auto _ : state) {
        // With nothing holding them the bikes fall; put them back now and
        // then so the step works on bikes at the heights the tic sees.
        if (since == kTicsBetweenPlacing) {
            state.PauseTiming();
            place_all(line);
            since = 0;
            state.ResumeTiming();
        }
        dWorldStep(g_sim.world, kSimTicLength);
        dJointGroupEmpty(g_sim.contacts);
        since++;
    }
    state.counters["bikes"] = double(line.count);
    state.counters["per_bike"] =
        benchmark::Counter(double(state.iterations()) * line.count, benchmark::Counter::kIsRate |
                                                                         benchmark::Counter::kInvert);
    finish();
}

// One wheel's ground contact with its joint and rolling resistance, on a
// bike standing on the ground (the joint group is emptied outside the timed
// part now and then so it does not grow without end).
void BM_TireContact(benchmark::State& state)
{
    TestDataFolder data(SL_BUILD_DIR);
    StartLine line;
    if (!start(line, 1)) {
        state.SkipWithError("could not build the start line");
        finish();
        return;
    }
    RiderSlot& rider = *g_riders[0];
    int32_t made = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tire_contact(line.ground.terrain, rider.tire[1], 1.0, kSimTicLength));
        if (++made == 4096) {
            state.PauseTiming();
            dJointGroupEmpty(g_sim.contacts);
            made = 0;
            state.ResumeTiming();
        }
    }
    dJointGroupEmpty(g_sim.contacts);
    finish();
}

}  // namespace

BENCHMARK(BM_TireContact)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_SimTic)->Arg(1)->Arg(10)->Arg(40)->Arg(160)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareWorldStep)->Arg(1)->Arg(10)->Arg(40)->Arg(160)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
