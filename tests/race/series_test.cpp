// Points series: series and standings files read from real folders through
// the file layer, a season scored by hand, standings that survive a failed
// write, the line-ups of later events, and an event started on a real track.
#include "race/series.h"

#include "../files/file_test_support.h"
#include "files/file_index.h"
#include "files/folders.h"
#include "files/replace_file.h"
#include "race/race_messages.h"
#include "race/track_list.h"
#include "sim/rider.h"
#include "sim/world.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A points table of 40 values starting with `first`.
std::string table(std::vector<int> first)
{
    std::string out;
    first.resize(kSeriesTableSize, 0);
    for (int v : first)
        out += std::to_string(v) + " ";
    return out + "\n";
}

const std::string kMoto = table({10, 6, 4, 1});

// An event on track `track` scored with kMoto, ending a round with `round`.
std::string event(const std::string& name, const std::string& track, std::vector<int> round = {})
{
    return name + " " + track + " 0 3\n" + kMoto + table(std::move(round));
}

// Three robots numbered 20, 21, 22 and the player: a one-moto round, then a
// round of two motos.
const std::string kSeason = "\"Spring Cup\"\n3 Amateur 20 21 22\n3\n" + event("\"Round 1\"", "a", {5, 3, 2, 1}) +
                            event("\"Round 2, Moto 1\"", "b") + event("\"Round 2, Moto 2\"", "a", {8, 5, 3, 1});

// n = 1: 5 x 5 samples 4 ft apart, heights 0 to 8 rising along x.
std::string small_terrain()
{
    std::string out = "1 4 0 8\n:";
    for (int r = 0; r < 5; r++) {
        for (int c = 0; c < 5; c++) {
            uint16_t v = uint16_t(c * 16383);
            out += char(v & 0xFF);
            out += char(v >> 8);
        }
    }
    return out;
}

void ignore(const char*) {}

class SeriesFiles : public FileLayerTest {
protected:
    void SetUp() override
    {
        FileLayerTest::SetUp();
        race_set_message_hook(ignore);
        for (const char* folder : {"a", "b"})
            write_file(data + folder + "/terrain.hf", "x");
        write_file(data + "t/terrain.hf", small_terrain());
        write_file(data + "t/tileinfo", "texture dirt.png\naddtile\n");
        write_file(data + "t/tilemap", std::string(4, '\0'));
        ASSERT_TRUE(scan_tracks());
    }
    void TearDown() override
    {
        file_replace_fail_after(-1);
        series_list_free();
        free_tracks();
        race_set_message_hook(nullptr);
        FileLayerTest::TearDown();
    }

    // The standings as a rider's positions per completed event.
    static std::vector<std::vector<int32_t>> positions(const Series& s)
    {
        std::vector<std::vector<int32_t>> out;
        for (int32_t e = 0; e < s.completed; e++)
            out.emplace_back(s.events[size_t(e)].positions.begin(),
                             s.events[size_t(e)].positions.begin() + series_riders(s));
        return out;
    }

    static std::vector<int32_t> ranks(const Series& s, int32_t e)
    {
        return {s.events[size_t(e)].round_ranks.begin(), s.events[size_t(e)].round_ranks.begin() + series_riders(s)};
    }

    static std::vector<int64_t> points(const Series& s)
    {
        std::vector<int64_t> out;
        for (int32_t r = 0; r < series_riders(s); r++)
            out.push_back(series_points(s, r));
        return out;
    }

    // Makes series 0 of the list the current one at its next event, as
    // entering it from the menu does once its reset has run.
    static void enter_first()
    {
        g_series.current = 0;
        g_series.current_event = g_series.list[0].completed;
    }

    static SeriesFinisher robot(int32_t number) { return {SeriesEntrant::robot, number, false}; }
    static SeriesFinisher player(bool clean) { return {SeriesEntrant::player, 0, clean}; }
};

}  // namespace

