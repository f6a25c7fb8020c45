// The results file: the finished riders in penalised order, with laps,
// total and best lap times, then every position's time for each, as text
// with "\r\n" line ends.
#pragma once
#include <cstdint>

// Writes the penalised running order's finished riders to `path` (a data
// name, normally "@results.txt"). False, after posting "Can't open
// '<path>'" (or "Can't write '<path>'"), when it cannot be created or
// written; nothing else changes.
bool write_results(const char* path);

// m:ss.mmm of a time in tics ("%3d:%02d.%03d").
void format_race_time(char out[16], int32_t tics);
