// The simulation's console lines and where they go.
#include "sim/console.h"

#include "platform/log.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Null until sim_set_console installs a sink, and null again when it is given one; while null,
// every line goes to the log with a newline added.
SimConsoleSink g_console_sink = nullptr;

}  // namespace

void sim_set_console(SimConsoleSink sink)
{
    g_console_sink = sink;
}

void sim_console(const char* format, ...)
{
    // vsnprintf cuts a longer line to 1023 characters and still ends it with a NUL.
    char line[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (g_console_sink)
        g_console_sink(line);
    else
        koru_log("%s\n", line);
}
