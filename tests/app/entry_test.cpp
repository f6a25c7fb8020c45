// The scrubline executable run as a user would run it: its standard error,
// its exit status and its log. Every run gets fresh home folders, no display
// and a PATH whose xdg-open only writes down what it was asked to open.
//
// Without a display no window can be opened, so these runs cover what comes
// before the window and the window's failure; window_entry_test.cpp runs the
// game with a window. SDL's "dummy" video driver stands in for a machine
// without a display: it has no GL, so the window fails at once.
//
// Only the runs that get past the game-data check need the data release
// (zzzz.saf beside the executable); they are skipped when it is missing.
#include "game_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

const char kBanner[] = "] Scrubline version 2025-03-26-1681 snapshot\n";
// The last line start-up logs when the window cannot be opened.
const char kNoWindow[] = "] Can't open the window\n";

struct RunResult {
    int status;  // exit status, or -1 when the process did not exit normally
    std::string out;
    std::string err;
};

class app_entry : public ::testing::Test {
protected:
    GameFolders folders;
    fs::path root;

    void SetUp() override
    {
        ASSERT_TRUE(folders.create());
        root = folders.root;
        // Records the folder it was asked to open; the rename makes the
        // record appear whole.
        fs::path script = root / "bin" / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << (root / "opened.part").string()
                              << "' && mv '" << (root / "opened.part").string() << "' '"
                              << (root / "opened").string() << "'\n";
        chmod(script.c_str(), 0755);
    }

    void TearDown() override { folders.clear(); }

    static fs::path executable() { return fs::path(SL_SCRUBLINE_EXE); }

    static bool have_game_data() { return fs::exists(executable().parent_path() / "zzzz.saf"); }

    fs::path home_folder() const { return folders.home_folder(); }

    std::string log_text() const { return folders.log_text(); }

    // Runs the executable with the arguments to its end; extra_env entries
    // ("NAME=value") are added to the cleaned environment.
    RunResult run(const std::vector<std::string>& arguments,
                  const std::vector<std::string>& extra_env = {})
    {
        std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy"};
        env.insert(env.end(), extra_env.begin(), extra_env.end());
        GameProcess game;
        RunResult result{-1, "", ""};
        if (!start_game(folders, arguments, env, false, game))
            return result;
        result.status = wait_game(game, 60.0);
        result.out = read_whole_file(game.out);
        result.err = read_whole_file(game.err);
        return result;
    }

    // What the fake xdg-open was given; it may run after the game has exited,
    // so this waits for it a while.
    std::string opened_folder() const
    {
        fs::path record = root / "opened";
        for (int i = 0; i < 200 && !fs::exists(record); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return fs::exists(record) ? read_whole_file(record) : std::string("(xdg-open not run)");
    }
};

#define SL_NEED_GAME_DATA()                                                        \
    do {                                                                           \
        if (!have_game_data())                                                     \
            GTEST_SKIP() << "no zzzz.saf beside " << executable().string();        \
    } while (0)

}  // namespace

