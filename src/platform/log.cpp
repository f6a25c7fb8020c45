/*
 * Keeps one process-wide log record: a file opened lazily as the first message decides, plus the
 * last error text. Each line is formatted whole with an elapsed-time prefix, then written with one
 * fwrite and a flush. koru_log makes the opening decision inside std::call_once. koru_log_restart
 * rebuilds the record in place so that a later call counts as a first call again.
 */
#include "platform/log.h"

#include "platform/clock.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

namespace {

struct LogState {
    std::once_flag opened_once;
    FILE* file = nullptr;
    const char* last_error = "Unknown";
    std::string last_error_text;
};

LogState* log_state()
{
    // Allocated and never deleted, so the record still exists while static objects are being
    // destroyed at exit.
    static LogState* state = new LogState;
    return state;
}

const char kLogfileMark[] = "KORU_LOGFILE=";
constexpr size_t kLogfileMarkLength = sizeof kLogfileMark - 1;  // 13

// Decides, from the first message, whether and where the log is written.
// Returns the path opened (marks removed), or null when logging stays off.
const char* open_log(LogState& s, const char* first_message)
{
    // The environment takes precedence over the message's request. The path returned may point
    // into first_message, so it is only valid while that buffer lives.
    const char* path = getenv("KORU_LOGFILE");
    if (!path && strncmp(first_message, kLogfileMark, kLogfileMarkLength) == 0)
        path = first_message + kLogfileMarkLength;
    if (!path)
        return nullptr;

    // Example: with the variable unset, a first message of "KORU_LOGFILE=>>game.log" opens
    // "game.log" with mode "a"; a bare path or a ">" prefix opens with "w".
    const char* mode = "w";
    if (strncmp(path, ">>", 2) == 0) {
        mode = "a";
        path += 2;
    } else if (path[0] == '>') {
        path += 1;
    }
    if (const char* flags = getenv("KORU_LOGFILE_FLAGS"))
        mode = flags;
    s.file = fopen(path, mode);
    return s.file ? path : nullptr;
}

// Formats one whole line (prefix and message) and writes it with one call.
void write_line(FILE* file, const char* format, va_list args)
{
    // Example: 3,723,450 ms gives the prefix "[1:02:03.45] ", that is 1 hour, 2 minutes, 3 seconds
    // and 45 hundredths.
    uint64_t ms = koru_milliseconds();
    unsigned hundredths = unsigned(ms / 10 % 100);
    unsigned long long total_seconds = ms / 1000;
    char prefix[48];
    int prefix_length = snprintf(prefix, sizeof prefix, "[%d:%02d:%02d.%02d] ",
                                 int(total_seconds / 3600), int(total_seconds / 60 % 60),
                                 int(total_seconds % 60), int(hundredths));

    char small[1024];
    va_list copy;
    va_copy(copy, args);
    int body_length = vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (body_length < 0)
        return;

    size_t total = size_t(prefix_length) + size_t(body_length);
    char stack_line[1100];
    char* line = total < sizeof stack_line ? stack_line : static_cast<char*>(malloc(total + 1));
    if (!line)
        return;
    memcpy(line, prefix, size_t(prefix_length));
    // A body of 1,024 bytes or more was cut short in small, so it is formatted again straight into
    // line. This needs args still unread, which is why the first pass used a copy.
    if (size_t(body_length) < sizeof small)
        memcpy(line + prefix_length, small, size_t(body_length) + 1);
    else
        vsnprintf(line + prefix_length, size_t(body_length) + 1, format, args);
    fwrite(line, 1, total, file);
    fflush(file);
    if (line != stack_line)
        free(line);
}

void write_plain(FILE* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
void write_plain(FILE* file, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    write_line(file, format, args);
    va_end(args);
}

}  // namespace

void koru_log(const char* format, ...)
{
    LogState& s = *log_state();
    // The once flag stays set after closing, so later calls find no file and write nothing until
    // koru_log_restart.
    if (!format) {
        if (s.file) {
            fclose(s.file);
            s.file = nullptr;
        }
        return;
    }
    bool skip_first = false;
    va_list first_args;
    va_start(first_args, format);
    // Callers that arrive during the first call wait here until it returns, so none of them reads
    // s.file before the file is settled.
    std::call_once(s.opened_once, [&] {
        // The request carries its path through the format ("KORU_LOGFILE=%s"),
        // so the first message is formatted before it is looked at.
        char first[1100];
        vsnprintf(first, sizeof first, format, first_args);
        // The log-file request itself is never written, whatever it decided.
        skip_first = strncmp(first, kLogfileMark, kLogfileMarkLength) == 0;
        if (const char* path = open_log(s, first)) {
            write_plain(s.file, "Logfile \"%s\" opened\n", path);
            write_plain(s.file, "KORU 0.31\n");
        }
    });
    va_end(first_args);
    if (skip_first)
        return;
    if (!s.file || format[0] == 19)
        return;
    va_list args;
    va_start(args, format);
    write_line(s.file, format, args);
    va_end(args);
}

void koru_report_error(const char* text)
{
    LogState& s = *log_state();
    koru_log("Error: %s\n", text);
    // last_error points into the stored string, so it stays valid until the next report or
    // restart. A null text is stored as an empty one.
    s.last_error_text = text ? text : "";
    s.last_error = s.last_error_text.c_str();
}

const char* koru_last_error()
{
    return log_state()->last_error;
}

void koru_log_restart()
{
    LogState* s = log_state();
    if (s->file)
        fclose(s->file);
    // once_flag cannot be reset; a fresh record replaces the old one.
    s->~LogState();
    // Building the new record at the same address keeps the pointer held by log_state valid.
    new (s) LogState;
}

std::string format_message(const char* format, ...)
{
    char line[1200];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return line;
}
