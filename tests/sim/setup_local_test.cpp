// The player's setup on its way to the bike: the mechanic who fits it only
// to a standing bike, the watched values and their change notice, a remote
// player's steadier steering, and the setup files the console reads and
// writes, in real folders.
#include "sim/setup.h"

#include "../files/file_test_support.h"
#include "sim/bike_table.h"
#include "sim/console.h"
#include "sim/rider.h"
#include "sim/world.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;
const std::string kMechanicText = "Settings not applied.  Mechanic can't keep up error.";

std::vector<std::string> g_console;

void catch_console(const char* line)
{
    g_console.emplace_back(line);
}

void set_value(BikeSetup& setup, const char* key, const char* value)
{
    ASSERT_TRUE(setup_read_line(setup, key, value)) << key;
}

// The notice with the given letters marked, the letters in their order.
std::string notice_marking(const std::string& letters)
{
    const std::string order = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";
    std::string notice = "[SPAM] Setup change ";
    for (char c : order)
        notice += letters.find(c) == std::string::npos ? '-' : c;
    return notice + "\n";
}

std::string text_of(const BikeSetup& setup)
{
    std::string text;
    setup_write(setup, text);
    return text;
}

// A rider of the default bike in a real world, and the console caught.
class LocalSetup : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim_world_create());
        g_console.clear();
        sim_set_console(catch_console);
        rider = rider_create(0, kRiderLocal, bike_lookup("cr125"), RiderIdentity{});
        ASSERT_NE(rider, nullptr);
        g_console.clear();  // the missing models and shapes of a bare world
        setup = setup_defaults();
        set_value(setup, "roll_damping", "33");
    }
    void TearDown() override
    {
        sim_set_console(nullptr);
        rider_free_all();
        sim_world_destroy();
    }
    void move(double x, double y, double z)
    {
        dBodySetLinearVel(rider->parts.body[kBodyFrame], x, y, z);
    }
    // The creation value is 60; the setup's is 33.
    bool fitted() const { return rider->setup.stability.roll_damping == 33.0f; }

    RiderSlot* rider = nullptr;
    BikeSetup setup;
    SetupMechanic mechanic{};
};

}  // namespace

TEST_F(LocalSetup, TheMechanicFitsASetupOnlyToABikeThatStandsStill)
{
    const struct {
        double v[3];
        SetupOffer outcome;
    } rows[] = {
        {{0, 0, 0}, SetupOffer::applied},
        {{0.125, 0, 0}, SetupOffer::applied},        // the limit itself still counts as standing
        {{0, -0.1, 0.07}, SetupOffer::applied},      // 0.122 ft/s in all
        {{0.1, 0.05, 0.06}, SetupOffer::refused},    // 0.127 ft/s: no single axis is over
        {{0, 0, -0.126}, SetupOffer::refused},
        {{30, 0, 0}, SetupOffer::refused},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.v[0] << " " << row.v[1] << " " << row.v[2]);
        rider->setup = rider_setup_at_creation();
        mechanic = SetupMechanic{};
        move(row.v[0], row.v[1], row.v[2]);
        EXPECT_EQ(setup_apply_local(mechanic, setup, *rider, 50.0), row.outcome);
        EXPECT_EQ(fitted(), row.outcome == SetupOffer::applied);
        EXPECT_EQ(mechanic.waiting, row.outcome != SetupOffer::applied);
    }
    EXPECT_TRUE(g_console.empty()) << "a first refusal says nothing";
}

// The second refusal within ten seconds of play says so; a refusal after a
// longer gap does not; standing still, the setup goes on at once.
TEST_F(LocalSetup, ASecondRefusalWithinTenSecondsPostsTheMechanicsMessage)
{
    move(0, 0, 20);
    const struct {
        double clock;
        SetupOffer outcome;
    } attempts[] = {
        {100.0, SetupOffer::refused},
        {105.0, SetupOffer::refused_reported},
        {115.0, SetupOffer::refused},           // exactly ten seconds after the last
        {124.9, SetupOffer::refused_reported},
        {124.95, SetupOffer::refused_reported},
    };
    size_t messages = 0;
    for (const auto& a : attempts) {
        SCOPED_TRACE(a.clock);
        EXPECT_EQ(setup_apply_local(mechanic, setup, *rider, a.clock), a.outcome);
        if (a.outcome == SetupOffer::refused_reported)
            messages++;
        ASSERT_EQ(g_console.size(), messages);
        if (messages > 0) {
            EXPECT_EQ(g_console.back(), kMechanicText);
        }
        EXPECT_FALSE(fitted());
    }
    EXPECT_EQ(std::string(kMechanicMessage), kMechanicText);

    move(0, 0, 0);
    EXPECT_EQ(setup_apply_local(mechanic, setup, *rider, 126.0), SetupOffer::applied);
    EXPECT_TRUE(fitted());
    EXPECT_EQ(g_console.size(), messages);
}

