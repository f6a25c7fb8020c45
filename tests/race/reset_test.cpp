// The reset sequence's track loading against real track folders, and
// against every track of the generated release.
#include "race/reset.h"

#include "../files/file_test_support.h"
#include "files/alloc.h"
#include "files/digest.h"
#include "files/file_index.h"
#include "files/folders.h"
#include "files/image.h"
#include "files/stream.h"
#include "race/lighting.h"
#include "race/race_messages.h"
#include "race/scenery.h"
#include "race/series.h"
#include "race/timing_gates.h"
#include "race/status.h"
#include "race/track_list.h"
#include "render/model.h"
#include "sim/bike_table.h"
#include "sim/rider.h"
#include "sim/robot_roster.h"
#include "sim/setup.h"
#include "sim/shape.h"
#include "sim/statues.h"
#include "sim/world.h"
#include "terrain/terrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each line the race message hook posts during a test lands here in order. Tests clear it just
// before the reset they check, so a comparison sees only that reset's lines.
std::vector<std::string> g_posted;

// Installed as the message hook in SetUp and removed in TearDown. Lines are stored exactly as
// posted, so an expected line carries a trailing newline only when the poster wrote one: "0 MB
// texture memory used\n" has one, "Can't open '@missing/terrain.hf'" does not.
void catch_line(const char* line)
{
    g_posted.emplace_back(line);
}

// Every reset that lines riders up says how much texture memory the track
// uses; the lines posted besides those.
constexpr char kMemoryLine[] = " MB texture memory used\n";
// The count of megabytes varies with the track, so this matches the memory line by its ending
// only. It returns whatever else was posted, letting a test assert "no warnings" whether or not a
// memory line came too.
std::vector<std::string> posted_besides_memory()
{
    std::vector<std::string> rest;
    for (const std::string& line : g_posted)
        if (!line.ends_with(kMemoryLine))
            rest.push_back(line);
    return rest;
}

// n = 1: 5 x 5 samples 4 ft apart, heights 0 to 8 rising along x.
std::string small_terrain()
{
    // Header fields, as the release test reads them back, are exponent, spacing, lowest and
    // highest height. Exponent 1 gives (2 << 1) + 1 = 5 samples a side, and ':' says the samples
    // follow inline.
    std::string out = "1 4 0 8\n:";
    // Row by row and column by column: 25 samples, each two bytes.
    for (int r = 0; r < 5; r++) {
        for (int c = 0; c < 5; c++) {
            // The raw value depends only on the column, so height rises along x and is the same in
            // every row. Column 2 gives v = 32766, which scales to 8 * 32766 / 65535, about 3.9999
            // ft.
            uint16_t v = uint16_t(c * 16383);
            // Low byte first, then the high byte, the order in which the release test decodes
            // inline samples.
            out += char(v & 0xFF);
            out += char(v >> 8);
        }
    }
    return out;
}

// One texture and one tile, so the loaded terrain has a single surface.
const std::string kTileinfo = "texture dirt.png\naddtile\n";
// One zero byte per tile: a 2 x 2 tile map for the 5-sample terrain, every tile using surface 0.
const std::string kTilemap(4, '\0');

// RIPEMD-160 as 40 hex digits plus the terminator. The expected track digests are this hash over
// the named files' bytes joined in the loader's order, so a single hash over the concatenation
// must equal the reset's running digest.
std::string digest_of(const std::string& bytes)
{
    char hex[41];
    ripemd160_hex(bytes.data(), bytes.size(), hex);
    return hex;
}

// Counts every occurrence, stepping one character past each match. log_text accumulates over the
// whole test, so counts tell how many resets reached a step.
size_t count_of(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        count++;
    return count;
}

// Base fixture for track loading. Every reset goes through reset_race with the posted lines
// captured, and each test starts with no track loaded.
class Reset : public FileLayerTest {
protected:
    void SetUp() override
    {
        FileLayerTest::SetUp();
        g_posted.clear();
        race_set_message_hook(catch_line);
        // Starting from an empty track state makes the first reset of every test load from disk
        // instead of keeping a track from an earlier test.
        g_track = TrackState{};
    }
    void TearDown() override
    {
        // Drops the loaded track and then the track list built by scan_tracks. The hook is unset
        // afterwards so later posts do not reach this file's vector, and terrain reporting goes
        // back to its default.
        track_free();
        free_tracks();
        race_set_message_hook(nullptr);
        terrain_set_reporting(TerrainReporting{});
        FileLayerTest::TearDown();
    }

    // Writes each named file under the test data folder as folder/name, overwriting any earlier
    // contents; later calls on the same folder replace single files.
    void write_track(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& files)
    {
        for (const auto& [name, contents] : files)
            write_file(data + folder + "/" + name, contents);
    }

    // No lineup is given and race_tics stays 0; laps is set to 1000. A null folder is passed
    // through unchanged, which the failure test uses.
    static bool reset(const char* folder, int verbosity = 0)
    {
        ResetRequest request{};
        request.track_folder = folder;
        request.laps = 1000;
        request.verbosity = verbosity;
        return reset_race(request);
    }
};

TEST_F(Reset, LoadsTheTrackInOrderAndDigestsItsFiles)
{
    std::string hf = small_terrain();
    // Both surface lists are present here, so the test also shows which one the loader uses.
    // "terrain.png" is left out so the digest shows that an absent file adds no bytes.
    write_track("t", {{"terrain.hf", hf},
                      {"texturelist", "grass.png\n"},
                      {"tilemap", kTilemap},
                      {"nofrills.js", "// script\n"},
                      {"tileinfo", kTileinfo},
                      {"lighting", "near_plane 0.5\n"},
                      {"timing_gates", "gates\n"},
                      {"statues", "statues\n"},
                      {"desc", "Test Track\n"}});
    // The track list supplies the display name from "desc". Without the scan the name would be the
    // folder's own.
    ASSERT_TRUE(scan_tracks());
    ASSERT_TRUE(reset("t", 1));

    EXPECT_TRUE(g_track.loaded);
    EXPECT_STREQ(g_track.folder, "t");
    EXPECT_STREQ(g_track.display_name, "Test Track");
    ASSERT_NE(g_terrain, nullptr);
    EXPECT_EQ(g_terrain->surface_count, 1) << "tileinfo wins over texturelist";
    EXPECT_FLOAT_EQ(g_lighting.lighting.near_plane, 0.5f);
    // "terrain.png" is missing and adds nothing; "lighting", "desc" are not digested.
    EXPECT_EQ(std::string(g_track.digest),
              digest_of(hf + "grass.png\n" + kTilemap + "// script\n" + kTileinfo + "gates\n" + "statues\n"));

    // The free camera: 5 ft above the middle of the ground, where the first
    // rider lines up without start gates, facing heading 0.
    EXPECT_FLOAT_EQ(g_track.camera_position[0], 8.0f);
    // The ground spans 4 intervals of 4 ft, so its middle is at x = z = 8.
    EXPECT_FLOAT_EQ(g_track.camera_position[2], 8.0f);
    // At x = 8 the height is that of column 2, about 3.9999 ft. Adding 5 gives about 9, hence the
    // 1e-3 tolerance below.
    EXPECT_FLOAT_EQ(g_track.camera_position[1], terrain_height(*g_terrain, 8.0f, 8.0f) + 5.0f);
    EXPECT_NEAR(g_track.camera_position[1], 9.0f, 1e-3f);
    EXPECT_EQ(g_track.camera_yaw, 0.0f);
    // Without GL no texture is made.
    EXPECT_EQ(g_posted, std::vector<std::string>{"0 MB texture memory used\n"});
    // The terrain's texture memory is reported once per load, and without GL it is 0 bytes.
    EXPECT_EQ(count_of(log_text(), "] 0 bytes texture memory used after hf creation\n"), 1u);

    // Each expected line is searched from where the previous one was found, so the list must
    // appear in this order. A line that is not found is reported but leaves the cursor where it
    // was, so the rest are still checked.
    std::string log = log_text();
    const char* in_order[] = {"Resetting\n",        "Remembering lines\n", "Remembering lines...done\n",
                              "Cleaning up\n",      "Deallocating bikes\n", "Finished deallocating bikes\n",
                              "Cleaning up...done\n", "Loading '@t/'\n",    "Loading lighting\n",
                              "Loading lighting...done\n", "Track digest ", "Loading bikes\n",
                              "Loading bikes...done\n", "Max loading delay was "};
    size_t at = 0;
    for (const char* line : in_order) {
        size_t found = log.find(line, at);
        EXPECT_NE(found, std::string::npos) << line;
        if (found != std::string::npos)
            at = found;
    }
    // The status line keeps the text of the last loading step, which is the bikes' completion.
    EXPECT_STREQ(g_status.text, "Loading bikes...done") << "the last loading text";
}

