// A whole race on the release's "hillside" track, below the window: three
// robots lined up at the gates are carried from checkpoint to checkpoint
// (each at its own pace, one cutting a corner on the first lap) by the
// same per-tic calls the main loop makes, and the finish, the running
// order, the lap board, the flag men, the camera switching and
// "@results.txt" come out of it.
#include "../files/file_test_support.h"

#include "files/folders.h"
#include "race/lap_scoring.h"
#include "race/race_boards.h"
#include "race/race_clock.h"
#include "race/race_messages.h"
#include "race/race_tic.h"
#include "race/reset.h"
#include "race/running_order.h"
#include "race/scenery.h"
#include "race/series.h"
#include "race/timing_gates.h"
#include "race/track_list.h"
#include "scene/track_view.h"
#include "sim/bike_table.h"
#include "sim/rider.h"
#include "sim/shape.h"
#include "sim/world.h"
#include "terrain/terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int32_t kLaps = 4;
constexpr int32_t kRiders = 3;
// Tics each rider takes from one checkpoint to the next. Rider 2 keeps
// rider 0's pace but cuts a corner on its first lap, leaving out
// kCutPosition and arriving kCutSaving tics early from then on: first on
// the road, second once penalised.
constexpr int32_t kPace[kRiders] = {40, 44, 40};
constexpr int32_t kCutter = 2;
constexpr int32_t kCutPosition = 2;
constexpr int32_t kCutSaving = 60;

std::vector<std::string> g_posted;

void catch_line(const char* line)
{
    g_posted.emplace_back(line);
}

std::string race_time(int64_t tics)
{
    int64_t ms = tics * 1000 / 128;
    char text[32];
    snprintf(text, sizeof text, "%3d:%02d.%03d", int(ms / 60000), int(ms / 1000 % 60), int(ms % 1000));
    return text;
}

class WholeRace : public FileLayerTest {
protected:
    void SetUp() override
    {
        FileLayerTest::SetUp();
        setenv("SL_HOME", SL_BUILD_DIR, 1);
        search_folders_reset();
        g_posted.clear();
        race_set_message_hook(catch_line);
        g_track = TrackState{};
        ASSERT_TRUE(sim_world_create());
        ASSERT_TRUE(scan_tracks());
        for (int i = 0; i < track_count(); i++)
            if (std::string(track_folder(i)).find("hillside") != std::string::npos)
                folder = track_folder(i);
        ASSERT_FALSE(folder.empty()) << "the release has a hillside track";
    }
    void TearDown() override
    {
        rider_free_all();
        track_free();
        free_tracks();
        sim_world_destroy();
        lap_scoring_reset();
        running_order_reset();
        shape_free_all();
        race_set_message_hook(nullptr);
        terrain_set_reporting(TerrainReporting{});
        FileLayerTest::TearDown();
    }

    void line_up()
    {
        int32_t lineup[kRiderSlots] = {};
        for (int32_t i = 0; i < kRiders; i++)
            lineup[i] = kLineupRobot;
        ResetRequest request{};
        request.lineup = lineup;
        request.track_folder = folder.c_str();
        request.laps = kLaps;
        ASSERT_TRUE(reset_race(request)) << log_text();
        ASSERT_TRUE(timing_has_laps());
        F = int32_t(g_timing.first_lap.size());
        N = int32_t(g_timing.normal_lap.size());
        last_position = lap_end_position(kLaps);
        ASSERT_GT(F, kCutPosition + 1);
        ASSERT_FALSE(g_timing.gates.empty());
        for (int32_t i = 0; i < kRiders; i++)
            ASSERT_NE(g_riders[i], nullptr);
    }

    // The tic rider i is carried to `position`, -1 for the cut one.
    int32_t schedule(int32_t i, int32_t position) const
    {
        int32_t tic = g_race_clock.gate_drop + (position + 1) * kPace[i];
        if (i == kCutter && position == kCutPosition)
            return -1;
        if (i == kCutter && position > kCutPosition)
            tic -= kCutSaving;
        return tic;
    }
    // The last position rider i has been carried to by race tic t, -1 none.
    int32_t position_at(int32_t i, int32_t t) const
    {
        int32_t at = -1;
        for (int32_t p = 0; p <= last_position; p++) {
            int32_t when = schedule(i, p);
            if (when > t)
                break;
            if (when >= 0)
                at = p;
        }
        return at;
    }

