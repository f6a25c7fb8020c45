#include "race/race_messages.h"

#include "platform/log.h"
#include "race/status.h"
#include "terrain/terrain.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

MessagePoster g_post = nullptr;

}  // namespace

void race_set_message_hook(MessagePoster post)
{
    g_post = post;
    // The loading texts and verbosity are the reset sequence's to set, just
    // before it loads; only the poster is shared for the whole run.
    TerrainReporting reporting{post, nullptr, 0};
    terrain_set_reporting(reporting);
}

MessagePoster race_message_hook()
{
    return g_post;
}

void race_message(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (length < 0)
        return;
    if (g_post) {
        g_post(text);
        return;
    }
    size_t used = strlen(text);
    koru_log("%s%s", text, used > 0 && text[used - 1] == '\n' ? "" : "\n");
}

void show_status_done(const char* stage, bool logged)
{
    char text[kStatusTextSize];
    snprintf(text, sizeof text, "%.64s...done", stage);
    if (logged)
        show_status_logged(text);
    else
        show_status(text);
}
