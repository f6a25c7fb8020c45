// KORU window and GL context: the game's one window with its OpenGL context,
// windowed and full-screen display modes, the window's message handling (on
// the game thread or on a thread of its own) and the frame bracket that hands
// the game a drawable size and presents what it drew.
//
// Built on SDL2. Messages become input events (platform/input.h); closing the
// window or a termination signal becomes the "Close" control.
#pragma once

struct KoruWindow;

enum KoruGlDialect {
    KORU_GL_COMPATIBILITY = 0,
    KORU_GL_CORE = 1,
    KORU_GL_ES = 2,
};

// Bit of the depth argument of koru_create_gl_window asking for full screen.
constexpr int kKoruFullscreen = 0x200;

// Brings SDL's video up, retrying through koru_retry_display. Counted, so
// every start needs an SDL_QuitSubSystem(SDL_INIT_VIDEO); false, logged, when
// the display cannot be reached. A start that needed more than one attempt
// is logged with the first refusal.
bool koru_start_video();

// The one policy for connecting to the display: calls connect(user) until it
// returns true, at most 5 times, pausing 50, 100, 150 and 200 ms between the
// attempts. An X server that resets when its last client leaves drops the
// connections that arrive while it regenerates; so does anything else that
// opens a connection of its own to the same display. attempts (may be null)
// receives the number of calls made.
bool koru_retry_display(bool (*connect)(void* user), void* user, int* attempts);

// The GL context version asked for by the next window, set by the start-up
// code before the window is made. Default 3.1 core. The options "gles",
// "glcore", "glmajor" and "glminor" override it.
void koru_request_gl_version(int major, int minor, KoruGlDialect dialect);

// Opens the window with a GL context made current on the calling thread.
// width and height are the client size (0 and 0: the desktop size); depth
// carries the colour bits per pixel in its low 8 bits and kKoruFullscreen;
// the other arguments are the bits of the GL framebuffer. Logs what was asked
// for and what was obtained. Null when the window or context cannot be made
// (the reason is logged). Options read here: "fullscreen", "threaded".
KoruWindow* koru_create_gl_window(const char* title, int width, int height, int depth,
                                  int alpha_bits, int depth_bits, int stencil_bits,
                                  int accumulation_bits);
// Deletes the GL context, closes the input devices, stops the message thread
// and destroys the window. Accepts null.
void koru_destroy_gl_window(KoruWindow* window);

// Starts a frame. False when the window cannot be drawn (hidden, minimised)
// or is being switched between modes; the frame is then skipped. True with
// the drawable size, and the window lock held until koru_end_frame, so that
// no size or mode change lands in the middle of a frame.
bool koru_begin_frame(KoruWindow* window, int* width, int* height);
// Presents the frame and releases the window lock.
void koru_end_frame(KoruWindow* window);
// Whether a frame could be drawn now (visible, not minimised, not switching).
bool koru_window_can_draw(KoruWindow* window);

// Asks for windowed (the given client size, 0 x 0 for the desktop size) or
// full-screen display. The switch happens where the window's messages are
// handled: on the message thread, or on the game thread at its next reading
// of input events. Frames are skipped while it is in progress.
void koru_set_display_mode(KoruWindow* window, int width, int height, bool fullscreen);

// The address of a GL entry point, or null.
void* koru_gl_proc_address(KoruWindow* window, const char* name);

// What the context turned out to be, as logged at its creation.
struct KoruGlObtained {
    int major;
    int minor;
    KoruGlDialect dialect;
    int red_bits, green_bits, blue_bits, alpha_bits, depth_bits, stencil_bits;
    bool double_buffered;
};
KoruGlObtained koru_gl_obtained(const KoruWindow* window);

// Whether the window has the keyboard focus (is the active window).
bool koru_window_active(const KoruWindow* window);
// Whether the window's messages are handled on a thread of their own.
bool koru_window_threaded(const KoruWindow* window);
// Whether a full-screen mode is in use, and the window's X11 id (0 when the
// video driver is not X11), for tools that address the window directly.
bool koru_window_fullscreen(const KoruWindow* window);
unsigned long koru_window_x11_id(KoruWindow* window);
