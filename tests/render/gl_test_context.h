// Real GL contexts for tests: the three kinds the game must run on, each held
// to the oldest version and shading language of its kind.
#pragma once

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

// Starts SDL's video once for a suite, and keeps Mesa's drivers loaded so the
// leak check can name (and skip) the blocks they hold until unloaded.
bool start_test_video();
// A hidden size × size window with a current context of the kind; false with
// SDL's error set when either cannot be made.
bool open_test_context(const ContextKind& kind, const char* title, int size, SDL_Window** window,
                       SDL_GLContext* context);
// Deletes the context and its window, whichever exist, and forgets them.
void close_test_context(SDL_Window** window, SDL_GLContext* context);
// Ends what start_test_video started, when it did, and clears the flag.
void stop_test_video(bool* started);
