// The bike setup: its records and their written form, the stability
// preset, reading values (limits, exact choices, cut text, bike names) and
// copying a setup into a rider in the physics world.
#include "sim/setup.h"

#include "files/stream.h"
#include "sim/bike_table.h"
#include "sim/drivetrain.h"
#include "sim/rider.h"
#include "sim/suspension.h"
#include "sim/world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Converts degrees to radians, so a setup angle can be compared with what the rider stores; for
// example, 30 * kDegrees is about 0.5236.
constexpr double kDegrees = kPi / 180.0;

// The value a written setup gives `key`, or "" when it has no such line.
std::string written_value(const BikeSetup& setup, const std::string& key)
{
    // Goes through the real writer instead of reading the record, so a test sees what a saved file
    // would hold, with choices written by name.
    std::string text;
    setup_write(setup, text);
    std::istringstream lines(text);
    // The "=" in the match stops one key matching a longer one. For example, "rear_brake" fails
    // against "rear_brake_torque=250" at the character after the key.
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, key.size() + 1, key + "=") == 0)
            return line.substr(key.size() + 1);
    // A key written with an empty value, such as rider_texture in the defaults, also gives "", so
    // callers only use this where the result tells the cases apart.
    return "";
}

// Looks the record up by its key name, so every use also checks setup_key_index against the real
// table.
double number_of(const BikeSetup& setup, const char* key)
{
    int32_t index = setup_key_index(key);
    // EXPECT rather than ASSERT, since ASSERT cannot return a double. On a bad key, NAN is
    // returned, and any equality check the caller makes then fails as well.
    EXPECT_GE(index, 0) << key;
    return index < 0 ? NAN : setup.setting[index].value;
}

}  // namespace

// The defaults written out are the whole file format: every key once, in
// order, numbers with six decimals, choices by name.
TEST(Setup, DefaultsAreWrittenAsEveryKeyInOrder)
{
    const char* const expected =
        "bike=cr125\n"
        "name=Joe Motocross\n"
        "number=999\n"
        "rider_texture=\n"
        "head_texture=\n"
        "bike_texture=\n"
        "wheel_texture=\n"
        "stability=100.000000\n"
        "leveling=20.000000\n"
        "roll_damping=60.000000\n"
        "roll_limit_angle=45.000000\n"
        "roll_limit_factor=10.000000\n"
        "steering_damping=45.000000\n"
        "steering_strength=75.000000\n"
        "max_steering_force=400.000000\n"
        "direct_steering=1.000000\n"
        "slow_damping_speed=40.000000\n"
        "slow_damping_factor=2.000000\n"
        "land_damping_rampup=0.062500\n"
        "land_damping_falloff=0.250000\n"
        "land_damping_factor=2.000000\n"
        "full_lock_speed=10.000000\n"
        "restricted_lock_speed=50.000000\n"
        "restricted_lock=7.500000\n"
        "arcade=Yes\n"
        "front_brake=Antilock\n"
        "rear_brake=Normal\n"
        "stop_wheelies=Yes\n"
        "auto_shift=Yes\n"
        "auto_dab=Yes\n"
        "auto_align=Yes\n"
        "sticky_dab=No\n"
        "reverse_steering=Yes\n"
        "lean_indicator=Yes\n"
        "auto_clutch_rpms=5000.000000\n"
        "brake_torque=500.000000\n"
        "rear_brake_torque=250.000000\n"
        "max_dab_speed=60.000000\n"
        "front_sprocket_adjustment=0.000000\n"
        "rear_sprocket_adjustment=0.000000\n"
        "fork_compression_adjustment=50.000000\n"
        "fork_slow_compression_adjustment=50.000000\n"
        "fork_rebound_adjustment=50.000000\n"
        "fork_slow_rebound_adjustment=50.000000\n"
        "fork_spring_rate_adjustment=50.000000\n"
        "fork_preload_adjustment=50.000000\n"
        "fork_oil_level_adjustment=50.000000\n"
        "shock_compression_adjustment=75.000000\n"
        "shock_slow_compression_adjustment=50.000000\n"
        "shock_rebound_adjustment=75.000000\n"
        "shock_slow_rebound_adjustment=50.000000\n"
        "shock_spring_rate_adjustment=50.000000\n"
        "shock_preload_adjustment=50.000000\n"
        "rider_yspring=50.000000\n"
        "rider_ydamping=50.000000\n"
        "rider_zspring=50.000000\n"
        "rider_zdamping=50.000000\n"
        "rider_mass_distribution=0.330000\n";
    // The whole expected text is compared at once, so a changed order, a missing key or a
    // different number format all fail here.
    std::string text;
    setup_write(setup_defaults(), text);
    EXPECT_EQ(text, expected);

    // Each record finds itself by its key, and reading the written file
    // back changes nothing.
    BikeSetup setup = setup_defaults();
    // Each record's own key leads back to its own position, which keeps the key table and the
    // SetupKey order in step.
    for (int32_t i = 0; i < kSetupKeyCount; i++)
        EXPECT_EQ(setup_key_index(setup.setting[i].key), i);
    // Starts at -1 so the test shows the reader really wrote 0 on success instead of leaving the
    // value alone.
    int32_t unknown = -1;
    EXPECT_TRUE(setup_read_text(setup, text, &unknown));
    EXPECT_EQ(unknown, 0);
    // Reading the written text back and writing again must give the same bytes, so nothing is lost
    // in a save and load.
    std::string again;
    setup_write(setup, again);
    EXPECT_EQ(again, text);
}

