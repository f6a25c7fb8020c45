// The scrubline executable with its window on the test X server (run the
// suite under xvfb-run): start-up in order, the window, the GL contexts and
// shaders, the main loop's input, video and audio outputs, and shutdown in
// order. The game runs as a child process and is watched from outside: its
// log, its output files, and its X window through xdotool.
//
// Each child is killed in every path that leaves it running.
#include "../platform/window_test_support.h"
#include "game_process.h"
#include "files/image.h"
#include "files/folders.h"
#include "files/file_index.h"
#include "sim/bike_table.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string command_output(const std::string& command)
{
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return text;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe))
        text += buffer;
    pclose(pipe);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Every line in order, each after the one before.
::testing::AssertionResult lines_in_order(const std::string& log,
                                          const std::vector<std::string>& lines)
{
    size_t at = 0;
    for (const std::string& line : lines) {
        size_t found = log.find(line, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure()
                   << "\"" << line << "\" missing (or out of order) in\n" << log;
        at = found + line.size();
    }
    return ::testing::AssertionSuccess();
}

bool has(const std::string& log, const std::string& line)
{
    return log.find(line) != std::string::npos;
}

// Where start-up hands over to the main loop (logged with "--debug").
const char kLoopStarted[] = "] Main loop started\n";

// The shutdown order after the main loop, as the log shows it, down to the
// window's own lines.
const std::vector<std::string> kShutdownLines = {
    "] Main loop ended\n",
    "] Deallocating bikes\n",
    "] Finished deallocating bikes\n",
    "] Freeing memory (1)\n",
    "] Closing input devices\n",
    "] Closing audio\n",
    "] Writing config files\n",
    "] Freeing memory (2)\n",
    "] Freeing memory (3)\n",
    "] Freeing file list\n",
    "] Freeing memory (4)\n",
    "] Deleting textures\n",
    "] Deleting models\n",
    "] Deleting OpenGL context\n",
    "] Destroying window\n",
    "] Window shutdown complete\n",
};

class app_window_entry : public ::testing::Test {
protected:
    GameFolders folders;
    GameProcess game;

    void SetUp() override
    {
        if (!getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X server (run under xvfb-run)";
        if (!fs::exists(fs::path(SL_SCRUBLINE_EXE).parent_path() / "zzzz.saf"))
            GTEST_SKIP() << "no data release beside " << SL_SCRUBLINE_EXE;
        ASSERT_TRUE(folders.create());
    }

    void TearDown() override
    {
        kill_game(game);
        folders.clear();
    }

    std::string log() const { return folders.log_text(); }

    // Starts the game, with Mesa pinned (mesa_pin.cpp).
    bool launch(const std::vector<std::string>& arguments, std::vector<std::string> env = {})
    {
        env.push_back("LD_PRELOAD=" SL_MESA_PIN);
        // In sanitizer builds the pin is loaded ahead of the sanitizer's
        // runtime, which the runtime refuses unless told the order is meant.
        env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
        return start_game(folders, arguments, env, true, game);
    }

    // Starts the game and waits until its main loop runs.
    bool start(const std::vector<std::string>& arguments,
               const std::vector<std::string>& env = {})
    {
        return launch(arguments, env) && wait_for_log(kLoopStarted, 30.0);
    }

    bool wait_for_log(const std::string& line, double seconds) const
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (has(log(), line))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "no \"" << line << "\" in the log within " << seconds << " s:\n" << log();
        return false;
    }

    // The game's window: the one of its process named exactly "Scrubline"
    // (other tests' windows share the X server). The search walks every
    // window of the server, and a window that another test closes meanwhile
    // ends it with an X error (BadWindow); it is then run again.
    std::string window_id() const
    {
        std::string command = "timeout 10 xdotool search --all --sync --onlyvisible --pid " +
                              std::to_string(game.pid) + " --name '^Scrubline$' 2>/dev/null";
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::string ids = command_output(command);
        while (ids.empty() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ids = command_output(command);
        }
        return ids.substr(0, ids.find('\n'));
    }

    // The number of whole frames recorded on standard output so far.
    size_t recorded_frames() const
    {
        char head[64] = {};
        if (FILE* f = fopen(game.out.c_str(), "rb")) {
            size_t n = fread(head, 1, sizeof head - 1, f);
            head[n] = 0;
            fclose(f);
        }
        int width = 0, height = 0, header = 0;
        if (sscanf(head, "P6\n%d %d\n255\n%n", &width, &height, &header) != 2 || header == 0)
            return 0;
        std::error_code ignored;
        auto size = fs::file_size(game.out, ignored);
        return size_t(size) / (size_t(header) + size_t(width) * size_t(height) * 3);
    }

    // Waits until the game has recorded count frames in all. A frame takes
    // as long as the machine needs for it (several tests draw at once), so
    // this waits on frames, never on time, up to a generous limit.
    bool wait_for_frames(size_t count, double seconds) const
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        size_t frames = recorded_frames();
        while (frames < count && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            frames = recorded_frames();
        }
        if (frames >= count)
            return true;
        ADD_FAILURE() << frames << " of " << count << " frames recorded within " << seconds << " s";
        return false;
    }

    // Ends the game as the player would and returns its exit status.
    int finish(bool by_signal)
    {
        if (by_signal) {
            kill(game.pid, SIGTERM);
        } else {
            std::string id = window_id();
            EXPECT_FALSE(id.empty());
            EXPECT_TRUE(send_window_close(std::stoul(id.empty() ? "0" : id)));
        }
        return wait_game(game, 30.0);
    }
};

}  // namespace

