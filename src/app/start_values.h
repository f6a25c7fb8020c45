// The values a run starts with: the settings with their built-in defaults,
// then what the settings file says, the detail values worked out from them,
// and over all of it the command line; then handed to the parts of the game
// that read them.
#pragma once

struct Game;

// Start-up steps 5 to 10: the server history cleared, the display-mode list
// (the video mode setting's options), the default bike and lighting, the
// settings file "@config", the derived detail values, the command line, and
// the detail values handed on (apply_detail_values). Returns -1 when
// start-up goes on, else the exit status to end the run with: a bad command
// line (its message already on standard error) or "--open-home" (the folder
// already opened). The display-mode list is left for the caller to free.
int prepare_start_values(Game& game, int argc, char** argv);
