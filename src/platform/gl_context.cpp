// The window's OpenGL context: what is asked of the driver, and what it gave.
#include "platform/log.h"
#include "platform/options.h"
#include "platform/window_record.h"

#include <SDL_opengl.h>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

struct GlVersion {
    int major;
    int minor;
    KoruGlDialect dialect;
};

GlVersion g_requested = {3, 1, KORU_GL_CORE};

using GetStringFn = const GLubyte* (*)(GLenum);
using GetStringiFn = const GLubyte* (*)(GLenum, GLuint);
using GetIntegervFn = void (*)(GLenum, GLint*);
using GetErrorFn = GLenum (*)();

const char* dialect_name(KoruGlDialect dialect)
{
    switch (dialect) {
    case KORU_GL_CORE: return "core";
    case KORU_GL_ES: return "ES";
    default: return "compatibility";
    }
}

int profile_mask(KoruGlDialect dialect)
{
    switch (dialect) {
    case KORU_GL_CORE: return SDL_GL_CONTEXT_PROFILE_CORE;
    case KORU_GL_ES: return SDL_GL_CONTEXT_PROFILE_ES;
    default: return SDL_GL_CONTEXT_PROFILE_COMPATIBILITY;
    }
}

// The request after the options: "gles" and "glcore" pick the dialect (ES
// wins), "glmajor" and "glminor" the version.
GlVersion asked_version()
{
    bool gles = koru_option_bool("gles", g_requested.dialect == KORU_GL_ES);
    bool core = koru_option_bool("glcore", g_requested.dialect == KORU_GL_CORE);
    return GlVersion{koru_option_int("glmajor", g_requested.major),
                     koru_option_int("glminor", g_requested.minor),
                     gles ? KORU_GL_ES : core ? KORU_GL_CORE : KORU_GL_COMPATIBILITY};
}

// Bits per colour channel for a colour depth. A 32-bit request means 8 bits
// each of red, green and blue (the rest is padding or alpha, asked apart).
void channel_bits(int colour_bits, int* red, int* green, int* blue)
{
    if (colour_bits >= 24) {
        *red = *green = *blue = 8;
    } else if (colour_bits == 16) {
        *red = 5;
        *green = 6;
        *blue = 5;
    } else if (colour_bits == 15) {
        *red = *green = *blue = 5;
    } else {
        *red = *green = *blue = 0;  // let the driver choose
    }
}

void set_version(const GlVersion& v)
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, v.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, v.minor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, profile_mask(v.dialect));
}

bool has_extension(GetIntegervFn get_integer, GetStringiFn get_stringi, const char* name)
{
    if (!get_integer || !get_stringi)
        return false;
    GLint count = 0;
    get_integer(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; i++) {
        const GLubyte* e = get_stringi(GL_EXTENSIONS, GLuint(i));
        if (e && strcmp(reinterpret_cast<const char*>(e), name) == 0)
            return true;
    }
    return false;
}

// Reads the version and profile of the current context. The version string
// is parsed rather than GL_MAJOR_VERSION queried, because that exists only
// from 3.0 on; the profile mask only from 3.2 on, and before that a 3.1
// context is compatibility exactly when it offers GL_ARB_compatibility.
bool read_context_version(KoruGlObtained& out)
{
    auto get_string = reinterpret_cast<GetStringFn>(SDL_GL_GetProcAddress("glGetString"));
    auto get_stringi = reinterpret_cast<GetStringiFn>(SDL_GL_GetProcAddress("glGetStringi"));
    auto get_integer = reinterpret_cast<GetIntegervFn>(SDL_GL_GetProcAddress("glGetIntegerv"));
    auto get_error = reinterpret_cast<GetErrorFn>(SDL_GL_GetProcAddress("glGetError"));
    const char* version =
        get_string ? reinterpret_cast<const char*>(get_string(GL_VERSION)) : nullptr;
    if (!version)
        return false;
    bool es = strncmp(version, "OpenGL ES", 9) == 0;
    const char* p = version;
    while (*p && !isdigit(static_cast<unsigned char>(*p)))
        p++;
    if (sscanf(p, "%d.%d", &out.major, &out.minor) != 2)
        return false;
    if (es) {
        out.dialect = KORU_GL_ES;
    } else if (out.major * 10 + out.minor >= 32) {
        GLint mask = 0;
        if (get_integer)
            get_integer(GL_CONTEXT_PROFILE_MASK, &mask);
        out.dialect = (mask & GL_CONTEXT_CORE_PROFILE_BIT) ? KORU_GL_CORE : KORU_GL_COMPATIBILITY;
    } else if (out.major == 3 && out.minor == 1) {
        out.dialect = has_extension(get_integer, get_stringi, "GL_ARB_compatibility")
                          ? KORU_GL_COMPATIBILITY
                          : KORU_GL_CORE;
    } else {
        out.dialect = KORU_GL_COMPATIBILITY;
    }
    if (get_error)
        while (get_error() != GL_NO_ERROR) {
        }
    return true;
}

