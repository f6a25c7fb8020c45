// KORU log: one process-wide log file with time-stamped lines, and the last
// error text. Safe to call from the game, message and audio threads: every
// line reaches the file with a single write followed by a flush, so lines
// from different threads never interleave.
#pragma once

#include <string>

// printf-style log line. The first call decides whether logging happens at
// all: it opens the file named by KORU_LOGFILE, or, when the variable is unset
// and the message begins with "KORU_LOGFILE=", the path after the '='. A path
// starting with ">>" appends, ">" truncates; KORU_LOGFILE_FLAGS overrides the
// mode. A message whose first byte is 19 (control-S) is never written. A null
// format closes the file.
void koru_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A printf-style message as a string, cut at 1,199 characters: for failures
// handed back to a caller, who decides where the line goes.
std::string format_message(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Logs "Error: <text>" and remembers the text for koru_last_error().
void koru_report_error(const char* text);
// The last reported error, "Unknown" before any.
const char* koru_last_error();

// Forgets that the log was ever opened, so the next call is a first call
// again. Only tests and tools that run start-up twice in one process need it.
void koru_log_restart();