// What the menus show: labels, limits and steps of a sample of the records.
TEST(Setup, RecordsCarryTheirLabelsLimitsAndSteps)
{
    struct Case {
        SetupKey key;
        const char* label;
        SettingKind kind;
        double minimum, maximum, step;
    };
    // Choice and text rows keep zero limits, because the loop below skips limits for them.
    const Case cases[] = {
        {kSetupBike, "Bike", kSettingChoice, 0, 0, 0},
        {kSetupName, "Name", kSettingText, 0, 0, 0},
        {kSetupRiderTexture, "Riding Gear", kSettingText, 0, 0, 0},
        {kSetupStability, "Stability", kSettingNumber, 0, 100, 1},
        {kSetupMaxSteeringForce, "Max Steering Force", kSettingNumber, 0, 1000, 5},
        {kSetupDirectSteering, "Direct Steering", kSettingNumber, 0, 1, 0.125},
        {kSetupLandDampingRampup, "Landing Damping Ramp Up", kSettingNumber, 0, 0.5, 0.0078125},
        {kSetupRestrictedLock, "Restricted Lock Angle", kSettingNumber, 0, 45, 0.125},
        {kSetupStopWheelies, "Stop Wheelies", kSettingChoice, 0, 0, 0},
        {kSetupMaxDabSpeed, "Max Dab Speed (MPH)", kSettingNumber, 5, 60, 1},
        {kSetupFrontSprocket, "Countershaft Sprocket", kSettingNumber, -2, 2, 1},
        {kSetupShockCompression, "Shock High Speed Compression Damping", kSettingNumber, 0, 100, 1},
        {kSetupRiderMassDistribution, "Rider Mass Distribution", kSettingNumber, 0.33, 0.5, 0.01},
    };
    BikeSetup setup = setup_defaults();
    for (const Case& c : cases) {
        const Setting& s = setup.setting[c.key];
        // Names the failing key, since one loop covers every row.
        SCOPED_TRACE(s.key);
        EXPECT_STREQ(s.label, c.label);
        EXPECT_EQ(s.kind, c.kind);
        if (c.kind != kSettingNumber)
            continue;
        EXPECT_EQ(s.minimum, c.minimum);
        EXPECT_EQ(s.maximum, c.maximum);
        EXPECT_EQ(s.step, c.step);
    }
    // The bike choice has one entry per bike in the table.
    EXPECT_EQ(setup.setting[kSetupBike].choice_count, kBikeCount);
    // stop_wheelies is a three-way choice, so besides Yes and No it can stop the front only.
    EXPECT_EQ(setup.setting[kSetupStopWheelies].choice_count, 3);
    EXPECT_STREQ(setup.setting[kSetupStopWheelies].choices[2], "Front Only");
}