TEST_F(app_window_entry, starts_in_order_runs_the_title_screen_and_shuts_down_in_order)
{
    ASSERT_TRUE(start({"--debug", "--lock-fps", "30"}));
    std::string id = window_id();
    ASSERT_FALSE(id.empty()) << log();
    EXPECT_EQ(command_output("xdotool getwindowname " + id), "Scrubline");
    // The video mode defaults to "Default Fullscreen": the desktop's size.
    std::string desktop = command_output("xdotool getdisplaygeometry");  // "1280 1024"
    std::string geometry = command_output("xdotool getwindowgeometry " + id);
    size_t blank = desktop.find(' ');
    ASSERT_NE(blank, std::string::npos) << desktop;
    desktop[blank] = 'x';
    EXPECT_TRUE(geometry.ends_with("Geometry: " + desktop)) << geometry;

    std::string started = log();
    EXPECT_TRUE(lines_in_order(started, {
        "] Scrubline version 2025-03-26-1681 snapshot\n",
        "] selected bike: yz250f(2017)\n",
        "] video mode: Default Fullscreen\n",
        "] Asking for an OpenGL 3.1 core context",
        "] Creating window\n",
        "] GL_VENDOR: ",
        "] GL_RENDERER: ",
        "] GL_VERSION: ",
        "] GL_EXTENSIONS: ",
        "] Creating \"unlit\" shader\n",
        "] Creating \"tilemap\" shader\n",
        "] File index complete\n",
        "] Fixed file digest ",
        "] hillside -> ",
        "] series national.series (National Championship)\n",
        "]   event hillside (Round 1 Hillside, Moto 1)\n",
        "]   event stadium (Round 2 Stadium, Moto 1)\n",
        "] Track choice: hillside\n",
        "] Audio output not built yet\n",
        "] Screen font not built yet\n",
        "] HUD and menus not built yet: 0 of 4 HUD pictures loaded, none drawn\n",
        "] Camera keys, track cameras and signs not built yet\n",
        "] Menus not built yet\n",
        kLoopStarted,
    }));
    EXPECT_FALSE(has(started, "OpenGL version too old"));
    EXPECT_FALSE(has(started, "shader status for"));

    EXPECT_EQ(finish(true), 0);
    EXPECT_TRUE(lines_in_order(log(), kShutdownLines));
    EXPECT_EQ(read_whole_file(game.out), "");
    EXPECT_EQ(read_whole_file(game.err), "");
}

namespace {

struct ContextCase {
    const char* name;
    std::vector<std::string> arguments;
    // Mesa offers its newest version whatever is asked; holding it to the
    // oldest each kind promises checks the shaders where they are hardest.
    std::vector<std::string> env;
    const char* obtained;
    const char* version;
};

void PrintTo(const ContextCase& c, std::ostream* out)
{
    *out << c.name;
}

class app_window_contexts : public app_window_entry,
                            public ::testing::WithParamInterface<ContextCase> {};

const ContextCase kContexts[] = {
    {"Default31", {}, {"MESA_GL_VERSION_OVERRIDE=3.1", "MESA_GLSL_VERSION_OVERRIDE=140"},
     "] Obtained an OpenGL 3.1 ", "] GL_VERSION: 3.1 "},
    {"Core33", {"--glversion", "3.3core"},
     {"MESA_GL_VERSION_OVERRIDE=3.3", "MESA_GLSL_VERSION_OVERRIDE=330"},
     "] Obtained an OpenGL 3.3 core context", "] GL_VERSION: 3.3 (Core Profile)"},
    {"Es30", {"--glversion", "3.0es"}, {"MESA_GLES_VERSION_OVERRIDE=3.0"},
     "] Obtained an OpenGL 3.0 ES context", "] GL_VERSION: OpenGL ES 3.0 "},
};

}  // namespace