// Followed every tic: a change is offered once, not once a tic; two changes
// while riding bring the message on the second, and neither reaches the
// bike until it stops, when the latest setup goes on.
TEST_F(LocalSetup, ChangesWhileRidingWaitForTheBikeToStop)
{
    EXPECT_TRUE(setup_follow_local(mechanic, setup, *rider, 1.0)) << "the first look offers the setup";
    EXPECT_TRUE(fitted());
    EXPECT_FALSE(setup_follow_local(mechanic, setup, *rider, 1.01)) << "nothing new";

    move(25, 0, 0);
    set_value(setup, "roll_damping", "44");
    EXPECT_FALSE(setup_follow_local(mechanic, setup, *rider, 2.0));
    for (double t = 2.0; t < 4.0; t += 1.0 / 128)
        EXPECT_FALSE(setup_follow_local(mechanic, setup, *rider, t));
    EXPECT_TRUE(g_console.empty()) << "one change is one attempt, however many tics follow";

    set_value(setup, "roll_damping", "55");
    EXPECT_FALSE(setup_follow_local(mechanic, setup, *rider, 4.0));
    ASSERT_EQ(g_console.size(), 1u);
    EXPECT_EQ(g_console[0], kMechanicText);
    EXPECT_EQ(rider->setup.stability.roll_damping, 33.0f) << "neither change is on the bike";

    move(0, 0.05, 0);
    EXPECT_TRUE(setup_follow_local(mechanic, setup, *rider, 30.0)) << "stopped: the waiting setup goes on";
    EXPECT_EQ(rider->setup.stability.roll_damping, 55.0f);
    EXPECT_FALSE(setup_follow_local(mechanic, setup, *rider, 30.01));
    EXPECT_EQ(g_console.size(), 1u);

    // Values that reach the bike are offered, the ones the controls and the
    // display read as they are are not; the name reaches it with a new rider.
    const struct {
        const char* key;
        const char* value;
        bool offered;
    } changes[] = {
        {"rear_sprocket_adjustment", "1", true},  // not watched, but on the bike
        {"rider_mass_distribution", "0.4", true},
        {"shock_preload_adjustment", "70", true},
        {"reverse_steering", "No", false},
        {"sticky_dab", "Yes", false},
        {"lean_indicator", "No", false},
        {"name", "Somebody Else", false},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.key);
        rider->setup = rider_setup_at_creation();
        set_value(setup, c.key, c.value);
        EXPECT_EQ(setup_follow_local(mechanic, setup, *rider, 40.0), c.offered);
        EXPECT_EQ(rider->setup.stability.roll_damping == 55.0f, c.offered);
    }
}

TEST_F(LocalSetup, ARemotePlayersRiderSteersMoreSteadily)
{
    RiderSlot* remote = rider_create(5, kRiderPlayback, bike_lookup("cr125"), RiderIdentity{});
    ASSERT_NE(remote, nullptr);
    remote->setup.stability.restricted_lock_speed = 20;  // to see it set
    setup_apply_remote_player(*remote);
    const RiderSetup created = rider_setup_at_creation();
    RiderStability expected = created.stability;
    expected.roll_damping = 100;
    expected.full_lock_speed = 5;
    expected.restricted_lock_speed = 50;
    const RiderStability& t = remote->setup.stability;
    EXPECT_NEAR(t.restricted_lock, 0.04363323, 1e-7);
    EXPECT_FLOAT_EQ(t.restricted_lock, float(2.5 * kPi / 180));
    expected.restricted_lock = t.restricted_lock;
    EXPECT_EQ(memcmp(&t, &expected, sizeof expected), 0) << "no other stability value changes";
    EXPECT_EQ(remote->setup.assists, created.assists);
    EXPECT_EQ(remote->setup.front_brake_torque, created.front_brake_torque);
    EXPECT_EQ(remote->setup.max_dab_speed, created.max_dab_speed);
}

