// The scrubline executable run as a user would run it: its standard error,
// its exit status and its log. Every run gets fresh home folders, no display
// and a PATH whose xdg-open only writes down what it was asked to open.
//
// Only the runs that get past the game-data check need the data release
// (zzzz.saf beside the executable); they are skipped when it is missing.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

const char kBanner[] = "] Scrubline version 2025-03-26-1681 snapshot\n";
const char* const kIndexLines[] = {
    "] Listing directories\n",
    "] Listing archives\n",
    "] Creating file list\n",
    "] File index complete\n",
};

struct RunResult {
    int status;  // exit status, or -1 when the process did not exit normally
    std::string out;
    std::string err;
};

std::string read_file(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool starts_with_any(const char* entry, const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        if (strncmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '=')
            return true;
    }
    return false;
}

class app_entry : public ::testing::Test {
protected:
    fs::path root;

    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "sl_entry_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        fs::create_directories(root / "home");
        fs::create_directories(root / "xdg");
        fs::create_directories(root / "bin");
        fs::create_directories(root / "empty");
        // Records the folder it was asked to open; the rename makes the
        // record appear whole.
        fs::path script = root / "bin" / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << (root / "opened.part").string()
                              << "' && mv '" << (root / "opened.part").string() << "' '"
                              << (root / "opened").string() << "'\n";
        chmod(script.c_str(), 0755);
    }

    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    static fs::path executable()
    {
        return fs::path(SL_SCRUBLINE_EXE);
    }

    static bool have_game_data()
    {
        return fs::exists(executable().parent_path() / "zzzz.saf");
    }

    fs::path home_folder() const
    {
        return root / "xdg" / "Scrubline";
    }

    std::string log_text() const
    {
        return read_file(home_folder() / "lastlog.txt");
    }

    // Runs the executable with the arguments; extra_env entries ("NAME=value")
    // are added to the cleaned environment.
    RunResult run(const std::vector<std::string>& arguments,
                  const std::vector<std::string>& extra_env = {})
    {
        const std::vector<std::string> replaced = {
            "DISPLAY", "WAYLAND_DISPLAY", "HOME",           "XDG_DATA_HOME",
            "SL_HOME", "SL_CHECK_ALLOC",  "KORU_LOGFILE",   "KORU_LOGFILE_FLAGS",
            "KORU_OPTIONS", "PATH",
        };
        std::vector<std::string> env_text;
        for (char** e = environ; *e; e++) {
            if (!starts_with_any(*e, replaced))
                env_text.push_back(*e);
        }
        env_text.push_back("HOME=" + (root / "home").string());
        env_text.push_back("XDG_DATA_HOME=" + (root / "xdg").string());
        env_text.push_back("PATH=" + (root / "bin").string() + ":/usr/bin:/bin");
        for (const std::string& e : extra_env)
            env_text.push_back(e);
        std::vector<char*> envp;
        for (std::string& e : env_text)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        std::string exe = executable().string();
        std::vector<std::string> arg_text{exe};
        arg_text.insert(arg_text.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : arg_text)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        fs::path out = root / "stdout.txt";
        fs::path err = root / "stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        RunResult result{-1, "", ""};
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << exe << ": " << strerror(spawned);
            return result;
        }
        int wait_status = 0;
        while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(wait_status))
            result.status = WEXITSTATUS(wait_status);
        result.out = read_file(out);
        result.err = read_file(err);
        return result;
    }

    // What the fake xdg-open was given; it may run after the game has exited,
    // so this waits for it a while.
    std::string opened_folder() const
    {
        fs::path record = root / "opened";
        for (int i = 0; i < 200 && !fs::exists(record); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return fs::exists(record) ? read_file(record) : std::string("(xdg-open not run)");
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

TEST_F(app_entry, plain_run_logs_the_banner_and_the_file_index)
{
    SL_NEED_GAME_DATA();
    RunResult r = run({});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    std::string log = log_text();
    size_t at = log.find(kBanner);
    ASSERT_NE(at, std::string::npos) << log;
    for (const char* line : kIndexLines) {
        size_t next = log.find(line, at);
        EXPECT_NE(next, std::string::npos) << line << " in\n" << log;
        if (next != std::string::npos)
            at = next;
    }
    // The value lines come only with "--debug".
    EXPECT_EQ(log.find("] window width:"), std::string::npos) << log;
}

TEST_F(app_entry, command_line_messages_and_exit_status)
{
    SL_NEED_GAME_DATA();
    struct Case {
        std::vector<std::string> arguments;
        std::string err;
        int status;
    };
    const std::string bikes = "--bikes doesn't do anything anymore\n";
    const Case cases[] = {
        {{"--lock-fps"}, "Bad arg for --lock-fps\n", 1},
        {{"--lock-fps=abc"}, "Bad arg for --lock-fps\n", 1},
        {{"--lock-fps", "abc"}, "Bad arg for --lock-fps\n", 1},
        {{"--lock-fps", "30"}, "", 0},
        {{"--texture-detail", "x"}, "Bad arg for --texture-detail\n", 1},
        {{"--erode="}, "Bad arg for --erode\n", 1},
        {{"--chase-center", "1,2"}, "Bad arg for --chase-center\n", 1},
        {{"--fake-loss", "many"}, "Bad arg for --fake-loss\n", 1},
        {{"--bogus"}, "bad option '--bogus'\n", 1},
        {{"-"}, "bad option '-'\n", 1},
        {{"a.sldemo", "b.sldemo"}, "Too many files!\n", 1},
        {{"--", "-x"}, "", 0},
        {{"--", "-x", "-y"}, "Too many files!\n", 1},
        {{"--glversion", "3"}, "bad arg for --glversion\n", 1},
        {{"--glversion=3.1bogus"},
         "unknown OpenGL dialect for --glversion (must be 'compatibility', 'core' or 'es')\n", 1},
        {{"--glversion", "3.3core"}, "", 0},
        {{"--bikes", "x"}, bikes, 0},
        {{"--bikes", "x", "--bikes"}, bikes + bikes, 0},
        {{"--bikes", "x", "--bogus"}, bikes + "bad option '--bogus'\n", 1},
        {{"--depth", "abc", "--width", "abc"}, "", 0},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments)
            shown += " [" + a + "]";
        RunResult r = run(c.arguments);
        EXPECT_EQ(r.status, c.status) << shown;
        EXPECT_EQ(r.err, c.err) << shown;
        EXPECT_EQ(r.out, "") << shown;
        std::string log = log_text();
        // The command line is read after the banner; an error ends the run
        // before anything later happens.
        EXPECT_NE(log.find(kBanner), std::string::npos) << shown << "\n" << log;
        bool indexed = log.find("] File index complete\n") != std::string::npos;
        EXPECT_EQ(indexed, c.status == 0) << shown << "\n" << log;
    }
}

TEST_F(app_entry, debug_logs_the_values_the_run_starts_with)
{
    SL_NEED_GAME_DATA();
    RunResult r = run({"--debug", "--texture-detail", "9", "--roostfrequency=5000", "--fake-lag",
                       "2500", "--glversion", "3.2es", "--track", "mx1", "--connect",
                       "scrubline:race.example.org", "--erode", "1.5", "--lod-scale", "0",
                       "--max-detail-distance", "100", "--password", "secret", "--width", "800x"});
    EXPECT_EQ(r.status, 0);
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
    EXPECT_EQ(r.status, 0);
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