// Setting stability applies the preset; a later line of the same file
// overrides one of its values.
TEST(Setup, StabilityAppliesThePresetAndLaterLinesOverrideIt)
{
    struct Case {
        const char* stability;
        double roll_damping, roll_limit_angle, roll_limit_factor, steering_damping, direct_steering;
        double slow_damping_factor, land_damping_falloff, land_damping_factor, restricted_lock;
    };
    // Each row is a stability value followed by the nine preset values it should produce, in the
    // Case column order.
    const Case cases[] = {
        {"0", 40, 90, 0, 45, 1, 1, 0, 1, 45},
        {"50", 65, 45, 21, 45, 1, 1.75, 0.25, 2, 7.5},
        {"100", 80, 45, 32, 60, 0.125, 2, 0.25, 2, 1},
        // Truncated to 50 for the preset, stored as given.
        {"50.9", 65, 45, 21, 45, 1, 1.75, 0.25, 2, 7.5},
        // Clamped to 100 first.
        {"250", 80, 45, 32, 60, 0.125, 2, 0.25, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stability);
        // A fresh setup for each row, so one row's preset cannot leak into the next.
        BikeSetup setup = setup_defaults();
        // ASSERT, because every check below depends on this line having been applied.
        ASSERT_TRUE(setup_read_line(setup, "stability", c.stability));
        // The stored stability is the parsed value capped at 100. "50.9" stays 50.9 while the
        // preset uses 50, and "250" gives fmin(250, 100) = 100.
        EXPECT_EQ(number_of(setup, "stability"), std::fmin(atof(c.stability), 100.0));
        EXPECT_NEAR(number_of(setup, "roll_damping"), c.roll_damping, 1e-9);
        EXPECT_NEAR(number_of(setup, "roll_limit_angle"), c.roll_limit_angle, 1e-9);
        EXPECT_NEAR(number_of(setup, "roll_limit_factor"), c.roll_limit_factor, 1e-9);
        EXPECT_NEAR(number_of(setup, "steering_damping"), c.steering_damping, 1e-9);
        EXPECT_NEAR(number_of(setup, "direct_steering"), c.direct_steering, 1e-9);
        EXPECT_NEAR(number_of(setup, "slow_damping_factor"), c.slow_damping_factor, 1e-9);
        EXPECT_NEAR(number_of(setup, "land_damping_falloff"), c.land_damping_falloff, 1e-9);
        EXPECT_NEAR(number_of(setup, "land_damping_factor"), c.land_damping_factor, 1e-9);
        EXPECT_NEAR(number_of(setup, "restricted_lock"), c.restricted_lock, 1e-9);
        // The columns that never change.
        EXPECT_EQ(number_of(setup, "leveling"), 20);
        EXPECT_EQ(number_of(setup, "slow_damping_speed"), 40);
        EXPECT_EQ(number_of(setup, "full_lock_speed"), 10);
    }

    // Lines apply in file order. stability=50 first sets roll_damping to 65, and the next line
    // replaces it with 12, while restricted_lock keeps the preset's 7.5.
    BikeSetup setup = setup_defaults();
    EXPECT_TRUE(setup_read_text(setup, "stability=50\nroll_damping=12\n", nullptr));
    EXPECT_EQ(number_of(setup, "roll_damping"), 12);
    EXPECT_NEAR(number_of(setup, "restricted_lock"), 7.5, 1e-9);
    // And the other way round the preset wins.
    setup = setup_defaults();
    // Reversed order: roll_damping=12 is applied, then the stability preset overwrites it with 65.
    EXPECT_TRUE(setup_read_text(setup, "roll_damping=12\nstability=50\n", nullptr));
    EXPECT_NEAR(number_of(setup, "roll_damping"), 65, 1e-9);
}