TEST_F(Reset, TheDigestTakesTheFilesThatArePresentInTheirStoredForm)
{
    std::string hf = small_terrain();
    struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> extra;
        // Bytes expected after terrain.hf. Across the cases the loader's order is terrain.png,
        // texturelist, tilemap, tileinfo, then timing_gates and statues, whatever order the files
        // were written in.
        std::string digested;  // after terrain.hf
    } cases[] = {
        {"only what loading needs", {{"tileinfo", kTileinfo}, {"tilemap", kTilemap}}, kTilemap + kTileinfo},
        {"a compressed tilemap counts as its contents",
         {{"tileinfo", kTileinfo}, {"tilemap.gz", gzip_of(kTilemap)}, {"statues", "s"}},
         kTilemap + kTileinfo + "s"},
        {"an image and gates",
         {{"terrain.png", "png bytes"}, {"texturelist", "a.png\n"}, {"tilemap", kTilemap}, {"timing_gates", "g"}},
         "png bytes" + std::string("a.png\n") + kTilemap + "g"},
    };
    // Each case gets its own folder (case0, case1, case2), named from its index in the array, and
    // the old track is freed first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        track_free();
        std::string folder = "case" + std::to_string(&c - cases);
        // The terrain is written first and then the case's extra files into the same folder.
        write_track(folder, {{"terrain.hf", hf}});
        write_track(folder, c.extra);
        ASSERT_TRUE(reset(folder.c_str()));
        EXPECT_EQ(std::string(g_track.digest), digest_of(hf + c.digested));
    }

    // Builds a digest by hand. Adding "tileinfo" succeeds and hashes its bytes. "nofrills.js" does
    // not exist in case0, so that call returns false and must leave the hash as it was.
    Ripemd160 digest;
    ripemd160_begin(digest);
    EXPECT_TRUE(track_digest_add_file(digest, "case0", "tileinfo"));
    EXPECT_FALSE(track_digest_add_file(digest, "case0", "nofrills.js"));
    char hex[41];
    ripemd160_end(digest, hex);
    EXPECT_EQ(std::string(hex), digest_of(kTileinfo)) << "a missing file adds nothing";
}

TEST_F(Reset, TheSameTrackIsKeptUnlessAReloadIsForced)
{
    write_track("t", {{"terrain.hf", small_terrain()}, {"tileinfo", kTileinfo}, {"tilemap", kTilemap}});
    write_track("u", {{"terrain.hf", small_terrain()}, {"tileinfo", kTileinfo}, {"tilemap", kTilemap}});
    // A second reset of the same folder goes through "Resetting" again but keeps the loaded track,
    // so the loading steps run only once.
    ASSERT_TRUE(reset("t"));
    ASSERT_TRUE(reset("t"));
    std::string log = log_text();
    EXPECT_EQ(count_of(log, "Resetting\n"), 2u);
    EXPECT_EQ(count_of(log, "Loading lighting\n"), 1u) << "the second reset keeps the loaded track";
    EXPECT_EQ(count_of(log, "Deallocating track\n"), 0u);

    // Forcing a reload makes the next reset free and reload even the same folder. The request is
    // consumed by that reset, as the flag being clear afterwards shows.
    track_force_reload();
    ASSERT_TRUE(reset("t"));
    log = log_text();
    EXPECT_EQ(count_of(log, "Deallocating track\n"), 1u);
    EXPECT_EQ(count_of(log, "Loading lighting\n"), 2u);
    EXPECT_FALSE(g_track.reload_forced);

    // Changing folders also frees the old track, bringing the deallocation count to 2.
    ASSERT_TRUE(reset("u"));
    EXPECT_STREQ(g_track.folder, "u");
    EXPECT_STREQ(g_track.display_name, "u") << "a folder not in the track list is its own name";
    EXPECT_EQ(count_of(log_text(), "Deallocating track\n"), 2u);

    // Steps that are not built yet say so once a run, not once a reset.
    EXPECT_EQ(count_of(log_text(), "Robot lines not built yet\n"), 1u);
}

TEST_F(Reset, ATrackThatDoesNotLoadLeavesNoTrack)
{
    // The "good" track's lighting has one flare, so each case can show that a failed load also
    // drops the previous track's lighting.
    write_track("good", {{"terrain.hf", small_terrain()}, {"tileinfo", kTileinfo}, {"tilemap", kTilemap},
                         {"lighting", "near_plane 0.5\nflare_point [ 1 1 1 ]\n"}});
    // The header lacks its fourth number, the highest height. That yields both a parameter error
    // and a heights error.
    write_track("bad", {{"terrain.hf", "1 4 0\n"}, {"tileinfo", kTileinfo}, {"tilemap", kTilemap}});
    struct {
        const char* folder;
        std::vector<std::string> posted;
    } cases[] = {
        {"bad", {"Bad height field parameters", "Error reading heights"}},
        {"missing", {"Can't open '@missing/terrain.hf'"}},
        {nullptr, {}},
    };
    // Every case first loads "good", so a failure has a loaded track, digest, terrain and lighting
    // to take away.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder ? c.folder : "no folder");
        ASSERT_TRUE(reset("good"));
        EXPECT_EQ(g_lighting.flare_count, 1);
        g_posted.clear();
        // A null folder fails too, but posts nothing.
        EXPECT_FALSE(reset(c.folder));
        EXPECT_FALSE(g_track.loaded);
        EXPECT_STREQ(g_track.folder, "");
        EXPECT_STREQ(g_track.digest, "");
        EXPECT_EQ(g_terrain, nullptr);
        EXPECT_EQ(g_lighting.flare_count, 0) << "the old track's lighting went with it";
        // 0.25 is the near plane the lighting falls back to without a track; the bare-track test
        // below finds the same value.
        EXPECT_FLOAT_EQ(g_lighting.lighting.near_plane, 0.25f);
        EXPECT_EQ(g_posted, c.posted);
    }
}