    // Just past the checkpoint of `position` on the side it is crossed to.
    static void carry(RiderSlot& r, int32_t position)
    {
        const Checkpoint& c = g_timing.checkpoints[size_t(sequence_checkpoint(position))];
        double dx = c.direction[0], dz = c.direction[2];
        double length = std::sqrt(dx * dx + dz * dz);
        double x = c.centre[0] + dx / length, z = c.centre[2] + dz / length;
        dBodySetPosition(r.parts.body[kBodyFrame], x, terrain_height(*g_terrain, float(x), float(z)) + 2.0, z);
    }

    // Runs the race as the main loop does, until every rider is done and a
    // while after; returns the lap board pictures seen in order.
    std::vector<int32_t> run()
    {
        std::vector<int32_t> boards;
        int32_t done_at = -1;
        const int32_t limit = g_race_clock.gate_drop + (last_position + 10) * 50;
        int32_t sim_tic = 0;
        while (g_race_clock.tic < limit && (done_at < 0 || g_race_clock.tic < done_at + 200)) {
            const int32_t t = g_race_clock.tic;
            for (int32_t i = 0; i < kRiders; i++) {
                int32_t p = position_at(i, t);
                if (p >= 0)
                    carry(*g_riders[i], p);
            }
            race_tic_controls(false);
            timing_tic(t, false);
            race_tic(sim_tic++, false, false);

            // The camera follows each rider's next checkpoint.
            for (int32_t i = 0; i < kRiders; i++) {
                int32_t next = next_checkpoint_of(i);
                EXPECT_EQ(next, sequence_checkpoint(positions_passed(i))) << t;
                if (next >= 0 && camera_for_checkpoint(next) >= 0)
                    cameras_seen.insert(trackside_camera_index(-1, true, next,
                                                               int32_t(g_scenery.cameras.size())));
            }
            // An extra flag man waves while a racing rider heads his way.
            for (const ExtraFlagger& e : g_scenery.flaggers.extra) {
                bool wanted = false;
                for (int32_t i = 0; i < kRiders; i++)
                    for (int32_t c : e.checkpoints)
                        wanted = wanted || (rider_racing(i) && c >= 0 && c == next_checkpoint_of(i));
                int32_t picture = g_scenery.billboards[size_t(e.billboard)].picture;
                EXPECT_EQ(picture, e.pictures[wanted ? 1 : 0]) << t;
                (wanted ? waved : idle)++;
            }
            if (g_scenery.flaggers.has_lap_board) {
                int32_t picture = g_scenery.billboards[size_t(g_scenery.flaggers.lap_board.billboard)].picture;
                const int32_t* pictures = g_scenery.flaggers.lap_board.pictures;
                int32_t index = int32_t(std::find(pictures, pictures + kLapBoardPictures, picture) - pictures);
                if (boards.empty() || boards.back() != index)
                    boards.push_back(index);
            }
            bool all = true;
            for (int32_t i = 0; i < kRiders; i++)
                all = all && rider_finished(i);
            if (all && done_at < 0)
                done_at = t;
        }
        EXPECT_GE(done_at, 0) << "everyone finished";
        return boards;
    }

    // The file as it must be: the finished riders in penalised order.
    std::string expected_results(const std::vector<int32_t>& order, int32_t penalty) const
    {
        const int32_t drop = g_race_clock.gate_drop;
        const int32_t M = last_position + 1;
        std::string out;
        char line[256];
        snprintf(line, sizeof line, "%4s | %12s | %4s | %10s | %4s | %10s\r\n", "No.", "Bike", "Laps",
                 "Total Time", "BLap", "Best Time");
        out = line;
        for (int32_t i : order) {
            const RiderSlot& r = *g_riders[i];
            int64_t total = schedule(i, M - 1) - drop + (i == kCutter ? penalty : 0);
            snprintf(line, sizeof line, "%4s | %12s | %4d | %s | %4d | %s\r\n", r.number,
                     bike_record(r.parts.bike).name, kLaps, race_time(total).c_str(), 2,
                     race_time(int64_t(N) * kPace[i]).c_str());
            out += line;
        }
        for (int32_t i : order) {
            out += "\r\n" + std::to_string(M) + "\r\n";
            for (int32_t p = 0; p < M; p++) {
                int32_t tic = schedule(i, p);
                if (tic < 0)
                    snprintf(line, sizeof line, "%8d", -1);
                else
                    snprintf(line, sizeof line, "%8.3f", (tic - drop) / 128.0);
                out += line;
                bool lap_end = p == F - 1 || (p >= F && (p - F + 1) % N == 0);
                out += lap_end ? "\r\n" : " ";
            }
        }
        return out;
    }

