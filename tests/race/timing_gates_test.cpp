// The "timing_gates" file read from and written to temporary track folders,
// the sequence positions across lap ends, the crossing test, lap times, the
// cutting penalty, and a reset that lines riders up behind the gates and
// scores them as they move.
#include "scenery_test_support.h"

#include "race/lap_scoring.h"
#include "race/reset.h"
#include "race/timing_gates.h"
#include "sim/bike_table.h"
#include "sim/rider.h"
#include "sim/shape.h"
#include "sim/world.h"
#include "terrain/terrain.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Contents written as the default gate shape file, startgate.shp, in each fixture's SetUp, so that
// a gate naming no shape has one to load.
const char kShape[] = "1\n0 1 0 2 0.5 1000 10\n";
// The four messages the reader can log, in order: starting gates, checkpoints, first lap and lap
// length. A case's message field is an index into this array, and -1 means none of the four may
// appear.
const char* const kMessages[] = {
    "Error reading starting gate\n",
    "Error reading checkpoints\n",
    "Error reading firstlap\n",
    "Timing gate error: lap length must be at least 3\n",
};

// Compares scenery name numbers as text: a null name becomes "null", so EXPECT_EQ prints both
// sides instead of dereferencing null.
std::string name_of(int32_t number)
{
    const char* name = scenery_name(number);
    return name ? name : "null";
}

// Joins `times` copies of `text`; zero or a negative count gives an empty string. Used to build
// files exactly at and one past each count limit.
std::string repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; i++)
        out += text;
    return out;
}

