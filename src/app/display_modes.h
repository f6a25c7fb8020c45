// The display-mode list: the options of the video_mode setting. Entry 0 is
// "Default Fullscreen" (the desktop size), entry 1 "Windowed" (the window
// size), then one "%dx%d" entry per full-screen mode the platform offers.
#pragma once
#include <cstdint>

struct DisplayMode {
    char text[32];
    int32_t width;
    int32_t height;
};

struct DisplayModeList {
    DisplayMode* modes;
    const char** texts;  // modes[i].text, for the video_mode choice
    int32_t count;
    int32_t capacity;
};

// Starts the list with its two fixed entries. Runs out of memory only by
// stopping the program.
void display_modes_build(DisplayModeList& list, int32_t window_width, int32_t window_height);
// Appends a full-screen mode of the given size.
void display_modes_add(DisplayModeList& list, int32_t width, int32_t height);
void display_modes_free(DisplayModeList& list);