// Resets that line riders up, in a real physics world.
class LineupReset : public Reset {
protected:
    // The physics world has to exist before any reset can create riders in it. The one test track
    // is written here for every case.
    void SetUp() override
    {
        Reset::SetUp();
        ASSERT_TRUE(sim_world_create());
        write_track("t", {{"terrain.hf", small_terrain()}, {"tileinfo", kTileinfo}, {"tilemap", kTilemap}});
    }
    // Riders are freed before the world their bodies were created in is destroyed.
    void TearDown() override
    {
        rider_free_all();
        sim_world_destroy();
        Reset::TearDown();
    }

    // With local_bike left null the local rider gets the default bike, which the lineup test finds
    // to be "cr125".
    static bool reset_with(const int32_t* lineup, const char* local_bike = nullptr)
    {
        ResetRequest request{};
        request.lineup = lineup;
        request.track_folder = "t";
        request.laps = 1000;
        request.local_bike = local_bike;
        return reset_race(request);
    }

    // Yields an empty name for an empty slot, so comparisons still work after a rider was refused.
    static std::string bike_of(int slot)
    {
        return g_riders[slot] ? bike_record(g_riders[slot]->parts.bike).name : "";
    }
};

// The player's graphics choices reach his rider; robots keep theirs.
TEST_F(LineupReset, ThePlayersGraphicsChoicesReachHisRider)
{
    int32_t lineup[kRiderSlots] = {};
    lineup[0] = kLineupLocal;
    ResetRequest request{};
    request.lineup = lineup;
    request.track_folder = "t";
    request.laps = 1000;
    // A null head texture and an empty wheel texture both read back from the rider as empty
    // strings.
    request.local_textures = BikeTextureNames{"@cr125-black.png", "", "@rider_body-blue.png", nullptr};
    ASSERT_TRUE(reset_race(request));
    ASSERT_NE(g_riders[0], nullptr);
    EXPECT_STREQ(g_riders[0]->texture[kTextureBike], "@cr125-black.png");
    EXPECT_STREQ(g_riders[0]->texture[kTextureWheel], "");
    EXPECT_STREQ(g_riders[0]->texture[kTextureRider], "@rider_body-blue.png");
    EXPECT_STREQ(g_riders[0]->texture[kTextureHead], "");
}

TEST_F(LineupReset, EachCodeGivesItsRider)
{
    int32_t lineup[kRiderSlots] = {};
    lineup[0] = kLineupLocal;
    // A second local code is not given a rider. The track's own lineup then records that slot as a
    // demo rider, as the check below shows.
    lineup[1] = kLineupLocal;      // a second player: left empty
    lineup[2] = kLineupRobot;
    lineup[3] = kLineupRobot125;
    lineup[4] = 7;                 // a plain robot
    // Adding a roster number to kLineupByNumber picks that roster rider, who keeps his number,
    // bike and bike skin.
    lineup[5] = kLineupByNumber + 25;
    lineup[6] = kLineupRemote;     // no server: empty
    lineup[7] = kLineupDemoRider;  // no demo: empty
    lineup[8] = kLineupRobot250;
    ASSERT_TRUE(reset_with(lineup));

    // Slots 0, 2, 3, 4, 5 and 8 get riders, which makes 6.
    EXPECT_EQ(rider_count(), 6);
    ASSERT_NE(g_riders[0], nullptr);
    EXPECT_EQ(g_riders[0]->kind, kRiderLocal);
    EXPECT_EQ(bike_of(0), "cr125");
    EXPECT_STREQ(g_riders[0]->number, "999");
    EXPECT_STREQ(g_riders[0]->name, "Joe Motocross");
    EXPECT_EQ(g_riders[1], nullptr);
    EXPECT_EQ(g_track.lineup[1], kLineupDemoRider);
    EXPECT_EQ(g_track.viewed_slot, 0);

    ASSERT_NE(g_riders[2], nullptr);
    EXPECT_EQ(g_riders[2]->kind, kRiderRobot);
    EXPECT_NE(g_riders[2]->personality[0], '\0');
    ASSERT_NE(g_riders[3], nullptr);
    EXPECT_NE(bike_of(3).find("125"), std::string::npos) << bike_of(3);
    ASSERT_NE(g_riders[4], nullptr);
    EXPECT_EQ(bike_of(4), "rm125");
    EXPECT_EQ(g_riders[4]->kind, kRiderRobot);
    EXPECT_STREQ(g_riders[4]->texture[kTextureBike], "") << "a plain robot has no skins";
    ASSERT_NE(g_riders[5], nullptr);
    EXPECT_STREQ(g_riders[5]->number, "25");
    EXPECT_EQ(bike_of(5), "cr125") << "roster rider 25 rides a cr125";
    EXPECT_STREQ(g_riders[5]->texture[kTextureBike], "@cr125-blue.png");
    EXPECT_EQ(g_riders[6], nullptr);
    EXPECT_EQ(g_riders[7], nullptr);
    ASSERT_NE(g_riders[8], nullptr);
    EXPECT_NE(bike_of(8).find("250"), std::string::npos) << bike_of(8);

    // Without start gates the riders stand across the middle, 5 ft apart,
    // facing -z, off the ground.
    for (int slot : {0, 2, 3, 4, 5, 8}) {
        SCOPED_TRACE(slot);
        const BikeSpec& bike = bike_record(g_riders[slot]->parts.bike);
        const dReal* frame = dBodyGetPosition(g_riders[slot]->parts.body[kBodyFrame]);
        EXPECT_NEAR(frame[0], g_terrain->extent / 2 + slot * 5.0, 1e-5);
        EXPECT_NEAR(frame[2], g_terrain->extent / 2 + bike.frame_position[2], 1e-5);
        double ground = terrain_height(*g_terrain, float(frame[0]), float(frame[2]));
        // The frame's height minus the bike's frame offset must lie no more than a quarter foot
        // below the ground, and no part may touch the terrain.
        EXPECT_GT(frame[1] - bike.frame_position[1], ground - 0.25);
        EXPECT_FALSE(rider_touches_world(*g_riders[slot], *g_terrain));
    }
}

TEST_F(LineupReset, ATimeTrialHasOnlyThePlayerAndAResetFreesTheRidersBefore)
{
    int32_t lineup[kRiderSlots] = {};
    // Twelve robots in the first twelve slots; with no local rider the first filled slot is the
    // one viewed.
    for (int i = 0; i < 12; i++)
        lineup[i] = kLineupRobot;
    ASSERT_TRUE(reset_with(lineup));
    EXPECT_EQ(rider_count(), 12);
    EXPECT_EQ(g_track.viewed_slot, 0) << "no player: the first rider is viewed";

    // A null lineup gives a time trial: the twelve robots are freed and only the local rider is
    // created.
    ASSERT_TRUE(reset_with(nullptr));
    EXPECT_EQ(rider_count(), 1);
    ASSERT_NE(g_riders[0], nullptr);
    EXPECT_EQ(g_riders[0]->kind, kRiderLocal);
}

