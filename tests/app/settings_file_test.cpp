// The settings file: its text for the defaults, reading every form of value
// (clamps, exact choices, old keys, bindings, long and broken lines), the
// stability preset through the file, the video presets, and writing it so
// that a failed write never costs the old file.
#include "app/display_modes.h"
#include "app/settings_defaults.h"
#include "app/settings_file.h"
#include "files/replace_file.h"

#include "../files/file_test_support.h"
#include "files/bindings.h"
#include "files/folders.h"
#include "sim/bike_table.h"
#include "sim/setup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Splits on '\n' and drops the feeds. A final feed adds no empty last line, because the loop stops
// once `at` reaches the size, but two feeds in a row give an empty line. For example, "a\n\nb\n"
// gives "a", "", "b", and "" gives no lines at all.
std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // A last line without a feed runs to the end of the text.
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(at, end - at));
        // Steps past the feed. When `end` was set to the size, `at` becomes size + 1 and the loop
        // ends.
        at = end + 1;
    }
    return lines;
}

// The text with the line of `key` replaced by `line`, or removed when
// `line` is empty.
std::string with_line(const std::string& text, const std::string& key, const std::string& line)
{
    // Every kept line is written back with its own '\n', so the result always ends in a feed, even
    // when the input's last line had none.
    std::string out;
    bool found = false;
    for (const std::string& l : split_lines(text)) {
        // Matching on key + "=" rather than on the key alone keeps "server_name" from also
        // catching the "server_name_hist00=" lines.
        if (l.starts_with(key + "=")) {
            found = true;
            // An empty replacement drops the line. The cases use this for a key that the writer
            // leaves out, such as an unbound binding.
            if (!line.empty())
                out += line + "\n";
        } else {
            out += l + "\n";
        }
    }
    // A key that appears on no line fails the test. Otherwise a misspelt key in a case would
    // quietly compare against the unchanged defaults.
    EXPECT_TRUE(found) << key;
    return out;
}

// The bike setup a fresh player has: the default bike with the stability
// preset of stability 100.
std::string default_setup_block()
{
    // Builds the fresh setup block through the same setup calls the game uses, rather than
    // spelling its lines out, so this text follows the setup writer's own keys and order.
    BikeSetup setup = setup_defaults();
    setup_read_line(setup, "bike", "yz250f(2017)");
    setup_apply_stability(setup, 100);
    std::string block;
    setup_write(setup, block);
    return block;
}

// Formats one integer into a key of at most 31 characters. For example, ("slot%02d=", 7) gives
// "slot07=" and ("server_name_hist%02d=", 15) gives "server_name_hist15=".
std::string numbered(const char* format, int i)
{
    char key[32];
    snprintf(key, sizeof key, format, i);
    return key;
}

// Everything before the bike setup's keys in a fresh file.
std::string default_head()
{
    // Twelve lines. With the 40 slot lines and the two lines after them, they make the 54 head
    // lines counted later.
    std::string t = "xres=640\nyres=480\ndraw_fps=0\ndraw_time=0\ndraw_ping=0\ndraw_speed=0\n"
                    "spy=0\ntrack=\nrecord=No\nskill=Novice\nminutes=0.000000\nlaps=5.000000\n";
    for (int i = 0; i < 40; i++) {
        // Slot 19 holds the human player and slots 17, 18 and 20 to 22 hold robots. Every other
        // slot is empty.
        const char* kind = i == 19 ? "Human" : (i >= 17 && i <= 22) ? "Robot" : "Empty";
        t += numbered("slot%02d=", i) + kind + "\n";
    }
    t += "ghost_fade_distance=10.000000\ntime_trial_abort=Yes\n";
    return t;
}

// Everything after the bike setup's keys in a fresh file.
std::string default_tail()
{
    // Two lines and then 16 empty history entries. With the 34 option lines and the 20 bindings
    // below, the tail has 72 lines.
    std::string t = "video_mode=Default Fullscreen\nserver_name=localhost\n";
    for (int i = 0; i < 16; i++)
        t += numbered("server_name_hist%02d=", i) + "\n";
    // A key binding is written as "(k)" followed by the key name. In the C++ literal, "(k)\\" is a
    // single backslash in the file.
    t += "ground_detail=70.000000\n"
         "ground_texture_detail=9.000000\n"
         "ground_mesh_dim=16x16\n"
         "ground_texture_levels=Low+High\n"
         "ground_texture_dim=128x128\n"
         "ground_texture_dim_new=1024x1024\n"
         "ground_texture_update_rate=1.000000\n"
         "ground_mipmaps=Yes\n"
         "texture_compress=No\n"
         "render_texture=Software\n"
         "use_shader=Yes\n"
         "roost_density=1000.000000\n"
         "treadmark_limit=100000.000000\n"
         "reshade_delay=0.000000\n"
         "terrain_resync_rate=0.000000\n"
         "lens_flare=Yes\n"
         "reflections=Yes\n"
         "hide_rider=No\n"
         "rigid_camera=No\n"
         "model_detail=50.000000\n"
         "model_texture_detail=9.000000\n"
         "fov=110.000000\n"
         "first_person_height=0.000000\n"
         "first_person_angle=0.000000\n"
         "first_person_gimbal=0.000000\n"
         "third_person_height=5.000000\n"
         "third_person_distance=10.000000\n"
         "volume=10.000000\n"
         "comp_volume=8.000000\n"
         "playback_mode=Playback Only\n"
         "billboard_optimize_lookahead=8\n"
         "message_lines=5\n"
         "demo_backups=1\n"
         "map_scale=1.000000\n"
         "throttle_key=(k)x\n"
         "front_brake_key=(k)c\n"
         "rear_brake_key=(k)v\n"
         "left_key=(k)left\n"
         "right_key=(k)right\n"
         "clutch_key=(k)z\n"
         "upshift_key=(k)up\n"
         "downshift_key=(k)down\n"
         "dab_key=(k)right ctrl\n"
         "back_up_key=(k)b\n"
         "lean_forward_key=(k)n\n"
         "lean_backward_key=(k)m\n"
         "pause_key=(k)pause\n"
         "step_key=(k).\n"
         "rewind_key=(k)\\\n"
         "skip_key=(k)/\n"
         "prev_key=(k)[\n"
         "next_key=(k)]\n"
         "console_key=(k)t\n"
         "screenshot_key=(k)s\n";
    return t;
}

