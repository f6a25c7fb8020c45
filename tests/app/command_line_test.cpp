// The command-line parser, driven with argument vectors as the shell would
// hand them over.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The parsed values beside the defaults they started from, so a test can check what an option
// changed against what it left alone.
struct Parsed {
    StartupValues values;
    DetailValues detail;
    ParseResult result;
    StartupValues default_values;
    DetailValues default_detail;
};

// Parses the arguments after the program name from the built-in defaults.
Parsed parse(const std::vector<const char*>& arguments)
{
    // Every parse starts from the built-in defaults, so the tests do not depend on each other.
    Settings settings;
    settings_set_defaults(settings);
    Parsed p{};
    p.default_values = startup_values_defaults(settings);
    p.default_detail = compute_detail_values(settings);
    p.values = p.default_values;
    p.detail = p.default_detail;
    // The program name is prepended so the given arguments start at argv[1].
    std::vector<const char*> argv{"scrubline"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    p.result = parse_command_line(int(argv.size()), argv.data(), p.values, p.detail);
    return p;
}

// Brackets each argument so empty strings and leading blanks stay visible in a failure message.
std::string describe(const std::vector<const char*>& arguments)
{
    std::string text;
    for (const char* a : arguments)
        text += std::string(" [") + a + "]";
    return text;
}

// A rejected command line must stop with exit status 1 and exactly this standard-error text.
void expect_stop(const std::vector<const char*>& arguments, const std::string& message)
{
    Parsed p = parse(arguments);
    EXPECT_EQ(p.result.outcome, ParseOutcome::stop) << describe(arguments);
    EXPECT_EQ(p.result.exit_status, 1) << describe(arguments);
    EXPECT_EQ(p.result.standard_error, message) << describe(arguments);
}

// An accepted one runs with status 0 and prints nothing; the result is returned for field checks.
Parsed expect_run(const std::vector<const char*>& arguments)
{
    Parsed p = parse(arguments);
    EXPECT_EQ(p.result.outcome, ParseOutcome::run) << describe(arguments);
    EXPECT_EQ(p.result.exit_status, 0) << describe(arguments);
    EXPECT_EQ(p.result.standard_error, "") << describe(arguments);
    return p;
}

// Options whose value is scanned as a number and whose failure stops the parse with "Bad arg for
// <option>".
const char* const kScannedOptions[] = {
    "--texture-detail", "--ground-texture-detail", "--roostfrequency", "--erode",
    "--detail",         "--max-detail-distance",   "--lod-scale",      "--lod-bias",
    "--lock-fps",       "--fake-lag",              "--fake-loss",      "--chase-center",
};

}  // namespace

// With only the program name every field keeps its default; the far detail distance is 5 ft past
// the near one.
TEST(app_command_line, no_arguments_keep_the_defaults)
{
    Parsed p = expect_run({});
    EXPECT_EQ(p.values.window_width, 640);
    EXPECT_EQ(p.values.window_height, 480);
    EXPECT_EQ(p.values.colour_depth, 16);
    EXPECT_EQ(p.values.depth_bits, 16);
    EXPECT_EQ(p.values.gl_major, 3);
    EXPECT_EQ(p.values.gl_minor, 1);
    EXPECT_EQ(p.values.gl_dialect, GlDialect::core);
    EXPECT_FALSE(p.values.sound_off);
    EXPECT_TRUE(p.values.hud_shown);
    EXPECT_TRUE(p.values.paused_text_shown);
    EXPECT_TRUE(p.values.terrain_tmesh);
    EXPECT_EQ(p.values.lock_fps, 0.0f);
    EXPECT_EQ(p.values.chase_center[0], 0.0f);
    EXPECT_EQ(p.values.chase_center[1], 2.52f);
    EXPECT_EQ(p.values.chase_center[2], 0.52f);
    EXPECT_EQ(p.values.file_argument, nullptr);
    EXPECT_EQ(p.values.start_track, nullptr);
    EXPECT_EQ(p.values.server_address, nullptr);
    EXPECT_EQ(p.values.verbosity, 0);
    EXPECT_FALSE(p.values.learn);
    EXPECT_EQ(p.detail.erosion_rate, 0);
    EXPECT_EQ(p.detail.detail_distance_near, 70.0f);
    EXPECT_EQ(p.detail.detail_distance_far, 75.0f);
}

