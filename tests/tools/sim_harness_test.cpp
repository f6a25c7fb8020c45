// scrubline-sim: the real program run on its command line (bad arguments,
// scripts, the CSV it writes, repeatability, tracks and setups), and the
// pieces of its library that need no world (script, pilot, measures,
// ground).
#include "harness.h"

#include "files/file_index.h"
#include "files/folders.h"
#include "terrain/terrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct ProgramRun {
    int status;  // exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> fields_of(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ',');)
        fields.push_back(field);
    return fields;
}

// Runs the program in a temporary folder with the build folder (and its
// zzzz.saf) as the data folder and an empty home folder.
class Harness : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/sl_sim_harness_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        std::filesystem::create_directories(root + "/home");
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::string file(const std::string& name, const std::string& contents)
    {
        std::string path = root + "/" + name;
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }

    ProgramRun run(const std::vector<std::string>& args)
    {
        std::string out_path = root + "/out.txt";
        std::string err_path = root + "/err.txt";
        pid_t child = fork();
        if (child == 0) {
            setenv("SL_HOME", SL_BUILD_DIR, 1);
            setenv("XDG_DATA_HOME", (root + "/home").c_str(), 1);
            unsetenv("KORU_LOGFILE");
            if (!freopen(out_path.c_str(), "wb", stdout) || !freopen(err_path.c_str(), "wb", stderr))
                _exit(126);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(SL_SIM_HARNESS));
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(SL_SIM_HARNESS, argv.data());
            _exit(127);
        }
        ProgramRun result{-1, "", ""};
        int status = 0;
        if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
            result.status = WEXITSTATUS(status);
        result.out = slurp(out_path);
        result.err = slurp(err_path);
        return result;
    }

    std::string root;
};

// The rows of a run's output as fields, checked for shape: the header, then
// rows of 16 fields, then the closing timing line.
std::vector<std::vector<std::string>> rows_of(const ProgramRun& r)
{
    std::vector<std::string> lines = lines_of(r.out);
    std::vector<std::vector<std::string>> rows;
    EXPECT_GE(lines.size(), 2u);
    if (lines.size() < 2)
        return rows;
    EXPECT_EQ(lines.front(), kHarnessCsvHeader);
    EXPECT_EQ(lines.back().rfind("# tics_per_second=", 0), 0u) << lines.back();
    for (size_t i = 1; i + 1 < lines.size(); i++) {
        rows.push_back(fields_of(lines[i]));
        EXPECT_EQ(rows.back().size(), 16u) << lines[i];
    }
    return rows;
}

double field(const std::vector<std::string>& row, int column)
{
    return column < int(row.size()) ? atof(row[size_t(column)].c_str()) : NAN;
}

enum Column { kTic, kSlot, kX, kY, kZ, kSpeed, kRpm, kGear, kRoll, kSteer, kFork, kShock, kCrashed };

const char* const kScript =
    "# a short ride\n"
    "0 clutch=0 throttle=0.2\n"
    "16 steer=0.5 lean=0.25\r\n"
    "\n"
    "32 throttle=0 front=1 rear=0.5 shift=1\n"
    "40 shift=0 dab=1\n";

}  // namespace

