/*
 * Runs the game executable as a child process with posix_spawn, then waits for it or kills it.
 * GameFolders::create makes a temporary root with its subfolders. start_game builds the child's
 * environment from the test's own, drops each name it replaces and appends values that point into
 * that root, and sends the standard streams to files there. wait_game polls until the child exits
 * or a deadline passes, and kill_game ends and reaps it. A pid of -1 marks a process that is not
 * running, so waiting on it or killing it again does nothing.
 */
#include "game_process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Matches whole names only: the prefix must be followed by '=', so the name "PATH" does not match
// an entry "PATHEXT=...".
bool named_in(const char* entry, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        if (strncmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '=')
            return true;
    return false;
}

}  // namespace

// A missing or unreadable file gives an empty string, and no error is reported.
std::string read_whole_file(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool GameFolders::create()
{
    // mkdtemp replaces the six X's in the string's own buffer, so pattern then names the folder it
    // created.
    std::string pattern = (fs::temp_directory_path() / "sl_entry_XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return false;
    root = pattern;
    // This overload of create_directories throws a filesystem_error on failure instead of
    // returning false.
    for (const char* sub : {"home", "xdg", "bin", "empty"})
        fs::create_directories(root / sub);
    return true;
}

void GameFolders::clear()
{
    // Removal errors are ignored, and an empty root (create never succeeded) removes nothing.
    std::error_code ignored;
    if (!root.empty())
        fs::remove_all(root, ignored);
}

std::string GameFolders::log_text() const
{
    return read_whole_file(home_folder() / "lastlog.txt");
}

bool start_game(const GameFolders& folders, const std::vector<std::string>& arguments,
                const std::vector<std::string>& extra_env, bool with_display, GameProcess& game)
{
    // Names the child must not inherit. Each is dropped from environ before the game's own values
    // are appended, so no name appears twice; SL_HOME and the KORU names are dropped without being
    // set again.
    std::vector<std::string> replaced = {
        "WAYLAND_DISPLAY", "HOME",         "XDG_DATA_HOME",      "SL_HOME",
        "SL_CHECK_ALLOC",  "KORU_LOGFILE", "KORU_LOGFILE_FLAGS", "KORU_OPTIONS",
        "PATH",
    };
    if (!with_display)
        replaced.push_back("DISPLAY");
    // Names from extra_env are dropped as well, so the appended pair wins. An entry without '='
    // uses its whole text as the name, since find returns npos and substr then takes everything.
    for (const std::string& e : extra_env)
        replaced.push_back(e.substr(0, e.find('=')));
    // In a sanitizer build the leak checker's summary of the suppressions it
    // used would join the game's own standard error.
    replaced.push_back("LSAN_OPTIONS");
    std::vector<std::string> env_text;
    for (char** e = environ; *e; e++)
        if (!named_in(*e, replaced))
            env_text.push_back(*e);
    env_text.push_back("HOME=" + (folders.root / "home").string());
    env_text.push_back("XDG_DATA_HOME=" + (folders.root / "xdg").string());
    env_text.push_back("PATH=" + (folders.root / "bin").string() + ":/usr/bin:/bin");
    // Keeps the test's own LSAN_OPTIONS and appends print_suppressions=0; when unset, the value
    // becomes ":print_suppressions=0".
    const char* lsan = getenv("LSAN_OPTIONS");
    env_text.push_back(std::string("LSAN_OPTIONS=") + (lsan ? lsan : "") + ":print_suppressions=0");
    env_text.insert(env_text.end(), extra_env.begin(), extra_env.end());
    // envp and argv point into the strings of env_text and arg_text, so those vectors must stay
    // alive and unchanged until posix_spawn returns.
    std::vector<char*> envp;
    for (std::string& e : env_text)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    std::string exe = SL_SCRUBLINE_EXE;
    std::vector<std::string> arg_text{exe};
    arg_text.insert(arg_text.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : arg_text)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    game.out = folders.root / "stdout.txt";
    game.err = folders.root / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input comes from /dev/null, so the game never blocks on a read; both output files
    // are truncated on each start.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, game.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, game.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // posix_spawn returns an error number instead of setting errno, which is why strerror takes
    // spawned.
    int spawned = posix_spawn(&game.pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << exe << ": " << strerror(spawned);
        game.pid = -1;
        return false;
    }
    return true;
}

int wait_game(GameProcess& game, double seconds)
{
    if (game.pid <= 0)
        return -1;
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    for (;;) {
        // Polls with WNOHANG every 20 ms; a result of 0 means the child is still running.
        pid_t done = waitpid(game.pid, &status, WNOHANG);
        if (done == game.pid)
            break;
        // An interrupted wait is retried. Any other error, such as a child that was already
        // reaped, gives up and clears the pid.
        if (done < 0 && errno != EINTR) {
            game.pid = -1;
            return -1;
        }
        if (std::chrono::steady_clock::now() > end) {
            ADD_FAILURE() << "the game did not end within " << seconds << " seconds";
            // Kills and reaps the child on timeout, so no zombie is left and the pid is cleared.
            kill_game(game);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    game.pid = -1;
    // Only a normal exit gives its code. Death by a signal gives -1, the same as a timeout.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void kill_game(GameProcess& game)
{
    if (game.pid <= 0)
        return;
    // SIGKILL cannot be caught. The blocking waitpid then reaps the child and retries when a
    // signal interrupts it.
    kill(game.pid, SIGKILL);
    while (waitpid(game.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    game.pid = -1;
}
