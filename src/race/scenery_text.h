// Reading helpers shared by the track's text files.
#pragma once
#include <cstdint>

struct DataStream;

// The next line into `buffer` (with its line feed when it fits). A line
// longer than the buffer keeps its first size-1 bytes and the rest is
// skipped, so a long line never turns into lines of its own. False at the
// end of the data.
bool read_text_line(DataStream* stream, char* buffer, int size);

// Whether every one of the `count` numbers is finite and no larger in size
// than a scenery record allows.
bool scenery_numbers_ok(const float* numbers, int count);
