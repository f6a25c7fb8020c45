// The one way tests reach the test X server: SDL's video started through the
// game's own start (with its retries), and the few Xlib connections a test
// opens for itself, made under the game's retry policy too. An X server may
// turn connections away (one that resets when its last client leaves drops
// those that arrive meanwhile); a test must ride that out as the game does.
#pragma once

// Starts SDL's video with koru_start_video and pins Mesa's drivers. Counted
// like koru_start_video; false with SDL's error set when the display cannot
// be reached.
bool start_test_video();
// Keeps Mesa's drivers loaded for the rest of the process. Mesa frees what it
// keeps by being unloaded at each end of video; pinned, a sanitizer's leak
// check can name (and skip) the blocks the drivers hold.
void pin_mesa_drivers();
// Ends what start_test_video started, when it did, and clears the flag.
void stop_test_video(bool* started);

// Sends the window what a window manager sends when its close box is
// clicked, from a connection of its own. False when the display cannot be
// reached or the message not sent.
bool send_window_close(unsigned long window);
// The X id of the screen's root window; 0 when the display cannot be reached.
unsigned long root_window_id();