TEST_F(app_entry, missing_game_data_shows_its_message_and_exits_0)
{
    RunResult r = run({"--debug"}, {"SL_HOME=" + (root / "empty").string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "Can't find game data\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(log_text().find("Scrubline version"), std::string::npos) << log_text();
}

TEST_F(app_entry, missing_game_data_comes_before_the_command_line)
{
    RunResult r = run({"--bogus"}, {"SL_HOME=" + (root / "empty").string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "Can't find game data\n");
}

TEST_F(app_entry, open_home_alone_opens_the_folder_without_a_banner)
{
    // No data folder is needed for this.
    RunResult r = run({"--open-home"}, {"SL_HOME=" + (root / "empty").string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    std::string opened = opened_folder();
    EXPECT_EQ(fs::path(opened), home_folder()) << opened;
    EXPECT_TRUE(fs::is_directory(home_folder()));
    EXPECT_EQ(log_text().find("Scrubline version"), std::string::npos) << log_text();
}

TEST_F(app_entry, without_a_window_the_run_ends_with_1_and_writes_nothing)
{
    SL_NEED_GAME_DATA();
    RunResult r = run({});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    std::string log = log_text();
    size_t banner = log.find(kBanner);
    size_t no_window = log.find(kNoWindow);
    ASSERT_NE(banner, std::string::npos) << log;
    ASSERT_NE(no_window, std::string::npos) << log;
    EXPECT_LT(banner, no_window);
    // Nothing after the window: no GL, no file index.
    EXPECT_EQ(log.find("] GL_VERSION:"), std::string::npos) << log;
    EXPECT_EQ(log.find("] File index complete\n"), std::string::npos) << log;
    // The value lines come only with "--debug".
    EXPECT_EQ(log.find("] window width:"), std::string::npos) << log;
}

TEST_F(app_entry, command_line_messages_and_exit_status)
{
    SL_NEED_GAME_DATA();
    // Every run ends with status 1: a bad command line, or, once the
    // command line is read, the window that cannot be opened here.
    struct Case {
        std::vector<std::string> arguments;
        std::string err;
        bool read;  // the command line was accepted
    };
    const std::string bikes = "--bikes doesn't do anything anymore\n";
    const Case cases[] = {
        {{"--lock-fps"}, "Bad arg for --lock-fps\n", false},
        {{"--lock-fps=abc"}, "Bad arg for --lock-fps\n", false},
        {{"--lock-fps", "abc"}, "Bad arg for --lock-fps\n", false},
        {{"--lock-fps", "30"}, "", true},
        {{"--texture-detail", "x"}, "Bad arg for --texture-detail\n", false},
        {{"--erode="}, "Bad arg for --erode\n", false},
        {{"--chase-center", "1,2"}, "Bad arg for --chase-center\n", false},
        {{"--fake-loss", "many"}, "Bad arg for --fake-loss\n", false},
        {{"--bogus"}, "bad option '--bogus'\n", false},
        {{"-"}, "bad option '-'\n", false},
        {{"a.sldemo", "b.sldemo"}, "Too many files!\n", false},
        {{"--", "-x"}, "", true},
        {{"--", "-x", "-y"}, "Too many files!\n", false},
        {{"--glversion", "3"}, "bad arg for --glversion\n", false},
        {{"--glversion=3.1bogus"},
         "unknown OpenGL dialect for --glversion (must be 'compatibility', 'core' or 'es')\n", false},
        {{"--glversion", "3.3core"}, "", true},
        {{"--bikes", "x"}, bikes, true},
        {{"--bikes", "x", "--bikes"}, bikes + bikes, true},
        {{"--bikes", "x", "--bogus"}, bikes + "bad option '--bogus'\n", false},
        {{"--depth", "abc", "--width", "abc"}, "", true},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments)
            shown += " [" + a + "]";
        RunResult r = run(c.arguments);
        EXPECT_EQ(r.status, 1) << shown;
        EXPECT_EQ(r.err, c.err) << shown;
        EXPECT_EQ(r.out, "") << shown;
        std::string log = log_text();
        // The command line is read after the banner; an error ends the run
        // before anything later happens.
        EXPECT_NE(log.find(kBanner), std::string::npos) << shown << "\n" << log;
        bool window_tried = log.find(kNoWindow) != std::string::npos;
        EXPECT_EQ(window_tried, c.read) << shown << "\n" << log;
    }
}

TEST_F(app_entry, debug_logs_the_values_the_run_starts_with)
{
    SL_NEED_GAME_DATA();
    RunResult r = run({"--debug", "--texture-detail", "9", "--roostfrequency=5000", "--fake-lag",
                       "2500", "--glversion", "3.2es", "--track", "mx1", "--connect",
                       "scrubline:race.example.org", "--erode", "1.5", "--lod-scale", "0",
                       "--max-detail-distance", "100", "--password", "secret", "--width", "800x"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    std::string log = log_text();
    const char* const expected[] = {
        "] denormals flushed to zero: yes\n",
        "] selected bike: yz250f(2017)\n",
        "] video mode: Default Fullscreen\n",
        "] window width: 800\n",
        "] window height: 480\n",
        "] texture levels skipped: 4\n",
        "] roost frequency: 1000\n",
        "] fake lag seconds: 1\n",
        "] requested GL version: 3.2 es\n",
        "] server address: race.example.org\n",
        "] start track: none\n",
        "] server password: given\n",
        "] erosion rate: 1536\n",
        "] model lod scale: 1e-06\n",
        "] detail distances: 100 105\n",
        "] terrain texture size: 1024\n",
        "] verbosity: 1\n",
    };
    for (const char* line : expected)
        EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
    EXPECT_EQ(log.find("secret"), std::string::npos);
}

TEST_F(app_entry, defaults_without_options)
{
    SL_NEED_GAME_DATA();
    RunResult r = run({"--super-debug"});
    EXPECT_EQ(r.status, 1);
    std::string log = log_text();
    const char* const expected[] = {
        "] verbosity: 2\n",
        "] requested GL version: 3.1 core\n",
        "] window width: 640\n",
        "] colour depth: 16\n",
        "] chase-camera centre: 0,2.52,0.52\n",
        "] start track: none\n",
        "] texture levels skipped: 1\n",
        "] roost frequency: 1000\n",
        "] model lod scale: 1\n",
        "] model lod bias: 0\n",
        "] detail distances: 70 75\n",
        "] erosion rate: 0\n",
    };
    for (const char* line : expected)
        EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
}

// The settings file in the home folder is read before the command line, so
// an option overrides it; without a window there is no shutdown, and the
// file is left as it was.
TEST_F(app_entry, the_settings_file_is_read_before_the_command_line)
{
    SL_NEED_GAME_DATA();
    fs::create_directories(home_folder());
    const std::string config = "xres=800\nyres=600\nvideo_mode=Windowed\ndraw_fps=1\n"
                               "ground_detail=35\nmodel_texture_detail=500\n"
                               "bike=crf250\nnot a setting\n";
    std::ofstream(home_folder() / "config") << config;
    RunResult r = run({"--debug", "--height", "700"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    std::string log = log_text();
    const char* const expected[] = {
        "] selected bike: crf250(2008)\n",
        "] video mode: Windowed\n",
        "] window width: 800\n",
        "] window height: 700\n",
        "] draw fps: 1\n",
        "] terrain detail scale: 0.00357143\n",  // 0.125 / 35
        "] texture levels skipped: 0\n",         // 10 - 10, the clamped 500
    };
    for (const char* line : expected)
        EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
    EXPECT_EQ(read_whole_file(home_folder() / "config"), config);
}

TEST_F(app_entry, open_home_among_other_options_runs_after_the_banner)
{
    SL_NEED_GAME_DATA();
    RunResult r = run({"--debug", "--open-home", "--bogus"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    std::string opened = opened_folder();
    EXPECT_EQ(fs::path(opened), home_folder()) << opened;
    std::string log = log_text();
    EXPECT_NE(log.find(kBanner), std::string::npos) << log;
    // Nothing after the command line ran.
    EXPECT_EQ(log.find("] File index complete\n"), std::string::npos) << log;
}