// Each scanned option must fail the same way in five forms. These are a bad value after '=', a bad
// separate value, an empty value after '=', no value at all, and no value after an earlier option.
TEST(app_command_line, every_scanned_option_reports_its_own_bad_value)
{
    for (const char* option : kScannedOptions) {
        std::string message = std::string("Bad arg for ") + option + "\n";
        std::string joined = std::string(option) + "=abc";
        std::string empty = std::string(option) + "=";
        expect_stop({joined.c_str()}, message);
        expect_stop({option, "abc"}, message);
        expect_stop({empty.c_str()}, message);
        // Last argument: there is no value to read.
        expect_stop({option}, message);
        // --debug is applied first, so the message still names the later option.
        expect_stop({"--debug", option}, message);
    }
}

// Only a leading number is read: trailing text is dropped and leading blanks are skipped, so "
// 30.5fps" gives 30.5.
TEST(app_command_line, scanned_values_ignore_trailing_text)
{
    for (const char* option : kScannedOptions) {
        // --chase-center needs all three numbers before anything else may follow.
        const char* value = strcmp(option, "--chase-center") == 0 ? "1,2,3junk" : "3junk";
        std::string joined = std::string(option) + "=" + value;
        expect_run({joined.c_str()});
        expect_run({option, value});
    }
    Parsed p = expect_run({"--lock-fps", " 30.5fps"});
    EXPECT_EQ(p.values.lock_fps, 30.5f);
    p = expect_run({"--texture-detail=3x"});
    EXPECT_EQ(p.detail.texture_levels_skipped, 3);
}

// A value may be joined with '=' or come as the next argument, with the same result.
TEST(app_command_line, equals_and_next_argument_forms_agree)
{
    Parsed joined = expect_run({"--lock-fps=60"});
    Parsed separate = expect_run({"--lock-fps", "60"});
    EXPECT_EQ(joined.values.lock_fps, 60.0f);
    EXPECT_EQ(separate.values.lock_fps, 60.0f);

    // The next argument is the value even when it looks like an option.
    expect_stop({"--lock-fps", "--debug"}, "Bad arg for --lock-fps\n");
    // A text option takes the next argument even when it starts with dashes, so --debug here is
    // the track name and verbosity stays 0.
    Parsed track = expect_run({"--track", "--debug"});
    EXPECT_STREQ(track.values.start_track, "--debug");
    EXPECT_EQ(track.values.verbosity, 0);
}