std::string default_text()
{
    return default_head() + default_setup_block() + default_tail();
}

// A file in which every key outside the bike setup differs from its
// default, written exactly as the writer writes it.
std::string changed_head()
{
    // Every line here differs from its counterpart in default_head(), which the round-trip test
    // checks line by line.
    std::string t = "xres=1024\nyres=768\ndraw_fps=1\ndraw_time=2\ndraw_ping=1\ndraw_speed=1\n"
                    "spy=1\ntrack=hillside\nrecord=Yes\nskill=Expert\nminutes=12.000000\n"
                    "laps=3.000000\n";
    const char* kinds[] = {"Human", "Robot", "Robot (2 stroke)", "Robot (4 stroke)"};
    for (int i = 0; i < 40; i++) {
        // The default human slot becomes Empty and the default robot slots become "Robot (4
        // stroke)". The rest cycle through the four non-empty kinds by i % 4, so no slot keeps its
        // default Empty.
        const char* kind = i == 19 ? "Empty" : (i >= 17 && i <= 22) ? "Robot (4 stroke)" : kinds[i % 4];
        t += numbered("slot%02d=", i) + kind + "\n";
    }
    t += "ghost_fade_distance=25.000000\ntime_trial_abort=No\n";
    return t;
}

std::string changed_setup_block()
{
    // Stability is read before roll damping. A stability line applies its whole preset and
    // overwrites earlier values, so the order leaves roll damping at 33 and not at the preset's
    // value.
    BikeSetup setup = setup_defaults();
    setup_read_line(setup, "bike", bike_record(3).name);
    setup_read_line(setup, "name", "Test Rider");
    setup_read_line(setup, "number", "42");
    setup_read_line(setup, "stability", "50");
    setup_read_line(setup, "roll_damping", "33");
    setup_read_line(setup, "arcade", "No");
    std::string block;
    setup_write(setup, block);
    return block;
}

std::string changed_tail()
{
    // The bindings here use both forms: "(low,high)" before an axis name, and "(k)" before a key
    // name.
    std::string t = "video_mode=1024x768\nserver_name=race.example.org:19801\n";
    for (int i = 0; i < 16; i++)
        t += numbered("server_name_hist%02d=", i) + numbered("host%02d.example.org", i) + "\n";
    t += "ground_detail=33.000000\n"
         "ground_texture_detail=4.000000\n"
         "ground_mesh_dim=4x4\n"
         "ground_texture_levels=ExtraLow+Mid\n"
         "ground_texture_dim=512x512\n"
         "ground_texture_dim_new=256x256\n"
         "ground_texture_update_rate=7.000000\n"
         "ground_mipmaps=No\n"
         "texture_compress=Always\n"
         "render_texture=Shaders/Copy\n"
         "use_shader=No\n"
         "roost_density=120.000000\n"
         "treadmark_limit=5000.000000\n"
         "reshade_delay=3.000000\n"
         "terrain_resync_rate=2.000000\n"
         "lens_flare=No\n"
         "reflections=No\n"
         "hide_rider=Yes\n"
         "rigid_camera=Yes\n"
         "model_detail=66.000000\n"
         "model_texture_detail=3.000000\n"
         "fov=95.000000\n"
         "first_person_height=0.406250\n"
         "first_person_angle=12.000000\n"
         "first_person_gimbal=40.000000\n"
         "third_person_height=7.000000\n"
         "third_person_distance=22.000000\n"
         "volume=4.000000\n"
         "comp_volume=2.000000\n"
         "playback_mode=Race Against\n"
         "billboard_optimize_lookahead=3\n"
         "message_lines=9\n"
         "demo_backups=4\n"
         "map_scale=2.500000\n"
         "throttle_key=(0.100000,0.900000)Gamepad axis 5\n"
         "front_brake_key=(1.000000,-1.000000)Gamepad axis 2\n"
         "rear_brake_key=(k)space\n"
         "left_key=(k)a\n"
         "right_key=(k)d\n"
         "clutch_key=(k)left shift\n"
         "upshift_key=(k)w\n"
         "downshift_key=(k)s\n"
         "dab_key=(k)left ctrl\n"
         "back_up_key=(k)r\n"
         "lean_forward_key=(k)i\n"
         "lean_backward_key=(k)k\n"
         "pause_key=(k)p\n"
         "step_key=(k),\n"
         "rewind_key=(k)backspace\n"
         "skip_key=(k)tab\n"
         "prev_key=(k)page up\n"
         "next_key=(k)page down\n"
         "console_key=(k)enter\n"
         "screenshot_key=(k)f12\n";
    return t;
}

