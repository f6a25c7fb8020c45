// The main loop: frames drawn as fast as the display allows, tics of 1/128
// second run as real time makes them due, and every input event handed to
// the tic whose real time it belongs to.
#pragma once

struct Game;

// Runs frames until the quit flag is set (a close request, a quit menu) or
// the window can no longer be presented.
void run_main_loop(Game& game);
