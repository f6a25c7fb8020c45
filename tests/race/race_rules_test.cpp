// The race rules that decide a race: the clock and its gate drop, the
// falling start gates, the false start, lap targets in a race by time, the
// finish rule, penalties in the running order, the lap board and the time
// trial's attempts.
#include "../files/file_test_support.h"

#include "race/lap_scoring.h"
#include "race/race_boards.h"
#include "race/race_clock.h"
#include "race/race_messages.h"
#include "race/race_start.h"
#include "race/race_tic.h"
#include "race/reset.h"
#include "race/running_order.h"
#include "race/scenery.h"
#include "race/time_trial.h"
#include "race/timing_gates.h"
#include "sim/bike_table.h"
#include "sim/rider.h"
#include "sim/shape.h"
#include "sim/statues.h"
#include "sim/world.h"
#include "terrain/terrain.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int32_t S = kRaceTicsPerSecond;

std::vector<std::string> g_posted;

void catch_line(const char* line)
{
    g_posted.emplace_back(line);
}

// Checkpoint c at (10 (c + 1), 0, 0), crossed toward +x.
void set_course(int checkpoints, std::vector<int32_t> first, std::vector<int32_t> normal)
{
    g_timing.checkpoints.clear();
    for (int i = 0; i < checkpoints; i++)
        g_timing.checkpoints.push_back(Checkpoint{{10.0f * float(i + 1), 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 3.0f});
    g_timing.first_counted = int32_t(first.size());
    g_timing.normal_counted = int32_t(normal.size());
    g_timing.first_lap = std::move(first);
    g_timing.normal_lap = std::move(normal);
}

// A rider in `slot` who passed every position up to `lap_ends.size()`
// laps, each lap's positions spread evenly up to its end tic.
void ride_laps(int32_t slot, int32_t start_tic, const std::vector<int32_t>& lap_ends)
{
    RiderTiming& r = g_lap_scoring.riders[slot];
    r.tics.clear();
    int32_t from = start_tic;
    for (size_t lap = 0; lap < lap_ends.size(); lap++) {
        int32_t first = lap == 0 ? 0 : lap_end_position(int32_t(lap)) + 1;
        int32_t last = lap_end_position(int32_t(lap) + 1);
        for (int32_t p = first; p <= last; p++)
            r.tics.push_back(from + (lap_ends[lap] - from) * (p - first + 1) / (last - first + 1));
        from = lap_ends[lap];
    }
    r.next = int32_t(r.tics.size());
}

class RaceRules : public FileLayerTest {
protected:
    void SetUp() override
    {
        FileLayerTest::SetUp();
        g_posted.clear();
        race_set_message_hook(catch_line);
        g_track = TrackState{};
        timing_gates_reset();
        lap_scoring_reset();
        running_order_reset();
    }
    void TearDown() override
    {
        rider_free_all();
        track_free();
        sim_world_destroy();
        lap_scoring_reset();
        running_order_reset();
        timing_gates_reset();
        shape_free_all();
        race_set_message_hook(nullptr);
        terrain_set_reporting(TerrainReporting{});
        FileLayerTest::TearDown();
    }

    // A flat 32 ft track "t" with the given timing file and a gate shape
    // whose one sphere sits off the hinge, so turning the piece moves it.
    void write_track(const std::string& timing)
    {
        std::string hf = "2 4 0 8\n:" + std::string(81 * 2, '\0');
        write_file(data + "t/terrain.hf", hf);
        write_file(data + "t/tileinfo", "texture dirt.png\naddtile\n");
        write_file(data + "t/tilemap", std::string(16, '\0'));
        write_file(data + "t/timing_gates", timing);
        write_file(data + "startgate.shp", "1\n0 0.2 -1.5 0.5 1 1000 10\n");
    }

    static bool reset(const int32_t* lineup, int32_t race_tics, int32_t laps)
    {
        ResetRequest request{};
        request.lineup = lineup;
        request.track_folder = "t";
        request.race_tics = race_tics;
        request.laps = laps;
        return reset_race(request);
    }
};

TEST_F(RaceRules, TheGateDropsBetweenThirteenAndFifteenSecondsAndTheLengthIsDescribed)
{
    EXPECT_EQ(gate_drop_from_random(0), 13 * S);
    EXPECT_EQ(gate_drop_from_random(0x80000000u), 13 * S) << "only 31 bits count";
    EXPECT_EQ(gate_drop_from_random(0x40000000u), 14 * S);
    EXPECT_EQ(gate_drop_from_random(0x7fffffffu), 15 * S - 1);

    struct Case {
        int32_t tics, laps;
        const char* text;
        int32_t final_laps, half_way;
    };
    const Case cases[] = {
        {0, 3, "3 laps", 3, 2},
        {10 * 60 * S, 0, "10 minutes", kNoLapTarget, kNoLapTarget},
        {10 * 60 * S, 2, "10 minutes + 2 laps", kNoLapTarget, kNoLapTarget},
        {int32_t(9.6 * 60 * S), 1, "10 minutes + 1 laps", kNoLapTarget, kNoLapTarget},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        race_clock_reset(c.tics, c.laps, false);
        char text[64];
        race_length_text(text, sizeof text);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(g_race_clock.tic, 0);
        EXPECT_GE(g_race_clock.gate_drop, 13 * S);
        EXPECT_LT(g_race_clock.gate_drop, 15 * S);
        EXPECT_EQ(g_race_clock.board_time, 640);
        EXPECT_EQ(g_race_clock.final_laps, c.final_laps);
        EXPECT_EQ(g_race_clock.half_way_lap, c.half_way);
    }
    race_clock_reset(0, 3, true);
    EXPECT_EQ(g_race_clock.tic, 300 * S) << "a time trial starts long past the drop";
    EXPECT_TRUE(g_race_clock.time_trial);
}

// Ten minutes and two laps: the lap during which the time runs out is
// followed by two more, and the winner is done when he ends the last.
TEST_F(RaceRules, ARaceByTimeEndsTwoLapsAfterTheLapInWhichTheTimeRanOut)
{
    set_course(4, {0, 1, 2}, {3, 0, 1, 2});
    const int32_t F = 3, N = 4;
    race_clock_reset(10 * 60 * S, 2, false);
    RaceClock& c = g_race_clock;
    c.gate_drop = 13 * S;
    const int32_t end = c.gate_drop + 10 * 60 * S;
    // The leader's laps take 60 s after a first of 50 s: lap k ends at
    // drop + 50 s + (k - 1) 60 s, so lap 10 ends 40 s before the time
    // runs out and lap 11 20 s after.
    std::vector<int32_t> leader_ends;
    for (int k = 1; k <= 14; k++)
        leader_ends.push_back(c.gate_drop + 50 * S + (k - 1) * 60 * S);
    // The second rider is a lap down, 30 s behind his lap ends.
    std::vector<int32_t> second_ends;
    for (int k = 1; k <= 13; k++)
        second_ends.push_back(c.gate_drop + 50 * S + 30 * S + k * 60 * S);

    auto ride_until = [&](int32_t tic) {
        std::vector<int32_t> a, b;
        for (int32_t t : leader_ends)
            if (t <= tic)
                a.push_back(t);
        for (int32_t t : second_ends)
            if (t <= tic)
                b.push_back(t);
        ride_laps(0, c.gate_drop, a);
        ride_laps(1, c.gate_drop, b);
        c.tic = tic;
        update_lap_targets(positions_passed(0));
    };

    ride_until(c.gate_drop + 5 * 60 * S - 1);
    EXPECT_EQ(c.half_way_lap, kNoLapTarget) << "not half the time yet";
    ride_until(c.gate_drop + 5 * 60 * S);
    EXPECT_EQ(c.half_way_lap, 6) << "five laps done at half time: the sixth is half-way";
    EXPECT_EQ(laps_completed(positions_passed(0)), 5);

    ride_until(end);
    EXPECT_EQ(c.final_laps, kNoLapTarget) << "lap 10 ended before the time ran out; lap 11 is not over";
    EXPECT_FALSE(rider_finished(0));
    ride_until(leader_ends[10]);
    EXPECT_EQ(c.final_laps, 13) << "lap 11 ended after the time: two more";
    ride_until(leader_ends[11]);
    EXPECT_EQ(c.final_laps, 13);
    EXPECT_FALSE(rider_finished(0));
    EXPECT_FALSE(rider_finished(1));

    // The leader ends lap 13; the second, a lap down, finishes at his next
    // lap end after that.
    ride_until(leader_ends[12]);
    EXPECT_EQ(c.final_laps, 13);
    EXPECT_EQ(lap_end_position(13), F + N * 12 - 1);
    EXPECT_TRUE(rider_finished(0));
    EXPECT_FALSE(rider_finished(1));
    ride_until(second_ends[11]);
    EXPECT_TRUE(rider_finished(1));
    EXPECT_EQ(laps_completed(positions_passed(1)), 12);
    // Once finished, always finished.
    lap_scoring_reset();
    EXPECT_TRUE(rider_finished(0));
    running_order_reset();
    EXPECT_FALSE(rider_finished(0));
}

TEST_F(RaceRules, ARaceByLapsEndsWhenTheWinnerEndsTheLastLapAndTheBoardCountsDown)
{
    set_course(4, {0, 1, 2}, {3, 0, 1, 2});
    race_clock_reset(0, 4, false);
    g_race_clock.gate_drop = 13 * S;
    const int32_t drop = g_race_clock.gate_drop;
    const LapBoardPicture expected[] = {kLapBoardNormal, kLapBoardNormal, kLapBoardHalfWay, kLapBoardLastLap,
                                        kLapBoardFinished};
    std::vector<int32_t> ends;
    for (int k = 0; k <= 4; k++) {
        SCOPED_TRACE(k);
        ride_laps(0, drop, ends);
        g_running_order.raw = {OrderEntry{0, positions_passed(0), 0, 0, 0}};
        LapBoardValues board = lap_board_values();
        EXPECT_EQ(board.lap, k);
        EXPECT_EQ(board.target, 4);
        EXPECT_EQ(board.picture, expected[k]);
        EXPECT_EQ(rider_finished(0), k == 4);
        ends.push_back(drop + (k + 1) * 40 * S);
    }
}

// A cut of 11 s where a lap takes 60 s costs 11 s; one of 70 s costs a
// lap and 10 s.
TEST_F(RaceRules, APenaltyLongerThanTheBestLapCostsALap)
{
    ASSERT_TRUE(sim_world_create());
    set_course(4, {0, 1, 2}, {3, 0, 1, 2});
    race_clock_reset(0, 3, false);
    g_race_clock.gate_drop = 0;
    for (int32_t slot : {0, 1})
        ASSERT_NE(rider_create(slot, kRiderRobot, bike_lookup("cr125"), RiderIdentity{}), nullptr);

    struct Case {
        int32_t cut_seconds;
        int32_t passed, penalty, laps_taken;
    };
    const Case cases[] = {{11, 11, 11 * S, 0}, {70, 7, 10 * S, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cut_seconds);
        // Rider 0 skips position 1 and needs 100 tics from position 0 to 2;
        // rider 1 needs the penalty minus its second of grace more.
        int32_t other = c.cut_seconds * S - S + 100;
        auto& a = g_lap_scoring.riders[0].tics;
        auto& b = g_lap_scoring.riders[1].tics;
        a = {1000, -1, 1100};
        b = {1000, 1500, 1000 + other};
        for (int32_t p = 3; p <= 10; p++) {
            a.push_back(1100 + (p - 2) * 15 * S);  // 60 s laps
            b.push_back(b[2] + (p - 2) * 15 * S);
        }
        g_lap_scoring.riders[0].next = g_lap_scoring.riders[1].next = 11;
        ASSERT_EQ(best_lap(0).tics, 60 * S);
        ASSERT_EQ(cut_penalty(0, -1), c.cut_seconds * S);

        build_running_order();
        ASSERT_EQ(g_running_order.raw.size(), 2u);
        EXPECT_EQ(g_running_order.raw[0].slot, 0) << "unpenalised, the cutter leads";
        EXPECT_EQ(g_running_order.raw[0].tic, a[10]);
        const OrderEntry* e = penalised_entry(0);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->passed, c.passed);
        EXPECT_EQ(e->penalty, c.penalty);
        EXPECT_EQ(e->laps_taken, c.laps_taken);
        EXPECT_EQ(e->tic, a[10] + c.penalty);
        EXPECT_EQ(penalised_entry(1)->penalty, 0);
        EXPECT_EQ(race_position(0), c.laps_taken > 0 ? 2 : (a[10] + c.penalty < b[10] ? 1 : 2));
    }
}