    std::string folder;
    int32_t F = 0, N = 0, last_position = 0;
    std::set<int32_t> cameras_seen;
    int waved = 0, idle = 0;
};

TEST_F(WholeRace, RidersCarriedRoundTheCourseFinishInPenalisedOrderAndTheResultsAreWritten)
{
    line_up();
    const int32_t drop = g_race_clock.gate_drop;
    EXPECT_GE(drop, 13 * 128);
    EXPECT_LT(drop, 15 * 128);
    ASSERT_GT(N * kPace[kCutter], 300) << "the cut must not cost a lap here";

    std::vector<int32_t> boards = run();

    // The cutter's stretch from the position before the cut to the one
    // after took it 2 paces less its saving; the others' average over it,
    // plus a second of grace, is what it should have taken.
    const int32_t penalty = (2 * kPace[0] + 2 * kPace[1]) / 2 + 128 - (2 * kPace[kCutter] - kCutSaving);
    EXPECT_EQ(cut_penalty(kCutter, -1), penalty);
    const int32_t M = last_position + 1;
    ASSERT_EQ(g_running_order.raw.size(), size_t(kRiders));
    std::vector<int32_t> raw, got;
    for (const OrderEntry& e : g_running_order.raw)
        raw.push_back(e.slot);
    for (const OrderEntry& e : g_running_order.penalised)
        got.push_back(e.slot);
    EXPECT_EQ(raw, (std::vector<int32_t>{kCutter, 0, 1})) << "first home on the road";
    const std::vector<int32_t> order = {0, kCutter, 1};
    EXPECT_EQ(got, order) << "behind once the cut is paid for";
    EXPECT_TRUE(g_running_order.results_final);
    for (int32_t i = 0; i < kRiders; i++) {
        EXPECT_EQ(positions_passed(i), M);
        EXPECT_EQ(laps_completed(positions_passed(i)), kLaps);
    }

    std::optional<std::string> text = read_data("@results.txt");
    ASSERT_TRUE(text.has_value()) << "the results file was written";
    size_t first_end = text->find("\r\n");
    ASSERT_NE(first_end, std::string::npos);
    std::string head = text->substr(0, first_end);
    // The date is the one part that changes between runs: digits only.
    const std::string fixed = "Time=0.00|Laps=4|Track=" + folder + "|Date=";
    ASSERT_TRUE(head.starts_with(fixed)) << head;
    std::string date = head.substr(fixed.size());
    EXPECT_FALSE(date.empty()) << head;
    EXPECT_TRUE(std::all_of(date.begin(), date.end(), [](char c) { return c >= '0' && c <= '9'; })) << head;
    EXPECT_EQ(text->substr(first_end + 2), expected_results(order, penalty));

    // The lap board went normal, half-way (lap 2 of 4), last lap, finished.
    EXPECT_EQ(boards, (std::vector<int32_t>{kLapBoardNormal, kLapBoardHalfWay, kLapBoardLastLap,
                                            kLapBoardFinished}));
    EXPECT_GT(waved, 0);
    EXPECT_GT(idle, 0);
    EXPECT_GE(cameras_seen.size(), 2u) << "the trackside view switched cameras round the lap";

    // The start flag man stood at his first point and finished at his second.
    if (g_scenery.flaggers.has_starter) {
        const StartFlagger& s = g_scenery.flaggers.starter;
        const Billboard& b = g_scenery.billboards[size_t(s.billboard)];
        EXPECT_EQ(b.picture, s.pictures[4]);
        EXPECT_NEAR(b.position[0], s.to[0], 1e-3);
        EXPECT_NEAR(b.position[2], s.to[2], 1e-3);
    }
    // The pit board of the second rider home.
    PitBoard pit;
    ASSERT_TRUE(pit_board_for(order[1], &pit));
    EXPECT_EQ(pit.place, "L5 P2");
    char best[32];
    int64_t best_tenths = int64_t(N) * kPace[order[1]] * 10 / 128;
    snprintf(best, sizeof best, "Best - %d:%02d.%d", int(best_tenths / 600), int(best_tenths / 10 % 60),
             int(best_tenths % 10));
    EXPECT_EQ(pit.best, best);
}