std::string changed_text()
{
    return changed_head() + changed_setup_block() + changed_tail();
}

// Each test works in the file layer's test folders, with default bindings, no forced write failure
// and a three-entry display mode list.
class app_settings_file : public FileLayerTest {
protected:
    Settings settings;
    BikeSetup setup;
    DisplayModeList modes{};

    void SetUp() override
    {
        FileLayerTest::SetUp();
        // The bindings live outside Settings, and reading a file changes them. Each test therefore
        // starts with the defaults, and TearDown puts them back.
        bindings_set_defaults();
        // -1 is the value SetUp and TearDown use for writes that go through. Resetting it in both
        // places keeps a limit set by one test from reaching the next.
        file_replace_fail_after(-1);
        // The list starts from 640x480 and gets 1024x768 and 1280x1024 added. The round trip later
        // finds "video_mode=1024x768" at option index 2.
        display_modes_build(modes, 640, 480);
        display_modes_add(modes, 1024, 768);
        display_modes_add(modes, 1280, 1024);
        reset(settings, setup);
    }

    void TearDown() override
    {
        file_replace_fail_after(-1);
        bindings_set_defaults();
        display_modes_free(modes);
        FileLayerTest::TearDown();
    }

    // Defaults with the display modes attached, as start-up has them when
    // it reads the file.
    void reset(Settings& s, BikeSetup& b)
    {
        bike_setup_set_defaults(b);
        settings_set_defaults(s);
        // The video mode choice takes its options from the display mode list. Option 0 is the one
        // written as "Default Fullscreen" in a fresh file, so current = 0 matches default_tail().
        s.video_mode.options = modes.texts;
        s.video_mode.option_count = modes.count;
        s.video_mode.current = 0;
    }

    // Reads on top of the fixture's current values without resetting them. Several reads in a row
    // therefore add up, which choice_index_and_use_fbo relies on.
    void read(const std::string& text) { settings_read_text(settings, setup, text); }
    std::string text() const { return settings_text(settings, setup); }

    std::string config_path() const { return home + "config"; }

    // Every file in the home folder, by name.
    std::vector<std::string> home_files() const
    {
        std::vector<std::string> names;
        // With the error_code overload, a missing home folder gives an empty list rather than an
        // exception. Iteration order is unspecified, but the tests only compare lists of one name.
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(home, error))
            names.push_back(entry.path().filename().string());
        return names;
    }
};

}  // namespace

TEST_F(app_settings_file, fresh_settings_write_every_key_in_order_with_its_default)
{
    std::string written = text();
    EXPECT_EQ(written, default_text());

    // The bike setup sits between the race options and the video mode, on
    // the default bike with the values of the stability preset at 100.
    std::vector<std::string> lines = split_lines(written);
    // Returns the index of the first line equal to `line`, or -1 when there is none. An absent
    // setup line therefore fails the EXPECT_GT against the bike line's index.
    auto at = [&](const std::string& line) {
        for (size_t i = 0; i < lines.size(); i++)
            if (lines[i] == line)
                return int(i);
        return -1;
    };
    int bike = at("bike=yz250f(2017)");
    ASSERT_GE(bike, 0);
    // The bike line comes right after the head's last line, so the setup block starts exactly
    // where default_head() ends.
    EXPECT_EQ(lines[size_t(bike) - 1], "time_trial_abort=Yes");
    for (const char* line : {"name=Joe Motocross", "number=999", "stability=100.000000",
                             "roll_damping=80.000000", "steering_damping=60.000000",
                             "direct_steering=0.125000", "restricted_lock=1.000000",
                             "arcade=Yes", "rider_mass_distribution=0.330000"}) {
        int found = at(line);
        EXPECT_GT(found, bike) << line;
        EXPECT_LT(found, at("video_mode=Default Fullscreen")) << line;
    }
    // 54 lines before the setup, 52 after it and the 20 bindings.
    EXPECT_EQ(lines.size(), 126u + size_t(kSetupKeyCount));

    // Written to the home folder, and nothing else is left there.
    ASSERT_TRUE(write_settings(settings, setup));
    EXPECT_EQ(read_file(config_path()), written);
    // After the write, only "config" is in the home folder, so no temporary file is left behind.
    EXPECT_EQ(home_files(), std::vector<std::string>{"config"});
}