// The six programs build on each kind of context, the loop runs, and the
// window's close box ends the run normally.
TEST_P(app_window_contexts, shaders_build_and_the_close_box_ends_the_run)
{
    const ContextCase& c = GetParam();
    std::vector<std::string> arguments = {"--debug", "--lock-fps", "30"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    ASSERT_TRUE(start(arguments, c.env));
    std::string text = log();
    EXPECT_TRUE(lines_in_order(text, {c.obtained, c.version, "] Creating \"unlit\" shader\n",
                                      "] Creating \"norm_env\" shader\n",
                                      "] Creating \"norm_spec_lit\" shader\n",
                                      "] Creating \"terrain_normals\" shader\n",
                                      "] Creating \"terrain\" shader\n",
                                      "] Creating \"tilemap\" shader\n", kLoopStarted}));
    EXPECT_FALSE(has(text, "shader status for"));
    EXPECT_FALSE(has(text, "link status for"));

    EXPECT_EQ(finish(false), 0);
    EXPECT_TRUE(lines_in_order(log(), kShutdownLines));
    EXPECT_EQ(read_whole_file(game.err), "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, app_window_contexts, ::testing::ValuesIn(kContexts),
                         [](const ::testing::TestParamInfo<ContextCase>& info) {
                             return std::string(info.param.name);
                         });

// A context older than 3.1 (Mesa held to 3.0) stops start-up after the GL
// strings and runs shutdown from "Closing audio", with status 0.
TEST_F(app_window_entry, too_old_gl_skips_to_closing_audio)
{
    ASSERT_TRUE(launch({"--glversion", "3.0compatibility"}, {"MESA_GL_VERSION_OVERRIDE=3.0"}));
    EXPECT_EQ(wait_game(game, 30.0), 0);
    std::string text = log();
    EXPECT_TRUE(lines_in_order(text, {
        "] GL_VERSION: 3.0 ",
        "] GL_EXTENSIONS: ",
        "] OpenGL version too old\n",
        "] Closing audio\n",
        "] Writing config files\n",
        "] Freeing memory (2)\n",
        "] Freeing memory (3)\n",
        "] Freeing file list\n",
        "] Freeing memory (4)\n",
        "] Deleting textures\n",
        "] Deleting models\n",
        "] Window shutdown complete\n",
    }));
    for (const char* line : {"Creating \"unlit\" shader", "File index complete",
                             "Deallocating bikes", "Freeing memory (1)", "Main loop"})
        EXPECT_FALSE(has(text, line)) << line;
    EXPECT_EQ(read_whole_file(game.err), "");
}

// Shutdown writes the settings file even when start-up stopped at the GL
// version; the next run starts from what it says, and writes back what it
// read.
TEST_F(app_window_entry, the_settings_file_is_written_at_shutdown_and_read_at_start)
{
    const std::vector<std::string> old_gl = {"MESA_GL_VERSION_OVERRIDE=3.0"};
    fs::path config = folders.home_folder() / "config";
    ASSERT_TRUE(launch({"--glversion", "3.0compatibility"}, old_gl));
    ASSERT_EQ(wait_game(game, 30.0), 0);
    std::string written = read_whole_file(config);
    EXPECT_TRUE(lines_in_order(written, {"xres=640\n", "track=\n", "slot19=Human\n",
                                         "bike=yz250f(2017)\n", "video_mode=Default Fullscreen\n",
                                         "ground_detail=70.000000\n", "fov=110.000000\n",
                                         "throttle_key=(k)x\n", "screenshot_key=(k)s\n"}));

    // The player's changes, as if made in an editor.
    auto replace = [&](const std::string& from, const std::string& to) {
        size_t at = written.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        written.replace(at, from.size(), to);
    };
    replace("xres=640\n", "xres=800\n");
    replace("video_mode=Default Fullscreen\n", "video_mode=Windowed\n");
    replace("fov=110.000000\n", "fov=500\n");
    replace("throttle_key=(k)x\n", "throttle_key=q\n");
    std::ofstream(config, std::ios::trunc) << written;

    ASSERT_TRUE(launch({"--debug", "--glversion", "3.0compatibility"}, old_gl));
    ASSERT_EQ(wait_game(game, 30.0), 0);
    std::string text = log();
    EXPECT_TRUE(lines_in_order(text, {"] video mode: Windowed\n", "] window width: 800\n",
                                      "] Writing config files\n"}));
    std::string rewritten = read_whole_file(config);
    EXPECT_TRUE(lines_in_order(rewritten, {"xres=800\n", "video_mode=Windowed\n",
                                           "fov=170.000000\n", "throttle_key=(k)q\n"}))
        << rewritten;
    // Nothing but the file itself is left beside it.
    for (const auto& entry : fs::directory_iterator(folders.home_folder()))
        EXPECT_TRUE(entry.path().filename() == "config" || entry.path().filename() == "lastlog.txt")
            << entry.path();
}

// Keys typed into the window reach the loop as control codes: the key and,
// for TAB, the character 9. Without a track TAB changes no view. A held key
// of a binding shows in the control vector for as long as it is down.
TEST_F(app_window_entry, keys_arrive_as_control_codes_and_drive_the_control_vector)
{
    ASSERT_TRUE(start({"--super-debug", "--lock-fps", "60"}));
    std::string id = window_id();
    ASSERT_FALSE(id.empty()) << log();
    ASSERT_EQ(system(("xdotool key --window " + id + " Tab").c_str()), 0);
    ASSERT_TRUE(wait_for_log("] key Tab released\n", 10.0));
    // The throttle's default key, held on the X server's keyboard. SDL
    // releases keys the server does not show held when it reconciles the
    // keyboard on a focus change; pressing again gives the test another
    // chance to see it held.
    bool held = false;
    for (int attempt = 0; attempt < 3 && !held; attempt++) {
        ASSERT_EQ(system(("xdotool windowfocus --sync " + id + " keydown x").c_str()), 0);
        held = wait_for_log("] control vector 0 1 0 0 0 0 0 0 0\n", 5.0);
        ASSERT_EQ(system(("xdotool windowfocus --sync " + id + " keyup x").c_str()), 0);
    }
    ASSERT_TRUE(held);
    ASSERT_TRUE(wait_for_log("] key X released\n", 10.0));
    EXPECT_EQ(finish(true), 0);

    std::string text = log();
    EXPECT_TRUE(lines_in_order(text, {
        "] key Tab pressed\n",
        "] key character 9 pressed\n",
        "] key Tab released\n",
        "] key X pressed\n",
        "] control vector 0 1 0 0 0 0 0 0 0\n",
        "] key X released\n",
        "] control vector 0 0 0 0 0 0 0 0 0\n",
        "] key Close pressed\n",
        "] Main loop ended\n",
    }));
    EXPECT_FALSE(has(text, "] view mode ")) << text;
}

// The start track goes through the reset sequence and loads, so the run
// leaves the title screen for the rider's-eye view, whose frames are recorded
// as video on standard output; the audio recording file is created; demos
// and skins in the home folder are listed, and the skins the player's setup
// names are the ones selected.
TEST_F(app_window_entry, start_track_recordings_demos_and_skins)
{
    fs::path home = folders.home_folder();
    fs::create_directories(home / "demos");
    std::ofstream(home / "demos" / "Test Run.sldemo") << "not read yet";
    // A colour the release does not ship, so it adds one to the release's list;
    // its normal map is not a skin of its own.
    std::ofstream(home / "rider_body-tartan.png") << "x";
    std::ofstream(home / "rider_body-tartan_norm.png") << "x";
    // The player's setup wears it, and wheels that are gone since.
    std::ofstream(home / "config") << "rider_texture=@rider_body-tartan.png\n"
                                      "wheel_texture=@wheels-gone.png\n";
    fs::path audio = folders.root / "audio.raw";
    ASSERT_TRUE(start({"--debug", "--lock-fps", "30", "--track", "hillside", "--record-audio",
                       audio.string(), "--record-video"}));
    EXPECT_TRUE(wait_for_frames(1, 120.0));
    EXPECT_EQ(finish(true), 0);

    std::string text = log();
    EXPECT_TRUE(lines_in_order(text, {
        "] The wheel graphics @wheels-gone.png of the bike setup is not among the pictures; the "
        "list shows default\n",
        "] Skins: 9 rider bodies, 8 rider heads, 9 bikes (yz250fv2014-), 9 wheels\n",
        "] Skins selected: riding gear tartan, helmet default, bike default, wheels default\n",
        "] demos/Test Run.sldemo -> Test Run\n",
        "] Track choice: hillside\n",
        "] Audio readback device not built yet\n",
        "] Resetting\n",
        "] Loading lighting...done\n",
        "] Max loading delay was ",
        kLoopStarted,
        "] Closing audio\n",
    }));
    EXPECT_FALSE(has(text, "Audio output not built yet"));
    EXPECT_TRUE(fs::exists(audio));
    EXPECT_EQ(fs::file_size(audio), 0u);
    EXPECT_TRUE(read_whole_file(game.out).starts_with("P6\n")) << "video frames of the rider's-eye view";
    EXPECT_EQ(read_whole_file(game.err), "");
}

// The default track seen through the slot-0 rider's eyes at the start: the
// last recorded frame shows the sky colour along its top and varied ground
// (and the rider's own bike and arms) below the horizon. The eye's
// orientation lines go to standard error then, never between the frames.
// The colours of a release track's five sky faces, read from the data
// release through the game's own image loader, each channel cut to 16 levels.
std::set<int> sky_picture_colours(const std::string& track)
{
    std::string saved = getenv("SL_HOME") ? getenv("SL_HOME") : "";
    bool had = getenv("SL_HOME") != nullptr;
    setenv("SL_HOME", fs::path(SL_SCRUBLINE_EXE).parent_path().c_str(), 1);
    search_folders_reset();
    file_index_build();
    std::set<int> colours;
    for (const char* face : {"sky_n", "sky_e", "sky_s", "sky_w", "sky_u"}) {
        std::string name = "@" + track + "/" + face + ".png";
        Image image{};
        EXPECT_TRUE(image_load_rgb(name.c_str(), &image)) << name;
        for (int i = 0; i < image.width * image.height; i++) {
            const unsigned char* p = image.pixels + size_t(i) * 3;
            colours.insert((p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4));
        }
        image_free(&image);
    }
    file_index_free();
    if (had)
        setenv("SL_HOME", saved.c_str(), 1);
    else
        unsetenv("SL_HOME");
    search_folders_reset();
    return colours;
}

// Whether a pixel's colour is one of the pictures' colours, give or take the
// blending of neighbouring texels and one level of rounding.
bool among(const std::set<int>& colours, const unsigned char* p)
{
    for (int dr = -1; dr <= 1; dr++)
        for (int dg = -1; dg <= 1; dg++)
            for (int db = -1; db <= 1; db++) {
                int r = (p[0] >> 4) + dr, g = (p[1] >> 4) + dg, b = (p[2] >> 4) + db;
                if (r >= 0 && g >= 0 && b >= 0 && r < 16 && g < 16 && b < 16 && colours.count(r << 8 | g << 4 | b))
                    return true;
            }
    return false;
}

// The start of each release track from the rider's eye: above the horizon
// the track's own sky pictures (their colours, varied as clouds and haze
// are, not one clear colour), below it the ground and what stands on it.
TEST_F(app_window_entry, the_start_view_draws_each_tracks_sky_above_and_ground_below)
{
    for (const char* track : {"hillside", "stadium"}) {
        SCOPED_TRACE(track);
        std::set<int> sky = sky_picture_colours(track);
        ASSERT_GT(sky.size(), 20u) << "painted skies have many colours";
        ASSERT_TRUE(start({"--debug", "--lock-fps", "4", "--track", track, "--record-video",
                           "--print-orientation"}));
        ASSERT_TRUE(wait_for_frames(2, 120.0));
        EXPECT_EQ(finish(true), 0);

        std::string video = read_whole_file(game.out);
        int width = 0, height = 0, header = 0;
        ASSERT_EQ(sscanf(video.c_str(), "P6\n%d %d\n255\n%n", &width, &height, &header), 2);
        ASSERT_GT(header, 0);
        size_t frame = size_t(header) + size_t(width) * size_t(height) * 3;
        size_t frames = video.size() / frame;
        ASSERT_GE(frames, 2u);
        EXPECT_EQ(video.size() % frame, 0u) << "only whole frames on standard output";
        EXPECT_TRUE(read_whole_file(game.err).starts_with("t=")) << "orientation lines on standard error";
        const unsigned char* pixels =
            reinterpret_cast<const unsigned char*>(video.data()) + (frames - 1) * frame + size_t(header);
        auto pixel = [&](int x, int y) { return pixels + (size_t(y) * size_t(width) + size_t(x)) * 3; };

        // The top quarter is sky: every sample one of the pictures' colours,
        // and many colours, where a cleared background would be one.
        std::set<int> top;
        int samples = 0, from_pictures = 0, plain = 0;
        for (int y = 2; y < height / 4; y += 8) {
            for (int x = 0; x < width; x += 8, samples++) {
                const unsigned char* p = pixel(x, y);
                from_pictures += among(sky, p);
                plain += std::abs(p[0] - 50) < 3 && std::abs(p[1] - 153) < 3 && std::abs(p[2] - 204) < 3;
                top.insert((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
            }
        }
        EXPECT_EQ(from_pictures, samples);
        EXPECT_LT(plain, samples / 10) << "not the plain background";
        EXPECT_GT(top.size(), 8u);
        // Below the horizon: mostly not sky, and more than one colour.
        std::set<int> colours;
        int sky_like = 0, below = 0;
        for (int y = height / 2 + height / 8; y < height; y += 8) {
            for (int x = 0; x < width; x += 8, below++) {
                const unsigned char* p = pixel(x, y);
                sky_like += among(sky, p) && p[2] > p[0] + 40;
                colours.insert((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
            }
        }
        EXPECT_LT(sky_like, below / 10);
        EXPECT_GT(colours.size(), 10u);
        kill_game(game);
    }
}

// The sky from the track's lighting file: a lighting file of the player's
// own for the start track names one sky picture for every face. The start
// view shows it above the horizon; "--fugly" shows the plain blue instead.
TEST_F(app_window_entry, the_sky_pictures_show_above_the_horizon_unless_fugly)
{
    fs::create_directories(folders.home_folder() / "hillside");
    std::string sky = "P6\n8 8\n255\n";
    for (int i = 0; i < 64; i++)
        sky += std::string("\xc8\x3c\x14", 3);  // 200, 60, 20
    std::ofstream(folders.home_folder() / "test-sky.ppm", std::ios::binary) << sky;
    std::ofstream(folders.home_folder() / "hillside" / "lighting")
        << "sky_n @test-sky.ppm\nsky_e @test-sky.ppm\nsky_s @test-sky.ppm\nsky_w @test-sky.ppm\n"
           "sky_u @test-sky.ppm\n";
    struct Run {
        bool fugly;
        int r, g, b;
    };
    for (const Run& run : {Run{false, 200, 60, 20}, Run{true, 50, 153, 204}}) {
        SCOPED_TRACE(run.fugly ? "--fugly" : "sky pictures");
        std::vector<std::string> arguments = {"--debug", "--lock-fps", "4", "--track", "hillside",
                                              "--record-video"};
        if (run.fugly)
            arguments.push_back("--fugly");
        ASSERT_TRUE(start(arguments));
        ASSERT_TRUE(wait_for_frames(2, 120.0));
        EXPECT_EQ(finish(true), 0);
        std::string video = read_whole_file(game.out);
        int width = 0, height = 0, header = 0;
        ASSERT_EQ(sscanf(video.c_str(), "P6\n%d %d\n255\n%n", &width, &height, &header), 2);
        ASSERT_GT(header, 0);
        const unsigned char* pixels = reinterpret_cast<const unsigned char*>(video.data()) + header;
        for (int x = 0; x < width; x += width / 8) {
            const unsigned char* p = pixels + (size_t(2) * size_t(width) + size_t(x)) * 3;
            EXPECT_NEAR(p[0], run.r, 3) << x;
            EXPECT_NEAR(p[1], run.g, 3) << x;
            EXPECT_NEAR(p[2], run.b, 3) << x;
        }
        kill_game(game);
        fs::remove(folders.home_folder() / "lastlog.txt");
    }
}

// The first frame recorded after a track loads, once it is all on standard
// output; the run is then ended.
struct FirstFrame {
    int width = 0;
    int height = 0;
    std::string rgb;
    const unsigned char* at(int x, int y) const
    {
        return reinterpret_cast<const unsigned char*>(rgb.data()) + (size_t(y) * size_t(width) + size_t(x)) * 3;
    }
    bool sky(int x, int y) const
    {
        const unsigned char* p = at(x, y);
        return std::abs(p[0] - 50) < 8 && std::abs(p[1] - 153) < 8 && std::abs(p[2] - 204) < 8;
    }
};

// The rider's-eye view of the start, from its first frame: the ground is
// whole at once (its textures are made while the track loads), so no part
// of it shows the white placeholder of ground not yet rendered. The rows
// between the horizon and the bike's number plate hold only ground.
class app_first_frame : public app_window_entry {
protected:
    FirstFrame record_first_frame(const std::vector<std::string>& extra)
    {
        // The plain background, so that what is not ground is one known
        // colour rather than the track's sky.
        std::vector<std::string> arguments = {"--debug", "--lock-fps", "4", "--track", "hillside",
                                              "--record-video", "--fugly"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        FirstFrame frame;
        if (!start(arguments))
            return frame;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            std::string video = read_whole_file(game.out);
            int header = 0;
            if (sscanf(video.c_str(), "P6\n%d %d\n255\n%n", &frame.width, &frame.height, &header) == 2 &&
                header > 0 && video.size() >= size_t(header) + size_t(frame.width) * size_t(frame.height) * 3) {
                frame.rgb = video.substr(size_t(header), size_t(frame.width) * size_t(frame.height) * 3);
                break;
            }
            if (std::chrono::steady_clock::now() > end) {
                ADD_FAILURE() << "no whole frame within a minute";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_EQ(finish(true), 0);
        return frame;
    }
};

TEST_F(app_first_frame, the_first_frame_after_the_load_shows_no_unrendered_ground)
{
    FirstFrame frame = record_first_frame({});
    ASSERT_FALSE(frame.rgb.empty());
    int white = 0, sky = 0, samples = 0;
    for (int y = frame.height * 2 / 5; y < frame.height * 4 / 5; y += 2) {
        for (int x = 0; x < frame.width; x += 2, samples++) {
            const unsigned char* p = frame.at(x, y);
            white += p[0] > 240 && p[1] > 240 && p[2] > 240;
            sky += frame.sky(x, y) && y > frame.height / 2;
        }
    }
    // Unrendered ground would be white patches; white scenery (the paddock's
    // tower on the horizon) is a few samples.
    EXPECT_LT(white, samples / 1000) << "of " << samples << " samples";
    EXPECT_LT(sky, samples / 50) << "the ground is drawn solid";
    std::ofstream(fs::path(SL_BUILD_DIR) / "tests" / "app" / "first_frame.ppm", std::ios::binary)
        << "P6\n" << frame.width << " " << frame.height << "\n255\n" << frame.rgb;
}

// "--terrain-wireframe": from the first frame the ground is drawn as lines,
// so below the horizon the sky colour shows between them.
TEST_F(app_first_frame, terrain_wireframe_draws_the_ground_as_lines)
{
    FirstFrame frame = record_first_frame({"--terrain-wireframe"});
    ASSERT_FALSE(frame.rgb.empty());
    // The left third: the start gate stands in front of the rider.
    int sky = 0, samples = 0;
    for (int y = frame.height * 11 / 20; y < frame.height * 4 / 5; y += 2)
        for (int x = 0; x < frame.width / 3; x += 2, samples++)
            sky += frame.sky(x, y);
    EXPECT_GT(sky, samples / 3) << "of " << samples << " samples";
    EXPECT_LT(sky, samples) << "the lines are drawn";
}

// The player's first look at the start: Esc closes the main menu and TAB
// goes from the rider's eye to the chase view, which looks at the slot-0
// rider. The same start is recorded twice: once as shipped, and once with
// every bike and rider model replaced by an empty file in the home folder,
// so that nothing of the rider is drawn. Where the two last frames differ is
// where the bike and rider stand; the sky and the ground around them are
// the same in both. The first run's last frame is kept beside the test
// program as chase_view.ppm for a person to look at.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

TEST_F(app_window_entry, chase_view_shows_the_bike_and_rider_at_the_start)
{
    auto record_chase_view = [&](Frame& out, std::string& ppm) {
        ASSERT_TRUE(start({"--super-debug", "--lock-fps", "8", "--track", "hillside", "--record-video"}));
        std::string id = window_id();
        ASSERT_FALSE(id.empty()) << log();
        ASSERT_EQ(system(("xdotool key --window " + id + " Escape").c_str()), 0);
        ASSERT_TRUE(wait_for_log("] key Esc released\n", 10.0));
        ASSERT_EQ(system(("xdotool key --window " + id + " Tab").c_str()), 0);
        ASSERT_TRUE(wait_for_log("] view mode 3\n", 10.0));
        // A few frames of the chase view, so the last one is drawn from it.
        ASSERT_TRUE(wait_for_frames(recorded_frames() + 3, 120.0));
        EXPECT_EQ(finish(true), 0);
        std::string video = read_whole_file(game.out);
        int header = 0;
        ASSERT_EQ(sscanf(video.c_str(), "P6\n%d %d\n255\n%n", &out.width, &out.height, &header), 2);
        size_t frame = size_t(header) + size_t(out.width) * size_t(out.height) * 3;
        size_t frames = video.size() / frame;
        ASSERT_GE(frames, 2u);
        ppm = video.substr((frames - 1) * frame, frame);
        out.rgb.assign(ppm.begin() + header, ppm.end());
    };

    Frame shipped, bare;
    std::string ppm;
    record_chase_view(shipped, ppm);
    if (HasFatalFailure())
        return;
    std::string text = log();
    EXPECT_FALSE(has(text, "Warning: Can't load")) << text;
    std::ofstream(fs::path(SL_BUILD_DIR) / "tests" / "app" / "chase_view.ppm", std::ios::binary) << ppm;

    fs::create_directories(folders.home_folder());
    for (int32_t b = 0; b < kBikeCount; b++) {
        const BikeSpec& bike = bike_record(b);
        for (int32_t f = 0; f < kBikeFileCount; f++) {
            std::string name = bike.file[f];
            if (name.size() > 3 && name.ends_with(".rg"))
                std::ofstream(folders.home_folder() / name.substr(1));
        }
    }
    // The next start must not find the first run's log lines.
    fs::remove(folders.home_folder() / "lastlog.txt");
    record_chase_view(bare, ppm);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(has(log(), "Warning: Can't load @rider_body.rg"));
    ASSERT_EQ(shipped.width, bare.width);
    ASSERT_EQ(shipped.height, bare.height);

    auto differs = [&](int x, int y) {
        const unsigned char* a = shipped.at(x, y);
        const unsigned char* b = bare.at(x, y);
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 48;
    };
    auto share = [&](int x0, int y0, int x1, int y1) {
        int n = 0, changed = 0;
        for (int y = y0; y < y1; y += 2)
            for (int x = x0; x < x1; x += 2, n++)
                changed += differs(x, y);
        return double(changed) / double(n);
    };
    const int w = shipped.width, h = shipped.height;
    // The chase camera looks straight at a point on the bike.
    EXPECT_TRUE(differs(w / 2, h / 2));
    double middle = share(w * 7 / 16, h * 2 / 5, w * 9 / 16, h * 7 / 10);
    printf("bike and rider cover %.1f %% of the middle of the chase view\n", middle * 100.0);
    EXPECT_GT(middle, 0.12) << "bike and rider in the middle";
    EXPECT_LT(share(0, 0, w, h / 8), 0.01) << "sky";
    EXPECT_LT(share(0, h * 7 / 8, w / 5, h), 0.02) << "ground, lower left";
    EXPECT_LT(share(w * 4 / 5, h * 7 / 8, w, h), 0.02) << "ground, lower right";
}

// Online play needs the stock collision shapes: with a shape of the player's
// own in the home folder, which wins over the release's, the first tic
// refuses the connection, once.
TEST_F(app_window_entry, connecting_is_refused_without_the_stock_shapes)
{
    fs::create_directories(folders.home_folder());
    std::ofstream(folders.home_folder() / "generic_frame.shp") << "1\n0 0 0 5 0.5 5000 100\n";
    ASSERT_TRUE(start({"--debug", "--lock-fps", "30", "--connect", "scrubline:race.example.org"}));
    ASSERT_TRUE(wait_for_log("] Fixed file mismatch\n", 10.0));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(finish(true), 0) << read_whole_file(game.err);
    std::string text = log();
    size_t first = text.find("] Fixed file mismatch\n");
    EXPECT_EQ(text.find("] Fixed file mismatch\n", first + 1), std::string::npos) << text;
    EXPECT_TRUE(has(text, "] Fixed file digest "));
    EXPECT_TRUE(has(text, ": not stock\n"));
}

// A mistyped "--track" still starts a track, and says so on standard error
// and in the log: the folder asked for, the folders there are, and the one
// started instead.
TEST_F(app_window_entry, a_mistyped_start_track_names_the_folders_there_are)
{
    ASSERT_TRUE(start({"--debug", "--lock-fps", "30", "--track", "hilside"}));
    EXPECT_EQ(finish(true), 0);
    const std::string line =
        "No track folder \"hilside\"; the track folders are: hillside, stadium; starting hillside instead\n";
    EXPECT_EQ(read_whole_file(game.err), line);
    EXPECT_TRUE(lines_in_order(log(), {"] " + line, "] Track choice: hillside\n", "] Resetting\n",
                                       kLoopStarted}));
}

// A physics library that cannot start (one put in front of the real one
// refuses) ends start-up with one line on standard error and in the log,
// closes what was opened, and never reaches a tic.
TEST_F(app_window_entry, a_physics_world_that_cannot_be_made_ends_the_run_with_one_line)
{
    ASSERT_TRUE(start_game(folders, {"--debug", "--track", "hillside"},
                           {"LD_PRELOAD=" SL_MESA_PIN ":" SL_PHYSICS_REFUSAL,
                            "ASAN_OPTIONS=verify_asan_link_order=0"},
                           true, game));
    EXPECT_EQ(wait_game(game, 60.0), 1);
    EXPECT_EQ(read_whole_file(game.err), "Can't create the physics world\n");
    std::string text = log();
    EXPECT_TRUE(lines_in_order(text, {
        "] Can't initialise the physics library\n",
        "] Can't create the physics world\n",
        "] Freeing memory (1)\n",
        "] Closing input devices\n",
        "] Closing audio\n",
        "] Writing config files\n",
        "] Deleting textures\n",
        "] Window shutdown complete\n",
    }));
    for (const char* line : {"Resetting", "Main loop", "Deallocating bikes"})
        EXPECT_FALSE(has(text, line)) << line;
}