// Out-of-range values are pulled to the nearest limit instead of being rejected. --erode is scaled
// by 1024, rounded half up, then held in 0..102400. So 1.5 gives 1536, 200 gives 204800 and is cut
// to 102400, 0.0004 gives 0.4096 and rounds to 0, and NaN gives 0.
TEST(app_command_line, clamps)
{
    struct Case {
        std::vector<const char*> arguments;
        // A pointer to the int32_t member to check, so one loop covers several fields.
        int32_t DetailValues::*field;
        int32_t expected;
    };
    // Texture detail is held in 0..4 and roost frequency in 0..1000; even a value beyond int32_t's
    // range ends at the top limit.
    const Case cases[] = {
        {{"--texture-detail", "9"}, &DetailValues::texture_levels_skipped, 4},
        {{"--texture-detail", "-3"}, &DetailValues::texture_levels_skipped, 0},
        {{"--texture-detail", "2"}, &DetailValues::texture_levels_skipped, 2},
        {{"--texture-detail", "99999999999"}, &DetailValues::texture_levels_skipped, 4},
        {{"--roostfrequency", "5000"}, &DetailValues::roost_frequency, 1000},
        {{"--roostfrequency", "-1"}, &DetailValues::roost_frequency, 0},
        {{"--roostfrequency", "250"}, &DetailValues::roost_frequency, 250},
        {{"--erode", "1.5"}, &DetailValues::erosion_rate, 1536},
        {{"--erode", "200"}, &DetailValues::erosion_rate, 102400},
        {{"--erode", "-5"}, &DetailValues::erosion_rate, 0},
        {{"--erode", "0.0004"}, &DetailValues::erosion_rate, 0},         // 0.4096
        {{"--erode", "0.00048828125"}, &DetailValues::erosion_rate, 1},  // 0.5 exactly: half rounds up
        {{"--erode", "0.0005"}, &DetailValues::erosion_rate, 1},         // 0.512
        {{"--erode", "0.0009"}, &DetailValues::erosion_rate, 1},         // 0.9216
        {{"--erode", "0.001"}, &DetailValues::erosion_rate, 1},          // 1.024
        {{"--erode", "0.0015"}, &DetailValues::erosion_rate, 2},         // 1.536
        {{"--erode", "99.9999"}, &DetailValues::erosion_rate, 102400},   // 102399.9
        {{"--erode", "nan"}, &DetailValues::erosion_rate, 0},
    };
    for (const Case& c : cases) {
        Parsed p = expect_run(c.arguments);
        EXPECT_EQ(p.detail.*c.field, c.expected) << describe(c.arguments);
    }

    // Fake loss is held in 0..100 percent.
    EXPECT_EQ(expect_run({"--fake-loss", "150"}).values.fake_loss_percent, 100);
    EXPECT_EQ(expect_run({"--fake-loss", "-1"}).values.fake_loss_percent, 0);
    EXPECT_EQ(expect_run({"--fake-loss", "40"}).values.fake_loss_percent, 40);
    // Fake lag is read in milliseconds and stored in seconds: 250 gives 0.25, 2500 is held at 1 s,
    // and -4 at 0.
    EXPECT_EQ(expect_run({"--fake-lag", "2500"}).values.fake_lag_seconds, 1.0f);
    EXPECT_FLOAT_EQ(expect_run({"--fake-lag", "250"}).values.fake_lag_seconds, 0.25f);
    EXPECT_EQ(expect_run({"--fake-lag", "-4"}).values.fake_lag_seconds, 0.0f);
    // The LOD scale is held in 1e-6..1e6, so 0 rises to the floor while 1e9 and infinity fall to
    // the top. The bias and detail scale keep -3 and 0.5 as given.
    EXPECT_EQ(expect_run({"--lod-scale", "0"}).detail.lod_scale, 0.000001f);
    EXPECT_EQ(expect_run({"--lod-scale", "1e9"}).detail.lod_scale, 1000000.0f);
    EXPECT_EQ(expect_run({"--lod-scale", "inf"}).detail.lod_scale, 1000000.0f);
    EXPECT_EQ(expect_run({"--lod-scale", "2.5"}).detail.lod_scale, 2.5f);
    EXPECT_EQ(expect_run({"--lod-bias", "-3"}).detail.lod_bias, -3.0f);
    EXPECT_EQ(expect_run({"--detail", "0.5"}).detail.terrain_detail_scale, 0.5f);

    // One distance sets both ends: the far one is the near one plus 5.
    Parsed distance = expect_run({"--max-detail-distance=100"});
    EXPECT_EQ(distance.detail.detail_distance_near, 100.0f);
    EXPECT_EQ(distance.detail.detail_distance_far, 105.0f);
}

// The value is checked but stored nowhere: the whole detail struct matches the defaults byte for
// byte.
TEST(app_command_line, ground_texture_detail_is_only_checked)
{
    Parsed p = expect_run({"--ground-texture-detail", "3"});
    EXPECT_EQ(0, memcmp(&p.detail, &p.default_detail, sizeof p.detail));
}

// Three comma-separated floats, each in any float syntax such as 3e1.
TEST(app_command_line, chase_center)
{
    Parsed p = expect_run({"--chase-center", "1,-2.5,3e1"});
    EXPECT_EQ(p.values.chase_center[0], 1.0f);
    EXPECT_EQ(p.values.chase_center[1], -2.5f);
    EXPECT_EQ(p.values.chase_center[2], 30.0f);
    // Blanks may lead a number but a comma must follow it directly.
    p = expect_run({"--chase-center= 1, 2, 3"});
    EXPECT_EQ(p.values.chase_center[2], 3.0f);
    // Two numbers, a blank before a comma, or another separator all stop the parse.
    expect_stop({"--chase-center", "1,2"}, "Bad arg for --chase-center\n");
    expect_stop({"--chase-center", "1 ,2,3"}, "Bad arg for --chase-center\n");
    expect_stop({"--chase-center", "1;2;3"}, "Bad arg for --chase-center\n");
}

