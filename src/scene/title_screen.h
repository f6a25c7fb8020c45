// The title screen: what the window shows while no track is loaded and while
// the game is busy loading, drawn from the status records (race/status.h).
#pragma once

// Draws the title screen (the frame's view when no track is loaded), without
// presenting it. width and height are the drawable size.
void draw_title_screen(int width, int height, const char* status_text);
// draw_title_screen, then sends the queued drawing to GL so the frame can be
// presented: the status screen's title drawer (status_set_title_drawer).
void title_screen_frame(int width, int height, const char* status_text);