// A buffer the context has none of cannot be asked about: -1.
int gl_attribute(SDL_GLattr attribute)
{
    int value = 0;
    if (SDL_GL_GetAttribute(attribute, &value) != 0)
        return -1;
    return value;
}

int buffer_bits(SDL_GLattr attribute)
{
    return std::max(gl_attribute(attribute), 0);
}

}  // namespace

void koru_request_gl_version(int major, int minor, KoruGlDialect dialect)
{
    g_requested = GlVersion{major, minor, dialect};
}

void koru_set_gl_attributes(KoruWindow& window)
{
    GlVersion v = asked_version();
    int red, green, blue;
    channel_bits(window.colour_bits, &red, &green, &blue);
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, window.alpha_bits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, window.depth_bits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, window.stencil_bits);
    // The accumulation buffer is asked for as a total over the four channels.
    int accumulation = window.accumulation_bits / 4;
    SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, accumulation);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, accumulation);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, accumulation);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_ALPHA_SIZE, accumulation);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    set_version(v);
    koru_log("Asking for an OpenGL %d.%d %s context: colour %d bits (red %d, green %d, blue %d), "
             "alpha %d, depth %d, stencil %d, accumulation %d, double-buffered\n",
             v.major, v.minor, dialect_name(v.dialect), window.colour_bits, red, green, blue,
             window.alpha_bits, window.depth_bits, window.stencil_bits,
             window.accumulation_bits);
}

bool koru_create_gl_context(KoruWindow& window)
{
    GlVersion v = asked_version();
    koru_log("Creating OpenGL context\n");
    SDL_GLContext context = SDL_GL_CreateContext(window.sdl_window);
    if (!context && v.dialect == KORU_GL_ES) {
        // Without ES support in the driver, a desktop context of the same
        // version is the next best thing.
        koru_log("Can't create OpenGL ES context (%s); asking for a desktop context\n",
                 SDL_GetError());
        v.dialect = koru_option_bool("glcore", g_requested.dialect == KORU_GL_CORE)
                        ? KORU_GL_CORE
                        : KORU_GL_COMPATIBILITY;
        set_version(v);
        context = SDL_GL_CreateContext(window.sdl_window);
    }
    if (!context) {
        koru_log("Couldn't create OpenGL context with attributes: %s\n", SDL_GetError());
        return false;
    }
    window.gl_context = context;

    KoruGlObtained& got = window.gl_obtained;
    got = KoruGlObtained{};
    if (!read_context_version(got))
        koru_log("Can't read the OpenGL version of the new context\n");
    got.red_bits = buffer_bits(SDL_GL_RED_SIZE);
    got.green_bits = buffer_bits(SDL_GL_GREEN_SIZE);
    got.blue_bits = buffer_bits(SDL_GL_BLUE_SIZE);
    got.alpha_bits = buffer_bits(SDL_GL_ALPHA_SIZE);
    got.depth_bits = buffer_bits(SDL_GL_DEPTH_SIZE);
    got.stencil_bits = buffer_bits(SDL_GL_STENCIL_SIZE);
    // OpenGL ES cannot be asked; the visual had to be double-buffered, since
    // that was a requirement of its choice.
    int double_buffer = gl_attribute(SDL_GL_DOUBLEBUFFER);
    got.double_buffered = double_buffer == 1 || (double_buffer < 0 && got.dialect == KORU_GL_ES);
    koru_log("Obtained an OpenGL %d.%d %s context: red %d, green %d, blue %d, alpha %d, "
             "depth %d, stencil %d, %s\n",
             got.major, got.minor, dialect_name(got.dialect), got.red_bits, got.green_bits,
             got.blue_bits, got.alpha_bits, got.depth_bits, got.stencil_bits,
             got.double_buffered ? "double-buffered" : "single-buffered");
    return true;
}

void koru_delete_gl_context(KoruWindow& window)
{
    if (!window.gl_context)
        return;
    koru_log("Deleting OpenGL context\n");
    SDL_GL_MakeCurrent(window.sdl_window, nullptr);
    SDL_GL_DeleteContext(window.gl_context);
    window.gl_context = nullptr;
}

void* koru_gl_proc_address(KoruWindow* window, const char* name)
{
    if (!window || !window->gl_context)
        return nullptr;
    return SDL_GL_GetProcAddress(name);
}

KoruGlObtained koru_gl_obtained(const KoruWindow* window)
{
    return window->gl_obtained;
}