// These integers never stop the parse. A non-number or a missing value becomes 0, and any leading
// number is taken, so "32x" gives 32.
TEST(app_command_line, lenient_integers)
{
    EXPECT_EQ(expect_run({"--depth", "24"}).values.colour_depth, 24);
    EXPECT_EQ(expect_run({"--depth", "abc"}).values.colour_depth, 0);
    EXPECT_EQ(expect_run({"--depth"}).values.colour_depth, 0);
    EXPECT_EQ(expect_run({"--zdepth=32x"}).values.depth_bits, 32);
    EXPECT_EQ(expect_run({"--zdepth="}).values.depth_bits, 0);
    EXPECT_EQ(expect_run({"--draw-fps", "1"}).values.draw_fps, 1);
    EXPECT_EQ(expect_run({"--draw-time=2"}).values.draw_time, 2);
    EXPECT_EQ(expect_run({"--draw-ping", "x"}).values.draw_ping, 0);
    EXPECT_EQ(expect_run({"--draw-speed", "-1"}).values.draw_speed, -1);
    EXPECT_EQ(expect_run({"--draw-render-stats", "1"}).values.draw_render_stats, 1);
}

// A failed scan here leaves the previous value in place, whether that is the default or one set
// earlier in the same command line.
TEST(app_command_line, scans_whose_failure_is_ignored)
{
    EXPECT_EQ(expect_run({"--width", "800"}).values.window_width, 800);
    EXPECT_EQ(expect_run({"--width", "abc"}).values.window_width, 640);
    EXPECT_EQ(expect_run({"--height=600px"}).values.window_height, 600);
    EXPECT_EQ(expect_run({"--height"}).values.window_height, 480);
    EXPECT_EQ(expect_run({"--rotate-lineup", "3"}).values.rotate_lineup, 3);
    EXPECT_EQ(expect_run({"--rotate-lineup", "x"}).values.rotate_lineup, 0);
    Parsed p = expect_run({"--rotate-lineup", "3", "--rotate-lineup", "x"});
    EXPECT_EQ(p.values.rotate_lineup, 3);
}

// Text options take their argument as written, in either form.
TEST(app_command_line, text_options)
{
    Parsed p = expect_run({"--track", "mx1", "--password=secret", "--record-audio", "out.raw",
                           "--console-commands", "/fps;hello"});
    EXPECT_STREQ(p.values.start_track, "mx1");
    EXPECT_STREQ(p.values.server_password, "secret");
    EXPECT_STREQ(p.values.audio_recording_file, "out.raw");
    EXPECT_STREQ(p.values.console_commands, "/fps;hello");
    // Without a value a text option keeps what it had.
    p = expect_run({"--track", "mx1", "--track"});
    EXPECT_STREQ(p.values.start_track, "mx1");
    p = expect_run({"--connect"});
    EXPECT_EQ(p.values.server_address, nullptr);
    p = expect_run({"--track="});
    EXPECT_STREQ(p.values.start_track, "");
}

// Each flag flips its field away from the default, so expected is always the opposite of the
// default; the pointer to member lets one loop check them all.
TEST(app_command_line, flags)
{
    struct Case {
        const char* option;
        bool StartupValues::*field;
        bool expected;
    };
    const Case cases[] = {
        {"--fugly", &StartupValues::fugly, true},
        {"--nosound", &StartupValues::sound_off, true},
        {"--learn", &StartupValues::learn, true},
        {"--practice", &StartupValues::practice, true},
        {"--warp", &StartupValues::warp, true},
        {"--record-video", &StartupValues::record_video, true},
        {"--editor", &StartupValues::editor, true},
        {"--hidden-pause", &StartupValues::paused_text_shown, false},
        {"--hidden-hud", &StartupValues::hud_shown, false},
        {"--accurate-skip", &StartupValues::accurate_skip, true},
        {"--glfinish", &StartupValues::gl_finish, true},
        {"--print-orientation", &StartupValues::print_orientation, true},
        {"--terrain-wireframe", &StartupValues::terrain_wireframe, true},
        {"--disable-tmesh", &StartupValues::terrain_tmesh, false},
        {"--debug-ground-textures", &StartupValues::debug_ground_textures, true},
    };
    for (const Case& c : cases) {
        Parsed p = expect_run({c.option});
        EXPECT_EQ(p.default_values.*c.field, !c.expected) << c.option;
        EXPECT_EQ(p.values.*c.field, c.expected) << c.option;
        // A flag takes no value.
        std::string with_value = std::string(c.option) + "=1";
        expect_stop({with_value.c_str()}, "bad option '" + with_value + "'\n");
    }
    EXPECT_TRUE(expect_run({"--novertexarrays"}).detail.no_vertex_arrays);
    // Verbosity is set, not added: the last of --debug and --super-debug wins, as does the last of
    // --learn and --nolearn.
    EXPECT_EQ(expect_run({"--debug"}).values.verbosity, 1);
    EXPECT_EQ(expect_run({"--super-debug"}).values.verbosity, 2);
    EXPECT_EQ(expect_run({"--super-debug", "--debug"}).values.verbosity, 1);
    EXPECT_FALSE(expect_run({"--learn", "--nolearn"}).values.learn);
    EXPECT_TRUE(expect_run({"--nolearn", "--learn"}).values.learn);
}

