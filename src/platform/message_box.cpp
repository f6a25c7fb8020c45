#include "platform/message_box.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>

void koru_message_box(const char* title, const char* text)
{
    fprintf(stderr, "%s", text);
    fflush(stderr);
    // Without a display SDL would still try to reach one; there is nobody to
    // click the box, so standard error is all there is.
    const char* display = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland))
        return;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
}