TEST_F(app_settings_file, every_value_survives_a_round_trip)
{
    const std::string changed = changed_text();
    // Every line outside the bike setup differs from its default.
    std::string defaults = default_text();
    // Each changed line is looked up as a whole line with its feed. A value that happened to equal
    // its default would be found and fail here.
    for (const std::string& line : split_lines(changed_head() + changed_tail()))
        EXPECT_EQ(defaults.find(line + "\n"), std::string::npos) << line;

    read(changed);
    // Reading the writer's own text and writing it again gives the same text, so the reader
    // accepts every form the writer produces, including axis bindings and long slot kinds.
    EXPECT_EQ(text(), changed);

    // Through the file, into fresh defaults and default bindings.
    ASSERT_TRUE(write_settings(settings, setup));
    Settings again;
    BikeSetup again_setup;
    reset(again, again_setup);
    // The bindings are reset as well, so any changed binding seen after the read must have come
    // from the file.
    bindings_set_defaults();
    ASSERT_TRUE(read_settings(again, again_setup));
    EXPECT_EQ(settings_text(again, again_setup), changed);

    // A few values as the game sees them.
    EXPECT_EQ(again.xres, 1024);
    EXPECT_STREQ(again.track, "hillside");
    // Index 2 in the fixture's mode list is the 1024x768 entry named in changed_tail().
    EXPECT_EQ(again.video_mode.current, 2);
    EXPECT_EQ(again.slot[19].current, kGateEmpty);
    EXPECT_EQ(again.slot[1].current, kGateRobot);
    EXPECT_EQ(again.map_scale, 2.5f);
    EXPECT_EQ(again.fov.value, 95.0);
    EXPECT_STREQ(setup_text(again_setup, kSetupName), "Test Rider");
    EXPECT_EQ(setup_number(again_setup, kSetupRollDamping), 33.0);
    EXPECT_EQ(setup_bike(again_setup), 3);
    const Binding& throttle = bindings()[kBindThrottle];
    // A binding read as an axis has no key name, not even the default "x".
    EXPECT_EQ(throttle.key_name, nullptr);
    EXPECT_STREQ(throttle.axis_name, "Gamepad axis 5");
    EXPECT_EQ(throttle.axis_low, 0.1f);
    EXPECT_EQ(throttle.axis_high, 0.9f);
    EXPECT_STREQ(bindings()[kBindClutch].key_name, "left shift");
}

