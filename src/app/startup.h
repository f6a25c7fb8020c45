// Start-up and shutdown: the body of the program entry.
#pragma once

// The version text of the banner at the top of every log.
constexpr const char kVersionText[] = "2025-03-26-1681 snapshot";

// Runs start-up, the game and shutdown; returns the process exit status:
// 0 after a normal run (and when the game data cannot be found, which has
// its own message box), 1 after a command-line error.
int run_scrubline(int argc, char** argv);