// Online the player who has rolled 3 ft by the drop is held until exactly
// 15 s after it; 2 ft is allowed. Offline nothing is forced.
TEST_F(RaceRules, AFalseStartAtThreeFeetIsHeldFifteenSecondsAfterTheDrop)
{
    ASSERT_TRUE(sim_world_create());
    struct Case {
        double moved;
        bool online;
        bool penalised;
    };
    const Case cases[] = {{2.0, true, false}, {2.99, true, false}, {3.0, true, true}, {3.0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.moved << (c.online ? " online" : " offline"));
        rider_free_all();
        g_posted.clear();
        RiderSlot* player = rider_create(0, kRiderLocal, bike_lookup("cr125"), RiderIdentity{});
        ASSERT_NE(player, nullptr);
        dBodySetPosition(player->parts.body[kBodyFrame], 10.0, 2.0, 10.0);
        race_clock_reset(0, 3, false);
        g_race_clock.gate_drop = 1700;
        race_start_reset();

        int32_t last_forced = -1;
        int32_t first_free_after_drop = -1;
        for (g_race_clock.tic = 0; g_race_clock.tic < 1700 + 2000; g_race_clock.tic++) {
            if (g_race_clock.tic == 1000)
                dBodySetPosition(player->parts.body[kBodyFrame], 10.0 + c.moved, 2.0, 10.0);
            player->controls = RiderControls{};
            player->controls.throttle = 1.0f;
            player->controls.clutch = 1.0f;
            bool forced = false_start_tic(*player, c.online);
            if (forced) {
                last_forced = g_race_clock.tic;
                if (g_race_clock.tic > 1700) {
                    EXPECT_EQ(player->controls.throttle, 0.0f);
                    EXPECT_EQ(player->controls.front_brake, 1.0f);
                    EXPECT_EQ(player->controls.rear_brake, 1.0f);
                    EXPECT_EQ(player->controls.clutch, 0.0f);
                    EXPECT_EQ(player->controls.dab, 1.0f);
                }
            } else if (g_race_clock.tic > 1700 && first_free_after_drop < 0) {
                first_free_after_drop = g_race_clock.tic;
            }
            if (c.online && g_race_clock.tic <= 1700) {
                EXPECT_EQ(player->controls.dab, 1.0f) << "feet down until the drop";
            }
        }
        if (!c.online) {
            EXPECT_EQ(last_forced, -1);
            EXPECT_TRUE(g_posted.empty());
        } else if (c.penalised) {
            EXPECT_EQ(last_forced, 1700 + 15 * S - 1);
            EXPECT_EQ(first_free_after_drop, 1700 + 15 * S);
            EXPECT_EQ(g_posted, std::vector<std::string>{"15 second false start penalty\n"});
        } else {
            EXPECT_EQ(last_forced, 1700);
            EXPECT_TRUE(g_posted.empty());
        }
    }
}