TEST_F(app_settings_file, reading_single_values)
{
    struct Case {
        std::string input;
        std::string key;   // the key whose written line changes; "" for none
        std::string line;  // its line afterwards; "" when it is not written
    };
    // 127 characters is the longest text value accepted. The 128-character strings test the first
    // length that is refused.
    const std::string long_name(100, 'n');
    const std::string text127(127, 't');
    const std::string text128(128, 't');
    // An empty key means the input changed nothing, so the written text must equal the defaults.
    // For example, "fov=500" is clamped to 170, while "fov=120=5" reads the number prefix 120. In
    // "arcade=No\narcade=yes" the second line fails the exact match and No stays.
    // "throttle_key=(0.5 ,1)x" is not a valid range, so the whole text becomes a key name.
    const Case cases[] = {
        // Numbers are clamped into their range.
        {"fov=500\n", "fov", "fov=170.000000"},
        {"fov=-20\n", "fov", "fov=10.000000"},
        {"fov=120.5\n", "fov", "fov=120.500000"},
        {"fov=  75xyz\n", "fov", "fov=75.000000"},
        {"fov=inf\n", "fov", "fov=170.000000"},
        {"fov=nan\n", "", ""},
        {"fov=abc\n", "", ""},
        {"fov=\n", "", ""},
        {"fov=120=5\n", "fov", "fov=120.000000"},
        {"map_scale=0.01\n", "map_scale", "map_scale=0.125000"},
        {"map_scale=100\n", "map_scale", "map_scale=8.000000"},
        {"map_scale=x\n", "", ""},
        {"laps=-3\n", "laps", "laps=0.000000"},
        {"treadmark_limit=1e9\n", "treadmark_limit", "treadmark_limit=10000000.000000"},
        {"rider_mass_distribution=0.9\n", "rider_mass_distribution",
         "rider_mass_distribution=0.500000"},
        {"max_steering_force=5000\n", "max_steering_force", "max_steering_force=1000.000000"},
        // Integers as "%d" reads them; a window needs a size.
        {"xres=800\n", "xres", "xres=800"},
        {"xres= 800px\n", "xres", "xres=800"},
        {"xres=0\n", "", ""},
        {"xres=-640\n", "", ""},
        {"xres=99999999999\n", "", ""},
        {"xres=wide\n", "", ""},
        {"message_lines=-2\n", "message_lines", "message_lines=-2"},
        {"demo_backups=3\n", "demo_backups", "demo_backups=3"},
        // Choices match their option's text exactly.
        {"render_texture=Shaders/Direct\n", "render_texture", "render_texture=Shaders/Direct"},
        {"render_texture=shaders/direct\n", "", ""},
        {"render_texture=Shaders/Direct \n", "", ""},
        {"arcade=No\narcade=yes\n", "arcade", "arcade=No"},
        {"arcade=No\narcade=Yes\n", "", ""},
        {"skill=Amateur\r\n", "skill", "skill=Amateur"},
        {"record=Yes\r\r\n", "record", "record=Yes"},
        // A NUL byte would cut a value short: such a value is refused.
        {std::string("record=Yes\0x\n", 13), "", ""},
        {std::string("track=ab\0cd\n", 12), "", ""},
        {std::string("fov=90\0\n", 8), "", ""},
        {std::string("left_key=a\0b\n", 13), "", ""},
        {"slot39=Robot (2 stroke)\n", "slot39", "slot39=Robot (2 stroke)"},
        {"slot40=Human\n", "", ""},
        {"video_mode=Windowed\n", "video_mode", "video_mode=Windowed"},
        {"video_mode=windowed\n", "", ""},
        // Old keys: use_fbo picks a hardware method, the texture distance
        // is accepted and forgotten.
        {"use_fbo=Yes\n", "render_texture", "render_texture=Hardware/Direct"},
        {"use_fbo=No\n", "render_texture", "render_texture=Hardware/Copy"},
        {"use_fbo=yes\n", "", ""},
        {"ground_texture_distance=4\n", "", ""},
        // Texts: at most 127 characters, a longer one is refused whole.
        {"track=" + text127 + "\n", "track", "track=" + text127},
        {"track=" + text128 + "\n", "", ""},
        {"server_name=" + text128 + "\n", "", ""},
        {"server_name_hist03=" + text127 + "\n", "server_name_hist03",
         "server_name_hist03=" + text127},
        {"server_name_hist03=" + text128 + "\n", "", ""},
        {"server_name=\n", "server_name", "server_name="},
        // The bike setup cuts its texts to their size.
        {"number=12345\n", "number", "number=123"},
        {"name=" + long_name + "\n", "name", "name=" + long_name.substr(0, 63)},
        // Bindings: "(k)" or nothing before a key name, a range before an
        // axis name; anything else in parentheses is part of a key name.
        {"left_key=a\n", "left_key", "left_key=(k)a"},
        {"left_key=(k)a\n", "left_key", "left_key=(k)a"},
        {"left_key= \t(k)a\n", "left_key", "left_key=(k)a"},
        {"left_key=(k)left\n", "", ""},
        {"left_key=left\n", "", ""},
        {"throttle_key=(0.1,0.9)Gamepad axis 1\n", "throttle_key",
         "throttle_key=(0.100000,0.900000)Gamepad axis 1"},
        {"throttle_key=( -0.5, 1e0)Stick\n", "throttle_key", "throttle_key=(-0.500000,1.000000)Stick"},
        {"throttle_key=(0.5 ,1)x\n", "throttle_key", "throttle_key=(k)(0.5 ,1)x"},
        {"throttle_key=(0.5)x\n", "throttle_key", "throttle_key=(k)(0.5)x"},
        {"throttle_key=(a,b)x\n", "throttle_key", "throttle_key=(k)(a,b)x"},
        {"throttle_key=(1,2\n", "throttle_key", "throttle_key=(k)(1,2"},
        {"throttle_key=(k)(k)x\n", "throttle_key", "throttle_key=(k)(k)x"},
        {"throttle_key=(0,1)\n", "throttle_key", ""},
        {"throttle_key=(k)\n", "throttle_key", ""},
        {"throttle_key=\n", "throttle_key", ""},
        {"throttle_key=   \n", "throttle_key", ""},
        {"screenshot_key=" + text128 + "\n", "screenshot_key", "screenshot_key=(k)" + text127},
        // Lines that say nothing the reader knows.
        {"bogus=1\n", "", ""},
        {"FOV=120\n", "", ""},
        {"fov =120\n", "", ""},
        {" fov=120\n", "", ""},
        {"fov 120\n", "", ""},
        {"=120\n", "", ""},
        {"\n\n\n", "", ""},
        {"", "", ""},
        // A last line without a line feed is read.
        {"fov=90", "fov", "fov=90.000000"},
    };
    const std::string defaults = default_text();
    for (const Case& c : cases) {
        // Each case starts from fresh settings and default bindings, so a case can only change
        // what its own input changes.
        reset(settings, setup);
        bindings_set_defaults();
        read(c.input);
        // with_line() then swaps or drops just that key's line. For example, "throttle_key=\n"
        // expects the default text with no throttle_key line at all.
        std::string expected = c.key.empty() ? defaults : with_line(defaults, c.key, c.line);
        EXPECT_EQ(text(), expected) << "input: " << c.input;
    }
}

TEST_F(app_settings_file, a_rejected_value_keeps_the_value_read_before_it)
{
    // Each second line is one the reader refuses: a non-number, a wrong-case choice, a
    // 200-character text, a zero width and a bare "-". The first value of each pair must stand.
    read("fov=90\nfov=nonsense\nskill=Expert\nskill=expert\n"
                                 "track=mud\ntrack=" + std::string(200, 'x') + "\n"
                                 "xres=800\nxres=0\nmap_scale=3\nmap_scale=-\n");
    EXPECT_EQ(settings.fov.value, 90.0);
    EXPECT_STREQ(choice_text(settings.skill), "Expert");
    EXPECT_STREQ(settings.track, "mud");
    EXPECT_EQ(settings.xres, 800);
    EXPECT_EQ(settings.map_scale, 3.0f);
}