// `count` checkpoints 10 ft apart along x, radius 3, crossed towards +x.
void set_checkpoints(int count)
{
    // Cleared first, so each call replaces the course instead of adding to it; set_checkpoints(3)
    // puts centres at x = 10, 20 and 30.
    g_timing.checkpoints.clear();
    for (int i = 0; i < count; i++)
        g_timing.checkpoints.push_back(Checkpoint{{10.0f * float(i + 1), 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 3.0f});
}

// Counts the entries that are counted for scoring, those below kUncountedReference; entries at or
// above it are still timed. set_laps({0, 1, 2, 3}, ...) gives 4.
int counted(const std::vector<int32_t>& entries)
{
    int n = 0;
    for (int32_t e : entries)
        n += e < kUncountedReference ? 1 : 0;
    return n;
}

// Sets the laps directly, bypassing the file reader, and keeps the counts consistent with the
// entries.
void set_laps(std::vector<int32_t> first, std::vector<int32_t> normal)
{
    // The counts are taken before the vectors are moved, because a moved-from vector may be left
    // empty and would then count 0.
    g_timing.first_counted = counted(first);
    g_timing.normal_counted = counted(normal);
    g_timing.first_lap = std::move(first);
    g_timing.normal_lap = std::move(normal);
}

// Each test starts with the default gate shape in the data folder and with timing and lap scoring
// cleared. Teardown clears both globals again before the base fixture, so no gates, laps or rider
// times carry into the next test.
class Timing : public SceneryTest {
protected:
    void SetUp() override
    {
        SceneryTest::SetUp();
        // Written before anything is read, so gates with no shape name find the default file.
        write_file(data + "startgate.shp", kShape);
        timing_gates_reset();
        lap_scoring_reset();
    }
    void TearDown() override
    {
        // Cleared before the base teardown removes the folders the state was read from.
        timing_gates_reset();
        lap_scoring_reset();
        SceneryTest::TearDown();
    }

    // Writes `text` as the track's timing_gates file and reads it against the slope terrain. The
    // tests expect true even for files that break off partway; only the missing file below returns
    // false.
    bool load(const std::string& text, int verbosity = 0)
    {
        return read_timing_gates(track_file("timing_gates", text).c_str(), slope(), verbosity);
    }
    // What the log gained since the last call.
    std::string new_log()
    {
        // Returns only the log text added since the previous call, so each check sees just the
        // messages from the last read.
        std::string log = log_text();
        // std::min keeps substr in range if the log is now shorter than what was seen; a start
        // position past the end would throw.
        std::string added = log.substr(std::min(log_seen, log.size()));
        log_seen = log.size();
        return added;
    }
    // Length of the log already returned by new_log.
    size_t log_seen = 0;
};

using TimingFile = Timing;
using Sequence = Timing;
using Crossing = Timing;
using LapTimes = Timing;
using CutPenalty = Timing;

// Reads a version 2 file with all three sections and checks the gates, their statues, the
// checkpoints, both laps and the summary line.
TEST_F(TimingFile, ReadsGatesCheckpointsAndBothLaps)
{
    // Spacing varies: a blank line, leading spaces, and spaces inside and outside the brackets,
    // all read alike. The three gates give no names, one name and three names ("null" included).
    std::string text = "version2\nstartinggate:\n"
                       "[ 8 0.5 16 ] 0.5\n"
                       "\n"
                       "[4 0 4] 4.0 @props/gate.rg\n"
                       "  [12 0 12] -1 @a.rg null @b.shp\n"
                       "  checkpoints:\n";
    // Checkpoint i gets radius 2 + i, centre [i 1 2] and direction [1 0 -1], so the last one,
    // checkpoint 7, has radius 9 and centre (7, 1, 2), as checked below.
    for (int i = 0; i < 8; i++)
        text += std::to_string(2 + i) + " [ " + std::to_string(i) + " 1 2 ] [1 0 -1]\n";
    // Lap entries hold out-of-range values (-5 and 99) and a trailing space before the newline,
    // which the reader must accept.
    text += "firstlap:\n0 -5 100007 99 2 \nnormallap:\n7 100000 6 5\n";
    // Verbosity 1 so the reader logs its "Found ..." summary.
    ASSERT_TRUE(load(text, 1));

    const TimingGates& t = g_timing;
    ASSERT_EQ(t.gates.size(), 3u);
    const StartGate& g = t.gates[0];
    EXPECT_EQ(g.position[0], 8.0f);
    EXPECT_EQ(g.position[1], 0.5f);
    EXPECT_EQ(g.position[2], 16.0f);
    EXPECT_EQ(g.angle, 0.5f);
    // A gate line with no names gets the three default names.
    EXPECT_EQ(g.model, "@startgate.rg");
    EXPECT_EQ(g.picture, "@startgate.ppm");
    EXPECT_EQ(g.shape, "@startgate.shp");
    // 4.0 is above pi, so it is wrapped by subtracting 2 pi, giving about -2.283185, the angle
    // that reappears in the round-trip file.
    EXPECT_NEAR(t.gates[1].angle, 4.0 - 2 * std::numbers::pi, 1e-6) << "into [-pi, pi]";
    EXPECT_EQ(t.gates[1].model, "@props/gate.rg");
    // Naming only a model leaves the picture and shape at their defaults.
    EXPECT_EQ(t.gates[1].picture, "@startgate.ppm");
    // "null" is kept as text here; only the statue turns it into -1.
    EXPECT_EQ(t.gates[2].picture, "null");
    EXPECT_EQ(t.gates[2].shape, "@b.shp");

    // Each piece is a statue 3 ft behind its gate, turned like it.
    ASSERT_EQ(g_scenery.statues.size(), 3u);
    // The scenery was empty, so gate i's statue is statue i. It stands 3 ft back along the
    // heading: gate 0 (8, 16) at angle 0.5 gives x = 8 - 3 sin 0.5 ≈ 6.56 and z = 16 - 3 cos 0.5 ≈
    // 13.37.
    for (size_t i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        const StartGate& gate = t.gates[i];
        ASSERT_EQ(gate.statue, int32_t(i));
        const Statue& s = g_scenery.statues[i];
        float x = gate.position[0] - 3.0f * std::sin(gate.angle);
        float z = gate.position[2] - 3.0f * std::cos(gate.angle);
        EXPECT_FLOAT_EQ(s.position[0], x);
        EXPECT_FLOAT_EQ(s.position[2], z);
        // Height is the ground at the statue's own x and z plus the gate's y, not the ground under
        // the gate.
        EXPECT_FLOAT_EQ(s.position[1], ground(x, z) + gate.position[1]);
        EXPECT_EQ(s.angle, gate.angle);
    }
    EXPECT_EQ(name_of(g_scenery.statues[0].model), "@startgate.rg");
    EXPECT_EQ(name_of(g_scenery.statues[0].picture), "@startgate.ppm");
    ASSERT_NE(g_scenery.statues[0].shape, nullptr) << "the default shape is loaded";
    // The "null" picture name becomes -1 on the statue.
    EXPECT_EQ(g_scenery.statues[2].picture, -1);
    // Of all the names read, only the missing @b.shp posts a message.
    EXPECT_EQ(posted(), std::vector<std::string>{"Warning: missing shape file @b.shp"});

    ASSERT_EQ(t.checkpoints.size(), 8u);
    const Checkpoint& c = t.checkpoints[7];
    EXPECT_EQ(c.radius, 9.0f);
    EXPECT_EQ(c.centre[0], 7.0f);
    EXPECT_EQ(c.centre[1], 1.0f);
    EXPECT_EQ(c.centre[2], 2.0f);
    EXPECT_EQ(c.direction[0], 1.0f);
    EXPECT_EQ(c.direction[2], -1.0f);

    // -5 is checkpoint 0; 100,007 is checkpoint 7, timed but not counted;
    // 99 is clamped to the last checkpoint.
    EXPECT_EQ(t.first_lap, (std::vector<int32_t>{0, 0, 100007, 7, 2}));
    // Five entries less the one at 100007 leaves 4 counted.
    EXPECT_EQ(t.first_counted, 4);
    EXPECT_EQ(t.normal_lap, (std::vector<int32_t>{7, 100000, 6, 5}));
    // Four entries less 100000 leaves 3 counted.
    EXPECT_EQ(t.normal_counted, 3);
    EXPECT_TRUE(timing_has_laps());
    std::string log = new_log();
    // The count in this message is the checkpoint count (8), not the three starting gates.
    EXPECT_NE(log.find("] Found 8 timing gates, first lap has 5 gates, normal lap has 4\n"), std::string::npos)
        << log;
    // A good file logs none of the four error messages.
    for (const char* message : kMessages)
        EXPECT_EQ(log.find(message), std::string::npos) << message;
}

// A file that breaks off keeps what it read but counts no laps, and says
// where it broke.
TEST_F(TimingFile, EachBreakLogsItsMessageAndLeavesNoLaps)
{
    // A checkpoints section with a single checkpoint. one.substr(12) drops the 12-character
    // "checkpoints:" so the same checkpoint line can follow another section.
    const std::string one = "checkpoints: 5 [0 0 0] [1 0 0]\n";
    // expected message index, then how many gates (and so statues) and checkpoints survive the
    // break.
    struct Case {
        const char* what;
        std::string text;
        int message;  // index into kMessages; -1 none
        // Counts survive up to the break: "a short gate line" keeps its first gate, and "a
        // checkpoint not a number" keeps the checkpoint before the NaN.
        size_t gates, checkpoints;
    } cases[] = {
        {"empty", "", 0, 0, 0},
        {"an unknown first token", "firstlap: 0 0 0 normallap: 0 0 0\n", 0, 0, 0},
        {"a short gate line", "startinggate:\n[1 2 3] 0\n[1 2] 0\n" + one + "firstlap: 0 0 0 normallap: 0 0 0", 0, 1,
         0},
        {"a gate at infinity", "startinggate:\n[1 2 3] inf\n" + one, 0, 0, 0},
        {"a gate beyond bounds", "startinggate:\n[1 2 3e9] 0\n" + one, 0, 0, 0},
        {"no checkpoints after the gates", "startinggate:\n[1 2 3] 0\n", 0, 1, 0},
        {"a checkpoint not a number", one + "5 [nan 0 0] [1 0 0]\n" + one.substr(12) +
                                          "firstlap: 0 0 0 normallap: 0 0 0",
         1, 0, 1},
        {"the last checkpoint not a number", one + "5 [0 0 0] [1 0 inf]\nfirstlap: 0 0 0 normallap: 0 0 0", -1, 0,
         1},
        {"normallap before firstlap", one + "normallap: 0 0 0\n", 1, 0, 1},
        {"no normallap", one + "firstlap: 0 0 0\n", 2, 0, 1},
        {"a fraction among the entries", one + "firstlap: 0 0 0 1.5 normallap: 0 0 0", 2, 0, 1},
        {"a first lap of 2", one + "firstlap: 0 0 normallap: 0 0 0", 3, 0, 1},
        {"a normal lap of 2", one + "firstlap: 0 0 0 normallap: 0 0", 3, 0, 1},
        {"2 counted entries", one + "firstlap: 0 0 0 normallap: 0 0 100000", 3, 0, 1},
        {"no checkpoints", "checkpoints:\nfirstlap: 0 0 0 normallap: 0 0 0", 3, 0, 0},
        {"good", one + "firstlap: 0 0 0 normallap: 0 0 0", -1, 0, 1},
        {"good, gates and all on few lines", "version2 startinggate: [1 2 3] 0\ncheckpoints:\n" + one.substr(12) +
                                                 "firstlap: 0 0 0 normallap: 0 0 0",
         -1, 1, 1},
    };
    // The cases share one fixture, so the scenery and the log are cleared before each load.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the statues left by earlier cases, since statue counts are compared to gate
        // counts.
        scenery_reset();
        // Discards earlier log text so only this load's messages are checked.
        new_log();
        ASSERT_TRUE(load(c.text));
        std::string log = new_log();
        // Each message must appear exactly when its index matches, so a case with -1 demands that
        // none does.
        for (int m = 0; m < 4; m++)
            EXPECT_EQ(log.find(kMessages[m]) != std::string::npos, m == c.message) << kMessages[m] << log;
        EXPECT_EQ(g_timing.gates.size(), c.gates);
        EXPECT_EQ(g_scenery.statues.size(), c.gates);
        EXPECT_EQ(g_timing.checkpoints.size(), c.checkpoints);
        // Laps exist exactly when nothing broke; on any break both laps and both counts are
        // cleared.
        EXPECT_EQ(timing_has_laps(), c.message < 0);
        if (c.message >= 0) {
            EXPECT_TRUE(g_timing.first_lap.empty());
            EXPECT_TRUE(g_timing.normal_lap.empty());
            EXPECT_EQ(g_timing.first_counted + g_timing.normal_counted, 0);
        }
    }
    // None of the breaks posts a message for the player.
    EXPECT_TRUE(posted().empty()) << "the messages go to the log only";
}