// The pieces stand tilted until the drop, then fall; a piece a rider
// touches stops dead that tic, and the statue's collision follows the
// picture.
TEST_F(RaceRules, TheGatesFallFromTheDropAndAHitGateStopsFalling)
{
    ASSERT_TRUE(sim_world_create());
    write_track("startinggate:\n[10 0 8] 0\n[16 0 8] 0\n[22 0 8] 0\ncheckpoints:\n"
                "2 [10 0 4] [0 0 -1]\n2 [10 0 2] [0 0 -1]\n2 [10 0 0] [0 0 -1]\n"
                "firstlap: 0 1 2 normallap: 0 1 2\n");
    int32_t lineup[kRiderSlots] = {};
    ASSERT_TRUE(reset(lineup, 0, 3)) << log_text();
    ASSERT_EQ(g_race_start.pieces.size(), 3u);
    const float base_up[3] = {0.0f, 1.0f, 0.0f};

    // The sphere's place from the statue's axes, and where it really is.
    auto expect_collider_follows = [](int32_t statue) {
        const Statue& s = g_scenery.statues[size_t(statue)];
        const StatueCollider& c = g_statue_cells.statues[size_t(statue)];
        ASSERT_EQ(c.shape.world.size(), 1u);
        const double local[3] = {0.0, 0.2, -1.5};
        for (int i = 0; i < 3; i++) {
            double want = s.position[i] + s.axes[0][i] * local[0] + s.axes[1][i] * local[1] + s.axes[2][i] * local[2];
            EXPECT_NEAR(c.shape.world[0].centre[i], want, 1e-5) << i;
        }
    };
    auto tilt_of = [&](int32_t statue) {
        const float* up = g_scenery.statues[size_t(statue)].axes[1];
        return std::acos(std::clamp(up[0] * base_up[0] + up[1] * base_up[1] + up[2] * base_up[2], -1.0f, 1.0f));
    };
    for (const GatePiece& p : g_race_start.pieces) {
        EXPECT_EQ(p.value, 1.0f);
        EXPECT_NEAR(tilt_of(p.statue), 3.0 * std::numbers::pi / 16.0, 1e-5);
        expect_collider_follows(p.statue);
    }
    // The far edge of the plate (toward -z on the model) rises when standing.
    const Statue& first = g_scenery.statues[size_t(g_race_start.pieces[0].statue)];
    EXPECT_GT(-first.axes[2][1], 0.5f);

    g_race_clock.gate_drop = 100;
    const int32_t drop = 100;
    const int32_t hit_piece = g_race_start.pieces[1].statue;
    const int32_t held_piece = g_race_start.pieces[2].statue;
    double value = 1.0, speed = 0.0;  // the free piece, worked by hand
    int32_t sim_tic = 5000;           // the simulation's own count
    for (; g_race_clock.tic < drop + 12 * S; sim_tic++) {
        const int32_t tic = g_race_clock.tic;
        // Piece 1 is touched once, two tics after the drop; piece 2 every tic.
        if (tic == drop + 2)
            g_statue_cells.statues[size_t(hit_piece)].last_touch_tic = sim_tic;
        g_statue_cells.statues[size_t(held_piece)].last_touch_tic = sim_tic;
        float before_hit = g_race_start.pieces[1].value;
        race_tic(sim_tic, false, false);
        if (tic < drop) {
            for (const GatePiece& p : g_race_start.pieces)
                ASSERT_EQ(p.value, 1.0f) << tic;
            continue;
        }
        if (tic <= drop + 10 * S) {
            speed = std::min(speed + 32.0 / 128.0, 8.0);
            value = std::max(value - speed / 128.0, 0.0);
        }
        ASSERT_NEAR(g_race_start.pieces[0].value, value, 1e-5) << tic;
        EXPECT_EQ(g_race_start.pieces[2].value, 1.0f) << "touched every tic, it never falls";
        if (tic == drop + 2) {
            EXPECT_EQ(g_race_start.pieces[1].value, before_hit) << "stopped dead the tic it was hit";
            EXPECT_EQ(g_race_start.pieces[1].speed, 0.0f);
            EXPECT_LT(g_race_start.pieces[1].value, 1.0f);
        }
    }
    EXPECT_EQ(g_race_start.pieces[0].value, 0.0f);
    EXPECT_EQ(g_race_start.pieces[1].value, 0.0f) << "falls on once nothing holds it";
    EXPECT_NEAR(tilt_of(g_race_start.pieces[0].statue), 0.0, 1e-5);
    expect_collider_follows(g_race_start.pieces[0].statue);
    expect_collider_follows(held_piece);

    // The next reset on the same track stands them up again from their
    // own orientation, not from the one the last race left.
    ASSERT_TRUE(reset(lineup, 0, 3));
    for (const GatePiece& p : g_race_start.pieces) {
        EXPECT_EQ(p.value, 1.0f);
        EXPECT_NEAR(tilt_of(p.statue), 3.0 * std::numbers::pi / 16.0, 1e-5);
        expect_collider_follows(p.statue);
    }
}

