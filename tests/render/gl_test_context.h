// Real GL contexts for tests: the three kinds the game must run on, each held
// to the oldest version and shading language of its kind.
#pragma once

// start_test_video and stop_test_video: a suite starts the display once.
#include "../platform/display_test_support.h"

#include <SDL.h>

#include <ostream>

struct ContextKind {
    const char* name;
    int major;
    int minor;
    int profile;
    // Shading language the software rasteriser is held to (null: none).
    const char* glsl_pin;
};

extern const ContextKind kContextKinds[3];

inline void PrintTo(const ContextKind& kind, std::ostream* out)
{
    *out << kind.name;
}

// A hidden size × size window with a current context of the kind; false with
// SDL's error set when either cannot be made.
bool open_test_context(const ContextKind& kind, const char* title, int size, SDL_Window** window,
                       SDL_GLContext* context);
// Deletes the context and its window, whichever exist, and forgets them.
void close_test_context(SDL_Window** window, SDL_GLContext* context);