// The watched values: forty distinct values, each with its own letter, and
// the notice marks exactly the ones that changed since the marks were
// cleared.
TEST(SetupWatch, TheNoticeMarksTheChangedValuesByTheirLetters)
{
    std::set<int32_t> keys;
    std::set<char> letters;
    for (const WatchedSetupValue& w : kWatchedSetupValues) {
        keys.insert(w.key);
        letters.insert(w.letter);
        EXPECT_TRUE((w.letter >= 'a' && w.letter <= 'z') || (w.letter >= 'A' && w.letter <= 'Z'));
    }
    EXPECT_EQ(keys.size(), size_t(kWatchedSetupCount));
    EXPECT_EQ(letters.size(), size_t(kWatchedSetupCount));

    const std::string none = "[SPAM] Setup change ----------------------------------------\n";
    EXPECT_EQ(notice_marking(""), none);
    const struct {
        std::vector<std::pair<const char*, const char*>> changes;
        std::string notice;
        bool any;
    } rows[] = {
        {{}, none, false},
        {{{"leveling", "21"}}, "[SPAM] Setup change a---------------------------------------\n", true},
        {{{"shock_preload_adjustment", "49"}, {"arcade", "No"}},
         notice_marking("qN"), true},
        // The preset for 50 moves roll damping, the roll limit factor and
        // the slow damping factor off their stored defaults; its lock angle
        // is the stored 7.5.
        {{{"stability", "50"}}, notice_marking("bdj"), true},
        {{{"max_dab_speed", "30"}, {"brake_torque", "400"}, {"fork_oil_level_adjustment", "10"}},
         notice_marking("yAH"), true},
        {{{"direct_steering", "0.5"}, {"auto_align", "No"}, {"auto_clutch_rpms", "100"},
          {"fork_compression_adjustment", "1"}},
         notice_marking("hwxB"), true},
        // Not watched: the identity, the controls' own choices, the gearing
        // and the rider's body; and a value set to what it was.
        {{{"name", "X"},
          {"bike", "kx250f(2016)"},
          {"sticky_dab", "Yes"},
          {"reverse_steering", "No"},
          {"front_sprocket_adjustment", "2"},
          {"rider_yspring", "10"},
          {"rider_mass_distribution", "0.5"},
          {"leveling", "20"}},
         none, false},
        // Changed and changed back between two looks is no change.
        {{{"steering_damping", "50"}, {"steering_damping", "45"}}, none, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.notice);
        BikeSetup setup = setup_defaults();
        SetupWatch watch;
        setup_watch_clear(watch, setup);
        for (const auto& [key, value] : row.changes)
            ASSERT_TRUE(setup_read_line(setup, key, value));
        EXPECT_EQ(setup_watch_update(watch, setup), row.any);
        EXPECT_EQ(setup_change_notice(watch), row.notice);
        setup_watch_clear(watch, setup);
        EXPECT_EQ(setup_change_notice(watch), none) << "cleared";
        EXPECT_FALSE(setup_watch_update(watch, setup));
    }

    // A mark stays until cleared, even when the value goes back.
    BikeSetup setup = setup_defaults();
    SetupWatch watch;
    setup_watch_clear(watch, setup);
    ASSERT_TRUE(setup_read_line(setup, "auto_dab", "No"));
    EXPECT_TRUE(setup_watch_update(watch, setup));
    ASSERT_TRUE(setup_read_line(setup, "auto_dab", "Yes"));
    EXPECT_TRUE(setup_watch_update(watch, setup));
    EXPECT_EQ(setup_change_notice(watch), notice_marking("v"));
}