// An option must match a name exactly, so a longer spelling is unknown even when a real name is
// its prefix.
TEST(app_command_line, unknown_options)
{
    expect_stop({"--bogus"}, "bad option '--bogus'\n");
    expect_stop({"-x"}, "bad option '-x'\n");
    expect_stop({"-"}, "bad option '-'\n");
    expect_stop({"--debugx"}, "bad option '--debugx'\n");
    expect_stop({"--lock-fpsx=3"}, "bad option '--lock-fpsx=3'\n");
    // What came before the error stays applied.
    Parsed p = parse({"--debug", "--bogus", "--warp"});
    EXPECT_EQ(p.result.outcome, ParseOutcome::stop);
    EXPECT_EQ(p.values.verbosity, 1);
    EXPECT_FALSE(p.values.warp);
}

// One positional file is allowed. After "--" the next argument is a file even if it starts with
// '-', and a second file of any kind stops the parse.
TEST(app_command_line, file_arguments)
{
    EXPECT_STREQ(expect_run({"race.sldemo"}).values.file_argument, "race.sldemo");
    EXPECT_STREQ(expect_run({"--", "-x"}).values.file_argument, "-x");
    EXPECT_STREQ(expect_run({"--", "--"}).values.file_argument, "--");
    expect_stop({"a.sldemo", "--", "--debug"}, "Too many files!\n");
    expect_stop({"a.sldemo", "b.sldemo"}, "Too many files!\n");
    expect_stop({"--", "a", "b"}, "Too many files!\n");
    expect_stop({"a", "--", "-b"}, "Too many files!\n");
    // After "--", --debug is the file name, so verbosity stays 0.
    Parsed p = expect_run({"--", "--debug"});
    EXPECT_EQ(p.values.verbosity, 0);
}

// The value is major.minor followed by an optional dialect word, with blanks allowed between; with
// no word the dialect is compatibility.
TEST(app_command_line, glversion)
{
    struct Case {
        const char* value;
        int32_t major;
        int32_t minor;
        GlDialect dialect;
    };
    const Case good[] = {
        {"3.3core", 3, 3, GlDialect::core},
        {"3.2es", 3, 2, GlDialect::es},
        {"4.6compatibility", 4, 6, GlDialect::compatibility},
        {"4.5", 4, 5, GlDialect::compatibility},
        {"3.3 core", 3, 3, GlDialect::core},
    };
    for (const Case& c : good) {
        Parsed p = expect_run({"--glversion", c.value});
        EXPECT_EQ(p.values.gl_major, c.major) << c.value;
        EXPECT_EQ(p.values.gl_minor, c.minor) << c.value;
        EXPECT_EQ(p.values.gl_dialect, c.dialect) << c.value;
        std::string joined = std::string("--glversion=") + c.value;
        Parsed q = expect_run({joined.c_str()});
        EXPECT_EQ(q.values.gl_dialect, c.dialect) << joined;
    }
    const std::string unknown =
        "unknown OpenGL dialect for --glversion (must be 'compatibility', 'core' or 'es')\n";
    // Without a full major.minor pair the message is the lower-case "bad arg". With the pair but
    // an unknown word, it lists the dialects instead. Dialect names are case sensitive.
    expect_stop({"--glversion", "3"}, "bad arg for --glversion\n");
    expect_stop({"--glversion", "3."}, "bad arg for --glversion\n");
    expect_stop({"--glversion", "x.3"}, "bad arg for --glversion\n");
    expect_stop({"--glversion"}, "bad arg for --glversion\n");
    expect_stop({"--glversion", "3.1bogus"}, unknown);
    expect_stop({"--glversion", "3.3CORE"}, unknown);
    // The word is cut at 15 characters, so a longer one names no dialect.
    expect_stop({"--glversion", "3.3compatibilityxx"}, unknown);
    // The failed parse leaves the default core dialect as it was.
    Parsed p = parse({"--glversion", "3.1bogus"});
    EXPECT_EQ(p.values.gl_dialect, GlDialect::core);
}