TEST_F(SeriesFiles, ASeriesFileReadsWithItsEventsAndTablesAndLogsThemWhenVerbose)
{
    write_file(data + "cup.series", kSeason);
    Series s;
    ASSERT_TRUE(read_series("cup.series", s, 1));
    EXPECT_EQ(s.file, "cup.series");
    EXPECT_EQ(s.name, "Spring Cup");
    EXPECT_EQ(s.standings, "@cup.series_standings");
    EXPECT_EQ(s.robot_skill, 1);
    EXPECT_EQ(s.robots, (std::vector<int32_t>{20, 21, 22}));
    EXPECT_EQ(s.completed, 0);
    ASSERT_EQ(s.events.size(), 3u);
    EXPECT_EQ(s.events[1].name, "Round 2, Moto 1");
    EXPECT_EQ(s.events[1].track, track_find("b"));
    EXPECT_EQ(s.events[1].minutes, 0);
    EXPECT_EQ(s.events[1].laps, 3);
    EXPECT_EQ(s.events[0].moto_points[1], 6);
    EXPECT_EQ(s.events[0].moto_points[kRiderSlots - 1], 0);
    EXPECT_TRUE(series_ends_round(s.events[0]));
    EXPECT_FALSE(series_ends_round(s.events[1]));
    EXPECT_EQ(s.events[2].round_points[0], 8);
    EXPECT_EQ(s.events[2].positions[3], 3) << "no result yet";
    std::string log = log_text();
    EXPECT_NE(log.find("series cup.series (Spring Cup)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("  event a (Round 1)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("  event b (Round 2, Moto 1)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("  event a (Round 2, Moto 2)\n"), std::string::npos) << log;

    // Quiet without verbosity.
    write_file(data + "quiet.series", "Quiet 0 Novice 1 Only a 0 1 " + kMoto + table({}));
    ASSERT_TRUE(read_series("quiet.series", s, 0));
    EXPECT_EQ(s.robot_skill, 0);
    EXPECT_EQ(log_text().find("Quiet"), std::string::npos);
}

TEST_F(SeriesFiles, EveryMalformedSeriesFileIsUnreadable)
{
    const std::string robots = "Cup 1 Expert 20\n";
    const std::string one_event = "1\n" + event("E", "a");
    auto numbers = [](int count) {
        std::string out;
        for (int i = 0; i < count; i++)
            out += std::to_string(20 + i % 80) + " ";
        return out;
    };
    struct Case {
        const char* what;
        std::string text;
        bool readable;
        int32_t skill;
    };
    const Case cases[] = {
        {"good", robots + one_event, true, 2},
        {"any other skill word is Expert", "Cup 0 novice 1 " + event("E", "a"), true, 2},
        {"no robots, no events", "Cup 0 Amateur 0", true, 1},
        {"159 robots", "Cup 159 Expert " + numbers(159) + one_event, true, 2},
        {"empty file", "", false, 0},
        {"name only", "Cup", false, 0},
        {"no skill", "Cup 1", false, 0},
        {"160 robots", "Cup 160 Expert " + numbers(160) + one_event, false, 0},
        {"negative robot count", "Cup -1 Expert " + one_event, false, 0},
        {"a robot number missing", "Cup 2 Expert 20\n" + one_event, false, 0},
        {"a negative robot number", "Cup 1 Expert -20\n" + one_event, false, 0},
        {"no event count", robots, false, 0},
        {"negative event count", robots + "-1\n", false, 0},
        {"fewer events than counted", robots + "2\n" + event("E", "a"), false, 0},
        {"a track not in the list", robots + "1\n" + event("E", "nowhere"), false, 0},
        {"no laps", robots + "1\nE a 0\n", false, 0},
        {"negative minutes", robots + "1\nE a -1 3\n" + kMoto + table({}), false, 0},
        {"39 moto points", robots + "1\nE a 0 3\n" + std::string(kMoto).replace(0, 3, "") + table({}), false, 0},
        {"39 round points", robots + "1\nE a 0 3\n" + kMoto + std::string(table({})).replace(0, 2, ""), false, 0},
        {"a word in a table", robots + "1\nE a 0 3\n" + kMoto + "x " + table({}), false, 0},
        {"a quote that never closes", "\"Cup 0 Expert 0", false, 0},
        {"a quoted name of 1,024 characters", "\"" + std::string(1024, 'q') + "\" 0 Expert 0", false, 0},
        {"a word of 1,024 characters", std::string(1024, 'w') + " 0 Expert 0", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(data + "x.series", c.text);
        search_folders_reset();
        Series s;
        EXPECT_EQ(read_series("x.series", s, 0), c.readable);
        if (c.readable) {
            EXPECT_EQ(s.robot_skill, c.skill);
        }
    }
    // The longest names that fit.
    write_file(data + "x.series", "\"" + std::string(1023, 'q') + "\" 0 Expert 1 " + std::string(1023, 'e') +
                                      " a 0 3 " + kMoto + table({}));
    Series s;
    ASSERT_TRUE(read_series("x.series", s, 0));
    EXPECT_EQ(s.name.size(), 1023u);
    EXPECT_EQ(s.events[0].name.size(), 1023u);
    EXPECT_FALSE(read_series("missing.series", s, 0));
}

TEST_F(SeriesFiles, OnlyCompleteStandingsLinesCount)
{
    write_file(data + "cup.series", kSeason);
    struct Case {
        const char* what;
        std::string standings;
        std::vector<std::vector<int32_t>> positions;
    };
    const Case cases[] = {
        {"none", "", {}},
        {"two lines", "3 1 4 2 \n2 4 1 4 \n", {{2, 0, 3, 1}, {1, 3, 0, 3}}},
        {"without the trailing spaces", "3 1 4 2\n", {{2, 0, 3, 1}}},
        {"an incomplete last line", "3 1 4 2 \n2 4 1 4 ", {{2, 0, 3, 1}}},
        {"a short line ends them", "3 1 4 2 \n2 4 1\n1 2 3 4 \n", {{2, 0, 3, 1}}},
        {"a long line ends them", "3 1 4 2 5\n", {}},
        {"a word ends them", "3 1 x 2\n", {}},
        {"numbers outside 1 to 4 are no result", "0 5 -3 1 \n", {{3, 3, 3, 0}}},
        {"no more lines than events", "1 2 3 4\n1 2 3 4\n1 2 3 4\n1 2 3 4\n", {{0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}}},
        {"a huge number", "99999999999999999999 1 2 3\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(home + "cup.series_standings", c.standings);
        Series s;
        ASSERT_TRUE(read_series("cup.series", s, 0));
        EXPECT_EQ(positions(s), c.positions);
        // Events without a result have every rider at no result.
        for (size_t e = size_t(s.completed); e < s.events.size(); e++)
            EXPECT_EQ(s.events[e].positions[0], 3);
    }
}

// The season worked by hand. Moto points 10, 6, 4, 1 for places 1 to 4
// (place 4 is also no result: the player and three robots).
//
// Round 1 (one moto, final): robot 21, player, robot 20, robot 22.
//   moto points 21:10 player:6 20:4 22:1 -> ranks 21, player, 20, 22
//   round points 5 3 2 1.
// Round 2, moto 1 (closed by a reset before the results were final): raw
//   order robot 22, the player unfinished (no place), robot 99 (not in the
//   series), robot 20; robot 21 not in the order. Places 22:0 20:1, the
//   player and 21 no result (3). Moto points 22:10 20:6 21:1 player:1.
// Round 2, moto 2 (final): player, 20, 21, 22. Moto points player:10 20:6
//   21:4 22:1. Round totals 20:12 21:5 22:11 player:11; 22 and the player
//   tie, the player placed better in this moto: ranks 20, player, 22, 21;
//   round points 8 5 3 1.
// Series points: 20: 2+8 = 10, 21: 5+1 = 6, 22: 1+3 = 4, player: 3+5 = 8.
TEST_F(SeriesFiles, AThreeEventSeasonGivesTheStandingsAndRoundRanksWorkedByHand)
{
    write_file(data + "cup.series", kSeason);
    const char* const names[] = {"a/terrain.hf", "cup.series", "other.txt", nullptr};
    series_list_build(names, 0);
    ASSERT_EQ(g_series.list.size(), 1u);
    EXPECT_EQ(g_series.current, -1);
    Series& s = g_series.list[0];

    // Nothing is recorded without a current series.
    close_series_event({true, {robot(21)}});
    EXPECT_EQ(s.completed, 0);

    enter_first();
    close_series_event({true, {robot(21), player(false), robot(20), robot(22)}});
    EXPECT_EQ(g_series.current, -1);
    EXPECT_EQ(g_series.current_event, -1);
    enter_first();
    close_series_event({false, {robot(22), player(false), robot(99), robot(20)}});
    enter_first();
    close_series_event({true, {player(false), robot(20), robot(21), robot(22)}});
    ASSERT_EQ(s.completed, 3);

    EXPECT_EQ(positions(s), (std::vector<std::vector<int32_t>>{{2, 0, 3, 1}, {1, 3, 0, 3}, {1, 2, 3, 0}}));
    EXPECT_EQ(ranks(s, 0), (std::vector<int32_t>{2, 0, 3, 1}));
    EXPECT_EQ(ranks(s, 2), (std::vector<int32_t>{0, 3, 2, 1}));
    EXPECT_EQ(points(s), (std::vector<int64_t>{10, 6, 4, 8}));
    EXPECT_EQ(read_file(home + "cup.series_standings"), "3 1 4 2 \n2 4 1 4 \n2 3 4 1 \n");

    // Every event is done: no next line-up, and closing again does nothing.
    int32_t lineup[kRiderSlots];
    EXPECT_FALSE(series_next_lineup(s, lineup));
    g_series.current = 0;
    g_series.current_event = 3;
    close_series_event({true, {robot(20)}});
    EXPECT_EQ(s.completed, 3);

    // Read back at the next start: the same standings, ranks and points.
    Series again;
    ASSERT_TRUE(read_series("cup.series", again, 0));
    EXPECT_EQ(positions(again), positions(s));
    EXPECT_EQ(ranks(again, 0), ranks(s, 0));
    EXPECT_EQ(ranks(again, 2), ranks(s, 2));
    EXPECT_EQ(points(again), points(s));

    // An event that is not the current one's next is not recorded.
    reset_series_points(s);
    EXPECT_EQ(points(s), (std::vector<int64_t>{0, 0, 0, 0}));
    g_series.current = 0;
    g_series.current_event = 1;
    close_series_event({true, {robot(20)}});
    EXPECT_EQ(s.completed, 0);
    EXPECT_EQ(read_file(home + "cup.series_standings"), "3 1 4 2 \n2 4 1 4 \n2 3 4 1 \n")
        << "reset points rewrite nothing until an event is recorded";
}

TEST_F(SeriesFiles, TiedRoundTotalsAndPositionsGoToTheLowerIndex)
{
    // Nobody finishes: every rider has position 3 and the same points.
    write_file(data + "cup.series", kSeason);
    const char* const names[] = {"cup.series", nullptr};
    series_list_build(names, 0);
    enter_first();
    close_series_event({false, {player(false), robot(5)}});
    Series& s = g_series.list[0];
    EXPECT_EQ(positions(s), (std::vector<std::vector<int32_t>>{{3, 3, 3, 3}}));
    EXPECT_EQ(ranks(s, 0), (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST_F(SeriesFiles, AFailedStandingsWriteKeepsThePreviousFileAndTheResultsInMemory)
{
    write_file(data + "cup.series", kSeason);
    const char* const names[] = {"cup.series", nullptr};
    series_list_build(names, 0);
    Series& s = g_series.list[0];
    enter_first();
    close_series_event({true, {robot(21), player(false), robot(20), robot(22)}});
    const std::string first = "3 1 4 2 \n";
    ASSERT_EQ(read_file(home + "cup.series_standings"), first);

    // The disk fills part way through the next write.
    file_replace_fail_after(5);
    enter_first();
    close_series_event({true, {robot(22), player(true), robot(20), robot(21)}});
    file_replace_fail_after(-1);
    EXPECT_EQ(s.completed, 2) << "the result is kept in memory";
    EXPECT_EQ(read_file(home + "cup.series_standings"), first);
    EXPECT_NE(log_text().find("Can't write the standings file " + home + "cup.series_standings: "),
              std::string::npos)
        << log_text();
    for (const auto& entry : std::filesystem::directory_iterator(home))
        EXPECT_EQ(entry.path().filename().string().find(".new"), std::string::npos) << entry.path();
    Series reread;
    ASSERT_TRUE(read_series("cup.series", reread, 0));
    EXPECT_EQ(reread.completed, 1);

    // The next event recorded writes all of them.
    enter_first();
    close_series_event({true, {player(true), robot(20), robot(21), robot(22)}});
    EXPECT_EQ(read_file(home + "cup.series_standings"), first + "3 4 1 2 \n2 3 4 1 \n");
}

TEST_F(SeriesFiles, LaterEventsLineUpFromTheLastOfThePreviousEventToItsWinner)
{
    auto robots_text = [](int n) {
        std::string t = "Cup " + std::to_string(n) + " Expert ";
        for (int k = 0; k < n; k++)
            t += std::to_string(20 + k) + " ";
        return t + "2\n" + event("One", "a") + event("Two", "b");
    };
    struct Case {
        const char* what;
        int robots;
        std::vector<int32_t> previous;  // positions of robot 0 .. n-1 and the player
        std::vector<std::pair<int32_t, int32_t>> slots;  // slot, rider (n: the player)
    };
    // 20 robots: the winner (robot 0) from slot 20, the last (robot 1) from
    // slot 10, then 9, 11 ...
    std::vector<int32_t> twenty = {0, 20};
    for (int32_t k = 2; k < 20; k++)
        twenty.push_back(21 - k);  // robot 2 at 19 ... robot 19 at 2
    twenty.push_back(1);           // the player second
    const Case cases[] = {
        {"first event of three robots", 3, {}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"first event without robots", 0, {}, {{0, 0}}},
        {"small field, ties of no result robots first", 3, {1, 3, 0, 3}, {{6, 1}, {8, 3}, {10, 0}, {12, 2}}},
        {"twenty robots", 20, twenty, {{10, 1}, {9, 2}, {11, 3}, {19, 19}, {0, 20}, {20, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(data + "x.series", robots_text(c.robots));
        Series s;
        ASSERT_TRUE(read_series("x.series", s, 0));
        if (!c.previous.empty()) {
            std::copy(c.previous.begin(), c.previous.end(), s.events[0].positions.begin());
            s.completed = 1;
        }
        int32_t lineup[kRiderSlots];
        ASSERT_TRUE(series_next_lineup(s, lineup));
        int32_t filled = 0;
        for (int32_t code : lineup)
            filled += code != kLineupDemoRider;
        EXPECT_EQ(filled, c.robots + 1);
        for (auto [slot, rider] : c.slots) {
            int32_t code = rider == c.robots ? int32_t(kLineupLocal) : kLineupByNumber + 20 + rider;
            EXPECT_EQ(lineup[slot], code) << "slot " << slot;
        }
    }
}

TEST_F(SeriesFiles, TheNextEventStartsOnItsTrackWithTheSeriesFieldAndBecomesCurrent)
{
    ASSERT_TRUE(sim_world_create());
    write_file(data + "cup.series", "Cup 2 Novice 25 33\n2\n" + std::string("\"Moto 1\" t 4 2\n") + kMoto +
                                         table({3, 2, 1}) + "\"Moto 2\" t 0 7\n" + kMoto + table({3, 2, 1}));
    const char* const names[] = {"cup.series", nullptr};
    series_list_build(names, 0);
    ASSERT_EQ(g_series.list.size(), 1u);
    const Series& s = g_series.list[0];

    ResetRequest base{};
    base.laps = 1000;
    base.playback = true;
    base.race_tics = 5;
    base.robot_skill = 2;
    base.record_demo = true;
    base.local_name = "Pat";
    int32_t lineup[kRiderSlots];
    ResetRequest request{};
    ASSERT_TRUE(series_event_request(s, base, lineup, &request));
    EXPECT_EQ(request.lineup, lineup);
    EXPECT_FALSE(request.playback);
    EXPECT_TRUE(request.record_demo);
    EXPECT_EQ(request.race_tics, 4 * 60 * 128);
    EXPECT_EQ(request.laps, 2);
    EXPECT_EQ(request.robot_skill, 0);
    EXPECT_STREQ(request.track_folder, "t");
    EXPECT_STREQ(request.local_name, "Pat");

    ASSERT_TRUE(enter_series_event(0, base));
    EXPECT_EQ(g_series.current, 0);
    EXPECT_EQ(g_series.current_event, 0);
    EXPECT_STREQ(g_track.folder, "t");
    ASSERT_NE(g_riders[0], nullptr);
    ASSERT_NE(g_riders[1], nullptr);
    ASSERT_NE(g_riders[2], nullptr);
    EXPECT_STREQ(g_riders[0]->number, "25");
    EXPECT_STREQ(g_riders[1]->number, "33");
    EXPECT_EQ(g_riders[2]->kind, kRiderLocal);
    EXPECT_EQ(g_riders[3], nullptr);
    EXPECT_FALSE(enter_series_event(0, base)) << "already the current series";

    // Practice starts the event without making it current.
    g_series.current = -1;
    EXPECT_TRUE(start_next_event(s, base));
    EXPECT_EQ(g_series.current, -1);

    rider_free_all();
    track_free();
    sim_world_destroy();
}