TEST_F(app_settings_file, choice_index_and_use_fbo)
{
    read("render_texture=Shaders/Direct\n");
    // Index 4 is Shaders/Direct. The wrong-case line that follows is refused, so the index stays
    // 4.
    EXPECT_EQ(settings.render_texture.current, 4);
    read("render_texture=shaders/direct\n");
    EXPECT_EQ(settings.render_texture.current, 4);
    // The older use_fbo key maps No to index 1, Hardware/Copy.
    read("use_fbo=No\n");
    EXPECT_EQ(settings.render_texture.current, 1);
    // The use_fbo line and the render_texture line set the same choice, and the later line wins,
    // giving index 3, Shaders/Copy.
    read("use_fbo=Yes\nrender_texture=Shaders/Copy\n");
    EXPECT_EQ(settings.render_texture.current, 3);
}

TEST_F(app_settings_file, bindings_as_the_game_uses_them)
{
    // A bare "(k)" clears the front brake binding: no key name, no axis name, and the range back
    // to 0 to 1.
    read("left_key=(k)a\nright_key=d\nthrottle_key=(0.1,0.9)Gamepad axis 1\n"
                                 "front_brake_key=(k)\n");
    const Binding* b = bindings();
    EXPECT_STREQ(b[kBindLeft].key_name, "a");
    EXPECT_EQ(b[kBindLeft].axis_name, nullptr);
    EXPECT_STREQ(b[kBindRight].key_name, "d");
    EXPECT_EQ(b[kBindThrottle].key_name, nullptr);
    EXPECT_STREQ(b[kBindThrottle].axis_name, "Gamepad axis 1");
    EXPECT_EQ(b[kBindThrottle].axis_low, 0.1f);
    EXPECT_EQ(b[kBindThrottle].axis_high, 0.9f);
    EXPECT_EQ(b[kBindFrontBrake].key_name, nullptr);
    EXPECT_EQ(b[kBindFrontBrake].axis_name, nullptr);
    EXPECT_EQ(b[kBindFrontBrake].axis_low, 0.0f);
    EXPECT_EQ(b[kBindFrontBrake].axis_high, 1.0f);
    // An axis bound over a key clears the key, and a key over an axis the
    // axis and its range.
    read("left_key=(0.25,0.75)Wheel\nthrottle_key=(k)x\n");
    EXPECT_EQ(b[kBindLeft].key_name, nullptr);
    EXPECT_STREQ(b[kBindLeft].axis_name, "Wheel");
    EXPECT_STREQ(b[kBindThrottle].key_name, "x");
    EXPECT_EQ(b[kBindThrottle].axis_name, nullptr);
    EXPECT_EQ(b[kBindThrottle].axis_low, 0.0f);
    EXPECT_EQ(b[kBindThrottle].axis_high, 1.0f);
    // Untouched bindings keep their defaults.
    EXPECT_STREQ(b[kBindDab].key_name, "right ctrl");
}

TEST_F(app_settings_file, stability_sets_the_preset_and_later_lines_override_it)
{
    struct Case {
        std::string input;
        double roll_damping;
        double roll_limit_angle;
        double roll_limit_factor;
        double steering_damping;
        double direct_steering;
        double slow_damping_factor;
        double land_damping_falloff;
        double restricted_lock;
    };
    // Each stability line applies a whole preset. A later setup line overrides its value, while an
    // earlier line is overwritten. 50.9 is cut to 50 and 500 gives the 100 preset. "junk" is
    // refused, which leaves the defaults, equal to the 100 preset.
    const Case cases[] = {
        {"stability=0\n", 40, 90, 0, 45, 1, 1, 0, 45},
        {"stability=50\n", 65, 45, 21, 45, 1, 1.75, 0.25, 7.5},
        {"stability=100\n", 80, 45, 32, 60, 0.125, 2, 0.25, 1},
        // The value is cut to a whole number before the preset is applied.
        {"stability=50.9\n", 65, 45, 21, 45, 1, 1.75, 0.25, 7.5},
        {"stability=500\n", 80, 45, 32, 60, 0.125, 2, 0.25, 1},
        {"stability=50\nroll_damping=30\n", 30, 45, 21, 45, 1, 1.75, 0.25, 7.5},
        {"stability=50\nrestricted_lock=20\n", 65, 45, 21, 45, 1, 1.75, 0.25, 20},
        {"roll_damping=30\nstability=50\n", 65, 45, 21, 45, 1, 1.75, 0.25, 7.5},
        {"stability=junk\n", 80, 45, 32, 60, 0.125, 2, 0.25, 1},
    };
    for (const Case& c : cases) {
        reset(settings, setup);
        read(c.input);
        const BikeSetup& s = setup;
        EXPECT_DOUBLE_EQ(setup_number(s, kSetupRollDamping), c.roll_damping) << c.input;
        EXPECT_DOUBLE_EQ(setup_number(s, kSetupRollLimitAngle), c.roll_limit_angle) << c.input;
        EXPECT_DOUBLE_EQ(setup_number(s, kSetupRollLimitFactor), c.roll_limit_factor) << c.input;
        EXPECT_DOUBLE_EQ(setup_number(s, kSetupSteeringDamping), c.steering_damping) << c.input;
        EXPECT_DOUBLE_EQ(setup_number(s, kSetupDirectSteering), c.direct_steering) << c.input;
        EXPECT_DOUBLE_EQ(setup_number(s, kSetupSlowDampingFactor), c.slow_damping_factor) << c.input;
        EXPECT_DOUBLE_EQ(setup_number(s, kSetupLandDampingFalloff), c.land_damping_falloff) << c.input;
        EXPECT_DOUBLE_EQ(setup_number(s, kSetupRestrictedLock), c.restricted_lock) << c.input;
    }
}

