#include "app/messages.h"

#include "platform/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

struct MessageList {
    char lines[kMessageLineCount][kMessageLineSize];
    int32_t next;      // ring slot the next line goes to
    int32_t count;     // lines stored
    int32_t visible;   // newest lines shown
    int32_t visible_limit = 5;
    bool spam_hidden;
    double play_clock;  // as of the last messages_update
    double hide_at;     // play clock after which one more line is hidden
};

MessageList g_messages;

}  // namespace

void messages_clear()
{
    memset(g_messages.lines, 0, sizeof g_messages.lines);
    g_messages.next = 0;
    g_messages.count = 0;
    g_messages.visible = 0;
    g_messages.hide_at = g_messages.play_clock;
}

void post_message(const char* format, ...)
{
    // Longer than a line so the log keeps the whole text of long messages.
    char text[1024];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (length < 0)
        return;
    if (g_messages.spam_hidden && strstr(text, "[SPAM]"))
        return;

    // Coloured text must not leave the terminal that shows the log coloured,
    // and every log entry is a line of its own.
    size_t used = strlen(text);
    bool has_newline = used > 0 && text[used - 1] == '\n';
    if (has_newline)
        text[--used] = '\0';
    const char* reset = strchr(text, '\x1b') ? "\x1b[0m" : "";
    koru_log("%s%s\n", text, reset);

    char* line = g_messages.lines[g_messages.next];
    size_t kept = used < size_t(kMessageLineSize - 1) ? used : size_t(kMessageLineSize - 1);
    memcpy(line, text, kept);
    line[kept] = '\0';
    g_messages.next = (g_messages.next + 1) % kMessageLineCount;
    if (g_messages.count < kMessageLineCount)
        g_messages.count++;
    if (g_messages.visible < g_messages.visible_limit)
        g_messages.visible++;
    if (g_messages.visible > g_messages.count)
        g_messages.visible = g_messages.count;
    g_messages.hide_at = g_messages.play_clock + 2.0;
}

int32_t message_count()
{
    return g_messages.count;
}

const char* message_line(int32_t age)
{
    if (age < 0 || age >= g_messages.count)
        return "";
    int32_t slot = (g_messages.next - 1 - age + kMessageLineCount) % kMessageLineCount;
    return g_messages.lines[slot];
}

int32_t messages_visible()
{
    return g_messages.visible;
}

void messages_set_visible_limit(int32_t limit)
{
    g_messages.visible_limit = limit < 0 ? 0 : limit;
    if (g_messages.visible > g_messages.visible_limit)
        g_messages.visible = g_messages.visible_limit;
}

void messages_set_spam_hidden(bool hidden)
{
    g_messages.spam_hidden = hidden;
}

void messages_update(double play_clock)
{
    g_messages.play_clock = play_clock;
    if (play_clock > g_messages.hide_at && g_messages.visible > 0) {
        g_messages.visible--;
        g_messages.hide_at = play_clock + 5.0;
    }
}
