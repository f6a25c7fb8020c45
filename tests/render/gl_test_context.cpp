/*
 * Opens and closes hidden SDL windows with GL contexts of the kinds listed in kContextKinds.
 * Opening first pins the versions Mesa reports through environment variables. It then resets and
 * sets SDL's GL attributes before creating the window, because SDL reads them when the window and
 * context are made. Closing tolerates either handle being null, so it also cleans up after a
 * partly failed open.
 */
#include "gl_test_context.h"

#include <cstdlib>

// Each row holds name, requested major and minor version, SDL profile and shading-language pin;
// the ES row has no pin, so opening it clears any pin an earlier kind left.
const ContextKind kContextKinds[3] = {
    {"Compatibility31", 3, 1, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY, "140"},
    {"Core33", 3, 3, SDL_GL_CONTEXT_PROFILE_CORE, "330"},
    {"Es30", 3, 0, SDL_GL_CONTEXT_PROFILE_ES, nullptr},
};

bool open_test_context(const ContextKind& kind, const char* title, int size, SDL_Window** window,
                       SDL_GLContext* context)
{
    // Mesa's software rasteriser offers its newest version whatever is asked
    // for. Held to the oldest each kind promises, the shaders are checked
    // against the oldest shading language the game meets.
    setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 1);
    setenv("MESA_GLES_VERSION_OVERRIDE", "3.0", 1);
    if (kind.glsl_pin)
        setenv("MESA_GLSL_VERSION_OVERRIDE", kind.glsl_pin, 1);
    else
        unsetenv("MESA_GLSL_VERSION_OVERRIDE");

    // Resetting first stops attributes from an earlier kind, such as the ES profile, from carrying
    // into this one.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, kind.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kind.minor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, kind.profile);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    *window = SDL_CreateWindow(title, 0, 0, size, size, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!*window)
        return false;
    *context = SDL_GL_CreateContext(*window);
    // When only the context fails, the window remains in *window for close_test_context to
    // destroy.
    return *context != nullptr;
}

void close_test_context(SDL_Window** window, SDL_GLContext* context)
{
    // Null checks let this run after an open that failed part way.
    if (*context)
        SDL_GL_DeleteContext(*context);
    if (*window)
        SDL_DestroyWindow(*window);
    *context = nullptr;
    *window = nullptr;
}