TEST_F(app_settings_file, video_presets_set_their_values_and_are_recognised)
{
    struct Preset {
        double ground_detail;
        const char* levels;
        const char* dim_new;
        double update_rate;
        const char* compress;
        const char* render;
        const char* effects;
        double model_detail;
        double model_texture_detail;
        double roost;
        double treadmarks;
        double resync;
        const char* status;
    };
    // In index order the presets are Compatibility, High FPS, Normal and High Detail, as their
    // status texts name them. None of them has a mesh size other than 16x16 or mipmaps other than
    // Yes, which the loop checks separately.
    const Preset presets[] = {
        {70, "Low+High", "1024x1024", 1, "No", "Software", "Yes", 50, 9, 1000, 100000, 0,
         "Current Settings: Compatibility"},
        {50, "Mid", "1024x1024", 1, "Yes", "Hardware/Direct", "No", 25, 7, 0, 0, 0,
         "Current Settings: High FPS"},
        {70, "Low+High", "2048x2048", 1, "Yes", "Shaders/Direct", "Yes", 50, 9, 1000, 100000, 4,
         "Current Settings: Normal"},
        {90, "Low+Mid+High", "4096x4096", 16, "No", "Shaders/Direct", "Yes", 75, 10, 1000, 1000000,
         8, "Current Settings: High Detail"},
    };
    // A fresh start is the Compatibility preset.
    EXPECT_EQ(matching_video_preset(settings), kPresetCompatibility);
    for (int i = 0; i < 4; i++) {
        const Preset& p = presets[i];
        reset(settings, setup);
        // Start from values no preset has, so every one must be set.
        read("ground_detail=1\nground_mesh_dim=1x1\nground_texture_levels=None\n"
                                     "ground_texture_dim_new=128x128\nground_texture_update_rate=3\n"
                                     "ground_mipmaps=No\ntexture_compress=Always\n"
                                     "render_texture=Shaders/Copy\nuse_shader=No\nlens_flare=Yes\n"
                                     "reflections=No\nmodel_detail=1\nmodel_texture_detail=1\n"
                                     "roost_density=10\ntreadmark_limit=1000\nterrain_resync_rate=1\n");
        // -1 means no preset matches, and the status text then reads Custom.
        EXPECT_EQ(matching_video_preset(settings), -1);
        EXPECT_STREQ(video_preset_status(settings), "Current Settings: Custom");
        apply_video_preset(settings, i);
        EXPECT_EQ(settings.ground_detail.value, p.ground_detail) << i;
        EXPECT_STREQ(choice_text(settings.ground_mesh_dim), "16x16") << i;
        EXPECT_STREQ(choice_text(settings.ground_texture_levels), p.levels) << i;
        EXPECT_STREQ(choice_text(settings.ground_texture_dim_new), p.dim_new) << i;
        EXPECT_EQ(settings.ground_texture_update_rate.value, p.update_rate) << i;
        EXPECT_STREQ(choice_text(settings.ground_mipmaps), "Yes") << i;
        EXPECT_STREQ(choice_text(settings.texture_compress), p.compress) << i;
        EXPECT_STREQ(choice_text(settings.render_texture), p.render) << i;
        EXPECT_STREQ(choice_text(settings.use_shader), p.effects) << i;
        EXPECT_STREQ(choice_text(settings.lens_flare), p.effects) << i;
        EXPECT_STREQ(choice_text(settings.reflections), p.effects) << i;
        EXPECT_EQ(settings.model_detail.value, p.model_detail) << i;
        EXPECT_EQ(settings.model_texture_detail.value, p.model_texture_detail) << i;
        EXPECT_EQ(settings.roost_density.value, p.roost) << i;
        EXPECT_EQ(settings.treadmark_limit.value, p.treadmarks) << i;
        EXPECT_EQ(settings.terrain_resync_rate.value, p.resync) << i;
        EXPECT_EQ(matching_video_preset(settings), i);
        EXPECT_STREQ(video_preset_status(settings), p.status);

        // The match survives the file, and one changed value makes it
        // custom; settings outside the preset do not matter.
        Settings read;
        BikeSetup read_setup;
        reset(read, read_setup);
        // Two settings that belong to no preset are added after the written text. The match must
        // not depend on them.
        settings_read_text(read, read_setup, text() + "fov=60\nground_texture_dim=32x32\n");
        EXPECT_EQ(matching_video_preset(read), i);
        // The lens flare is flipped on the same settings just read, so only that one value leaves
        // the preset.
        settings_read_text(read, read_setup,
                           "lens_flare=" + std::string(p.effects[0] == 'Y' ? "No" : "Yes") + "\n");
        EXPECT_STREQ(video_preset_status(read), "Current Settings: Custom") << i;
    }
    // Indexes that name no preset change nothing.
    reset(settings, setup);
    std::string before = text();
    // Both 4 and -1 lie outside the four presets, and the written text must stay exactly as it
    // was.
    apply_video_preset(settings, 4);
    apply_video_preset(settings, -1);
    EXPECT_EQ(text(), before);
}