// The previous and next bike keys step through the riders: in slot order
// before anyone has passed a checkpoint, then in the penalised running
// order, held at its ends.
TEST_F(WholeRace, ThePreviousAndNextBikeStepThroughTheRunningOrder)
{
    EXPECT_EQ(running_order_step(0, 1), -1) << "no riders";
    line_up();
    struct Step {
        int32_t from, step, to;
    };
    for (Step s : {Step{0, 1, 1}, Step{1, 1, 2}, Step{2, 1, 2}, Step{0, -1, 0}, Step{2, -2, 0}, Step{99, 1, 0}})
        EXPECT_EQ(running_order_step(s.from, s.step), s.to) << s.from << " " << s.step;
    run();
    // Home in the order 0, the cutter (2), 1.
    for (Step s : {Step{0, 1, kCutter}, Step{kCutter, 1, 1}, Step{1, 1, 1}, Step{1, -1, kCutter},
                   Step{kCutter, -1, 0}, Step{0, -1, 0}})
        EXPECT_EQ(running_order_step(s.from, s.step), s.to) << s.from << " " << s.step;
}

// Raced as a series event: the event is decided when the leader is home,
// with the riders placed by the penalised order of that moment, and the
// standings are written then.
TEST_F(WholeRace, ASeriesEventIsDecidedWhenTheLeaderIsHome)
{
    line_up();
    Series series{};
    series.file = "test.series";
    series.name = "Test";
    series.standings = "@test.series_standings";
    for (int32_t slot = 0; slot < kRiders; slot++)
        series.robots.push_back(atoi(g_riders[slot]->number));
    SeriesEvent event{};
    event.name = "Moto";
    event.laps = kLaps;
    event.moto_points.fill(0);
    event.moto_points[0] = 25;
    event.moto_points[1] = 22;
    event.moto_points[2] = 20;
    event.round_points = event.moto_points;
    event.positions.fill(kRiders);
    event.round_ranks.fill(0);
    series.events.push_back(event);
    g_series.list.push_back(series);
    g_series.current = 0;
    g_series.current_event = 0;

    run();

    const Series& s = g_series.list[0];
    EXPECT_EQ(s.completed, 1);
    EXPECT_EQ(g_series.current, -1) << "the event is over";
    // Placed as the order stood when the leader came home: the cutter was
    // first on the road and its penalty costs no lap, so it leads the two
    // still on their last lap; the player did not ride.
    EXPECT_EQ(s.events[0].positions[size_t(kCutter)], 0);
    EXPECT_EQ(s.events[0].positions[0], 1);
    EXPECT_EQ(s.events[0].positions[1], 2);
    EXPECT_EQ(s.events[0].positions[size_t(kRiders)], kRiders);
    EXPECT_TRUE(read_data("@test.series_standings").has_value());
    g_series = SeriesState{{}, -1, 0};
}

// A results file that cannot be written is said once per try and the race
// goes on.
TEST_F(WholeRace, AResultsFileThatCannotBeWrittenLeavesTheRaceRunning)
{
    line_up();
    g_posted.clear();
    {
        // As on a full disk.
        FileSizeLimit full(16);
        ASSERT_TRUE(full.ok());
        run();
    }
    EXPECT_TRUE(g_running_order.results_final);
    std::vector<std::string> failures;
    for (const std::string& line : g_posted)
        if (line.find("results.txt") != std::string::npos)
            failures.push_back(line);
    EXPECT_EQ(failures, std::vector<std::string>(kRiders, "Can't write '@results.txt'\n"))
        << "one try as each rider finished";
    const int32_t tic = g_race_clock.tic;
    race_tic(0, false, false);
    EXPECT_EQ(g_race_clock.tic, tic + 1);
}

}  // namespace