// The console's setup commands against real files in the home and data
// folders.
class SetupFiles : public FileLayerTest {
protected:
    void SetUp() override
    {
        FileLayerTest::SetUp();
        g_console.clear();
        sim_set_console(catch_console);
        player_setup() = setup_defaults();
        player_mechanic() = SetupMechanic{};
    }
    void TearDown() override
    {
        sim_set_console(nullptr);
        player_setup() = setup_defaults();
        player_mechanic() = SetupMechanic{};
        FileLayerTest::TearDown();
    }
    // The names in the home folder's setups folder.
    std::set<std::string> setup_folder() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(home + "setups"))
            names.insert(entry.path().filename().string());
        return names;
    }
};

TEST_F(SetupFiles, WrittenAndReadBackThroughTheConsoleCommands)
{
    BikeSetup& mine = player_setup();
    for (const auto& [key, value] : std::vector<std::pair<const char*, const char*>>{
             {"bike", "kx250f(2016)"},
             {"name", "Pat = Rider"},
             {"number", "42"},
             {"stability", "50"},
             {"roll_damping", "71"},
             {"arcade", "No"},
             {"stop_wheelies", "Front Only"},
             {"rear_sprocket_adjustment", "-2"},
             {"rider_mass_distribution", "0.41"}})
        ASSERT_TRUE(setup_read_line(mine, key, value)) << key;
    const std::string written = text_of(mine);

    EXPECT_TRUE(setup_write_command("mine.txt"));
    EXPECT_EQ(g_console, std::vector<std::string>{"Setup written"});
    EXPECT_EQ(read_file(home + "setups/mine.txt"), written);
    EXPECT_EQ(setup_folder(), std::set<std::string>{"mine.txt"}) << "no temporary file left";

    // Written again over itself, still one file with the new text.
    ASSERT_TRUE(setup_read_line(mine, "number", "7"));
    EXPECT_TRUE(setup_write_command("mine.txt"));
    EXPECT_EQ(read_file(home + "setups/mine.txt"), text_of(mine));
    EXPECT_EQ(setup_folder(), std::set<std::string>{"mine.txt"});
    const std::string second = text_of(mine);

    g_console.clear();
    mine = setup_defaults();
    EXPECT_TRUE(setup_read_command("mine.txt", nullptr, 0.0));
    EXPECT_EQ(g_console, std::vector<std::string>{"Setup updated"});
    EXPECT_EQ(text_of(mine), second) << "read back as written";

    // A missing file changes nothing.
    g_console.clear();
    EXPECT_FALSE(setup_read_command("nobody.txt", nullptr, 0.0));
    EXPECT_EQ(g_console, std::vector<std::string>{"Error reading setup"});
    EXPECT_EQ(text_of(mine), second);
}

// A hand-written file: line ends of either kind, lines without '=', keys
// that are not the setup's and a value with '=' in it; shipped setups are
// found in the data folder.
TEST_F(SetupFiles, ReadsLinesAsTheyComeAndFindsShippedSetups)
{
    write_file(data + "setups/shipped",
               "# a comment line\r\n"
               "name=A=B\r\n"
               "arcade=No\r\n"
               "color=blue\n"
               "\n"
               "stability=0\n"
               "leveling=12\r\r\n"
               "number=12345");
    EXPECT_TRUE(setup_read_command("shipped", nullptr, 0.0));
    EXPECT_EQ(g_console, std::vector<std::string>{"Setup updated"});
    const BikeSetup& mine = player_setup();
    EXPECT_STREQ(setup_text(mine, kSetupName), "A=B");
    EXPECT_EQ(setup_choice(mine, kSetupArcade), kSetupNo);
    EXPECT_EQ(setup_number(mine, kSetupRollDamping), 40.0) << "from the preset for 0";
    EXPECT_EQ(setup_number(mine, kSetupLeveling), 12.0);
    EXPECT_STREQ(setup_text(mine, kSetupNumber), "123");
}