// Limits: 160 gates, 1,024 checkpoints and 1,024 entries per lap. One too many gates or
// checkpoints keeps the limit's worth and stops reading with a message. Too many first-lap entries
// loses both laps. A long normal lap is cut to 1,024 with no message and the laps are kept.
TEST_F(TimingFile, CountsStopAtTheirLimits)
{
    const std::string gate = "[1 0 1] 0\n";
    const std::string checkpoint = "5 [0 0 0] [1 0 0]\n";
    const std::string laps = "firstlap: 0 0 0 normallap: 0 0 0";
    struct Case {
        const char* what;
        std::string text;
        int message;
        size_t gates, checkpoints, first, normal;
    } cases[] = {
        {"160 gates", "startinggate:\n" + repeat(gate, 160) + "checkpoints:\n" + checkpoint + laps, -1, 160, 1, 3, 3},
        {"161 gates", "startinggate:\n" + repeat(gate, 161) + "checkpoints:\n" + checkpoint + laps, 0, 160, 0, 0, 0},
        {"1,024 checkpoints", "checkpoints:\n" + repeat(checkpoint, 1024) + laps, -1, 0, 1024, 3, 3},
        {"1,025 checkpoints", "checkpoints:\n" + repeat(checkpoint, 1025) + laps, 1, 0, 1024, 0, 0},
        {"1,024 first-lap entries", "checkpoints:\n" + checkpoint + "firstlap: " + repeat("0 ", 1024) +
                                        "normallap: 0 0 0",
         -1, 0, 1, 1024, 3},
        {"1,025 first-lap entries", "checkpoints:\n" + checkpoint + "firstlap: " + repeat("0 ", 1025) +
                                        "normallap: 0 0 0",
         2, 0, 1, 0, 0},
        {"1,025 normal-lap entries", "checkpoints:\n" + checkpoint + "firstlap: 0 0 0 normallap: " +
                                         repeat("0 ", 1025),
         -1, 0, 1, 3, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scenery_reset();
        // Each case may load up to 161 gate shapes, so shapes from earlier cases are freed as well
        // as the scenery.
        shape_free_all();
        new_log();
        ASSERT_TRUE(load(c.text));
        std::string log = new_log();
        for (int m = 0; m < 4; m++)
            EXPECT_EQ(log.find(kMessages[m]) != std::string::npos, m == c.message) << kMessages[m];
        EXPECT_EQ(g_timing.gates.size(), c.gates);
        EXPECT_EQ(g_timing.checkpoints.size(), c.checkpoints);
        EXPECT_EQ(g_timing.first_lap.size(), c.first);
        EXPECT_EQ(g_timing.normal_lap.size(), c.normal);
    }
}

// An earlier good load must not survive a failed read.
TEST_F(TimingFile, AMissingFileLeavesNoTimingAndSaysNothing)
{
    ASSERT_TRUE(load("startinggate:\n[1 0 1] 0\ncheckpoints:\n5 [0 0 0] [1 0 0] firstlap: 0 0 0 normallap: 0 0 0"));
    ASSERT_TRUE(timing_has_laps());
    new_log();
    // A missing file returns false, empties the timing and logs nothing, even at verbosity 1.
    EXPECT_FALSE(read_timing_gates("@t/none", slope(), 1));
    EXPECT_TRUE(g_timing.gates.empty());
    EXPECT_TRUE(g_timing.checkpoints.empty());
    EXPECT_FALSE(timing_has_laps());
    EXPECT_EQ(new_log(), "");
}

// Floats are compared byte for byte with memcmp, so -0.0 against 0.0, or a difference in the last
// bit, fails where EXPECT_EQ on floats would pass.
void expect_same_timing(const TimingGates& a, const TimingGates& b)
{
    ASSERT_EQ(a.gates.size(), b.gates.size());
    for (size_t i = 0; i < a.gates.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(memcmp(a.gates[i].position, b.gates[i].position, sizeof a.gates[i].position), 0);
        EXPECT_EQ(memcmp(&a.gates[i].angle, &b.gates[i].angle, sizeof(float)), 0);
        EXPECT_EQ(a.gates[i].model, b.gates[i].model);
        EXPECT_EQ(a.gates[i].picture, b.gates[i].picture);
        EXPECT_EQ(a.gates[i].shape, b.gates[i].shape);
    }
    ASSERT_EQ(a.checkpoints.size(), b.checkpoints.size());
    for (size_t i = 0; i < a.checkpoints.size(); i++) {
        SCOPED_TRACE(i);
        // Whole checkpoints are compared byte for byte, including centre, direction and radius.
        EXPECT_EQ(memcmp(&a.checkpoints[i], &b.checkpoints[i], sizeof(Checkpoint)), 0);
    }
    EXPECT_EQ(a.first_lap, b.first_lap);
    EXPECT_EQ(a.normal_lap, b.normal_lap);
    EXPECT_EQ(a.first_counted, b.first_counted);
    EXPECT_EQ(a.normal_counted, b.normal_counted);
}

// The file is laid out exactly as the writer produces it, so writing after reading reproduces it
// character for character. Gate 0, which has all-default names, is written without them, while
// gate 1 lists all three, and each lap line ends with a space.
TEST_F(TimingFile, WrittenAsReadAndReadBackTheSame)
{
    std::string text = "startinggate:\n"
                       "[8.000000 0.500000 16.000000] 0.500000\n"
                       "[4.000000 0.000000 4.000000] -2.283185 @props/gate.rg @startgate.ppm @startgate.shp\n"
                       "checkpoints:\n"
                       "5.000000 [1.000000 2.000000 3.000000] [1.000000 0.000000 -1.000000]\n"
                       "2.500000 [4.000000 5.000000 6.000000] [0.000000 0.000000 1.000000]\n"
                       "firstlap:\n0 1 0 100001 \nnormallap:\n1 0 1 100000 \n";
    ASSERT_TRUE(load(text));
    ASSERT_TRUE(timing_has_laps());
    // Written under the home folder, as the next check shows.
    ASSERT_TRUE(write_timing_gates("t"));
    EXPECT_EQ(read_file(home + "t/timing_gates"), text) << "written to the home folder";

    // Numbers that "%f" would round are written with the digits they need.
    TimingGates before = g_timing;
    before.gates[0].position[0] = 1.0000001f;
    before.gates[0].angle = -0.0f;
    before.checkpoints[0].radius = 1e-7f;
    before.checkpoints[1].centre[2] = 123456.79f;
    before.checkpoints[1].direction[0] = -3.1415927f;
    g_timing = before;
    ASSERT_TRUE(write_timing_gates("t"));
    scenery_reset();
    // The scenery is cleared first so the statues made by this second read start again from index
    // 0.
    ASSERT_TRUE(read_timing_gates("@t/timing_gates", slope(), 0));
    expect_same_timing(before, g_timing);
}

// The header appears when checkpoints exceed 254 or the two laps together hold more than 254
// entries: 127 + 127 = 254 needs none, while 128 + 127 and 3 + 252 (255 each) need it.
TEST_F(TimingFile, VersionTwoOnlyAboveTwoHundredFiftyFourEntries)
{
    struct Case {
        int checkpoints, first, normal;
        bool version2;
    } cases[] = {{254, 3, 3, false}, {255, 3, 3, true}, {3, 127, 127, false}, {3, 128, 127, true},
                 {3, 3, 252, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.checkpoints << " " << c.first << " " << c.normal);
        timing_gates_reset();
        set_checkpoints(c.checkpoints);
        // Every entry is a plain checkpoint number, so every entry is counted.
        set_laps(std::vector<int32_t>(size_t(c.first), 2), std::vector<int32_t>(size_t(c.normal), 1));
        TimingGates before = g_timing;
        ASSERT_TRUE(write_timing_gates("t"));
        std::string text = read_file(home + "t/timing_gates").value_or("");
        EXPECT_EQ(text.starts_with("version2\n"), c.version2);
        // Without the header, "version2" appears nowhere in the file.
        EXPECT_EQ(text.find("version2") != std::string::npos, c.version2);
        ASSERT_TRUE(read_timing_gates("@t/timing_gates", slope(), 0));
        expect_same_timing(before, g_timing);
    }
}

// A plain file named "blocked" in both the home and the data folder means a track folder of that
// name cannot be made there.
TEST_F(TimingFile, AFileThatCannotBeMadeIsReported)
{
    write_file(home + "blocked", "x");
    write_file(data + "blocked", "x");
    set_checkpoints(3);
    // The failure returns false and posts one message for the player.
    EXPECT_FALSE(write_timing_gates("blocked"));
    EXPECT_EQ(posted(), std::vector<std::string>{"Can't open 'timing_gates'\n"});
}

// Positions run through the first lap once and the normal lap over and
// over, whichever is longer.
TEST_F(Sequence, PositionsAcrossLapEnds)
{
    // Eight checkpoints, so every entry in both courses names a real checkpoint.
    set_checkpoints(8);
    // The expected values for one position; the last two are what a rider whose next position is
    // this one would show.
    struct Expect {
        int32_t position;
        int32_t entry;
        bool lap_end;
        int32_t laps_if_passed;    // laps_completed(position)
        int32_t counted_if_passed; // counted_positions(position)
    };
    // first and normal lap entries, the positions that end laps 1 to 3, and checks by position.
    struct Course {
        const char* what;
        std::vector<int32_t> first, normal;
        std::vector<int32_t> lap_ends;  // laps 1, 2, 3
        std::vector<Expect> expect;
    } courses[] = {
        {"first lap shorter",
         {0, 1, 100002},
         {3, 4, 100005, 6, 7},
         {2, 7, 12},
         {{-4, 0, false, 0, 0},
          {0, 0, false, 0, 0},
          {1, 1, false, 0, 1},
          {2, 100002, true, 0, 2},
          {3, 3, false, 1, 2},
          {4, 4, false, 1, 3},
          {6, 6, false, 1, 4},
          {7, 7, true, 1, 5},
          {8, 3, false, 2, 6},
          {10, 100005, false, 2, 8},
          {11, 6, false, 2, 8},
          {12, 7, true, 2, 9},
          {13, 3, false, 3, 10}}},
        {"first lap longer",
         {0, 1, 2, 3, 100004, 5},
         {6, 100007, 0, 1},
         {5, 9, 13},
         {{4, 100004, false, 0, 4},
          {5, 5, true, 0, 4},
          {6, 6, false, 1, 5},
          {7, 100007, false, 1, 6},
          {9, 1, true, 1, 7},
          {10, 6, false, 2, 8},
          {11, 100007, false, 2, 9},
          {12, 0, false, 2, 9},
          {13, 1, true, 2, 10},
          {14, 6, false, 3, 11}}},
    };
    // Position p past the first lap is normal[(p - first size) % normal size]: in the first course
    // position 8 is (8 - 3) % 5 = 0, entry 3. Lap k ends at first size - 1 + (k - 1) * normal
    // size, here 2, 7 and 12.
    for (const Course& c : courses) {
        SCOPED_TRACE(c.what);
        // set_laps recomputes the counted totals that counted_positions depends on.
        set_laps(c.first, c.normal);
        // Lap 0 has no end.
        EXPECT_EQ(lap_end_position(0), -1);
        for (size_t lap = 0; lap < c.lap_ends.size(); lap++)
            EXPECT_EQ(lap_end_position(int32_t(lap + 1)), c.lap_ends[lap]) << "lap " << lap + 1;
        // A negative position reads as position 0. counted_positions counts the counted entries
        // before the position: at 7 in the first course they are positions 0, 1, 3, 4 and 6, which
        // makes 5.
        for (const Expect& e : c.expect) {
            SCOPED_TRACE(e.position);
            EXPECT_EQ(sequence_entry(e.position), e.entry);
            // The checkpoint is the entry with the uncounted mark removed, so 100005 gives
            // checkpoint 5.
            EXPECT_EQ(sequence_checkpoint(e.position), e.entry % kUncountedReference);
            EXPECT_EQ(is_lap_end(e.position), e.lap_end);
            EXPECT_EQ(laps_completed(e.position), e.laps_if_passed);
            EXPECT_EQ(counted_positions(e.position), e.counted_if_passed);
        }
    }
    // A race a million laps long still has its last position.
    EXPECT_EQ(lap_end_position(1000000), 6 + 999999 * 4 - 1);
    // With no laps loaded, every sequence query gives its empty answer instead of dividing by a
    // zero lap length.
    timing_gates_reset();
    EXPECT_EQ(sequence_entry(0), -1);
    EXPECT_EQ(lap_end_position(1), -1);
    EXPECT_EQ(laps_completed(10), 0);
}

// Slot s lines up at gate s % 3 in row s / 3, set 0.625 + 10 * row ft along (sin a, cos a) of the
// gate's angle a. Slot 7 is gate 1 (angle pi/2) in row 2, so its x is 8 + 20.625. Its heading is
// the gate's angle and its height is the ground.
TEST_F(Sequence, RidersLineUpInRowsBehindTheGates)
{
    float position[3] = {-1, -1, -1};
    float heading = -1;
    // With no gates the call fails and leaves the outputs untouched.
    EXPECT_FALSE(start_position_at_gates(*slope(), 0, position, &heading)) << "no gates";
    EXPECT_EQ(position[0], -1.0f);
    // An empty checkpoints section still loads the gates.
    ASSERT_TRUE(load("startinggate:\n[4 0 4] 0\n[8 0 4] 1.5707964\n[12 0 4] 0\ncheckpoints:\n"));
    struct {
        int32_t slot;
        float x, z, heading;
    } cases[] = {
        {0, 4.0f, 4.625f, 0.0f},
        {1, 8.625f, 4.0f, 1.5707964f},
        {2, 12.0f, 4.625f, 0.0f},
        {3, 4.0f, 14.625f, 0.0f},
        {7, 8.0f + 20.625f, 4.0f, 1.5707964f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        // The same gates serve every slot, so the row count grows without limit.
        ASSERT_TRUE(start_position_at_gates(*slope(), c.slot, position, &heading));
        EXPECT_NEAR(position[0], c.x, 1e-5f);
        EXPECT_NEAR(position[2], c.z, 1e-5f);
        EXPECT_FLOAT_EQ(position[1], ground(position[0], position[2]));
        EXPECT_EQ(heading, c.heading);
    }
}

// A course along +x: checkpoints 10 ft apart, the first lap 4 of them and
// the normal lap the next 4. Lap ends at positions 3, 7, 11, ...
class Course : public Timing {
protected:
    // Runs after the base setup has cleared the timing, then loads the course directly without a
    // file.
    void SetUp() override
    {
        Timing::SetUp();
        set_checkpoints(8);
        set_laps({0, 1, 2, 3}, {4, 5, 6, 7});
    }
    // Rider slot 0's timing record, reached through the global lap scoring state.
    RiderTiming& rider = g_lap_scoring.riders[0];
    // Runs the crossing test for the rider at (x, z) on tic `tic` and returns whether it took a
    // position.
    bool at(float x, int32_t tic, float z = 0.0f) { return timing_cross(rider, x, z, tic); }
};

// A checkpoint is taken when the point is level with its centre or past it along its direction,
// and within its radius. (11, 2.9) is sqrt(1 + 8.41) ≈ 3.07 ft out and misses; (11, 2.5) is about
// 2.69 ft out and is taken.
TEST_F(Course, ACheckpointIsTakenOnlyOnItsFarSide)
{
    // Checkpoint 0 at (10, 0), radius 3, crossed towards +x.
    struct {
        float x, z;
        bool taken;
    } cases[] = {
        {9.0f, 0.0f, false},   // before it
        {10.0f, -2.9f, true},  // level with its centre counts
        {12.9f, 0.0f, true},
        {13.1f, 0.0f, false},  // beyond its radius
        {11.0f, 2.9f, false},  // 3.06 ft out
        {11.0f, 2.5f, true},
    };
    // Each case starts from a fresh rider whose next position is 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
        // Taking a position records its tic, and gate_time reads it back; -1 means no time.
        rider = RiderTiming{};
        EXPECT_EQ(at(c.x, 100, c.z), c.taken);
        EXPECT_EQ(rider.next, c.taken ? 1 : 0);
        EXPECT_EQ(gate_time(0, 0), c.taken ? 100 : -1);
    }
    // Turned to be crossed towards -z, from +x it is no longer taken.
    g_timing.checkpoints[0].direction[0] = 0.0f;
    // Facing -z, (11, 1) is on the near side; (11, -1) is past it and sqrt(2) ft from the centre.
    g_timing.checkpoints[0].direction[2] = -1.0f;
    rider = RiderTiming{};
    EXPECT_FALSE(at(11.0f, 100, 1.0f));
    EXPECT_TRUE(at(11.0f, 101, -1.0f));
    EXPECT_EQ(gate_time(0, 0), 101);
}

// A position skipped over stays without a time and can be credited later from behind, but only
// while it is near enough to the next position.
TEST_F(Course, AMissedCheckpointIsCreditedLaterWhileThreeBehind)
{
    ASSERT_TRUE(at(11, 100));
    // 17.5 is on the near side of checkpoint 1 at x = 20.
    EXPECT_FALSE(at(21 - 3.5f, 110)) << "short of checkpoint 1";
    // Taking checkpoint 2 leaves position 1 at -1 and moves next to 3.
    ASSERT_TRUE(at(31, 200)) << "checkpoint 2 taken, 1 missed";
    EXPECT_EQ(rider.next, 3);
    // The tics vector holds one slot per position up to the last one taken.
    EXPECT_EQ(rider.tics, (std::vector<int32_t>{100, -1, 200}));
    EXPECT_EQ(positions_passed(0), 3);

    // Position 0 already has a time, so crossing it again changes nothing.
    EXPECT_FALSE(at(11, 250)) << "a position behind with a time is not taken again";
    // Position 1, two behind next = 3 and without a time, is credited.
    ASSERT_TRUE(at(21, 300)) << "two behind, without a time";
    EXPECT_EQ(rider.tics, (std::vector<int32_t>{100, 300, 200}));
    EXPECT_EQ(rider.next, 3) << "taking one behind does not move the next position";

    // Further on, position 1 is four behind and no longer tried.
    ASSERT_TRUE(at(41, 400));
    // next is now 5, so position 1 is four behind. Its time is cleared to show that only the
    // distance stops it.
    ASSERT_TRUE(at(51, 500));
    rider.tics[1] = -1;
    EXPECT_FALSE(at(21, 600));
    EXPECT_EQ(gate_time(0, 1), -1);
}

// A rider may skip ahead past a checkpoint, but not past a lap end it has not passed.
TEST_F(Course, NoPositionIsTakenPastAnUnpassedLapEnd)
{
    ASSERT_TRUE(at(11, 100));
    ASSERT_TRUE(at(21, 200));
    ASSERT_TRUE(at(31, 300));
    // Position 3 is the last of the first lap.
    ASSERT_EQ(rider.next, 3) << "next: the end of lap 1";
    // Checkpoints 4 and 5 are positions 4 and 5, both past the unpassed lap end at 3.
    EXPECT_FALSE(at(51, 400)) << "checkpoint 4 lies past the unpassed lap end";
    EXPECT_FALSE(at(61, 410));
    EXPECT_EQ(rider.next, 3);
    // Passing the lap end itself moves next to 4.
    ASSERT_TRUE(at(41, 500));
    // Past the lap end the next one may be skipped again.
    ASSERT_TRUE(at(61, 600));
    // Skipping checkpoint 4 takes position 5 and leaves position 4 at -1.
    EXPECT_EQ(rider.next, 6);
    // The skipped position 4 keeps -1 in the tics.
    EXPECT_EQ(rider.tics, (std::vector<int32_t>{100, 200, 300, 500, -1, 600}));
    // With next at 6, one lap end (position 3) lies behind.
    EXPECT_EQ(laps_completed(rider.next), 1);

    // The normal lap repeats: position 8 is checkpoint 4 again, after the
    // end of lap 2 (position 7, checkpoint 7).
    ASSERT_TRUE(at(71, 700));
    // Position 7 ends lap 2, so next becomes 8 and two laps are complete.
    ASSERT_TRUE(at(81, 800));
    // Two lap ends (3 and 7) now lie behind next = 8.
    EXPECT_EQ(laps_completed(rider.next), 2);
    // Checkpoint 5 is position 9 now (its position 5 has a time), and a
    // missed position 8 is still credited across the lap end.
    ASSERT_TRUE(at(61, 850));
    // Checkpoint 5 at x = 60 is taken as position 9 because position 5 already has a time; 8 is
    // skipped and next becomes 10.
    EXPECT_EQ(rider.next, 10);
    EXPECT_EQ(gate_time(0, 5), 600);
    // Checkpoint 4 at x = 50 is position 8, two behind next = 10 and without a time, so it is
    // credited without moving next.
    ASSERT_TRUE(at(51, 900));
    EXPECT_EQ(rider.next, 10);
    EXPECT_EQ(gate_time(0, 8), 900);
    EXPECT_EQ(gate_time(0, 9), 850);
}

// A rider placed with next = 2 has no times; the position directly behind next is not tried, and
// two behind is.
TEST_F(Course, ThePositionJustBehindIsNeverTried)
{
    rider.next = 2;  // as a rider placed on the course would be
    EXPECT_FALSE(at(21, 100)) << "checkpoint 1 is position 1";
    // Only position 0 is given a time, so the tics vector has just one entry.
    EXPECT_TRUE(at(11, 110)) << "checkpoint 0 is two behind";
    EXPECT_EQ(rider.tics, (std::vector<int32_t>{110}));
}

// Lap 1 runs from the gate drop to the first lap end; later laps run from one lap end to the next.
TEST_F(LapTimes, LapsFromTheGateDropAndBetweenLapEnds)
{
    set_checkpoints(8);
    set_laps({0, 1, 2, 3}, {4, 5, 6, 7});
    // Rider slot 5, showing that lap times are looked up by rider index.
    RiderTiming& r = g_lap_scoring.riders[5];
    // Lap ends at 3, 7, 11, 15: tics 3000, 9000, 14000, 19000; lap 5 is
    // under way.
    r.tics = {1000, 2000, -1, 3000, 4000, 5000, 6000, 9000, 10000, 11000, 12000, 14000,
              15000, 16000, 17000, 19000, 20000};
    // next = 17, so the lap ends at 3, 7, 11 and 15 are passed and the end of lap 5, at 19, is
    // not.
    r.next = 17;
    const int32_t drop = 1800;
    // Lap 1 is tics[3] - drop = 3000 - 1800 = 1200; lap 2 is 9000 - 3000 = 6000; laps 3 and 4 are
    // 5000 each.
    EXPECT_EQ(lap_time(5, 1, drop), 1200);
    EXPECT_EQ(lap_time(5, 2, drop), 6000);
    EXPECT_EQ(lap_time(5, 3, drop), 5000);
    EXPECT_EQ(lap_time(5, 4, drop), 5000);
    EXPECT_EQ(lap_time(5, 5, drop), 0) << "not completed";
    EXPECT_EQ(lap_time(5, 0, drop), 0);
    BestLap best = best_lap(5);
    // Laps 3 and 4 tie at 5000 and the earlier is kept. Lap 1, timed from the drop, is left out of
    // the best lap.
    EXPECT_EQ(best.lap, 3) << "the earlier of two equal laps; lap 1 never counts";
    EXPECT_EQ(best.tics, 5000);

    // One lap done: no best lap yet.
    RiderTiming& one = g_lap_scoring.riders[6];
    // next = 5 has passed only the end of lap 1, at position 3.
    one.tics = {1000, 2000, 2500, 2600, 3000};
    one.next = 5;
    // tics[3] - drop = 2600 - 1800 = 800.
    EXPECT_EQ(lap_time(6, 1, drop), 800);
    // Lap 1 is the only lap done, so there is no best lap: both fields are 0.
    EXPECT_EQ(best_lap(6).lap, 0);
    EXPECT_EQ(best_lap(6).tics, 0);
    // Rider -1 gives a zero lap time, and rider 160 has no gate time.
    EXPECT_EQ(lap_time(-1, 1, drop), 0);
    EXPECT_EQ(gate_time(160, 0), -1);
}

// Times in tics; 128 a second.
constexpr int32_t S = 128;

// The penalty for a cut stretch is the others' average time over it plus one second, less the
// cutter's own time, and never below zero.
TEST_F(CutPenalty, TheTimeSavedOverTheOthersAverageAndOneSecond)
{
    set_checkpoints(8);
    set_laps({0, 1, 2, 3}, {4, 5, 6, 7});
    // All riders' times live in the one global table indexed by rider.
    auto& riders = g_lap_scoring.riders;
    // Positions 0 to 2 of the first lap: the others need 15 and 25 s, 20 on
    // average; the cutter misses position 1 and needs 10.
    riders[1].tics = {100, 100 + 8 * S, 100 + 15 * S, 100 + 20 * S};
    // Rider 2's tics stop at position 2, so it has no time for positions past that.
    riders[2].tics = {200, 200 + 12 * S, 200 + 25 * S};
    // The cutter took positions 0 and 2 but not 1, so its cut stretch is position 0 to 2, which
    // took 10 s.
    riders[0].tics = {150, -1, 150 + 10 * S};
    // (15 + 25) / 2 + 1 - 10 = 11 s.
    EXPECT_EQ(cut_penalty(0, -1), 11 * S);
    // The second argument leaves one rider out of the reference: without rider 1 it is 25 + 1 - 10
    // = 16 s, and without rider 2 it is 15 + 1 - 10 = 6 s.
    EXPECT_EQ(cut_penalty(0, 1), 16 * S) << "only the rider at 25 s counts";
    EXPECT_EQ(cut_penalty(0, 2), 6 * S);
    // Rider 1 missed no position.
    EXPECT_EQ(cut_penalty(1, -1), 0) << "no gap, no penalty";

    // Slower than the reference: nothing.
    riders[0].tics = {150, -1, 150 + 22 * S};
    // 20 + 1 - 22 is below zero, so no penalty.
    EXPECT_EQ(cut_penalty(0, -1), 0);

    // A gap at the start runs from tic 0: the others reach position 1 at
    // 100 + 8 s and 200 + 12 s.
    riders[0].tics = {-1, 300};
    // The others reach position 1 at 1124 and 1736, average 1430; 1430 + 128 - 300 = 1258 tics.
    EXPECT_EQ(cut_penalty(0, -1), (100 + 8 * S + 200 + 12 * S) / 2 + S - 300);

    // Two gaps add up; no one else has reached position 4, so the second
    // stretch is taken to need 60 s.
    riders[0].tics = {150, -1, 150 + 10 * S, -1, 150 + 12 * S};
    // The second stretch, position 2 to 4, took 2 s against the assumed 60: 60 + 1 - 2 = 59 s,
    // added to the first stretch's 11 s.
    EXPECT_EQ(cut_penalty(0, -1), 11 * S + (60 * S + S - 2 * S));
}

// In the normal laps the same stretch comes round each lap, and every lap the others timed counts
// towards the average.
TEST_F(CutPenalty, InNormalLapsEveryLapOfTheOthersCounts)
{
    set_checkpoints(8);
    set_laps({0, 1, 2, 3}, {4, 5, 6, 7});
    auto& riders = g_lap_scoring.riders;
    // From position 4 to 6 (lap 2) and 8 to 10 (lap 3): rider 1 needs 1,000
    // and 2,000 tics, rider 2 6,000 in lap 2 and has no lap 3.
    riders[1].tics.assign(12, 1);
    // Rider 1 takes 1000 tics from position 4 to 6 and 2000 from 8 to 10.
    riders[1].tics[4] = 10000;
    riders[1].tics[6] = 11000;
    riders[1].tics[8] = 20000;
    riders[1].tics[10] = 22000;
    // Rider 2 has tics for positions 0 to 7 only, so it has times for lap 2 and none for lap 3.
    riders[2].tics.assign(8, 1);
    riders[2].tics[4] = 10000;
    riders[2].tics[6] = 16000;
    // The cutter skips position 9 in lap 3 and needs 500.
    riders[0].tics.assign(11, 1);
    // The cutter's stretch is position 8 to 10, and its 1-tic times elsewhere skip nothing.
    riders[0].tics[8] = 30000;
    riders[0].tics[9] = -1;
    riders[0].tics[10] = 30500;
    // Reference (1000 + 2000 + 6000) / 3 = 3000, so 3000 + 128 - 500 = 2628 tics.
    EXPECT_EQ(cut_penalty(0, -1), 3000 + S - 500);

    // Alone, a cut stretch is taken to need 60 s.
    lap_scoring_reset();
    // 60 * 128 + 128 - 1000 = 6808 tics.
    riders[0].tics = {0, -1, 1000};
    EXPECT_EQ(cut_penalty(0, -1), 60 * S + S - 1000);
}

// A whole reset: riders line up behind the file's gates, the gate pieces
// are the first statues, and each tic's crossing test scores the riders
// the app's tic moves.
class TimingReset : public FileLayerTest {
protected:
    // Builds a small flat track folder "t" with terrain, tiles and the default gate shape, and
    // creates the simulation world that reset_race needs.
    void SetUp() override
    {
        FileLayerTest::SetUp();
        // Clears the track state left by earlier tests before the world is created.
        g_track = TrackState{};
        ASSERT_TRUE(sim_world_create());
        // 9 x 9 samples 4 ft apart, flat at 0.
        std::string hf = "2 4 0 8\n:" + std::string(81 * 2, '\0');
        // The track files go in the data folder under "t", the folder the reset request names.
        write_file(data + "t/terrain.hf", hf);
        write_file(data + "t/tileinfo", "texture dirt.png\naddtile\n");
        write_file(data + "t/tilemap", std::string(16, '\0'));
        write_file(data + "startgate.shp", kShape);
    }
    // Frees riders before the track and the world they use, then clears scoring and shapes and
    // restores default terrain reporting.
    void TearDown() override
    {
        rider_free_all();
        track_free();
        sim_world_destroy();
        lap_scoring_reset();
        shape_free_all();
        terrain_set_reporting(TerrainReporting{});
        FileLayerTest::TearDown();
    }
};

// With gates at (10, 8) and (16, 8) facing angle 0, each checkpoint faces -z with radius 2 at z =
// 4, 2 and 0.
TEST_F(TimingReset, RidersStartBehindTheGatesAndAreScoredEachTic)
{
    // The normal lap repeats the first, so every lap passes checkpoints 0, 1 and 2.
    write_file(data + "t/timing_gates", "startinggate:\n[10 0 8] 0\n[16 0 8] 0\n"
                                        "checkpoints:\n"
                                        "2 [10 0 4] [0 0 -1]\n2 [10 0 2] [0 0 -1]\n2 [10 0 0] [0 0 -1]\n"
                                        "firstlap: 0 1 2 normallap: 0 1 2\n");
    // One file statue, which must follow the gate pieces.
    write_file(data + "t/statues", "[2 0 2] 0 null null null\n");
    // Slot 0 is the local rider, slots 1 and 2 are robots, and the rest stay at zero.
    int32_t lineup[kRiderSlots] = {};
    lineup[0] = kLineupLocal;
    lineup[1] = kLineupRobot;
    lineup[2] = kLineupRobot;
    ResetRequest request{};
    request.lineup = lineup;
    request.track_folder = "t";
    request.laps = 3;
    // The log is printed if the reset fails, since the reason is logged there.
    ASSERT_TRUE(reset_race(request)) << log_text();

    // The reset reads the track's timing_gates file.
    ASSERT_EQ(g_timing.gates.size(), 2u);
    ASSERT_EQ(g_timing.checkpoints.size(), 3u);
    ASSERT_TRUE(timing_has_laps());
    // Gate pieces take statue indices 0 and 1, so the file's statue starts at 2.
    EXPECT_EQ(g_scenery.first_file_statue, 2) << "the gate pieces come before the file's statues";
    ASSERT_EQ(g_scenery.statues.size(), 3u);
    // Gate 1's piece stands 3 ft back from z = 8, at z = 5.
    EXPECT_FLOAT_EQ(g_scenery.statues[1].position[0], 16.0f);
    EXPECT_FLOAT_EQ(g_scenery.statues[1].position[2], 5.0f);

    // Slots 0 and 1 in the first row, slot 2 behind slot 0.
    const float expect[3][2] = {{10.0f, 8.625f}, {16.0f, 8.625f}, {10.0f, 18.625f}};
    // Gate 0 at z = 8 plus 0.625 gives 8.625 for slot 0; slot 2 is gate 0's second row, 10 ft
    // further, at 18.625. The frame body is offset by the bike's frame position.
    for (int slot = 0; slot < 3; slot++) {
        SCOPED_TRACE(slot);
        ASSERT_NE(g_riders[slot], nullptr);
        const BikeSpec& bike = bike_record(g_riders[slot]->parts.bike);
        const dReal* frame = dBodyGetPosition(g_riders[slot]->parts.body[kBodyFrame]);
        EXPECT_NEAR(frame[0], expect[slot][0], 1e-4);
        EXPECT_NEAR(frame[2], expect[slot][1] + bike.frame_position[2], 1e-4);
    }

    // Rider 0 on the far side of checkpoint 0, rider 1 on the near side of
    // it, rider 2 where it stands; a playback rider on the checkpoint too.
    RiderSlot* ghost = rider_create(3, kRiderPlayback, g_riders[0]->parts.bike, RiderIdentity{});
    // The playback rider uses rider 0's bike in slot 3.
    ASSERT_NE(ghost, nullptr);
    // z = 3.5 is past checkpoint 0 (z = 4, facing -z) and 0.5 ft from its centre; z = 4.5 is on
    // its near side.
    dBodySetPosition(g_riders[0]->parts.body[kBodyFrame], 10.0, 1.0, 3.5);
    dBodySetPosition(g_riders[1]->parts.body[kBodyFrame], 10.0, 1.0, 4.5);
    dBodySetPosition(ghost->parts.body[kBodyFrame], 10.0, 1.0, 3.5);
    // Both flags are set, so only a rider that passes a checkpoint has its flag cleared.
    g_riders[0]->state.part_touch = true;
    g_riders[1]->state.part_touch = true;
    // Tic 40, not online, so every rider except playback riders is tested.
    timing_tic(40, false);
    // Rider 0 passes checkpoint 0 at tic 40.
    EXPECT_EQ(gate_time(0, 0), 40);
    EXPECT_FALSE(g_riders[0]->state.part_touch) << "passing a checkpoint clears the part touch";
    EXPECT_EQ(positions_passed(1), 0);
    EXPECT_TRUE(g_riders[1]->state.part_touch);
    // Rider 2 was left where the reset placed it, far from every checkpoint.
    EXPECT_EQ(positions_passed(2), 0);
    EXPECT_EQ(positions_passed(3), 0) << "playback riders are not tested";

    // Online only the local rider is tested.
    dBodySetPosition(g_riders[0]->parts.body[kBodyFrame], 10.0, 1.0, 1.5);
    // Rider 0 passes checkpoint 1 at z = 1.5, and rider 1 is now past checkpoint 0.
    dBodySetPosition(g_riders[1]->parts.body[kBodyFrame], 10.0, 1.0, 3.5);
    // Online mode tests only the local rider.
    timing_tic(41, true);
    // The local rider's position 1 is timed at tic 41.
    EXPECT_EQ(gate_time(0, 1), 41);
    // Rider 1 crossed checkpoint 0 but was not tested.
    EXPECT_EQ(positions_passed(1), 0);

    // The next reset starts everyone again.
    ASSERT_TRUE(reset_race(request));
    // The second reset clears every rider's times and next position.
    EXPECT_EQ(positions_passed(0), 0);
    EXPECT_EQ(gate_time(0, 0), -1);
    // The gates are loaded again with the track, so the count is still 2.
    EXPECT_EQ(g_timing.gates.size(), 2u) << "kept with the track";
}

}  // namespace