TEST_F(app_settings_file, a_missing_file_changes_nothing)
{
    read("fov=77\n");
    std::string before = text();
    // With no file at the config path, read_settings returns false and leaves the values already
    // read in place.
    EXPECT_FALSE(read_settings(settings, setup));
    EXPECT_EQ(text(), before);
}

TEST_F(app_settings_file, broken_files_load_what_they_can)
{
    // The fixed seed makes the 100000 bytes the same on every run. Random bytes can include feeds,
    // '=' signs and NULs, so the good lines must still be found between them.
    std::mt19937 random(7);
    std::string binary;
    for (int i = 0; i < 100000; i++)
        binary += char(random() & 0xff);
    struct Case {
        const char* name;
        std::string contents;
    };
    const Case cases[] = {
        // "fov=120" straddles the reader's 4096-byte pieces.
        {"line across pieces", std::string(4090, 'x') + "\nfov=120\nlaps=7\n"},
        {"very long line", "laps=7\ntrack=" + std::string(300000, 'z') + "\nfov=120\n"},
        {"very long line without '='", std::string(200000, 'q') + "\nfov=120\nlaps=7\n"},
        {"binary data", binary + "\nfov=120\n" + binary + "\nlaps=7\n"},
        {"carriage returns", "fov=120\r\nlaps=7\r\n"},
        {"no final line feed", "laps=7\nfov=120"},
        {"garbage lines", "[section]\n# comment\n==\nfov\n=fov=1\nlaps=7\nfov=120\n"},
    };
    for (const Case& c : cases) {
        write_file(config_path(), c.contents);
        reset(settings, setup);
        ASSERT_TRUE(read_settings(settings, setup)) << c.name;
        EXPECT_EQ(settings.fov.value, 120.0) << c.name;
        EXPECT_EQ(settings.laps.value, 7.0) << c.name;
        // The 300000-character track value is longer than 127 and refused, so the track stays
        // empty in every case.
        EXPECT_EQ(settings.track[0], '\0') << c.name;
    }
}

TEST_F(app_settings_file, a_failed_write_leaves_the_old_file_whole)
{
    ASSERT_TRUE(write_settings(settings, setup));
    const std::string old_text = default_text();
    ASSERT_EQ(read_file(config_path()), old_text);

    Settings changed;
    BikeSetup changed_setup;
    reset(changed, changed_setup);
    settings_read_text(changed, changed_setup, changed_text());
    const std::string new_text = settings_text(changed, changed_setup);
    ASSERT_NE(new_text, old_text);
    // The failure points run from nothing written to one byte short of the whole new text. Every
    // one must leave the old file whole and leave no temporary file.
    const long sizes[] = {0, 1, 100, long(new_text.size() / 2), long(new_text.size()) - 1};
    for (long fail_after : sizes) {
        file_replace_fail_after(fail_after);
        EXPECT_FALSE(write_settings(changed, changed_setup)) << fail_after;
        EXPECT_EQ(read_file(config_path()), old_text) << fail_after;
        EXPECT_EQ(home_files(), std::vector<std::string>{"config"}) << fail_after;
    }
    std::string log = log_text();
    // The forced failure shows in the log as the standard "No space left on device" error, along
    // with the settings file's path.
    EXPECT_NE(log.find("] Can't write the settings file " + config_path() +
                       ": No space left on device\n"),
              std::string::npos)
        << log;

    // The whole text fits: the write goes through.
    file_replace_fail_after(long(new_text.size()));
    EXPECT_TRUE(write_settings(changed, changed_setup));
    EXPECT_EQ(read_file(config_path()), new_text);
    EXPECT_EQ(home_files(), std::vector<std::string>{"config"});
}

TEST_F(app_settings_file, a_file_that_cannot_be_replaced_stays_as_it_was)
{
    // A folder where the file should be: the rename fails, and the
    // temporary file goes again.
    fs::create_directories(config_path() + "/inside");
    EXPECT_FALSE(write_settings(settings, setup));
    EXPECT_TRUE(fs::is_directory(config_path() + "/inside"));
    EXPECT_EQ(home_files(), std::vector<std::string>{"config"});
    EXPECT_NE(log_text().find("] Can't write the settings file " + config_path() + ": "),
              std::string::npos)
        << log_text();
}

TEST_F(app_settings_file, without_a_home_folder_the_file_goes_to_the_data_folder)
{
    // A plain file where the home folder should be.
    fs::create_directories(root + "xdg");
    write_file(root + "xdg/Scrubline", "not a folder");
    read("fov=64\n");
    ASSERT_TRUE(write_settings(settings, setup));
    EXPECT_EQ(read_file(data + "config"), text());

    Settings again;
    BikeSetup again_setup;
    reset(again, again_setup);
    // Reading looks in the same fallback place, so the value written there comes back.
    ASSERT_TRUE(read_settings(again, again_setup));
    EXPECT_EQ(again.fov.value, 64.0);
}