TEST_F(LineupReset, OldBikeNamesAreMappedAndUnknownBikesLeaveTheSlotEmpty)
{
    int32_t lineup[kRiderSlots] = {};
    lineup[0] = kLineupLocal;
    // An old bare name such as "kx250f" is mapped to its "(2008)" form; a name that is already
    // current passes through unchanged.
    ASSERT_TRUE(reset_with(lineup, "kx250f"));
    EXPECT_EQ(bike_of(0), "kx250f(2008)");
    ASSERT_TRUE(reset_with(lineup, "kx250f(2016)"));
    EXPECT_EQ(bike_of(0), "kx250f(2016)");
    // The lookup is case-sensitive, so "Kx250f" matches no bike. The slot stays empty, nothing is
    // viewed (-1), and the log says why.
    ASSERT_TRUE(reset_with(lineup, "Kx250f"));
    EXPECT_EQ(g_riders[0], nullptr) << "bike names match exactly";
    EXPECT_EQ(g_track.viewed_slot, -1);
    EXPECT_NE(log_text().find("No bike named 'Kx250f': slot 0 stays empty\n"), std::string::npos);

    for (const char* old : {"crf250", "kx250f", "rmz250", "yz250f"})
        EXPECT_EQ(std::string(map_old_bike_name(old)), std::string(old) + "(2008)");
    EXPECT_STREQ(map_old_bike_name("cr125"), "cr125");
}

// The viewed local rider leaves the reset with the player's setup on his
// bike, and the changes made before it are no longer news; a viewed robot
// keeps its own values.
TEST_F(LineupReset, TheLocalRiderGetsThePlayersSetupAndTheChangeMarksAreCleared)
{
    // The player's setup is shared by every test, so it is saved here and restored at the end.
    BikeSetup saved = player_setup();
    // Starting from defaults with the watch cleared means only the two lines read next count as
    // changes.
    player_mechanic() = SetupMechanic{};
    player_setup() = setup_defaults();
    setup_watch_clear(player_setup_watch(), player_setup());
    ASSERT_TRUE(setup_read_line(player_setup(), "roll_damping", "33"));
    ASSERT_TRUE(setup_read_line(player_setup(), "rear_brake_torque", "120"));

    int32_t lineup[kRiderSlots] = {};
    lineup[0] = kLineupRobot;
    // A robot in the viewed slot keeps its own roll damping of 60, yet the reset still clears the
    // player's change marks.
    ASSERT_TRUE(reset_with(lineup));
    ASSERT_EQ(g_track.viewed_slot, 0);
    EXPECT_EQ(g_riders[0]->setup.stability.roll_damping, 60.0f) << "a robot's own value";
    EXPECT_FALSE(setup_watch_update(player_setup_watch(), player_setup())) << "marks cleared all the same";

    // A new change after that reset. The player's rider in slot 3 must get both this 34 and the
    // brake torque of 120 read before the first reset.
    ASSERT_TRUE(setup_read_line(player_setup(), "roll_damping", "34"));
    lineup[0] = kLineupRobot;
    lineup[3] = kLineupLocal;
    ASSERT_TRUE(reset_with(lineup));
    ASSERT_EQ(g_track.viewed_slot, 3);
    EXPECT_EQ(g_riders[3]->setup.stability.roll_damping, 34.0f);
    EXPECT_EQ(g_riders[3]->setup.rear_brake_torque, 120.0f);
    EXPECT_EQ(g_riders[0]->setup.stability.roll_damping, 60.0f);
    EXPECT_FALSE(setup_watch_update(player_setup_watch(), player_setup()));
    // The notice the watch gives after the reset, a bare header line with no changed values
    // listed.
    EXPECT_EQ(setup_change_notice(player_setup_watch()),
              "[SPAM] Setup change ----------------------------------------\n");
    EXPECT_TRUE(posted_besides_memory().empty()) << "placed at rest: nothing refused";

    // Puts the shared setup, mechanic and watch back as they were before this test.
    player_setup() = saved;
    player_mechanic() = SetupMechanic{};
    setup_watch_clear(player_setup_watch(), player_setup());
}

// ---------------------------------------------------------------- scenery

// n = 3: 17 x 17 samples 4 ft apart (64 ft across), flat at height 2.
std::string flat_terrain()
{
    // Exponent 3 gives (2 << 3) + 1 = 17 samples a side, 4 ft apart, covering 64 ft. All samples
    // are zero, so every height equals the lowest, 2 ft.
    return "3 4 2 10\n:" + std::string(17 * 17 * 2, '\0');
}
// One byte per tile: an 8 x 8 tile map, every tile using surface 0.
const std::string kFlatTilemap(64, '\0');

// A track with every scenery file. The wall stands 8 ft in front of where
// the first rider lines up (32, 32), facing -z; its shape is one sphere of
// 1.5 ft resting on the ground. The wall's model is named twice.
const std::string kSceneryStatues = "[ 32 0 24 ] 0 @s/wall.rg null @s/wall.shp\n"
                                    "[ 10 0 50 ] 0.5 @s/tent.rg null null\n"
                                    "[ 50 0 50 ] 0 @s/wall.rg null null\n";
// One sphere with centre (0, 1.5, 0) and radius 1.5, so its bottom touches the ground. At the
// wall's place (32, 24) its near side is at z = 24 + 1.5 = 25.5.
const std::string kWallShape = "1\n0 1.5 0 1.5 0.5 5000 100\n";
// Plain bytes, used only so the digest tests can tell which model files were hashed and how often.
const std::string kWallModel = "wall model, first cut";
const std::string kTentModel = "tent model";

std::vector<std::pair<std::string, std::string>> scenery_track(const std::string& statues = kSceneryStatues)
{
    return {
        {"terrain.hf", flat_terrain()},
        {"tileinfo", kTileinfo},
        {"tilemap", kFlatTilemap},
        {"lighting", "near_plane 0.5\n"},
        {"timing_gates", "gates\n"},
        {"flaggers", "[ 10 0 10 ] [ 12 0 10 ] 6 0.5 3\n"
                     "@start0.png @start1.png @start2.png @start3.png @start4.png\n"
                     "[ 14 1 10 ] 4 1 @lap0.png @lap1.png @lap2.png @lap3.png\n"
                     "[ 20 0 20 ] 6 0.5 3 4 -1 7 @idle.png @wave.png\n"},
        {"billboards", "[ 5 1 6 ] 8 0.75 @tree.png\n[ 7 0 9 ] 3 2 #ff0000#@banner.png\n"},
        {"statues", statues},
        {"wall.shp", kWallShape},
        {"wall.rg", kWallModel},
        {"tent.rg", kTentModel},
        {"cameras", "fov 60\ngate 0 1\naddcamera 10 5 10\naddcamera 20 5 20\n"},
    };
}

// The billboards every loaded track keeps for flying dirt, ahead of its own.
constexpr size_t kDirtBillboards = 2000;

// Checks every part of a track's scenery that must not outlive the track, including every
// gate-camera entry for a checkpoint.
void expect_no_scenery()
{
    EXPECT_TRUE(g_scenery.statues.empty());
    EXPECT_TRUE(g_statue_cells.statues.empty()) << "no rider may hit the last track's statues";
    EXPECT_FALSE(g_scenery.flaggers.has_starter);
    EXPECT_FALSE(g_scenery.flaggers.has_lap_board);
    EXPECT_TRUE(g_scenery.flaggers.extra.empty());
    EXPECT_TRUE(g_scenery.cameras.empty());
    for (int32_t checkpoint = 0; checkpoint < kGateCameraEntries; checkpoint++)
        ASSERT_EQ(camera_for_checkpoint(checkpoint), -1) << checkpoint;
}

