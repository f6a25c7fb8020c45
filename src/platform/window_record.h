// The window record and the operations the platform files share about it.
// Internal to the platform layer: the game sees only window.h, input.h and
// devices.h.
//
// Threads: with the "threaded" option the message thread creates the window
// and handles its messages (keys, text, mouse, window changes, close); the
// game thread owns the GL context, the frames and the device records. What
// both touch is guarded: the client size and moving flag by the window lock,
// the event ring by the input lock, the display mode request by its own lock;
// the rest is atomic or belongs to one thread.
#pragma once
#include "platform/devices.h"
#include "platform/input.h"
#include "platform/window.h"

#include <SDL.h>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

struct KoruEventRing {
    static constexpr int kSize = 256;
    struct Entry {
        uint32_t code;  // bit 31 set for a release
        double time;
    };
    Entry entries[kSize];
    int head = 0;   // oldest entry
    int count = 0;
    double last_time = 0;  // stamp of the newest entry ever queued
};

// Mouse motion and buttons for the "Mouse" device, fed by whichever thread
// handles the window's messages and read by the game thread.
struct KoruMouseFeed {
    std::atomic<int> motion[3] = {0, 0, 0};  // x, y, wheel since the last read
    std::atomic<uint32_t> open_id = 0;       // the device id while it is open
};

struct KoruModeRequest {
    bool pending = false;
    int width = 0;
    int height = 0;
    bool fullscreen = false;
};

struct KoruWindow {
    // What the caller asked for.
    std::string title;
    int requested_width = 0;
    int requested_height = 0;
    int colour_bits = 0;
    int alpha_bits = 0;
    int depth_bits = 0;
    int stencil_bits = 0;
    int accumulation_bits = 0;
    bool fullscreen_wanted = false;
    bool threaded = false;

    // The system window; created and handled by the message-handling thread.
    SDL_Window* sdl_window = nullptr;
    uint32_t sdl_window_id = 0;
    SDL_Cursor* cursor = nullptr;
    std::atomic<bool> fullscreen_active = false;
    int mode_width = 0;  // the full-screen mode in use
    int mode_height = 0;
    std::atomic<bool> visible = false;
    std::atomic<bool> active = false;
    std::atomic<bool> closing = false;

    // The GL context, current on the game thread.
    SDL_GLContext gl_context = nullptr;
    KoruGlObtained gl_obtained = {};

    // Held from the start of a frame to its presentation, and by whoever
    // changes the client size or the moving flag. Recursive, so that handling
    // messages on the game thread inside a frame waits for nothing.
    std::recursive_mutex window_mutex;
    int client_width = 0;
    int client_height = 0;
    bool moving = false;  // a mode switch is in progress

    std::mutex request_mutex;
    KoruModeRequest request;

    // The message thread and its start-up handshake.
    SDL_Thread* thread = nullptr;
    std::mutex thread_mutex;
    std::condition_variable thread_ready;
    int thread_state = 0;  // 0 starting, 1 window made, -1 failed

    // Input.
    std::mutex input_mutex;  // guards ring
    KoruEventRing ring;
    std::atomic<int> cursor_x = 0;
    std::atomic<int> cursor_y = 0;
    KoruMouseFeed mouse;
    KoruDeviceList devices;  // game thread only
};

// gl_context.cpp: framebuffer and version attributes, which must be in place
// before the system window is made; the context itself, made current on the
// calling thread, with the asked-for and obtained lines logged.
void koru_set_gl_attributes(KoruWindow& window);
bool koru_create_gl_context(KoruWindow& window);
void koru_delete_gl_context(KoruWindow& window);

// window.cpp: handles every pending window, keyboard and mouse message of
// SDL's queue (device messages stay queued for koru_poll_devices), and any
// display mode request. Runs on the thread that created the window.
void koru_pump_messages(KoruWindow& window);

// input.cpp: turns one keyboard, text or mouse message into events; sets the
// input aliases and starts the devices.
void koru_handle_input_message(KoruWindow& window, const SDL_Event& event);
void koru_start_input(KoruWindow& window);
// The koru_seconds() time of an SDL event, from how long ago SDL stamped it.
double koru_event_time(uint32_t sdl_timestamp);