TEST_F(Harness, BadArgumentsGetOneLineAndAFailingStatus)
{
    std::string script = file("script.txt", kScript);
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"--flat", "--slope", "5"}, "only one of"},
        {{"--riders", "0", "--flat"}, "--riders"},
        {{"--riders", "161", "--flat"}, "--riders"},
        {{"--riders", "two", "--flat"}, "--riders"},
        {{"--flat", "--bike", "nosuch"}, "no bike named 'nosuch'"},
        {{"--flat", "--tics", "-1"}, "--tics"},
        {{"--flat", "--every", "0"}, "--every"},
        {{"--flat", "--bogus"}, "unknown argument '--bogus'"},
        {{"--slope", "90"}, "--slope"},
        {{"--slope", "steep"}, "--slope"},
        {{"--flat", "--tics"}, "--tics needs a value"},
        {{"--flat=1"}, "--flat takes no value"},
        {{"--flat", "--pilot", "-3"}, "--pilot"},
        {{"--flat", "--erode", "-1"}, "--erode"},
        {{"--flat", "--erode", "101"}, "--erode"},
        {{"--flat", "--script", script, "--pilot", "10"}, "not both"},
        {{"--flat", "--script", "/nonexistent/script"}, "can't read script '/nonexistent/script'"},
        {{"--flat", "--setup", "/nonexistent/setup"}, "can't read setup file"},
        {{"--track", "no_such_track"}, "can't load track 'no_such_track'"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.args)
            joined += a + " ";
        SCOPED_TRACE(joined);
        ProgramRun r = run(c.args);
        EXPECT_GT(r.status, 0);
        EXPECT_EQ(r.out, "");
        ASSERT_EQ(lines_of(r.err).size(), 1u) << r.err;
        EXPECT_EQ(r.err.rfind("scrubline-sim: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

TEST_F(Harness, BadScriptsAndSetupsNameTheirLine)
{
    struct Case {
        const char* script;
        const char* says;
    };
    const Case cases[] = {
        {"0 throttle=1\nten throttle=0\n", "line 2: 'ten' is not a tic number"},
        {"0 throttle=1\n\n# fine\n5 speed=3\n", "line 4: unknown control 'speed'"},
        {"0 throttle=2\n", "line 1: throttle=2 is outside 0..1"},
        {"0 steer=-1.5\n", "line 1: steer=-1.5 is outside -1..1"},
        {"0 shift=0.5\n", "line 1: shift=0.5 is outside -1, 0 or 1"},
        {"0 throttle=full\n", "line 1: throttle needs '=' and a number"},
        {"0 throttle\n", "line 1: throttle needs '=' and a number"},
        {"0 throttle=nan\n", "line 1: throttle needs '=' and a number"},
        {"10 throttle=1\n5 throttle=0\n", "line 2: tic 5 comes before tic 10"},
        {"7\n", "line 1: no control is set"},
        {"-1 throttle=1\n", "line 1: '-1' is not a tic number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ProgramRun r = run({"--flat", "--tics", "4", "--script", file("bad.txt", c.script)});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        ASSERT_EQ(lines_of(r.err).size(), 1u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }

    ProgramRun r = run({"--flat", "--setup", file("setup.txt", "stability=50\nroll_dampening=3\n")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("line 2: not a setup key"), std::string::npos) << r.err;
    r = run({"--flat", "--setup", file("setup.txt", "bike=nosuch\n")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("no bike named 'nosuch'"), std::string::npos) << r.err;
}

// The rows: after the header, one per rider at tic 0 and every K tics and
// at the last tic, riders in slot order 5 ft apart, every value a number.
TEST_F(Harness, AScriptedRunWritesARowPerRiderEveryKTics)
{
    ProgramRun r = run({"--flat", "--riders", "3", "--tics", "70", "--every", "16", "--script", file("s.txt", kScript)});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::vector<std::string>> rows = rows_of(r);
    const int expected_tics[] = {0, 16, 32, 48, 64, 70};
    ASSERT_EQ(rows.size(), 18u);
    for (size_t i = 0; i < rows.size(); i++) {
        const std::vector<std::string>& row = rows[i];
        EXPECT_EQ(field(row, kTic), expected_tics[i / 3]);
        EXPECT_EQ(field(row, kSlot), double(i % 3));
        for (size_t c = 0; c < row.size(); c++) {
            char* end = nullptr;
            double v = strtod(row[c].c_str(), &end);
            EXPECT_TRUE(std::isfinite(v) && *end == '\0') << "column " << c << ": " << row[c];
        }
        EXPECT_EQ(row[kCrashed], "0");
        EXPECT_EQ(row[kRpm].find('.'), row[kRpm].size() - 2) << "rpm with one decimal";
    }
    // Lined up across the start, facing -z, standing on the ground at
    // height 0 with the fork and shock within their travel.
    for (int slot = 0; slot < 3; slot++) {
        const std::vector<std::string>& row = rows[size_t(slot)];
        EXPECT_DOUBLE_EQ(field(row, kX) - field(rows[0], kX), 5.0 * slot);
        EXPECT_EQ(field(row, kZ), field(rows[0], kZ));
        EXPECT_GT(field(row, kY), 0.5);
        EXPECT_LT(field(row, kY), 4.0);
        EXPECT_EQ(field(row, kSpeed), 0.0);
    }
    for (const std::vector<std::string>& row : rows) {
        EXPECT_GE(field(row, kFork), -0.01);
        EXPECT_LE(field(row, kFork), 1.01);
        EXPECT_GE(field(row, kShock), -0.01);
        EXPECT_LE(field(row, kShock), 1.01);
        EXPECT_LT(std::fabs(field(row, kRoll)), kPi / 2);
    }
    // The closing line gives the rate and the rate over 128.
    std::string last = lines_of(r.out).back();
    double rate = 0, factor = 0;
    ASSERT_EQ(sscanf(last.c_str(), "# tics_per_second=%lf realtime_factor=%lf", &rate, &factor), 2) << last;
    EXPECT_GT(rate, 0);
    EXPECT_NEAR(factor, rate / 128.0, 0.001 + rate * 1e-3);
}

// Two runs of the same script give the same bytes, the timing line apart.
TEST_F(Harness, RunsRepeatByteForByte)
{
    std::string script = file("s.txt", kScript);
    std::vector<std::string> args = {"--flat", "--riders", "4", "--tics", "300", "--every", "1", "--script", script};
    ProgramRun a = run(args);
    ProgramRun b = run(args);
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    auto body = [](const std::string& out) { return out.substr(0, out.rfind("# tics_per_second=")); };
    EXPECT_GT(body(a.out).size(), 300u * 4u * 60u);
    EXPECT_EQ(body(a.out), body(b.out));

    // The pilot repeats too.
    args = {"--slope", "5", "--riders", "2", "--tics", "200", "--every", "10", "--pilot", "15"};
    a = run(args);
    b = run(args);
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(body(a.out), body(b.out));
}

// The script reaches the riders: full steering input turns the bars of a
// bike standing still, where the bars of one left alone stay near centre.
TEST_F(Harness, TheScriptDrivesEveryRider)
{
    std::vector<std::string> args = {"--flat", "--riders", "2", "--tics", "128", "--every", "128"};
    ProgramRun alone = run(args);
    args.push_back("--script");
    args.push_back(file("steer.txt", "0 steer=1\n"));
    ProgramRun steered = run(args);
    ASSERT_EQ(alone.status, 0) << alone.err;
    ASSERT_EQ(steered.status, 0) << steered.err;
    std::vector<std::vector<std::string>> a = rows_of(alone);
    std::vector<std::vector<std::string>> s = rows_of(steered);
    ASSERT_EQ(a.size(), 4u);
    ASSERT_EQ(s.size(), 4u);
    for (size_t i = 2; i < 4; i++) {
        EXPECT_LT(std::fabs(field(a[i], kSteer)), 0.05);
        EXPECT_GT(std::fabs(field(s[i], kSteer) - field(a[i], kSteer)), 0.05) << "slot " << i - 2;
    }
}

// A setup file reaches every rider: soft fork springs sag further than
// stiff ones under the same bike and rider.
TEST_F(Harness, TheSetupFileReachesEveryRider)
{
    auto sag = [&](const char* rate) {
        std::string setup = file("setup.txt", std::string("name=Sag Test\nfork_spring_rate_adjustment=") + rate +
                                                  "\nfork_preload_adjustment=" + rate + "\n");
        ProgramRun r = run({"--flat", "--riders", "2", "--tics", "384", "--every", "384", "--setup", setup});
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<std::vector<std::string>> rows = rows_of(r);
        EXPECT_EQ(rows.size(), 4u);
        if (rows.size() != 4)
            return std::vector<double>{};
        return std::vector<double>{field(rows[2], kFork), field(rows[3], kFork)};
    };
    std::vector<double> soft = sag("0");
    std::vector<double> stiff = sag("100");
    ASSERT_EQ(soft.size(), 2u);
    ASSERT_EQ(stiff.size(), 2u);
    for (size_t i = 0; i < 2; i++) {
        EXPECT_GT(soft[i], 0.0);
        EXPECT_GT(soft[i], stiff[i] + 0.02) << "slot " << i;
    }
}

// A track of the release: riders stand on its ground in the middle of it.
TEST_F(Harness, RunsOnATrackOfTheRelease)
{
    ProgramRun r = run({"--track", "hillside", "--riders", "2", "--tics", "32", "--every", "32", "--bike", "kx250f"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::vector<std::string>> rows = rows_of(r);
    ASSERT_EQ(rows.size(), 4u);

    // The same ground, loaded here.
    setenv("SL_HOME", SL_BUILD_DIR, 1);
    setenv("XDG_DATA_HOME", (root + "/home").c_str(), 1);
    search_folders_reset();
    file_index_build();
    ASSERT_TRUE(terrain_load("hillside"));
    for (const std::vector<std::string>& row : rows) {
        double ground = terrain_height(*g_terrain, float(field(row, kX)), float(field(row, kZ)));
        EXPECT_GT(field(row, kY) - ground, 0.5);
        EXPECT_LT(field(row, kY) - ground, 4.0);
    }
    EXPECT_NEAR(field(rows[0], kX), g_terrain->extent * 0.5, 1e-6);
    EXPECT_NEAR(field(rows[1], kX), g_terrain->extent * 0.5 + 5.0, 1e-6);
    terrain_free();
    search_folders_reset();
}

// The stadium's floor carries a bike: under the pilot it rides north from
// the start across the floor and over rows of the lap, never sinking into
// the ground nor crashing.
TEST_F(Harness, APilotRidesAcrossTheStadium)
{
    ProgramRun r = run({"--track", "stadium", "--pilot", "30", "--tics", "1280", "--every", "64", "--bike", "kx250f"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::vector<std::string>> rows = rows_of(r);
    ASSERT_EQ(rows.size(), 21u);

    setenv("SL_HOME", SL_BUILD_DIR, 1);
    setenv("XDG_DATA_HOME", (root + "/home").c_str(), 1);
    search_folders_reset();
    file_index_build();
    ASSERT_TRUE(terrain_load("stadium"));
    for (const std::vector<std::string>& row : rows) {
        double ground = terrain_height(*g_terrain, float(field(row, kX)), float(field(row, kZ)));
        EXPECT_GT(field(row, kY) - ground, 0.5);
        EXPECT_LT(field(row, kY) - ground, 8.0);  // the jumps of the rows it crosses
        EXPECT_EQ(field(row, kCrashed), 0.0);
    }
    EXPECT_LT(field(rows.back(), kZ), field(rows.front(), kZ) - 200.0) << "it got going";
    terrain_free();
    search_folders_reset();
}

// "--erode" sets the deformation strength in 1024ths and the tyres dig the
// ground; without it nothing digs. A bike left on a 30 degree slope rolls
// back down it, slewing and sliding, which digs.
TEST_F(Harness, ErodeSetsTheDeformationStrength)
{
    auto verbose_line = [&](std::vector<std::string> args) {
        ProgramRun r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        for (const std::string& line : lines_of(r.err))
            if (line.rfind("scrubline-sim: deformation strength ", 0) == 0)
                return line;
        return std::string();
    };
    std::vector<std::string> args = {"--slope", "30", "--tics", "640", "--every", "640", "--verbose"};
    int strength = -1, changes = -1;
    std::string line = verbose_line(args);
    ASSERT_EQ(sscanf(line.c_str(), "scrubline-sim: deformation strength %d; the ground changed %d times", &strength,
                     &changes),
              2)
        << line;
    EXPECT_EQ(strength, 0);
    EXPECT_EQ(changes, 0);

    args.push_back("--erode");
    args.push_back("2.0009");
    line = verbose_line(args);
    ASSERT_EQ(sscanf(line.c_str(), "scrubline-sim: deformation strength %d; the ground changed %d times", &strength,
                     &changes),
              2)
        << line;
    EXPECT_EQ(strength, 2048);
    EXPECT_GT(changes, 0);
}

TEST(HarnessArgs, DefaultsAndBothSpellingsOfValues)
{
    HarnessOptions o;
    std::string error;
    const char* none[] = {"scrubline-sim"};
    ASSERT_TRUE(harness_parse_args(1, none, o, error)) << error;
    EXPECT_EQ(o.ground, kGroundTrack);
    EXPECT_EQ(o.track, "hillside");
    EXPECT_EQ(o.riders, 1);
    EXPECT_FALSE(o.pilot);
    EXPECT_FALSE(o.erode_given);

    const char* args[] = {"scrubline-sim", "--slope=-12.5", "--riders", "160", "--bike=cr125", "--erode", "0.5",
                          "--pilot",       "30",            "--tics=9", "--every", "3"};
    ASSERT_TRUE(harness_parse_args(12, args, o, error)) << error;
    EXPECT_EQ(o.ground, kGroundSlope);
    EXPECT_EQ(o.slope_degrees, -12.5);
    EXPECT_EQ(o.riders, 160);
    EXPECT_EQ(o.bike, "cr125");
    EXPECT_TRUE(o.erode_given);
    EXPECT_EQ(o.erode, 0.5);
    EXPECT_TRUE(o.pilot);
    EXPECT_EQ(o.pilot_speed, 30);
    EXPECT_EQ(o.tics, 9);
    EXPECT_EQ(o.every, 3);
}

// A value holds until a later line changes it; several lines may share a
// tic, the later winning.
TEST(HarnessScript, ValuesHoldUntilChanged)
{
    ControlScript s;
    std::string error;
    ASSERT_TRUE(script_parse("0 throttle=0.5 steer=-0.25\n10 front=1\n10 throttle=0.75\n20 throttle=0 clutch=1 "
                             "shift=-1 lean=1 dab=0.5 backup=1 rear=0.125",
                             s, error))
        << error;
    struct Expect {
        int64_t tic;
        double throttle, steer, front, clutch, shift;
    };
    const Expect expected[] = {
        {0, 0.5, -0.25, 0, 0, 0},   {9, 0.5, -0.25, 0, 0, 0},   {10, 0.75, -0.25, 1, 0, 0},
        {19, 0.75, -0.25, 1, 0, 0}, {20, 0, -0.25, 1, 1, -1},   {5000, 0, -0.25, 1, 1, -1},
    };
    for (const Expect& e : expected) {
        script_advance(s, e.tic);
        HarnessControls c = script_controls(s);
        EXPECT_EQ(c.throttle, e.throttle) << e.tic;
        EXPECT_EQ(c.steer, e.steer) << e.tic;
        EXPECT_EQ(c.front, e.front) << e.tic;
        EXPECT_EQ(c.clutch_lever, e.clutch) << e.tic;
        EXPECT_EQ(c.shift, e.shift) << e.tic;
    }
    HarnessControls last = script_controls(s);
    EXPECT_EQ(last.lean, 1);
    EXPECT_EQ(last.dab, 0.5);
    EXPECT_EQ(last.backup, 1);
    EXPECT_EQ(last.rear, 0.125);

    // An empty script holds everything at 0.
    ASSERT_TRUE(script_parse("", s, error));
    script_advance(s, 100);
    HarnessControls zero = script_controls(s);
    EXPECT_EQ(zero.throttle, 0);
    EXPECT_EQ(zero.clutch_lever, 0);
}

TEST(HarnessPilot, ThrottleOrBrakesForSpeedAndSteersTowardTheHeading)
{
    HarnessControls slow = pilot_controls(20, 10, 0);
    EXPECT_EQ(slow.throttle, 1);
    EXPECT_EQ(slow.front, 0);
    EXPECT_EQ(slow.steer, 0);
    HarnessControls near = pilot_controls(20, 19, 0);
    EXPECT_GT(near.throttle, 0);
    EXPECT_LT(near.throttle, 1);
    HarnessControls fast = pilot_controls(20, 22, 0);
    EXPECT_EQ(fast.throttle, 0);
    EXPECT_GT(fast.front, 0);
    EXPECT_EQ(fast.front, fast.rear);
    // A target to the left: steer left, which is a negative control (a
    // positive one turns right).
    EXPECT_LT(pilot_controls(20, 20, 0.1).steer, 0);
    EXPECT_GT(pilot_controls(20, 20, -0.1).steer, 0);
    EXPECT_EQ(pilot_controls(20, 20, 3).steer, -1);
}

TEST(HarnessMeasures, HeadingAndAngleDifference)
{
    struct Case {
        double yaw;  // turn about +y
        double heading;
    };
    // A turn about +y by a moves -z toward -x: a left turn.
    for (const Case& c : {Case{0, 0}, Case{0.5, 0.5}, Case{-1.2, -1.2}, Case{3.0, 3.0}}) {
        double m[12] = {cos(c.yaw), 0, sin(c.yaw), 0, 0, 1, 0, 0, -sin(c.yaw), 0, cos(c.yaw), 0};
        EXPECT_NEAR(frame_heading(m), c.heading, 1e-12) << c.yaw;
    }
    EXPECT_NEAR(angle_difference(3.0, -3.0), 6.0 - 2 * kPi, 1e-12);
    EXPECT_NEAR(angle_difference(-3.0, 3.0), 2 * kPi - 6.0, 1e-12);
    EXPECT_NEAR(angle_difference(0.25, 0.5), -0.25, 1e-12);
}

// Ground made in memory: level, or rising along -z at the given angle, with
// one hardpack surface whose grip falls with slip.
TEST(HarnessGround, PlanesRiseAlongMinusZ)
{
    for (double degrees : {0.0, 10.0, -20.0}) {
        auto ground = std::make_unique<MemoryGround>();
        memory_ground(*ground, degrees);
        const Terrain& t = ground->terrain;
        double x = 0, z = 0;
        harness_start_position(t, 3, &x, &z);
        EXPECT_EQ(x, t.extent * 0.5 + 15.0);
        EXPECT_EQ(z, t.extent * 0.5);
        EXPECT_NEAR(terrain_height(t, float(x), float(z)), 0.0, 1e-3);
        double rise = terrain_height(t, float(x), float(z - 100)) - terrain_height(t, float(x), float(z));
        EXPECT_NEAR(rise, 100 * tan(degrees * kPi / 180), 1e-2) << degrees;
        EXPECT_GE(t.extent, 4000.0f);
        const SurfaceType& s = surface_type(t, surface_at(t, float(x), float(z)));
        EXPECT_STREQ(s.name, "hardpack");
        EXPECT_GT(s.friction_mu[0], s.friction_mu[3]);
        EXPECT_GT(s.roll_g[0], 0.0f);
    }
}
