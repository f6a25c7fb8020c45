// Runs the scrubline executable as a child process the way a player would:
// fresh home folders, a cleaned environment, its output captured in files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

// A temporary root holding the home folders ("home", "xdg"), a "bin" folder
// put first on PATH and an "empty" folder; removed again by clear().
struct GameFolders {
    std::filesystem::path root;

    bool create();
    void clear();
    // Where the game keeps its files: $XDG_DATA_HOME/Scrubline.
    std::filesystem::path home_folder() const { return root / "xdg" / "Scrubline"; }
    std::string log_text() const;
};

struct GameProcess {
    pid_t pid = -1;
    std::filesystem::path out;  // standard output
    std::filesystem::path err;  // standard error
};

// Starts the executable with the arguments. The environment is the test's
// own without DISPLAY, WAYLAND_DISPLAY, HOME, XDG_DATA_HOME, SL_HOME,
// SL_CHECK_ALLOC, the KORU variables and PATH, which are set for the game's
// folders; with_display keeps the test's DISPLAY. extra_env ("NAME=value")
// replaces any inherited variable of the same name. False (with a test failure) when it cannot be started.
bool start_game(const GameFolders& folders, const std::vector<std::string>& arguments,
                const std::vector<std::string>& extra_env, bool with_display, GameProcess& game);

// Waits for the process to end: its exit status, or -1 when it ended by a
// signal or had not ended within the time (it is then killed).
int wait_game(GameProcess& game, double seconds);

// Kills the process if it is still running and reaps it.
void kill_game(GameProcess& game);

std::string read_whole_file(const std::filesystem::path& path);