class SceneryReset : public Reset {
protected:
    void TearDown() override
    {
        Reset::TearDown();
        // Shapes are cached by name for the run; the next test's "@s/wall.shp"
        // is another file.
        shape_free_all();
    }
};

TEST_F(SceneryReset, EveryFileIsReadInItsPlaceAndGoesWithTheTrack)
{
    write_track("s", scenery_track());
    write_track("bare", {{"terrain.hf", flat_terrain()}, {"tileinfo", kTileinfo}, {"tilemap", kFlatTilemap}});
    // With everything readable, only the texture memory line is posted.
    ASSERT_TRUE(reset("s", 1));
    EXPECT_EQ(g_posted, std::vector<std::string>{"0 MB texture memory used\n"}) << "nothing is missing";

    const SceneryState& s = g_scenery;
    // Dirt pieces first, hidden and without pictures; then the three flag
    // men; then the file's two billboards.
    ASSERT_EQ(s.billboards.size(), kDirtBillboards + 3 + 2);
    // The first kDirtBillboards entries are the hidden dirt pieces. After them come the starter,
    // the lap board and the extra flag man, and then the file's own billboards from index 2003.
    for (size_t i = 0; i < kDirtBillboards; i++) {
        ASSERT_FALSE(s.billboards[i].visible) << i;
        ASSERT_EQ(s.billboards[i].picture, -1) << i;
    }
    EXPECT_EQ(s.first_file_billboard, int32_t(kDirtBillboards + 3));
    const Flaggers& f = s.flaggers;
    ASSERT_TRUE(f.has_starter);
    ASSERT_TRUE(f.has_lap_board);
    ASSERT_EQ(f.extra.size(), 1u);
    EXPECT_EQ(f.starter.billboard, int32_t(kDirtBillboards));
    EXPECT_EQ(f.lap_board.billboard, int32_t(kDirtBillboards + 1));
    EXPECT_STREQ(scenery_name(f.starter.pictures[4]), "@start4.png");
    EXPECT_FLOAT_EQ(f.starter.walk_time, 3.0f);
    // The "timing_gates" file here holds only "gates", so no checkpoints are known and the extra
    // flag man watches none.
    for (int32_t checkpoint : f.extra[0].checkpoints)
        EXPECT_EQ(checkpoint, -1) << "no timing gates yet: no checkpoint to watch";
    const Billboard& lap = s.billboards[size_t(f.lap_board.billboard)];
    // A billboard's height is added to the ground at its place: 1 + 2 = 3. The tree at [5 1 6]
    // ends up at 3 the same way.
    EXPECT_FLOAT_EQ(lap.position[1], 3.0f) << "1 ft above the ground at 2";
    const Billboard& tree = s.billboards[kDirtBillboards + 3];
    EXPECT_STREQ(scenery_name(tree.picture), "@tree.png");
    EXPECT_FLOAT_EQ(tree.position[1], 3.0f);
    EXPECT_FLOAT_EQ(tree.size, 8.0f);
    const Billboard& banner = s.billboards[kDirtBillboards + 4];
    EXPECT_STREQ(scenery_name(banner.picture), "@banner.png");
    // The "#ff0000#" prefix in the billboards file gives the banner its colour, 255, 0, 0.
    EXPECT_EQ(banner.colour[0], 255);
    EXPECT_EQ(banner.colour[1], 0);
    EXPECT_EQ(banner.colour[2], 0);

    ASSERT_EQ(s.statues.size(), 3u);
    EXPECT_EQ(s.first_file_statue, 0);
    EXPECT_STREQ(scenery_name(s.statues[0].model), "@s/wall.rg");
    EXPECT_NE(s.statues[0].shape, nullptr);
    // The tent's shape is "null", so it has no collision shape.
    EXPECT_EQ(s.statues[1].shape, nullptr);
    // The statue's height of 0 puts it on the ground at 2.
    EXPECT_FLOAT_EQ(s.statues[0].position[1], 2.0f);
    // One collision record per statue, and the wall found in its cell.
    ASSERT_EQ(g_statue_cells.statues.size(), 3u);
    EXPECT_NE(g_statue_cells.statues[0].shape.shape, nullptr);
    // A statue no rider has touched keeps -1 as its last touch.
    EXPECT_EQ(g_statue_cells.statues[0].last_touch_tic, -1);
    std::vector<int32_t> near;
    // A box from x 31 to 33 and z 23 to 25 around the wall's place returns the wall alone.
    statue_cells_find(g_statue_cells, 31, 33, 23, 25, near);
    EXPECT_EQ(near, std::vector<int32_t>{0});

    ASSERT_EQ(s.cameras.size(), 2u);
    EXPECT_FLOAT_EQ(s.cameras[0].fov, 60.0f);
    // The "fov 60" line gives the first camera 60 while the second has 90. The second camera's
    // height of 5 over ground at 2 makes 7.
    EXPECT_FLOAT_EQ(s.cameras[1].fov, 90.0f);
    EXPECT_FLOAT_EQ(s.cameras[1].position[1], 7.0f);
    // Checkpoints 0 and 1 have camera 0, and checkpoint 2 has none.
    EXPECT_EQ(camera_for_checkpoint(0), 0);
    EXPECT_EQ(camera_for_checkpoint(1), 0);
    EXPECT_EQ(camera_for_checkpoint(2), -1);
    EXPECT_FLOAT_EQ(g_lighting.lighting.near_plane, 0.5f);

    // The files in the reset's order, each with its loading texts.
    std::string log = log_text();
    const char* in_order[] = {"Loading lighting\n",
                              "after hf creation\n",
                              "Loading flaggers\n",
                              "Loading flaggers...done\n",
                              "after flagger creation\n",
                              "Loading billboards\n",
                              "Loading billboards...done\n",
                              "after billboard creation\n",
                              "Loading statues\n",
                              "Loading statues...done\n",
                              "Loading map\n",
                              "after statue creation\n",
                              "Loading map...done\n",
                              "Track digest ",
                              "2 cameras found\n",
                              "Loading bikes\n"};
    size_t at = 0;
    for (const char* line : in_order) {
        size_t found = log.find(line, at);
        EXPECT_NE(found, std::string::npos) << line;
        if (found != std::string::npos)
            at = found;
    }
    // Each of these steps runs, so none of them reports that it is not built.
    for (const char* gone : {"Flaggers not built", "Billboards not built", "Statues not built", "cameras not built"})
        EXPECT_EQ(log.find(gone), std::string::npos) << gone;

    // The same track again keeps its scenery as it is, not read twice.
    ASSERT_TRUE(reset("s"));
    EXPECT_EQ(s.billboards.size(), kDirtBillboards + 5);
    EXPECT_EQ(s.statues.size(), 3u);
    EXPECT_EQ(g_statue_cells.statues.size(), 3u);
    EXPECT_EQ(s.cameras.size(), 2u);
    EXPECT_EQ(count_of(log_text(), "Loading statues\n"), 1u);

    // A track without scenery files leaves nothing of the last one's.
    ASSERT_TRUE(reset("bare", 1));
    expect_no_scenery();
    EXPECT_EQ(s.billboards.size(), kDirtBillboards) << "only the dirt pieces";
    EXPECT_EQ(s.first_file_billboard, int32_t(kDirtBillboards));
    EXPECT_FLOAT_EQ(g_lighting.lighting.near_plane, 0.25f);
    log = log_text();
    // Flag men are looked for on every load. Billboards and statues are announced only when their
    // file opens, so the bare track adds neither line.
    EXPECT_EQ(count_of(log, "Loading flaggers\n"), 2u) << "flag men are looked for on every track";
    EXPECT_EQ(count_of(log, "Loading billboards\n"), 1u) << "only a file that opens is announced";
    EXPECT_EQ(count_of(log, "Loading statues\n"), 1u);
    EXPECT_EQ(count_of(log, "0 cameras found\n"), 1u);

    // Freeing the track, as shutdown does, takes the scenery too.
    ASSERT_TRUE(reset("s"));
    ASSERT_FALSE(g_statue_cells.statues.empty());
    track_free();
    expect_no_scenery();
    EXPECT_TRUE(s.billboards.empty());
}

