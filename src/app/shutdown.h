// The shutdown order: what start-up built, released in reverse, ending with
// the window and the log.
#pragma once

struct Game;

// Runs shutdown from the given step (1 after the main loop; 6 when start-up
// stopped before anything of steps 1 to 5 was made) to the end, and returns
// the exit status, 0.
int shutdown_game(Game& game, int first_step);

// Closes the audio recording file and the window, for the out-of-memory
// stop, which ends the process without the rest of shutdown.
void close_audio_and_window(Game& game);