// --connect drops a leading lower-case scheme before the host. forget_track_when_connecting then
// clears the start track whenever an address is set, whichever order the options came in.
TEST(app_command_line, connect_strips_the_scheme_and_drops_the_track)
{
    Parsed with = expect_run({"--track", "mx1", "--connect", "scrubline:race.example.org"});
    Parsed without = expect_run({"--connect=race.example.org", "--track", "mx1"});
    EXPECT_STREQ(with.values.server_address, "race.example.org");
    EXPECT_STREQ(without.values.server_address, "race.example.org");
    forget_track_when_connecting(with.values);
    forget_track_when_connecting(without.values);
    EXPECT_EQ(with.values.start_track, nullptr);
    EXPECT_EQ(without.values.start_track, nullptr);

    // Without --connect the track survives.
    Parsed offline = expect_run({"--track", "mx1"});
    forget_track_when_connecting(offline.values);
    EXPECT_STREQ(offline.values.start_track, "mx1");

    // Only a leading scheme is removed, and only in this spelling.
    EXPECT_STREQ(expect_run({"--connect", "Scrubline:host"}).values.server_address,
                 "Scrubline:host");
    EXPECT_STREQ(expect_run({"--connect", "host:19800"}).values.server_address, "host:19800");
}

// --bikes only prints its notice, once per use, and never stops the parse. It still consumes the
// next argument, even one that looks like an option.
TEST(app_command_line, bikes_only_prints_a_notice)
{
    const std::string notice = "--bikes doesn't do anything anymore\n";
    Parsed p = parse({"--bikes", "yz250f", "--debug"});
    EXPECT_EQ(p.result.outcome, ParseOutcome::run);
    EXPECT_EQ(p.result.standard_error, notice);
    EXPECT_EQ(p.values.verbosity, 1);

    p = parse({"--bikes=1", "--bikes"});
    EXPECT_EQ(p.result.outcome, ParseOutcome::run);
    EXPECT_EQ(p.result.standard_error, notice + notice);

    // Its value is consumed like any other option's.
    p = parse({"--bikes", "--bogus"});
    EXPECT_EQ(p.result.outcome, ParseOutcome::run);
    EXPECT_EQ(p.result.standard_error, notice);

    // Here "1" is the consumed value, so --bogus is read as an option and stops the parse after
    // the notice.
    p = parse({"--bikes", "1", "--bogus"});
    EXPECT_EQ(p.result.outcome, ParseOutcome::stop);
    EXPECT_EQ(p.result.exit_status, 1);
    EXPECT_EQ(p.result.standard_error, notice + "bad option '--bogus'\n");
}

// --open-home ends the parse at once with its own outcome, and options before it are applied. A
// bad option after it is never seen, but one before it still stops the parse first.
TEST(app_command_line, open_home_stops_reading_where_it_is_reached)
{
    Parsed p = parse({"--debug", "--open-home", "--bogus"});
    EXPECT_EQ(p.result.outcome, ParseOutcome::open_home);
    EXPECT_EQ(p.result.standard_error, "");
    EXPECT_EQ(p.values.verbosity, 1);

    p = parse({"--bogus", "--open-home"});
    EXPECT_EQ(p.result.outcome, ParseOutcome::stop);
    EXPECT_EQ(p.result.standard_error, "bad option '--bogus'\n");

    // Like any flag it takes no value.
    expect_stop({"--open-home=1"}, "bad option '--open-home=1'\n");
}

// Each dialect maps to the word --glversion accepts for it.
TEST(app_command_line, dialect_names)
{
    EXPECT_STREQ(gl_dialect_name(GlDialect::compatibility), "compatibility");
    EXPECT_STREQ(gl_dialect_name(GlDialect::core), "core");
    EXPECT_STREQ(gl_dialect_name(GlDialect::es), "es");
}