TEST_F(SceneryReset, TheTrackDigestTakesEachStatueModelOnceInStatueOrder)
{
    const std::string hf = flat_terrain();
    // The digested bytes before the models: terrain, tilemap, tileinfo, gates and statues.
    // Lighting, flaggers, billboards, cameras and the shape file add nothing.
    auto prefix = [&](const std::string& statues) { return hf + kFlatTilemap + kTileinfo + "gates\n" + statues; };
    struct {
        const char* what;
        std::string statues;
        std::string wall;      // the bytes of "wall.rg"
        std::string digested;  // after "statues"
    } cases[] = {
        {"wall, tent, wall again", kSceneryStatues, kWallModel, kWallModel + kTentModel},
        {"one byte of the wall changed", kSceneryStatues, "wall model, first cuT",
         "wall model, first cuT" + kTentModel},
        {"tent first", "[ 1 0 1 ] 0 @s/tent.rg null null\n[ 2 0 2 ] 0 @s/wall.rg null null\n", kWallModel,
         kTentModel + kWallModel},
        {"a missing model adds nothing", "[ 1 0 1 ] 0 @s/none.rg null null\n[ 2 0 2 ] 0 @s/tent.rg null null\n",
         kWallModel, kTentModel},
        {"a statue without a model", "[ 1 0 1 ] 0 null @pic.png null\n", kWallModel, ""},
    };
    std::vector<std::string> digests;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Rewrites the whole track and then overwrites "wall.rg" with this case's bytes.
        write_track("s", scenery_track(c.statues));
        write_track("s", {{"wall.rg", c.wall}});
        // The folder stays "s" every time, so the reload is forced; otherwise the old track, and
        // its digest, would be kept.
        track_force_reload();
        ASSERT_TRUE(reset("s"));
        EXPECT_EQ(std::string(g_track.digest), digest_of(prefix(c.statues) + c.digested));
        digests.emplace_back(g_track.digest);
    }
    EXPECT_NE(digests[0], digests[1]) << "a changed model is a different track";
}

// Resets that line riders up in a real physics world on the scenery track.
class SceneryRide : public SceneryReset {
protected:
    // Scenery tests that also need riders get a physics world before each reset.
    void SetUp() override
    {
        SceneryReset::SetUp();
        ASSERT_TRUE(sim_world_create());
    }
    void TearDown() override
    {
        rider_free_all();
        sim_world_destroy();
        SceneryReset::TearDown();
    }
};