// A setup read while the local rider stands goes on his bike; while he
// rides the mechanic refuses it.
TEST_F(SetupFiles, ASetupReadReachesTheLocalRiderThroughTheMechanic)
{
    ASSERT_TRUE(sim_world_create());
    RiderSlot* rider = rider_create(0, kRiderLocal, bike_lookup("cr125"), RiderIdentity{});
    ASSERT_NE(rider, nullptr);
    g_console.clear();  // the missing models and shapes of a bare world
    write_file(home + "setups/soft", "roll_damping=22\n");
    write_file(home + "setups/hard", "roll_damping=88\n");

    EXPECT_TRUE(setup_read_command("soft", rider, 10.0));
    EXPECT_EQ(rider->setup.stability.roll_damping, 22.0f);

    dBodySetLinearVel(rider->parts.body[kBodyFrame], 0, 0, -15);
    EXPECT_TRUE(setup_read_command("hard", rider, 20.0));
    EXPECT_TRUE(setup_read_command("hard", rider, 21.0));
    EXPECT_EQ(g_console, (std::vector<std::string>{"Setup updated", "Setup updated", "Setup updated",
                                                   kMechanicText}));
    EXPECT_EQ(rider->setup.stability.roll_damping, 22.0f);
    EXPECT_EQ(setup_number(player_setup(), kSetupRollDamping), 88.0) << "the setup itself is read";

    rider_free_all();
    sim_world_destroy();
}

// Setup names will come from other players: one that is absolute or climbs
// out of the setups folder is refused by both commands, even where a file
// is waiting at the place it points to.
TEST_F(SetupFiles, NamesThatLeaveTheSetupsFolderAreRefused)
{
    const std::string outside = "roll_damping=13\n";
    write_file(home + "escape", outside);
    write_file(data + "escape", outside);
    fs::create_directories(home + "setups/deeper");
    const char* const refused[] = {"../escape", "deeper/../../escape", "/escape", "..\\escape", "..", "deeper/.."};
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        g_console.clear();
        player_setup() = setup_defaults();
        EXPECT_FALSE(setup_read_command(name, nullptr, 0.0));
        EXPECT_EQ(g_console, std::vector<std::string>{"Error reading setup"});
        EXPECT_NE(setup_number(player_setup(), kSetupRollDamping), 13.0);

        g_console.clear();
        EXPECT_FALSE(setup_write_command(name));
        EXPECT_EQ(g_console, std::vector<std::string>{"Error writing setup"});
        EXPECT_EQ(read_file(home + "escape"), outside);
        EXPECT_EQ(read_file(data + "escape"), outside);
    }
    EXPECT_FALSE(fs::exists(root + "escape"));
    EXPECT_FALSE(fs::exists(home + "setups/escape")) << "an absolute name must not land in the folder either";

    // Dots inside a name are no escape.
    g_console.clear();
    EXPECT_TRUE(setup_write_command("mine..v2"));
    EXPECT_TRUE(setup_read_command("mine..v2", nullptr, 0.0));
    EXPECT_EQ(g_console, (std::vector<std::string>{"Setup written", "Setup updated"}));
    EXPECT_TRUE(fs::exists(home + "setups/mine..v2"));
}

TEST_F(SetupFiles, AWriteThatCannotBeMadeSaysSo)
{
    // "setups" is a file, so no setup can be written under it.
    write_file(home + "setups", "in the way");
    EXPECT_FALSE(setup_write_command("mine.txt"));
    EXPECT_EQ(g_console, std::vector<std::string>{"Error writing setup"});
    EXPECT_EQ(read_file(home + "setups"), "in the way");
}

// A write cut short part way through leaves the file that was there.
TEST_F(SetupFiles, AnInterruptedWriteLeavesTheOldFileIntact)
{
    ASSERT_TRUE(setup_read_line(player_setup(), "name", "Old Setup"));
    ASSERT_TRUE(setup_write_command("mine.txt"));
    const std::string old_text = text_of(player_setup());
    ASSERT_EQ(read_file(home + "setups/mine.txt"), old_text);
    ASSERT_GT(old_text.size(), 1000u);

    g_console.clear();
    ASSERT_TRUE(setup_read_line(player_setup(), "name", "New Setup"));
    {
        FileSizeLimit limit(200);
        ASSERT_TRUE(limit.ok());
        EXPECT_FALSE(setup_write_command("mine.txt"));
    }
    EXPECT_EQ(g_console, std::vector<std::string>{"Error writing setup"});
    EXPECT_EQ(read_file(home + "setups/mine.txt"), old_text);
    EXPECT_EQ(setup_folder(), std::set<std::string>{"mine.txt"}) << "the cut-short file is removed";

    // Without the limit the same write goes through.
    EXPECT_TRUE(setup_write_command("mine.txt"));
    EXPECT_EQ(read_file(home + "setups/mine.txt"), text_of(player_setup()));
}