TEST(Setup, NumbersAreClampedToTheirLimits)
{
    struct Case {
        const char* key;
        const char* value;
        double expected;
    };
    // Out-of-range values stop at the nearest limit. For example, rider_mass_distribution 0.9
    // becomes the maximum 0.5, 0.1 becomes the minimum 0.33, and slow_damping_factor 0 becomes its
    // minimum 1.
    const Case cases[] = {
        {"rider_mass_distribution", "0.9", 0.5},
        {"rider_mass_distribution", "0.1", 0.33},
        {"rider_mass_distribution", "0.41", 0.41},
        {"max_steering_force", "5000", 1000},
        {"max_steering_force", "-3", 0},
        {"roll_limit_angle", "200", 180},
        {"restricted_lock", "46", 45},
        {"max_dab_speed", "1", 5},
        {"front_sprocket_adjustment", "-7", -2},
        {"slow_damping_factor", "0", 1},
        {"land_damping_rampup", "0.0078125", 0.0078125},
        {"auto_clutch_rpms", "1e9", 5000},
        {"leveling", "inf", 20},          // not a finite number: unchanged
        {"leveling", "nan", 20},
        {"leveling", "fast", 20},
        {"leveling", "", 20},
        {"leveling", " 33.5 rpm", 33.5},  // leading blanks and trailing text as "%f" reads them
        {"leveling", "0x10", 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        BikeSetup setup = setup_defaults();
        // A known key returns true even when its value is rejected; "fast" and "nan" still give
        // true and leave the value alone.
        EXPECT_TRUE(setup_read_line(setup, c.key, c.value));
        // Exact comparison holds, because each expected value is a clamp limit, the unchanged
        // default or the parsed literal itself.
        EXPECT_EQ(number_of(setup, c.key), c.expected);
    }
}

// Choices match a name exactly; anything else leaves the choice alone.
TEST(Setup, ChoicesMustMatchExactly)
{
    struct Case {
        const char* key;
        const char* value;
        const char* expected;
    };
    // A choice matches only byte for byte. "yes", "NO", "No " with a trailing blank, and the index
    // "1" all leave the default Yes.
    const Case cases[] = {
        {"arcade", "No", "No"},
        {"arcade", "yes", "Yes"},
        {"arcade", "NO", "Yes"},
        {"arcade", "No ", "Yes"},
        {"arcade", "1", "Yes"},
        {"stop_wheelies", "Front Only", "Front Only"},
        {"stop_wheelies", "Front only", "Yes"},
        {"front_brake", "Normal", "Normal"},
        {"rear_brake", "Antilock", "Antilock"},
        {"rear_brake", "antilock", "Normal"},
        {"sticky_dab", "Yes", "Yes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        BikeSetup setup = setup_defaults();
        EXPECT_TRUE(setup_read_line(setup, c.key, c.value));
        // Checked through the written file, because the written name is what shows which choice
        // was taken.
        EXPECT_EQ(written_value(setup, c.key), c.expected);
    }
}

TEST(Setup, TextIsCutToItsCapacityAndAtLineBreaks)
{
    struct Case {
        const char* key;
        std::string value;
        std::string expected;
    };
    // Longer than either capacity: the name keeps 63 characters and the texture keeps 1023.
    const std::string long_name(100, 'n');
    const std::string long_texture(2000, 't');
    // number keeps three characters, so "12345" becomes "123". A value shorter than the capacity,
    // or empty, is kept as given.
    const Case cases[] = {
        {"number", "12345", "123"},
        {"number", "7", "7"},
        {"number", "", ""},
        {"name", long_name, long_name.substr(0, 63)},
        {"name", "Rider One", "Rider One"},
        {"name", "a=b", "a=b"},
        {"bike_texture", long_texture, long_texture.substr(0, 1023)},
        {"head_texture", "helmet-red", "helmet-red"},
        // A line break in the value would start a line of its own in the
        // written file.
        {"name", "Rider\narcade=No", "Rider"},
        {"name", "Rider\r", "Rider"},
        {"name", std::string("Ri\0der", 6), "Ri"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        BikeSetup setup = setup_defaults();
        EXPECT_TRUE(setup_read_line(setup, c.key, c.value));
        // Checked twice: the stored text, and the written line, which must match it.
        EXPECT_EQ(setup.setting[setup_key_index(c.key)].text, c.expected);
        EXPECT_EQ(written_value(setup, c.key), c.expected);
        // arcade stays Yes, which shows the "\narcade=No" tail was dropped and not read as a line
        // of its own.
        EXPECT_EQ(written_value(setup, "arcade"), "Yes");
    }
}

TEST(Setup, UnknownKeysAreRefusedAndChangeNothing)
{
    BikeSetup setup = setup_defaults();
    std::string before;
    setup_write(setup, before);
    // Keys match exactly. A capitalised key, a key with blanks, an empty key or a near name is
    // refused with false.
    for (const char* key : {"", "Arcade", "arcade ", " arcade", "stability2", "speed", "bike_name"})
        EXPECT_FALSE(setup_read_line(setup, key, "No")) << key;
    // The refused lines left the written setup byte for byte as it was.
    std::string after;
    setup_write(setup, after);
    EXPECT_EQ(after, before);

    // In a file the known lines are still read; the first unknown one is
    // named. Lines without '=' are passed over, carriage returns dropped.
    int32_t line = -1;
    EXPECT_FALSE(setup_read_text(setup, "# a note\r\nname=Ann\r\n\r\nspeed=3\nnumber=42\r\nfoo=1\n", &line));
    EXPECT_EQ(line, 4);
    EXPECT_EQ(written_value(setup, "name"), "Ann");
    EXPECT_EQ(written_value(setup, "number"), "42");
    // A last line without a newline is still read, and a clean read sets line back to 0.
    EXPECT_TRUE(setup_read_text(setup, "arcade=No", &line));
    EXPECT_EQ(line, 0);
    EXPECT_EQ(written_value(setup, "arcade"), "No");
}

// Every bike of the table reads and writes by its name; the old names mean
// their 2008 models; anything else keeps the bike.
TEST(Setup, EveryBikeNameReadsAndWritesAndOldNamesAreMapped)
{
    // Every bike is read by name, written back, and read again through the file reader, so both
    // read paths agree with the writer.
    for (int32_t i = 0; i < kBikeCount; i++) {
        const char* name = bike_record(i).name;
        BikeSetup setup = setup_defaults();
        EXPECT_TRUE(setup_read_line(setup, "bike", name));
        EXPECT_EQ(setup_bike(setup), i) << name;
        std::string written = written_value(setup, "bike");
        EXPECT_EQ(written, name);
        BikeSetup back = setup_defaults();
        EXPECT_TRUE(setup_read_text(back, "bike=" + written + "\n", nullptr));
        EXPECT_EQ(setup_bike(back), i) << name;
    }
    // Each old name reads as its "(2008)" model and is written under the new name.
    for (const char* old : {"crf250", "kx250f", "rmz250", "yz250f"}) {
        BikeSetup setup = setup_defaults();
        EXPECT_TRUE(setup_read_line(setup, "bike", old));
        ASSERT_GE(setup_bike(setup), 0);
        EXPECT_EQ(written_value(setup, "bike"), std::string(old) + "(2008)");
    }
    // A name that is not old passes through as given, and nullptr comes back as nullptr.
    EXPECT_STREQ(map_old_bike_name("cr125"), "cr125");
    EXPECT_EQ(map_old_bike_name(nullptr), nullptr);
    // Starting from a bike other than the default cr125 shows that a wrong name keeps the current
    // bike instead of resetting it.
    for (const char* wrong : {"Kx250f", "kx250f(1999)", "", "cr125 "}) {
        BikeSetup setup = setup_defaults();
        ASSERT_TRUE(setup_read_line(setup, "bike", "yz250f(2017)"));
        EXPECT_TRUE(setup_read_line(setup, "bike", wrong));
        EXPECT_EQ(written_value(setup, "bike"), "yz250f(2017)") << wrong;
    }
}

// Writing onto a stream gives the same bytes as writing to a string.
TEST(Setup, WritesToAStream)
{
    char path[] = "/tmp/sl_setup_test_XXXXXX";
    // mkstemp replaces the XXXXXX in path and creates the file. The descriptor is closed because
    // stream_open opens the file again by path.
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    BikeSetup setup = setup_defaults();
    ASSERT_TRUE(setup_read_text(setup, "bike=kx250f\nname=Stream Test\nstability=30\narcade=No\n", nullptr));
    DataStream* stream = stream_open(path, "wb");
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(setup_write(setup, stream));
    EXPECT_TRUE(stream_close(stream));
    // Writing to a null stream returns false.
    EXPECT_FALSE(setup_write(setup, static_cast<DataStream*>(nullptr)));
    std::ifstream in(path, std::ios::binary);
    // Read in binary so the bytes compare exactly with the string writer's output.
    std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    setup_write(setup, text);
    EXPECT_EQ(file, text);
    remove(path);
}

// Each test of this fixture gets its own physics world.
class SetupApply : public testing::Test {
protected:
    // ASSERT in SetUp stops the test when no world can be made.
    void SetUp() override { ASSERT_TRUE(sim_world_create()); }
    void TearDown() override
    {
        // Riders are freed while the world their bodies belong to still exists.
        rider_free_all();
        sim_world_destroy();
    }
};

// A setup copied into a rider: every value where the rider keeps it, in the
// rider's units.
TEST_F(SetupApply, PutsTheValuesIntoARider)
{
    int32_t bike = bike_lookup("kx250f(2016)");
    ASSERT_GE(bike, 0);
    RiderSlot* rider = rider_create(3, kRiderLocal, bike, RiderIdentity{});
    ASSERT_NE(rider, nullptr);
    BikeSetup setup = setup_defaults();
    // stability=50 comes first, so the later lines override parts of its preset; values the text
    // leaves out come from the preset or the defaults.
    const char* const text =
        "stability=50\n"
        "leveling=33\n"
        "roll_limit_angle=30\n"
        "max_steering_force=555\n"
        "direct_steering=0.5\n"
        "slow_damping_speed=12\n"
        "land_damping_rampup=0.125\n"
        "restricted_lock=9\n"
        "arcade=No\n"
        "front_brake=Normal\n"
        "rear_brake=Antilock\n"
        "stop_wheelies=Front Only\n"
        "auto_shift=No\n"
        "auto_dab=Yes\n"
        "auto_align=No\n"
        "auto_clutch_rpms=3200\n"
        "brake_torque=410\n"
        "rear_brake_torque=170\n"
        "max_dab_speed=5\n"
        "front_sprocket_adjustment=1\n"
        "rear_sprocket_adjustment=-2\n"
        "fork_spring_rate_adjustment=0\n"
        "fork_oil_level_adjustment=100\n"
        "shock_compression_adjustment=20\n"
        "shock_preload_adjustment=90\n"
        "rider_yspring=40\n"
        "rider_ydamping=60\n"
        "rider_zspring=70\n"
        "rider_zdamping=80\n"
        "rider_mass_distribution=0.45\n";
    ASSERT_TRUE(setup_read_text(setup, text, nullptr));
    // Every bit is set first, so the expected mask below shows which assist bits the apply sets,
    // clears or leaves alone.
    rider->setup.assists = 0xFF;
    setup_apply(setup, *rider);

    const RiderSetup& o = rider->setup;
    const RiderStability& t = o.stability;
    // 33 is the later leveling line, not the default 20.
    EXPECT_FLOAT_EQ(t.leveling, 33);
    EXPECT_FLOAT_EQ(t.roll_damping, 65);  // from the preset
    // Angles are given in degrees and kept by the rider in radians, as floats: 30 becomes about
    // 0.5236.
    EXPECT_FLOAT_EQ(t.roll_limit_angle, float(30 * kDegrees));
    EXPECT_FLOAT_EQ(t.roll_limit_factor, 21);
    EXPECT_FLOAT_EQ(t.steering_damping, 45);
    EXPECT_FLOAT_EQ(t.steering_strength, 75);
    EXPECT_FLOAT_EQ(t.max_steering_force, 555);
    EXPECT_FLOAT_EQ(t.direct_steering, 0.5f);
    EXPECT_FLOAT_EQ(t.slow_damping_speed, 12);
    // 1.75 comes from the stability=50 preset, because the text has no slow_damping_factor line.
    EXPECT_FLOAT_EQ(t.slow_damping_factor, 1.75f);
    EXPECT_FLOAT_EQ(t.land_damping_rampup, 0.125f);
    EXPECT_FLOAT_EQ(t.land_damping_falloff, 0.25f);
    EXPECT_FLOAT_EQ(t.land_damping_factor, 2);
    EXPECT_FLOAT_EQ(t.full_lock_speed, 10);
    EXPECT_FLOAT_EQ(t.restricted_lock_speed, 50);
    // The restricted_lock=9 line beat the preset's 7.5, then was turned into radians.
    EXPECT_FLOAT_EQ(t.restricted_lock, float(9 * kDegrees));
    EXPECT_FALSE(o.arcade);
    // Bit 0 stays; front antilock off, rear on; "Front Only" stops stoppies
    // only; no shifting, dabbing on, no realign.
    EXPECT_EQ(o.assists, kAssistSlowSteering | kAssistStopStoppies | kAssistRearAntilock | kAssistAutoDab);
    EXPECT_FLOAT_EQ(o.auto_clutch_rpm, 3200);
    EXPECT_FLOAT_EQ(o.front_brake_torque, 410);
    EXPECT_FLOAT_EQ(o.rear_brake_torque, 170);
    // 5 mph is 7.33 ft/s, just above the 7 ft/s floor.
    EXPECT_NEAR(o.max_dab_speed, 7.3333333, 1e-5);
    EXPECT_EQ(o.front_sprocket_adjustment, 1);
    EXPECT_EQ(o.rear_sprocket_adjustment, -2);
    // The final drive is worked out from the bike record with the +1 and -2 sprocket adjustments.
    EXPECT_EQ(rider->drive.final_drive, final_drive_ratio(bike_record(bike), 1, -2));
    // The adjusted ratio differs from the unadjusted one, so the line above cannot pass just
    // because the adjustments had no effect.
    EXPECT_NE(rider->drive.final_drive, final_drive_ratio(bike_record(bike), 0, 0));
    // The 0 to 100 rider values become fractions: 40 gives 0.4, and 60, 70 and 80 give 0.6, 0.7
    // and 0.8.
    EXPECT_FLOAT_EQ(o.rider_vertical_spring, 0.4f);
    EXPECT_FLOAT_EQ(o.rider_vertical_damping, 0.6f);
    EXPECT_FLOAT_EQ(o.rider_forward_spring, 0.7f);
    EXPECT_FLOAT_EQ(o.rider_forward_damping, 0.8f);

    // The suspension worked out for this bike from the adjustments.
    const BikeSpec& spec = bike_record(bike);
    // The expected suspension starts from the default settings with only the four adjustments in
    // the text changed, and runs through the same bike-specific function.
    SuspensionSettings v = suspension_default_settings();
    v.fork_spring_rate = 0;
    v.fork_oil_level = 100;
    v.shock_compression = 20;
    v.shock_preload = 90;
    Suspension expected = suspension_from_settings(spec, v);
    const Suspension& got = rider->parts.suspension;
    // Spring rate 0 gives the first entry of the bike's fork spring rates, and oil level 100 gives
    // the second fork air gap.
    EXPECT_EQ(got.fork.spring_rate, spec.fork_spring_rate[0]);
    EXPECT_EQ(got.fork.air_gap, spec.fork_air_gap[1]);
    EXPECT_EQ(got.fork.spring_rate, expected.fork.spring_rate);
    EXPECT_EQ(got.fork.damper.compression, expected.fork.damper.compression);
    EXPECT_EQ(got.shock.damper.compression, expected.shock.damper.compression);
    EXPECT_EQ(got.shock.damper.rebound, expected.shock.damper.rebound);
    EXPECT_EQ(got.shock.preload, expected.shock.preload);

    // The rider's share of the mass moved, the total kept.
    EXPECT_FLOAT_EQ(rider->parts.rider_distribution, 0.45f);
    dMass rider_mass;
    // The rider's body mass is 0.45 of the bike spec's rider_mass.
    dBodyGetMass(rider->parts.body[kBodyRider], &rider_mass);
    EXPECT_NEAR(rider_mass.mass, 0.45 * double(spec.rider_mass), 1e-9);

    // The defaults switch the assists of the table back on, and the values
    // match the stored defaults.
    setup_apply(setup_defaults(), *rider);
    EXPECT_EQ(rider->setup.assists, kAssistSlowSteering | kAssistStopWheelies | kAssistStopStoppies |
                                        kAssistFrontAntilock | kAssistAutoShift | kAssistAutoDab | kAssistRealign);
    EXPECT_TRUE(rider->setup.arcade);
    EXPECT_FLOAT_EQ(rider->setup.stability.roll_damping, 60);
    EXPECT_FLOAT_EQ(rider->setup.stability.restricted_lock, float(7.5 * kDegrees));
    // The default 60 mph becomes 88 ft/s (60 × 5280 / 3600). Likewise 5 mph gave 7.33 ft/s above.
    EXPECT_FLOAT_EQ(rider->setup.max_dab_speed, 88);
    EXPECT_FLOAT_EQ(rider->parts.rider_distribution, 0.33f);
}

// A rider before any setup reaches it has the values a new bike starts
// with, which are not the setup's defaults.
TEST_F(SetupApply, ANewRiderHasTheCreationValuesUntilASetupIsApplied)
{
    // No setup_apply here, so only creation values are seen.
    RiderSlot* rider = rider_create(0, kRiderLocal, bike_lookup("cr125"), RiderIdentity{});
    ASSERT_NE(rider, nullptr);
    const RiderSetup& o = rider->setup;
    // Some creation values differ from the setup defaults: restricted_lock 5° against 7.5°, front
    // brake torque 250 against 500, max dab speed 30 against 88 ft/s.
    EXPECT_FLOAT_EQ(o.stability.roll_limit_angle, float(kPi / 4));
    EXPECT_FLOAT_EQ(o.stability.restricted_lock, float(5 * kDegrees));
    EXPECT_FLOAT_EQ(o.stability.slow_damping_speed, 0);
    EXPECT_FLOAT_EQ(o.front_brake_torque, 250);
    EXPECT_FLOAT_EQ(o.max_dab_speed, 30);
    EXPECT_FLOAT_EQ(o.rider_vertical_damping, 0.75f);
    EXPECT_FALSE(o.arcade);
    EXPECT_EQ(o.assists, kAssistSlowSteering | kAssistStopStoppies | kAssistFrontAntilock | kAssistRealign);
    // The creation share is one third rather than the setup's 0.33, and the tolerance allows for
    // it being stored as a float.
    EXPECT_NEAR(rider->parts.rider_distribution, 1.0 / 3.0, 1e-7);
}