// The player rolls at 12 ft/s straight at the wall's place, 8 ft ahead.
// With the wall's shape he is stopped short of it and the wall keeps the
// tic he touched it; without one he rolls through where it stands.
TEST_F(SceneryRide, ARiderRollingIntoAShapedStatueIsStoppedAndTheStatueKeepsTheTic)
{
    struct {
        const char* what;
        const char* shape;
        bool stopped;
    } cases[] = {{"with its shape", "@s/wall.shp", true}, {"without a shape", "null", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A single statue at the wall's place, with or without the wall's shape.
        write_track("s", scenery_track("[ 32 0 24 ] 0 @s/wall.rg null " + std::string(c.shape) + "\n"));
        track_force_reload();
        int32_t lineup[kRiderSlots] = {};
        lineup[0] = kLineupLocal;
        ResetRequest request{};
        request.lineup = lineup;
        request.track_folder = "s";
        request.laps = 1000;
        ASSERT_TRUE(reset_race(request));
        ASSERT_NE(g_riders[0], nullptr);
        RiderSlot& r = *g_riders[0];
        ASSERT_EQ(g_statue_cells.statues.size(), 1u);
        const StatueCollider& wall = g_statue_cells.statues[0];
        EXPECT_EQ(wall.shape.shape != nullptr, c.stopped);

        // Every body of the rider moves toward -z at 12 ft/s without spinning, so the rider rolls
        // straight at the wall's place 8 ft ahead.
        for (dBodyID body : r.parts.body) {
            dBodySetLinearVel(body, 0, 0, -12);
            dBodySetAngularVel(body, 0, 0, 0);
        }
        double nearest = 1e9;
        int32_t first_touch = -1;
        // Sim tics are numbered from 1, so a last touch above 0 means the wall was touched, while
        // -1 means never.
        for (int32_t tic = 1; tic <= 192; tic++) {
            sim_tic(*g_terrain, tic);
            // The front wheel's least z over the run; against the wall it must stay beyond the
            // sphere's near side at 25.5.
            nearest = std::min(nearest, dBodyGetPosition(r.parts.body[kBodyFrontWheel])[2]);
            if (first_touch < 0 && wall.last_touch_tic > 0)
                first_touch = wall.last_touch_tic;
        }
        const dReal* frame = dBodyGetPosition(r.parts.body[kBodyFrame]);
        ASSERT_TRUE(std::isfinite(frame[0]) && std::isfinite(frame[1]) && std::isfinite(frame[2]));
        if (c.stopped) {
            // The sphere's near side is at z = 25.5: the front wheel's
            // centre never gets past it, and the rider ends up at rest
            // against the wall, still touching it.
            EXPECT_GT(nearest, 25.5) << "the rider went into the wall";
            EXPECT_GT(first_touch, 0) << "the wall never felt him";
            EXPECT_GT(dBodyGetLinearVel(r.parts.body[kBodyFrame])[2], -1.0) << "still rolling on";
            EXPECT_GE(wall.last_touch_tic, first_touch);
        } else {
            // Without a shape the wheel must get below 22.5, 1.5 ft past the wall's centre at 24.
            EXPECT_LT(nearest, 22.5) << "nothing stood in his way";
            EXPECT_EQ(wall.last_touch_tic, -1);
        }
    }
}

// Every track of the generated release, read from the base archive in the
// build folder.
class ReleaseReset : public Reset {
protected:
    // "@" names are resolved against the build folder from here on, once the search folders have
    // been rebuilt from the changed SL_HOME.
    void SetUp() override
    {
        Reset::SetUp();
        setenv("SL_HOME", SL_BUILD_DIR, 1);
        search_folders_reset();
    }

    // Keeps only whether the open succeeded; the stream is closed before the pointer is tested
    // against null.
    static bool exists(const std::string& name)
    {
        DataStream* stream = stream_open(name.c_str(), "rb");
        stream_close(stream);
        return stream != nullptr;
    }

    // An unreadable file gives an empty string, so it adds nothing when a test joins files into
    // expected digest bytes.
    static std::string contents(const std::string& name)
    {
        std::optional<std::string> text = read_data(name.c_str());
        return text ? *text : std::string();
    }
};

TEST_F(ReleaseReset, EveryTrackLoadsOrLacksItsSurfaceFiles)
{
    ASSERT_TRUE(scan_tracks());
    ASSERT_GE(track_count(), 1);
    for (int i = 0; i < track_count(); i++) {
        std::string folder = track_folder(i);
        SCOPED_TRACE(folder);
        std::string at = "@" + folder + "/";
        // A track can load only with a surface list (tileinfo or texturelist) and a tilemap.
        bool surfaces = (exists(at + "tileinfo") || exists(at + "texturelist")) && exists(at + "tilemap");
        g_posted.clear();
        bool loaded = reset(folder.c_str());
        EXPECT_EQ(loaded, surfaces);
        if (!loaded) {
            // With a surface list present the missing file must be the tilemap. With neither list
            // present the texturelist is the one named, whether or not a tilemap exists.
            std::string lacking = exists(at + "tileinfo") || exists(at + "texturelist") ? "tilemap" : "texturelist";
            EXPECT_EQ(g_posted, std::vector<std::string>{"Can't open '" + at + lacking + "'"});
            EXPECT_EQ(g_terrain, nullptr);
            continue;
        }

        const Terrain& t = *g_terrain;
        // The header as the file gives it, and the samples when they are inline.
        std::string hf = contents(at + "terrain.hf");
        int exponent = 0;
        float spacing = 0, lowest = 0, highest = 0;
        int used = 0;
        // %n is not counted, hence 4. The space before it skips the newline, so used ends at ':'
        // when the samples are inline.
        ASSERT_EQ(sscanf(hf.c_str(), "%d %f %f %f %n", &exponent, &spacing, &lowest, &highest, &used), 4);
        EXPECT_EQ(t.size_exponent, exponent);
        // Exponent 1 gives 5 samples a side and exponent 3 gives 17.
        EXPECT_EQ(t.samples, (2 << exponent) + 1);
        EXPECT_EQ(t.spacing, spacing);
        EXPECT_EQ(t.lowest, lowest);
        EXPECT_EQ(t.highest, highest);
        size_t count = size_t(t.samples) * size_t(t.samples);
        if (size_t(used) < hf.size() && hf[size_t(used)] == ':') {
            std::string samples = hf.substr(size_t(used) + 1);
            ASSERT_EQ(samples.size(), 2 * count);
            EXPECT_EQ(std::string(t.sample_digest), digest_of(samples));
            // Every 97th sample is compared. A raw value of 0 gives the lowest height and 65535
            // the highest, computed in double before the cast to float.
            for (size_t s = 0; s < count; s += 97) {
                auto v = uint16_t(uint8_t(samples[2 * s]) | (uint8_t(samples[2 * s + 1]) << 8));
                ASSERT_EQ(t.heights[s], float(lowest + (double(highest) - lowest) * v / 65535.0)) << s;
            }
        } else if (exists(at + "terrain.png")) {
            // Image row r and column c give sample (c, r), the last row and
            // column repeated when the image is smaller.
            int width = 0, height = 0;
            uint16_t* image = nullptr;
            ASSERT_TRUE(image_load_grey16((at + "terrain.png").c_str(), &width, &height, &image));
            std::string stored;
            // Clamped indexes repeat the image's last row and column. The bytes are rebuilt low
            // byte first because the sample digest covers the samples, not the PNG file.
            for (int r = 0; r < t.samples; r++) {
                for (int c = 0; c < t.samples; c++) {
                    uint16_t v = image[std::min(r, height - 1) * width + std::min(c, width - 1)];
                    stored += char(v & 0xFF);
                    stored += char(v >> 8);
                    if ((r * t.samples + c) % 97 == 0) {
                        ASSERT_EQ(t.heights[r * t.samples + c],
                                  float(lowest + (double(highest) - lowest) * v / 65535.0)) << c << ", " << r;
                    }
                }
            }
            mem_free(image);
            EXPECT_EQ(std::string(t.sample_digest), digest_of(stored));
        }
        // Freshly loaded heights stay within the header's range, and the base heights match them.
        for (size_t s = 0; s < count; s++)
            ASSERT_TRUE(t.heights[s] >= t.lowest && t.heights[s] <= t.highest) << s;
        for (size_t s = 0; s < count; s++)
            ASSERT_EQ(t.base_heights[s], t.heights[s]) << s;

        Image shadows{};
        // Shadows are optional. Where present, each light value is 255 minus the first channel of
        // that pixel.
        if (image_load_pgm((at + "shadows.pgm").c_str(), &shadows)) {
            ASSERT_EQ(shadows.width, t.samples);
            ASSERT_EQ(shadows.height, t.samples);
            for (size_t s = 0; s < count; s++)
                ASSERT_EQ(t.light_map[s], 255 - shadows.pixels[s * size_t(shadows.channels)]) << s;
            image_free(&shadows);
        }

        ASSERT_GE(t.surface_count, 1);
        EXPECT_TRUE(posted_besides_memory().empty())
            << "the release's surface files give no warnings: " << g_posted.front();
        std::string tile_file = contents(at + "tilemap");
        size_t tiles = size_t(t.tiles_per_side) * size_t(t.tiles_per_side);
        ASSERT_EQ(tile_file.size(), tiles);
        for (size_t s = 0; s < tiles; s++)
            ASSERT_EQ(t.tile_map[s], std::min(int(uint8_t(tile_file[s])), t.surface_count - 1)) << s;

        // The digest in the loader's order: the scanned track files, then gates and statues, then
        // each model named by a statue.
        std::string digested;
        for (const char* file : kScannedTrackFileNames)
            digested += contents(at + file);
        digested += contents(at + "timing_gates") + contents(at + "statues");
        // Then each statue model once, in statue order.
        std::vector<int32_t> models;
        for (const Statue& s : g_scenery.statues)
            if (s.model >= 0 && std::find(models.begin(), models.end(), s.model) == models.end()) {
                models.push_back(s.model);
                digested += contents(scenery_name(s.model));
            }
        EXPECT_EQ(std::string(g_track.digest), digest_of(digested));

        const Lighting& l = g_lighting.lighting;
        EXPECT_NEAR(std::sqrt(l.sun_vector[0] * l.sun_vector[0] + l.sun_vector[1] * l.sun_vector[1] +
                              l.sun_vector[2] * l.sun_vector[2]),
                    1.0f, 1e-5f);
        EXPECT_GE(l.far_plane, l.near_plane);
        EXPECT_FLOAT_EQ(g_track.camera_position[1],
                        terrain_height(t, g_track.camera_position[0], g_track.camera_position[2]) + 5.0f);
        // Over the viewed rider's start place behind the gate, turned the
        // way the riders start.
        float start[3], heading = 0;
        // The viewed slot can be -1 when no rider was created, so slot 0's start place is used
        // then. The camera must stand within 3 ft of that place and face the riders' heading.
        ASSERT_TRUE(start_position_at_gates(t, std::max(g_track.viewed_slot, 0), start, &heading));
        EXPECT_NEAR(g_track.camera_position[0], start[0], 3.0f);
        EXPECT_NEAR(g_track.camera_position[2], start[2], 3.0f);
        EXPECT_FLOAT_EQ(g_track.camera_yaw, heading);
    }
}

}  // namespace