// A time trial starts its attempt 2 checkpoints before the line; each abort
// in a row starts 3, 4, then 5 out; throttle brings it back to 2. A lap
// with every checkpoint is timed, one with a gap is not.
TEST_F(RaceRules, TimeTrialAbortsStartEarlierAndOnlyWholeLapsCount)
{
    ASSERT_TRUE(sim_world_create());
    write_track("startinggate:\n[16 0 28] 0\ncheckpoints:\n"
                "2 [4 0 16] [0 0 -1]\n2 [8 0 16] [0 0 -1]\n2 [12 0 16] [0 0 -1]\n"
                "2 [16 0 16] [0 0 -1]\n2 [20 0 16] [0 0 -1]\n2 [24 0 16] [0 0 -1]\n2 [28 0 16] [0 0 -1]\n"
                "firstlap: 5 6 0 normallap: 1 2 3 4 5 6 0\n");
    ASSERT_TRUE(reset(nullptr, 0, 3)) << log_text();
    ASSERT_TRUE(g_race_clock.time_trial);
    EXPECT_EQ(g_race_clock.tic, 300 * S);
    const int32_t F = 3, N = 7;
    RiderSlot* player = g_riders[0];
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(player->kind, kRiderLocal);
    auto placed_at_checkpoint = [&]() {
        const dReal* at = dBodyGetPosition(player->parts.body[kBodyFrame]);
        for (int32_t c = 0; c < int32_t(g_timing.checkpoints.size()); c++)
            if (std::fabs(at[0] - g_timing.checkpoints[size_t(c)].centre[0]) < 1.5)
                return c;
        return -1;
    };
    // The first attempt: two before the lap end, the checkpoint of position
    // F + N - 2; heading for the end of the first lap.
    EXPECT_EQ(placed_at_checkpoint(), sequence_checkpoint(F + N - 2));
    EXPECT_EQ(positions_passed(0), F - 1);
    EXPECT_EQ(g_time_trial.restart_distance, 3);

    auto tic_with = [&](float back_up, float throttle) {
        player->controls.back_up = back_up;
        player->controls.throttle = throttle;
        time_trial_tic(true);
    };
    tic_with(0.0f, 0.0f);  // arms
    for (int32_t d : {3, 4, 5}) {
        SCOPED_TRACE(d);
        tic_with(1.0f, 0.0f);
        EXPECT_EQ(placed_at_checkpoint(), sequence_checkpoint(F + N - d));
        tic_with(1.0f, 0.0f);  // held down: no second abort
        EXPECT_EQ(g_time_trial.restart_distance, d + 1);
        tic_with(0.0f, 0.0f);
    }
    tic_with(0.0f, 1.0f);
    EXPECT_EQ(g_time_trial.restart_distance, 2);
    tic_with(1.0f, 0.0f);
    EXPECT_EQ(placed_at_checkpoint(), sequence_checkpoint(F + N - 2));
    tic_with(0.0f, 0.0f);
    // Without the setting backing up does nothing.
    player->controls.back_up = 1.0f;
    time_trial_tic(false);
    EXPECT_EQ(g_time_trial.restart_distance, 3);

    // A whole lap from the line to the line: 20 s.
    RiderTiming& t = g_lap_scoring.riders[0];
    auto ride_lap = [&](int32_t from, int32_t missing) {
        t.tics.assign(size_t(F + N), -1);
        for (int32_t p = F - 1; p < F + N; p++)
            t.tics[size_t(p)] = p == missing ? -1 : from + (p - (F - 1)) * 20 * S / N;
        t.tics[size_t(F + N - 1)] = from + 20 * S;
        t.next = F + N;
    };
    ride_lap(40000, -1);
    player->controls = RiderControls{};
    time_trial_tic(true);
    EXPECT_EQ(g_time_trial.last_lap, 20 * S);
    EXPECT_EQ(g_time_trial.best_lap, 20 * S);
    EXPECT_EQ(positions_passed(0), F - 1) << "on toward the line again";
    EXPECT_EQ(gate_time(0, F - 1), -1);
    ride_lap(45000, F + 2);
    time_trial_tic(true);
    EXPECT_EQ(g_time_trial.last_lap, 0) << "a checkpoint missed";
    EXPECT_EQ(g_time_trial.best_lap, 20 * S);
    PitBoard board;
    ASSERT_TRUE(pit_board_for(0, &board));
    EXPECT_EQ(board.place, "P1");
    EXPECT_EQ(board.last, "");
    EXPECT_EQ(board.best, "Best - 0:20.0");
    EXPECT_FALSE(rider_finished(0)) << "a time trial never finishes";
}

TEST_F(RaceRules, TheStartFlagManWalksAfterTheBoards)
{
    struct Case {
        double seconds;
        int32_t picture;
        double walk;
    };
    // Board time 5 s, walk 4 s.
    const Case cases[] = {{0.0, 0, 0.0},  {5.09, 0, 0.0}, {5.1, 1, 0.0},  {5.39, 1, 0.0}, {5.4, 2, 0.0},
                          {5.99, 2, 0.0}, {6.0, 3, 0.0},  {8.0, 3, 0.5},  {9.99, 3, 0.9975}, {10.0, 4, 1.0},
                          {60.0, 4, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(start_flagger_picture(c.seconds, 5.0, 4.0), c.picture);
        EXPECT_NEAR(start_flagger_walk(c.seconds, 5.0, 4.0), c.walk, 1e-9);
    }
}

}  // namespace
