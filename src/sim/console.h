// Lines the simulation shows the player on the console (the on-screen
// message list). The message list lives above the simulation, so the game
// installs it here at start-up; until then, and in tools and tests, the
// lines go to the log.
#pragma once

using SimConsoleSink = void (*)(const char* line);

// Installs the sink; null goes back to the log.
void sim_set_console(SimConsoleSink sink);
// printf-style; one line, without a trailing newline.
void sim_console(const char* format, ...) __attribute__((format(printf, 1, 2)));