// Every member of the base archive goes through the loader the game reads it
// with. A new kind of member must be added here with its loader, so nothing
// ships that the game cannot read.
TEST_F(ReleaseReset, EveryMemberLoadsThroughTheGamesOwnLoader)
{
    // The track list is needed for series events and for "desc" members, which are looked up by
    // folder.
    ASSERT_TRUE(scan_tracks());
    file_index_build();
    auto ends_with = [](const std::string& s, const std::string& tail) {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    };
    int checked = 0;
    for (int i = 0; i < file_index_count(); i++) {
        // The build folder is the data folder here: only the archive's
        // members are the release.
        const IndexEntry* row = file_index_entry(i);
        // Only rows of rank 2 and above that come from the "zzzz.saf" archive are checked.
        if (row->rank < 2 || !ends_with(row->container, "/zzzz.saf"))
            continue;
        std::string name = row->relative;
        // Stored forms are read through the plain name.
        for (const char* suffix : {".gz", ".scram"})
            if (ends_with(name, suffix))
                name.resize(name.size() - strlen(suffix));
        std::string at = "@" + name;
        SCOPED_TRACE(at);
        checked++;
        // The base is the part after the last slash, and the folder everything before it. A name
        // without a slash has an empty folder.
        size_t slash = name.find('/');
        std::string base = slash == std::string::npos ? name : name.substr(name.rfind('/') + 1);
        std::string folder = slash == std::string::npos ? "" : name.substr(0, name.rfind('/'));
        if (base == "terrain.png") {
            int width = 0, height = 0;
            uint16_t* samples = nullptr;
            EXPECT_TRUE(image_load_grey16(at.c_str(), &width, &height, &samples));
            mem_free(samples);
        } else if (ends_with(base, ".png") || ends_with(base, ".ppm")) {
            // "LINK" files are followed to the picture they name.
            Image image{};
            EXPECT_TRUE(image_load_rgba(at.c_str(), &image));
            EXPECT_GT(image.width, 0);
            image_free(&image);
        } else if (ends_with(base, ".rg")) {
            // Models, compressed or not, read by their plain name.
            ModelFile model{};
            EXPECT_TRUE(model_file_read(at.c_str(), model)) << model.error;
            EXPECT_FALSE(model.meshes.empty());
        } else if (ends_with(base, ".png.info")) {
            // A picture's side text: its picture is there and it says something.
            Image image{};
            // Drops ".info", 5 characters, to reach the picture the text belongs to.
            EXPECT_TRUE(image_load_rgba(at.substr(0, at.size() - 5).c_str(), &image));
            image_free(&image);
            EXPECT_FALSE(contents(at).empty());
        } else if (ends_with(base, ".pgm")) {
            Image image{};
            EXPECT_TRUE(image_load_pgm(at.c_str(), &image));
            image_free(&image);
        } else if (base == "lighting") {
            g_posted.clear();
            EXPECT_TRUE(read_lighting(at.c_str()));
            EXPECT_TRUE(g_posted.empty()) << g_posted.front();
            // Resets the lighting so the next member reads from defaults.
            lighting_reset();
        } else if (ends_with(base, ".shp")) {
            // Shapes stay cached by name and are all freed once after the loop.
            const CollisionShape* shape = shape_load(at.c_str());
            EXPECT_NE(shape, nullptr);
            if (shape) {
                EXPECT_FALSE(shape->spheres.empty());
                for (const ShapeSphere& sphere : shape->spheres)
                    EXPECT_GT(sphere.radius, 0.0);
            }
        } else if (base == "billboards" || base == "statues" || base == "flaggers" || base == "cameras") {
            // Scenery on flat ground: every record reads, with every model,
            // picture and shape it names.
            scenery_reset();
            g_posted.clear();
            bool opened = base == "billboards" ? read_billboards(at.c_str(), nullptr)
                          : base == "statues"  ? read_statues(at.c_str(), nullptr)
                          : base == "flaggers" ? read_flaggers(at.c_str(), nullptr, 1024)
                                               : read_cameras(at.c_str(), nullptr, 0);
            EXPECT_TRUE(opened);
            EXPECT_TRUE(g_posted.empty()) << g_posted.front();
            size_t records = g_scenery.billboards.size() + g_scenery.statues.size() + g_scenery.cameras.size();
            EXPECT_GT(records, 0u);
            scenery_reset();
        } else if (base == "timing_gates") {
            // Every gate piece and checkpoint reads, and both laps name only
            // checkpoints there are.
            scenery_reset();
            timing_gates_reset();
            g_posted.clear();
            EXPECT_TRUE(read_timing_gates(at.c_str(), nullptr, 0));
            EXPECT_TRUE(g_posted.empty()) << g_posted.front();
            EXPECT_GT(g_timing.gates.size(), 0u);
            // A track's timing file needs more than 2 checkpoints.
            EXPECT_GT(g_timing.checkpoints.size(), 2u);
            EXPECT_FALSE(g_timing.first_lap.empty());
            EXPECT_FALSE(g_timing.normal_lap.empty());
            timing_gates_reset();
            scenery_reset();
        } else if (ends_with(base, ".series")) {
            // A season of at least three events over the release's tracks,
            // against roster robots, scored 25-22-20 ... down to 1 in every
            // moto and every round, the last moto ending a round.
            Series series;
            // Series files are read by their plain name without the "@".
            ASSERT_TRUE(read_series(name.c_str(), series, 0));
            EXPECT_EQ(series.completed, 0);
            EXPECT_GE(series.events.size(), 3u);
            EXPECT_GE(series.robots.size(), 10u);
            // Each robot number must be one the roster can hand out.
            for (int32_t number : series.robots)
                EXPECT_GE(roster_take_number(number), 0) << number;
            // The 20 scored places, padded with zeros up to the number of rider slots.
            const int32_t kPoints[] = {25, 22, 20, 18, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
            std::vector<int32_t> expected(std::begin(kPoints), std::end(kPoints));
            expected.resize(kRiderSlots, 0);
            std::vector<std::string> tracks;
            for (const SeriesEvent& e : series.events) {
                SCOPED_TRACE(e.name);
                tracks.push_back(track_folder(e.track));
                EXPECT_TRUE(e.laps > 0 || e.minutes > 0);
                EXPECT_EQ(std::vector<int32_t>(e.moto_points.begin(), e.moto_points.end()), expected);
                // Round points are checked only on events that end a round, and the season's last
                // event has to end one.
                if (series_ends_round(e)) {
                    EXPECT_EQ(std::vector<int32_t>(e.round_points.begin(), e.round_points.end()), expected);
                }
            }
            EXPECT_TRUE(series_ends_round(series.events.back()));
            for (const char* track : {"hillside", "stadium"})
                EXPECT_NE(std::find(tracks.begin(), tracks.end(), track), tracks.end()) << track;
        } else if (base == "desc") {
            EXPECT_GE(track_find(folder.c_str()), 0);
        } else if (base == "terrain.hf" || base == "tileinfo" || base == "tilemap") {
            // The track loads whole, with no warnings from its surface files.
            g_posted.clear();
            // Any of the three surface files triggers a full reset of its track, which must post
            // nothing but the memory line.
            EXPECT_TRUE(reset(folder.c_str()));
            EXPECT_TRUE(posted_besides_memory().empty()) << g_posted.front();
        } else {
            // A member of a kind with no branch here fails the test.
            ADD_FAILURE() << "no loader is checked for this member";
        }
    }
    shape_free_all();
    // More than 10 members ensures the archive was found and read.
    EXPECT_GT(checked, 10);
}
